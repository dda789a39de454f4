// The program's start-up binding, audited hook by hook: every hook whose
// answer is in this program is bound, and the ones that wait for parts of
// the system not in it stay unbound (so their steps do not happen rather
// than pretend). The binding runs in a child process, so the rest of this
// test program keeps its unbound hooks.
#include "QV/program/ProgramServices.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcesses.h"
#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/upgrade/UpgradeSteps.h"
#include "QVObject/common/AddressCompanyHooks.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/EventSimpleReply.h"
#include "QVObject/schedule/PhoneMemos.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/ScheduleNotifyMail.h"

namespace {

using HookStates = std::vector<std::pair<std::string, bool>>;

// Stringizing leaves both arguments unexpanded, so HOOK(follow, reindexElement) becomes
// {"follow.reindexElement", follow.reindexElement != nullptr}. The local variable's name is
// therefore part of the reported name, and kWaiting is looked up by that text: renaming a local
// reference renames its hooks.
#define HOOK(set, field) {#set "." #field, set.field != nullptr}

// Takes a snapshot of which message hooks are set at this moment; they are compared with null and
// not called. The list is kept by hand, so a field added to one of these structures goes unaudited
// until it gets a HOOK entry here.
HookStates MessageHookStates()
{
    const MessageHooks& message = GetMessageHooks();
    const MessageFollowHooks& follow = GetMessageFollowHooks();
    return {
        HOOK(message, getElementMap), HOOK(message, findElement), HOOK(message, getElementFolder), HOOK(message, isTrashFolder),
        HOOK(message, markElementRead), HOOK(message, addSentMessageElement), HOOK(message, queueMessageEvent),
        HOOK(message, grantFileAccess), HOOK(message, revokeFileAccess), HOOK(message, getStatusReadTime), HOOK(message, loadReadStatus), HOOK(message, countReaders),
        HOOK(message, getCabinetFileName), HOOK(message, getHiddenFolder), HOOK(message, copyDraftFile), HOOK(message, storeUpload),
        HOOK(message, setFileAccess), HOOK(message, resetMessageStatus), HOOK(message, convertStatusFolder),
        HOOK(message, flushMessageStatus), HOOK(message, discardMessageStatus), HOOK(message, isPostRequest),
        HOOK(follow, removeHiddenCabinetFile), HOOK(follow, addCabinetFile), HOOK(follow, hiddenFileSizeLimit),
        HOOK(follow, queueMentions), HOOK(follow, withdrawMentions), HOOK(follow, queueReaction), HOOK(follow, withdrawReaction),
        HOOK(follow, recordReading), HOOK(follow, recordConfirmation), HOOK(follow, updateMessageStatus), HOOK(follow, confirmMessageElements),
        HOOK(follow, findAlertEntry), HOOK(follow, reindexElement), HOOK(follow, refileBulletinThread),
        HOOK(follow, setCategoryMembers),
    };
}

HookStates BulletinHookStates()
{
    const BulletinHooks& box = GetBulletinHooks();
    const BulletinThreadHooks& thread = GetBulletinThreadHooks();
    return {HOOK(box, findBoxFileFolder), HOOK(thread, applyTerm), HOOK(thread, attachFiles), HOOK(thread, moveFileToBox)};
}

// Reads ten hook tables into one list. Field names may repeat between tables: canUseAddressBook is
// in both scheduleMail and company, and the prefix is what stops ParseHooks from folding the two
// into one map entry.
HookStates ScheduleHookStates()
{
    const HEventCreationHooks& creation = GetEventCreationHooks();
    const HEventChangeHooks& change = GetEventChangeHooks();
    const HEventReactionHooks& reaction = GetEventReactionHooks();
    const HEventCommentHooks& comment = GetEventCommentHooks();
    const HPhoneMemoHooks& memo = GetPhoneMemoHooks();
    const HScheduleMailHooks& scheduleMail = GetScheduleMailHooks();
    const HAlertQueueHooks& alerts = GetAlertQueueHooks();
    const HHolidayHttpHooks& holiday = GetHolidayHttpHooks();
    const HAddressCompanyHooks& company = GetAddressCompanyHooks();
    const HWorkFlowNoticeHooks& workflow = GetWorkFlowNoticeHooks();
    return {
        HOOK(creation, alert), HOOK(creation, markRead), HOOK(creation, applyRequestOptions), HOOK(creation, eventLimit),
        HOOK(creation, mailTemporaryEntry),
        HOOK(change, alertModify), HOOK(change, alertDelete), HOOK(change, alertFix), HOOK(change, mailTemporaryChange),
        HOOK(change, removeFollowThread), HOOK(change, commitMessageStore),
        HOOK(change, reportLosesEvent), HOOK(change, noteFirstDate),
        HOOK(reaction, findComment), HOOK(reaction, queueAdd), HOOK(reaction, queueDelete),
        HOOK(comment, detachRepeatingOccurrence),
        HOOK(memo, queueNotice), HOOK(memo, findRoute), HOOK(memo, forwardAddress), HOOK(memo, sendMail),
        HOOK(scheduleMail, findCompanyCard), HOOK(scheduleMail, canUseAddressBook),
        HOOK(alerts, queueAlertEvent), HOOK(alerts, flushAlertQueue), HOOK(alerts, queueMentionAdd),
        HOOK(alerts, queueMentionDelete),
        HOOK(alerts, updateMentionHistory), HOOK(alerts, getNotificationMap),
        HOOK(alerts, removeItemNotifications), HOOK(alerts, removeWorkFlowNotifications),
        HOOK(alerts, addNoticeHistory),
        HOOK(workflow, requestPending), HOOK(workflow, requestDismissed), HOOK(workflow, requestHandled),
        HOOK(holiday, getNoCache), HOOK(holiday, recordHttpError),
        HOOK(company, addCompanyReport), HOOK(company, findCompanyReport), HOOK(company, removeCompanyReport),
        HOOK(company, findCompanyBySign), HOOK(company, getCompanyAndBook), HOOK(company, companyDisplayName),
        HOOK(company, canUseAddressBook), HOOK(company, companyUsers),
    };
}

HookStates MailHookStates()
{
    const HMailStoreHooks& mailStore = GetMailStoreHooks();
    const HMailTokenStoreHooks& mailToken = GetMailTokenStoreHooks();
    const HMailCabinetHooks& mailCabinet = GetMailCabinetHooks();
    const HFirstRunHooks& firstRun = GetFirstRunHooks();
    // The two systemMail entries are spelled out because their getters return the pointer itself
    // rather than a table with fields, which HOOK needs. Their names must stay unique and free of
    // blanks, since ParseHooks splits on white space.
    return {
        {"systemMail.secretReader", GetSystemMailSecretReader() != nullptr},
        HOOK(firstRun, upgradeConfig), HOOK(firstRun, upgradeScheme), HOOK(firstRun, recordAppliedPatches),
        HOOK(firstRun, upgradeMailAccounts), HOOK(firstRun, repairStoredData),
        {"systemMail.contentTypeLookup", GetMailContentTypeLookup() != nullptr},
        HOOK(mailStore, releaseStores), HOOK(mailStore, releaseMainStore), HOOK(mailStore, reopenStores),
        HOOK(mailStore, dropStores), HOOK(mailStore, checkDiskSpace),
        HOOK(mailToken, storesClosed), HOOK(mailToken, inOwnStore),
        HOOK(mailCabinet, getHiddenFolder), HOOK(mailCabinet, addFile), HOOK(mailCabinet, removeFile),
        HOOK(mailCabinet, isFileInFolder), HOOK(mailCabinet, isFileRemoved), HOOK(mailCabinet, getFileSize),
        HOOK(mailCabinet, getFileSizeLimit), HOOK(mailCabinet, getFileName), HOOK(mailCabinet, isFileReadDenied),
        HOOK(mailCabinet, setToDoFinish),
    };
}

// upgradeMailAccounts is also a field of the first-run table, so the report holds
// firstRun.upgradeMailAccounts and upgrade.upgradeMailAccounts, and binding one says nothing about
// the other.
HookStates UpgradeHookStates()
{
    const HUpgradeSteps& upgrade = GetUpgradeSteps();
    return {
        HOOK(upgrade, addSystemMailStartMenu), HOOK(upgrade, takeDenyMailUse), HOOK(upgrade, isMobileBasicEnabled),
        HOOK(upgrade, setMobileModuleEnabled), HOOK(upgrade, upgradeMessageStores),
        HOOK(upgrade, upgradeReportAttachments), HOOK(upgrade, upgradeProjectDocuments),
        HOOK(upgrade, updateDatabases), HOOK(upgrade, refreshSharedCalendars), HOOK(upgrade, convertMailFolders),
        HOOK(upgrade, removeRetiredHeaderMenus), HOOK(upgrade, dropRetiredTopPageDesign),
        HOOK(upgrade, removeDenyNetSearch), HOOK(upgrade, halveListColumns), HOOK(upgrade, repairFolderRelations),
        HOOK(upgrade, addGmailPreset), HOOK(upgrade, addExchangeOnlinePreset), HOOK(upgrade, refreshWorkFlowManagers),
        HOOK(upgrade, upgradeMailAccounts), HOOK(upgrade, addDatabaseStartMenu), HOOK(upgrade, convertOldDatabases),
        HOOK(upgrade, getDBConnectMode),
    };
}

#undef HOOK

// "name bound" per line.
std::string DescribeHooks()
{
    // The states travel from the child process as text. Without boolalpha a bool prints as 0 or 1,
    // so an unbound hook gives the line "follow.reindexElement 0", which ParseHooks reads as a
    // word and an integer.
    std::ostringstream text;
    for (const HookStates& states :
         {MessageHookStates(), BulletinHookStates(), ScheduleHookStates(), MailHookStates(), UpgradeHookStates()})
        for (const auto& [name, bound] : states)
            text << name << ' ' << bound << '\n';
    return text.str();
}

// Reads back what DescribeHooks wrote. Reading stops at the first pair that does not parse, so
// empty text gives an empty map and a broken line drops the rest; a repeated name keeps its last
// state.
std::map<std::string, bool> ParseHooks(const std::string& text)
{
    std::map<std::string, bool> hooks;
    std::istringstream lines(text);
    std::string name;
    int bound = 0;
    while (lines >> name >> bound)
        hooks[name] = bound != 0;
    return hooks;
}

// The hooks left unbound, with the part of the system that will answer them.
const std::map<std::string, std::string> kWaiting = {
    {"follow.reindexElement", "what's-new list of messages"},
};

// Compares two reports, one from a child that binds nothing and one from a child that calls
// InstallProgramServices first. A hook passes if it is unbound in the first and, in the second,
// bound exactly when kWaiting does not name it.
TEST(ProgramServices, BindsEveryHookWhoseOwnerIsInTheProgram)
{
    const std::map<std::string, bool> before = ParseHooks(TextFromChildProcess(DescribeHooks));
    // Installing and describing must happen in the same child, because the bindings are that
    // process's own memory and are gone when it ends.
    const std::map<std::string, bool> after = ParseHooks(TextFromChildProcess([] {
        InstallProgramServices();
        return DescribeHooks();
    }));
    // Two empty reports would have equal sizes and leave the loop below with nothing to check, so
    // the test would pass without having seen a hook.
    ASSERT_FALSE(after.empty());
    // Both children run the same DescribeHooks, so a difference in size means that one report is
    // incomplete. The test stops here rather than going on to before.at, which throws for a name
    // it does not have.
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [name, bound] : after) {
        // If a hook were already set without the installer, finding it bound afterwards would not
        // show that InstallProgramServices had bound it.
        EXPECT_FALSE(before.at(name)) << name << " is bound before start-up";
        // The check works in both directions: an unbound hook without an entry in kWaiting fails,
        // and so does a listed hook that has become bound. Binding follow.reindexElement therefore
        // means removing its entry in the same change.
        const auto waiting = kWaiting.find(name);
        if (waiting == kWaiting.end())
            EXPECT_TRUE(bound) << name;
        else
            EXPECT_FALSE(bound) << name << " waits for the " << waiting->second;
    }
    // The loop above looks only at reported names, so an entry of kWaiting that is misspelled or
    // belongs to a renamed hook would go unnoticed there. This loop makes it fail.
    for (const auto& [name, owner] : kWaiting)
        EXPECT_TRUE(after.count(name)) << name << " is no hook";
}

}  // namespace
