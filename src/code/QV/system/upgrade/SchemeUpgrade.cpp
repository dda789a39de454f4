// The data scheme upgrades (see HSystemLogic.h). The steps run in the
// order of the versions that introduced them; whatever an application owns
// is reached through HUpgradeSteps. Each user's part is committed with his
// personal store and marked there ("SchemeVer"), so that a run stopped by
// a later user does not run it twice on the users already done: some of
// its steps (the halved list columns) must not be repeated.
#include <string>

#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/upgrade/UpgradeSteps.h"
#include "QV/system/upgrade/UpgradeSupport.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarEventMenus.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The number written to the installation's "SchemeVer" at the end of ExecSchemeUp and to each
// upgraded user's own. A stored 10 or 11 meets none of the conditions there and is merely raised
// to 12.
constexpr int32_t kCurrentScheme = 12;
constexpr int32_t kCurrentCloudScheme = 3;
constexpr int kNotWritten = 403;
constexpr int kUnexpected = 101;
constexpr int kRepairFailed = 1;
constexpr uint32_t kFailureLog = 200;

const char* const kDefaultModules[] = {"Schedule", "Where", "MyFolder", "TimeCard", "ToDo",
                                       "Bulletin", "File",  "Address",  "UserList", "Link"};
const char* const kDefaultMobileModules[] = {"Schedule", "Where",   "MyFolder", "TimeCard",
                                             "ToDo",     "Bulletin", "Address", "UserList"};

// An empty "SchemeVer" counts as 1, which meets every condition in ExecSchemeUp, so a
// configuration that was never marked goes through all the steps.
int32_t StoredScheme(HObject* config)
{
    const HValue* stored = config->GetProperty("SchemeVer");
    return stored->IsEmpty() ? 1 : stored->GetInt();
}

// A name that yields no HQVModule is passed over in silence; a module that is there but refuses
// the switch ends the upgrade with 403.
void SwitchModule(HQVModules& modules, const char* name, bool on)
{
    auto* module = dynamic_cast<HQVModule*>(modules.GetObject(name));
    if (module && !module->SetAvailable(on))
        HTHROW(HServerException, kNotWritten);
}

void SetMobileModules(bool mail)
{
    const HUpgradeSteps& steps = GetUpgradeSteps();
    // Both hooks are needed. With either one unbound no mobile switch is touched, not even the one
    // for mail.
    if (!steps.isMobileBasicEnabled || !steps.setMobileModuleEnabled)
        return;
    const bool basic = steps.isMobileBasicEnabled();
    for (const char* name : kDefaultMobileModules)
        steps.setMobileModuleEnabled(name, basic);
    // Mail follows its own flag and not "Basic": with "Basic" off and mail allowed, the eight
    // default modules go off and "Mail" goes on.
    steps.setMobileModuleEnabled("Mail", mail);
}

// Asking uses up the answer, because the hook removes "DenyMailUse" as it reads it. A second call
// would find nothing and report mail as allowed, so the result has to be passed on, as
// ExecSchemeUp does.
bool IsMailAllowed()
{
    const HUpgradeSteps& steps = GetUpgradeSteps();
    int32_t denied = 0;
    return !steps.takeDenyMailUse || !steps.takeDenyMailUse(denied) || denied == 0;
}

void RepairFolderRelations(uint32_t userID)
{
    try {
        RunStep(GetUpgradeSteps().repairFolderRelations);
    } catch (const HToolsException& error) {
        // Just one case is survivable: cause 1 in cloud mode. Any other error, or the same one
        // outside cloud mode, goes on to ExecSchemeUpPersonal, which logs it and stops the run.
        if (error.GetCode() != kRepairFailed || !GetGeneralServer()->IsCloudMode())
            throw;
        // What the failed repair left half done is dropped with the rest
        // of the user's part.
        HDatabase* personal = HSystem::GetInstance().GetStore("Personal");
        if (personal && personal->IsOpen())
            personal->Reopen();
        WriteLog(kFailureLog, 0, 0, "HSystemLogic.ExecSchemeUpPersonal: Skip RepairRelation UID=%lu error=%d(%d)",
                 static_cast<unsigned long>(userID), error.GetCode(), error.GetCode());
    }
}

void UpgradeEveryUser(int32_t oldScheme)
{
    RequireQVSystem().ForEachUserLoggedIn([oldScheme](HObject*) {
        HObject* personal = HSystem::GetInstance().GetObject("Personal");
        // The installation's version decides which steps run, the user's own mark whether they run
        // at all. A user marked 12 by an earlier, interrupted run is left alone.
        if (personal && personal->GetProperty("SchemeVer")->GetInt() >= kCurrentScheme)
            return;
        HSystemLogic::ExecSchemeUpPersonal(oldScheme);
        // Looked up again instead of reusing the pointer from above, since the repair may have
        // reopened the personal store in the meantime. The mark comes after the steps, so a user
        // whose steps threw stays unmarked.
        if ((personal = HSystem::GetInstance().GetObject("Personal")))
            personal->SetProperty("SchemeVer", kCurrentScheme);
    });
}

} // namespace

// The table is built on the first call, so code that binds its steps during program start does not
// depend on the order in which static objects are set up.
HUpgradeSteps& GetUpgradeSteps()
{
    static HUpgradeSteps steps;
    return steps;
}

void HSystemLogic::ExecSchemeUp()
{
    // Read once, before any step, and compared throughout. From 7, for example, updateDatabases
    // and refreshSharedCalendars run, then each user's part, where just the folder repair still
    // applies; from 9 only refreshSharedCalendars runs.
    const int32_t old = StoredScheme(RequireConfig());
    const HUpgradeSteps& steps = GetUpgradeSteps();
    if (old < 2) {
        RequireQVSystem().OpenForWriting("Calendar");
        ConvertEventMenuList();
    }
    if (old <= 2) {
        RunStep(steps.addSystemMailStartMenu);
        SetDefaultModules(IsMailAllowed());
        GetPerformanceConfig()->RemoveProperty("DisableBinaryScript");
    }
    if (old <= 4)
        RunStep(steps.upgradeMessageStores);
    if (old <= 6) {
        RunStep(steps.upgradeReportAttachments);
        RunStep(steps.upgradeProjectDocuments);
    }
    if (old <= 8)
        RunStep(steps.updateDatabases);
    if (old <= 9) {
        RunStep(steps.refreshSharedCalendars);
        // Matches the highest condition in ExecSchemeUpPersonal (7): from 8 on no user has a step
        // left, and logging in every user would be wasted. A new personal step for a later version
        // needs this bound raised too.
        if (old < 8)
            UpgradeEveryUser(old);
    }
    // Written last: a step that throws leaves the old number in place, and the next run begins
    // from the same version.
    RequireConfig()->SetProperty("SchemeVer", kCurrentScheme);
}

void HSystemLogic::ExecSchemeUpPersonal(int32_t oldScheme)
{
    const HUpgradeSteps& steps = GetUpgradeSteps();
    const uint32_t userID = LoginUserID();
    try {
        if (oldScheme < 3)
            RunStep(steps.convertMailFolders);
        if (oldScheme <= 3) {
            RunStep(steps.removeRetiredHeaderMenus);
            RunStep(steps.dropRetiredTopPageDesign);
            RunStep(steps.removeDenyNetSearch);
            RunStep(steps.halveListColumns);
        }
        // Comes after convertMailFolders, so the repair sees the personal folders with the mail
        // already taken out.
        if (oldScheme <= 7)
            RepairFolderRelations(userID);
    } catch (const HToolsException& error) {
        WriteLog(kFailureLog, 0, 0, "HSystemLogic.ExecSchemeUpPersonal: Failed to Convert UID=%lu error=%d(%d)",
                 static_cast<unsigned long>(userID), error.GetCode(), error.GetCode());
        // The code is thrown as a bare number, not as an exception object, so callers have to
        // catch it as such. The catch (...) below does not take it, as handlers of one try block
        // do not cover each other.
        throw error.GetCode();
    } catch (...) {
        WriteLog(kFailureLog, 0, 0, "HSystemLogic.ExecSchemeUpPersonal: Failed to Convert UID=%lu",
                 static_cast<unsigned long>(userID));
        HTHROW(HServerException, kUnexpected);
    }
}

void HSystemLogic::ExecCloudSchemeUp()
{
    const HValue* stored = RequireConfig()->GetProperty("CloudSchemeVer");
    // Here a missing number counts as 0, not 1. From 0 or 1 both presets are added, from 2 just
    // the Exchange Online one, from 3 none.
    const int32_t old = stored->IsEmpty() ? 0 : stored->GetInt();
    const HUpgradeSteps& steps = GetUpgradeSteps();
    if (old < 2)
        RunStep(steps.addGmailPreset);
    if (old <= 2)
        RunStep(steps.addExchangeOnlinePreset);
    RequireConfig()->SetProperty("CloudSchemeVer", kCurrentCloudScheme);
}

// Modules outside the default list keep their state. "Mail" is handled apart because it may have
// been denied.
void HSystemLogic::SetDefaultModules(bool mail)
{
    HQVModules modules;
    for (const char* name : kDefaultModules)
        SwitchModule(modules, name, true);
    SwitchModule(modules, "Mail", mail);
    SetMobileModules(mail);
}

HObject* HSystemLogic::GetPerformanceConfig()
{
    return GetChildObject(RequireConfig(), "Performance", IFACE_TARGET, "Object");
}
