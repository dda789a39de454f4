// The operation-log settings of a database (see HDBLibraryLogConf.h).
#include "QVObject/db/logs/HDBLibraryLogConf.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr const char* kChildName = "Log";
constexpr int kAdminOnly = 13690;

} // namespace

HDBLibraryLogConf* GetOrCreateLibraryLogConf(HObject* inner)
{
    // The child comes back typed as HDBLibraryLogConf; the by-DID form below only resolves the
    // inner object first and ends here too.
    return GetOrCreateChild<HDBLibraryLogConf>(inner, kChildName);
}

HDBLibraryLogConf* GetOrCreateLibraryLogConfByDID(uint32_t did)
{
    return GetOrCreateLibraryLogConf(GetDatabaseInner(did, 0));
}

HDBLibraryLogConf* FindLibraryLogConf(HObject* inner)
{
    return FindChildOfClass<HDBLibraryLogConf>(inner, kChildName);
}

HDBLibraryLogConf* FindLibraryLogConfByDID(uint32_t did)
{
    return FindLibraryLogConf(GetDatabaseInner(did, 0));
}

bool IsLibraryLogEnabled(uint32_t did, const char* key)
{
    HDBLibraryLogConf* settings = FindLibraryLogConfByDID(did);
    // A database without settings answers false before the key is looked at, so nothing is logged
    // until settings have been stored once.
    return settings && settings->GetProperty(key)->GetInt() != 0;
}

void SetLibraryLogSettings(uint32_t did, bool fromAdministration, const HProperties& arguments)
{
    const bool administrator = GetGeneralSystem()->IsAdmin();
    if (fromAdministration)
        RequireAdministratorID();
    else
        RequireDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBLibraryLogConf* settings = FindLibraryLogConf(inner);
    // Only a design-right holder who is not the system administrator can be stopped here. A
    // database without settings passes, so such a user may make the first ones. The test stands
    // before the creation, so a refusal leaves no new child behind.
    if (!fromAdministration && !administrator && settings && settings->GetProperty("LibraryAdmin")->GetInt() == 0)
        HTHROW(HQVException, kAdminOnly);
    // Kept now because settings is reassigned just below, and the choice of "LibraryAdmin" still
    // depends on whether the child was new.
    const bool created = !settings;
    if (created)
        settings = GetOrCreateLibraryLogConf(inner);
    // A new child gets 1, so the designer who made it is not refused by the test above on the next
    // save. For a designer saving existing settings neither branch runs and the stored value
    // stays.
    if (fromAdministration)
        settings->SetProperty("LibraryAdmin", ArgumentValue(arguments, "LibraryAdmin").GetInt());
    else if (administrator || created)
        settings->SetProperty("LibraryAdmin", 1);
    // Each switch is overwritten on each save: a request carrying only "Replace" turns the other
    // operations off.
    for (const char* key : HDBLibraryLogConf::kOperationKeys)
        settings->SetProperty(key, ArgumentValue(arguments, key).GetInt());
    const char* extend = ArgumentValue(arguments, "Extend").GetString();
    settings->SetProperty("Extend", extend ? extend : "");
}
