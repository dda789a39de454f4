// Read rules of the per-user files and stores (see PersonalReadRules.h).
#include "QVObject/myfolder/PersonalReadRules.h"

#include "QVObject/common/LoginUserID.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

bool MayReadPersonalFile(const std::vector<std::string>& path)
{
    const uint32_t me = LoginUserID();
    if (me == 0)
        return false;
    // The folders are named "%lu": "007" is nobody's folder, not user 7's.
    return (path.size() > 1 && path[1] == std::to_string(me)) || GetGeneralSystem()->IsAdmin();
}

bool MayReadPersonalObject(HObject*, uint32_t storeId)
{
    return storeId != 0 && storeId == LoginUserID();
}
