// The design right of a database (see DBDesignRight.h).
#include "QVObject/db/access/DBDesignRight.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kNotEditable = 13776;

} // namespace

void RequireDesignRight(uint32_t did)
{
    if (IsCommandLineJob())
        return;
    RequireLoginUser();
    if (GetGeneralSystem()->IsAdmin())
        return;
    if (!IsEditAllowedByDID(did, nullptr))
        throw kNotEditable;
}

void RequireDesignRightOf(HObject* object)
{
    if (IsCommandLineJob())
        return;
    const uint32_t did = GetDatabaseIDOf(object);
    if (did == 0)
        RequireAdministratorID();
    else
        RequireDesignRight(did);
}
