// The program's one binding of late-bound services (see ProgramServices.h).
// The schedule's shell hooks go first: they install whole hook sets, and
// the application's binders then fill in their own fields of those sets.
#include "QV/program/ProgramServices.h"

#include "QV/batch/BatchJobs.h"
#include "QV/program/AddressHooks.h"
#include "QV/program/AdminHooks.h"
#include "QV/program/InitialStores.h"
#include "QV/program/CabinetHooks.h"
#include "QV/program/DatabaseHooks.h"
#include "QV/program/HMyFolderShellServices.h"
#include "QV/program/MailHooks.h"
#include "QV/program/MessageShellHooks.h"
#include "QV/program/NotifyHooks.h"
#include "QV/program/PersonalHooks.h"
#include "QV/program/PortalHooks.h"
#include "QV/program/ReportHooks.h"
#include "QV/program/ScheduleHooks.h"
#include "QV/program/UpgradeHooks.h"
#include "QV/program/WorkFlowHooks.h"
#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServiceBindings.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/message/MessageReadRules.h"
#include "QVObject/message/MessageServiceBindings.h"
#include "QVObject/myfolder/PersonalReadRules.h"
#include "QVObject/schedule/CalendarReadRule.h"
#include "QVObject/schedule/ScheduleServiceBindings.h"
#include "QVObject/schedule/TimeCardLogic.h"

namespace {

// The file areas and stores whose applications are in this program; every
// other one stays the administrator's.
void InstallReadRules()
{
    SetStoredFileReadRule("Personal", &MayReadPersonalFile);
    SetStoredFileReadRule("Message", &MayReadMessageFile);
    SetStoredObjectReadRule("Personal", &MayReadPersonalObject);
    SetStoredObjectReadRule("Message", &MayReadMessageObject);
    SetStoredObjectReadRule("Calendar", &MayReadCalendarObject);
}

} // namespace

void InstallProgramServices()
{
    HMyFolderShellServices::Install();
    InstallScheduleHooks();
    InstallReportHooks();
    InstallWorkFlowHooks();
    InstallMessageShellHooks();
    BindMessageServices();
    BindScheduleServices();
    InstallNotifyHooks();
    BindMailServices();
    InstallReadRules();
    InstallAddressHooks();
    GetUserDataHooks().removeStatusFiles = &RemoveUserStatusFiles;
    GetFirstRunHooks().upgradeMailAccounts = &UpgradeSingleMailAccounts;
    SetSystemMailSecretReader(&ReadSystemMailSecret);
    InstallMailHooks();
    InstallPortalHooks();
    InstallCabinetHooks();
    InstallAdminHooks();
    InstallInitialStoresJob();
    InstallUpgradeHooks();
    InstallPersonalHooks();
    InstallDatabaseHooks();
    RegisterBatchJobs();
}
