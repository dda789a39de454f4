// The upgrade steps this program has (see UpgradeHooks.h).
#include "QV/program/UpgradeHooks.h"

#include "QV/batch/HUpgradeBatchCommand.h"
#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/HSmartLogic.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/upgrade/UpgradeSteps.h"
#include "QV/system/upgrade/UpgradeSupport.h"
#include "QVObject/admin/HQVAdminData.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/db/catalogue/DBFileValueUpgrade.h"
#include "QVObject/db/convert/DBConvertHooks.h"
#include "QVObject/db/convert/HDBVanto80ToQuaden90.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailDrafts.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageMaintenance.h"
#include "QVObject/portal/DesignList.h"
#include "QVObject/project/ProjectDrafts.h"
#include "QVObject/report/ReportComments.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "TXTools/process/HException.h"
#include "objects/model/HTarget.h"
#include "QVObject/myfolder/MyFolderConvert.h"
#include "QVObject/myfolder/MyFolderRepair.h"

namespace {

// The steps whose owners need no administrator's form for the upgrade.
void BindOwnersOfTheLaterSteps(HUpgradeSteps& steps)
{
    steps.isMobileBasicEnabled = [] { return HSmartLogic::IsMobileModuleEnabled("Basic") != 0; };
    steps.setMobileModuleEnabled = &HSmartLogic::SetMobileModuleForUpgrade;
    steps.dropRetiredTopPageDesign = &HDesignLogic::ResetOldTheme;
    steps.halveListColumns = &HPersonalLogic::HalveListColumnSettings;
    steps.refreshWorkFlowManagers = &RefreshManagersForUpgrade;
    steps.addDatabaseStartMenu = &HSystemLogic::AddDatabaseStartMenu;
}

// Folders left without a name by earlier builds; nothing without a
// cabinet.
void RepairCabinetFolders()
{
    RequireQVSystem().OpenForWriting("Cabinet");
    if (HSystem::GetInstance().GetObject("Cabinet"))
        HCabinetLogic::RepairUnnamedFolders();
}

// The stored-data steps of the applications, each with its stores open for
// writing (the first start of an installation opens them for reading).
void BindStoredDataSteps(HUpgradeSteps& steps)
{
    steps.upgradeMessageStores = [] {
        RequireQVSystem().OpenForWriting("Forum");
        RequireQVSystem().OpenForWriting("Message");
        SetMessageDatabaseOpenMode(HValue::GetNullValue(), 2);
        ConvertStoreFollowFiles();
        ConvertDistributedFollowFiles();
    };
    steps.upgradeReportAttachments = [] {
        RequireQVSystem().OpenForWriting("Report");
        if (HSystem::GetInstance().GetObject("Report"))
            ConvertFollowAttachFiles();
    };
    steps.upgradeProjectDocuments = [] {
        RequireQVSystem().OpenForWriting("Project");
        HProjectLogic::ConvertFollowAttachFiles();
    };
    // An installation without the database application has no catalogue.
    steps.updateDatabases = [] {
        RequireQVSystem().OpenForWriting("DB");
        RequireQVSystem().SetDatabaseOpenMode(2);
        if (HSystem::GetInstance().GetObject("DB"))
            UpgradeDatabaseFiles([] { RequireQVSystem().GetFileActions().RunFileActions(); });
    };
    // An installation without shared events has no map to count.
    steps.refreshSharedCalendars = [] {
        RequireQVSystem().OpenForWriting("Calendar");
        if (HSystem::GetInstance().GetObject("Calendar") && FindSharedCalendarMap())
            RecountSharedCalendarMap();
    };
}

// The database application's converter chain, always through its last
// step, and what that step needs of the system.
void BindDatabaseConversion(HUpgradeSteps& steps)
{
    steps.convertOldDatabases = [] { GetVanto80ToQuaden90().Run(0, 0, 0); };
    steps.getDBConnectMode = &GetDBConnectMode;
    HDBConvertHooks& hooks = GetDBConvertHooks();
    hooks.closeMainStore = [] {
        RequireQVSystem().ReleaseMainStoreFile();
        return true;
    };
    hooks.closeAdministrationToUsers = [] {
        HQVAdminData admin;
        admin.Load();
        admin.SetUser(false);
        admin.SetGuest(false);
        try {
            admin.Save();
        } catch (const HToolsException&) {
            return false;
        }
        return true;
    };
}

} // namespace

void InstallUpgradeHooks()
{
    HUpgradeSteps& steps = GetUpgradeSteps();
    steps.takeDenyMailUse = &TakeDenyMailUse;
    steps.addGmailPreset = [] { AddGmailServer(); };
    steps.addExchangeOnlinePreset = [] { AddExchangeOnlineServer(); };
    steps.upgradeMailAccounts = &UpgradeSingleMailAccounts;
    steps.convertMailFolders = [] {
        // A memo that becomes a note counts towards the mail total as the
        // user's own notes do: its text and attached files, kept as "Size".
        const auto countNote = [](HTarget* note) { AdjustMailSize(false, false, true, false, ComputeDraftSize(note)); };
        if (ConvertMailFolders(countNote))
            HPersonalLogic::AddPersonalMailStartMenu(HPersonalLogic::GetConfig());
    };
    steps.repairFolderRelations = [] { RepairRelation(); };
    steps.addSystemMailStartMenu = &HSystemLogic::AddSystemMailStartMenu;
    steps.removeRetiredHeaderMenus = &HPersonalLogic::RemoveRetiredHeaderMenus;
    steps.removeDenyNetSearch = &HPersonalLogic::RemoveDenyNetSearch;
    BindOwnersOfTheLaterSteps(steps);
    BindStoredDataSteps(steps);
    BindDatabaseConversion(steps);
    HFirstRunHooks& firstRun = GetFirstRunHooks();
    firstRun.upgradeConfig = &HSystemLogic::UpgradeConfig;
    firstRun.upgradeScheme = &HSystemLogic::ExecSchemeUp;
    firstRun.recordAppliedPatches = &HUpgradeBatchCommand::RecordAppliedPatches;
    firstRun.repairStoredData = &RepairCabinetFolders;
}
