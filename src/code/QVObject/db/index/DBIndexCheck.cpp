// Index check and repair (see DBIndexCheck.h).
#include "QVObject/db/index/DBIndexCheck.h"

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoSuchField = 501;

} // namespace

bool CheckDatabaseIndexes(uint32_t did, uint32_t fid)
{
    RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    if (fid == 0)
        return AreFieldIndexesComplete(inner) && AreCreatorFieldIndexesComplete(inner);
    auto* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
    HObject* field = fields ? fields->GetByID(fid) : nullptr;
    if (!field)
        HTHROW(HServerException, kNoSuchField);
    return IsFieldIndexComplete(inner, field) && IsCreatorFieldIndexComplete(inner, field);
}

void RepairDatabaseIndexes(uint32_t did)
{
    RequireDesignRight(did);
    // Each rebuild may commit and reload the store, so the inner object is
    // taken afresh by each step.
    RepairFieldIndexes(did);
    RepairCreatorIndex(did);
}
