// Administration settings below "Config" and who may change them (see
// SystemSettingsAccess.h).
#include "QV/system/settings/SystemSettingsAccess.h"

#include "QV/system/root/HSystem.h"
#include "QVObject/common/FormPost.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {
constexpr int kMissing = 501;
constexpr int kGuest = 10102;
constexpr int kAdministratorOnly = 10104;
} // namespace

HObject* GetConfigChild(const char* name)
{
    // "Config" is looked up, not made here, so its absence ends in 501 and only the child below it
    // can come into being.
    HObject* config = HSystem::GetInstance().GetObject("Config");
    if (!config)
        HTHROW(HServerException, kMissing);
    return GetChildObject(config, name, 0, "Object");
}

void RequireAdministratorForm()
{
    HGeneralSystem* system = GetGeneralSystem();
    // Mode before form: a guest who posts no form is told 10102, and the form is looked at only
    // for the administrator.
    if (!system->IsAdmin())
        HTHROW(HServerException, system->IsLoggedIn() ? kAdministratorOnly : kGuest);
    RequireFormPost();
}
