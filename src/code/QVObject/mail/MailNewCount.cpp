// The new-mail count and the deletion of oversized mails (see
// MailNewCount.h). Neither takes a mail: counting reads UIDL against the
// UID maps, and deleting needs both UID and size to match, so a message
// that changed on the server is never deleted by an old entry.
#include "QVObject/mail/MailNewCount.h"

#include <string>

#include "QVObject/common/HQVModules.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kServerError = 101;
constexpr int kDeleteConnectFailed = 1104;
constexpr int kListingFailed = 14705;

bool IsMailCheckDenied()
{
    HObject* settings = FindMailConfigObject();
    return settings && settings->GetProperty("DenyMailCheck")->GetInt() != 0;
}

// Logs in to the account's server; the message count, 0 for an empty
// maildrop or (error set) a failed login.
uint32_t OpenSession(HPop3Client& pop, HQVAccountItem& account, const MailReceiveContext& context)
{
    HBasicString<> logPath;
    const bool logged = GetGeneralServer()->GetMailLogPath(logPath, context.userID);
    return pop.Open(account.loginKind, logged ? logPath.GetText() : nullptr);
}

// Runs work for each account with the stores given up, and takes them back
// whatever happens.
template <class Work>
void WithStoresReleased(uint32_t userID, Work work)
{
    CommitPersonalStore();
    try {
        work();
    } catch (...) {
        ReopenPersonalStore(userID);
        throw;
    }
    ReopenPersonalStore(userID);
}

void SetInt(HObject* object, const char* name, int32_t value)
{
    HValue number;
    object->SetProperty(name, number.SetInt(value));
}

// The "ErrMails" entries of the ids as records to delete.
void CollectErrorMails(const uint32_t* ids, int count, HItems<HMailErrorInfo>& infos)
{
    HContainerList* list = GetErrorMailList();
    for (int i = 0; i < count; ++i) {
        HObject* entry = list->GetByID(ids[i]);
        if (!entry)
            continue;
        HMailErrorInfo* info = infos.AddNew();
        info->entryID = ids[i];
        info->accountID = entry->GetProperty("MailAccountID")->GetDWord();
        const char* uid = entry->GetProperty("UID")->GetText();
        info->uid = uid ? uid : "";
        info->size = entry->GetProperty("Size")->GetDWord();
    }
}

void DeleteMatching(HPop3Client& pop, uint32_t count, HQVAccountItem& account, HItems<HMailErrorInfo>& infos,
                    uint32_t& deletedHere)
{
    for (auto at = infos.GetHeadPosition(); at;) {
        HMailErrorInfo* info = infos.GetNextItem(at);
        if (info->accountID != account.accountID || info->result != 0 || info->uid.empty())
            continue;
        for (uint32_t l = 0; l < count && pop.uids[l]; ++l) {
            if (info->uid != pop.uids[l] || info->size != pop.sizes[l])
                continue;
            const bool confirmed = pop.DeleteConfirmed(&l, 1) == 1;
            info->result = confirmed ? 1 : -1;
            deletedHere += confirmed ? 1 : 0;
            break;
        }
    }
}

} // namespace

int GetMailCheckInterval()
{
    if (!GetGeneralSystem()->GetLoginUser() || IsMailCheckDenied())
        return 0;
    HObject* mail = GetPersonalMailObject();
    if (mail->GetProperty("MailCheck")->GetInt() == 0)
        return 0;
    return mail->GetProperty("MailCheckInterval")->GetInt() * 60;
}

int CountNewMailsOnServer(HQVAccountItem& account, MailReceiveContext& context)
{
    HPop3Client pop;
    try {
        StartReceiveSession(pop, account, context);
    } catch (const HToolsException&) {
        return -1;
    }
    uint32_t count = OpenSession(pop, account, context);
    if (count == 0) {
        pop.Quit();
        return 0;
    }
    char** uids = nullptr;
    if (account.uids.GetCount() > 0) {
        uids = pop.GetUidl();
        if (!uids) {
            pop.Quit();
            return -1;
        }
        if (!uids[0]) {
            pop.Quit();
            return 0;
        }
    }
    pop.Quit();
    for (uint32_t i = 0; uids && i < pop.messageCount && uids[i]; ++i) {
        HValue stamp;
        if (account.uids.Lookup(uids[i], stamp))
            --count;
    }
    return static_cast<int>(count);
}

int GetNewMailCount(int useCache, int lockWait)
{
    const uint32_t userID = RequireMailLogin()->GetID();
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const int interval = GetMailCheckInterval();
    HObject* mail = GetPersonalMailObject();
    if (useCache) {
        const HValue* checked = mail->GetProperty("MailCheckedTime");
        const int32_t at = checked->GetTag() == HValue::kTimeStamp ? checked->GetTimeStamp() : 0;
        if (interval == 0 || (!checked->IsEmpty() && at >= now - interval))
            return mail->GetProperty("NewMails")->GetInt();
    }
    if (!HQVModules().IsAvailable("Mail")) {
        if (mail->GetProperty("NewMails")->GetInt() > 0)
            SetInt(mail, "NewMails", 0);
        return 0;
    }
    const HReceiveLock lock = OpenReceiveLock("Personal", userID, lockWait);
    MailReceiveContext context;
    LoadReceiveContext(context, 0, 0);
    for (auto at = context.accounts.GetHeadPosition(); at;) {
        HQVAccountItem* account = context.accounts.GetNextItem(at);
        LoadReceivedUids(GetPersonalMailObject(), account->accountID, account->uids);
    }
    // The files waiting to be stored count as mails that wait.
    int total = CountPendingMailFiles(userID);
    if (total < 0)
        HTHROW(HServerException, kServerError);
    bool counted = false;
    WithStoresReleased(userID, [&] {
        for (auto at = context.accounts.GetHeadPosition(); at;) {
            HQVAccountItem* account = context.accounts.GetNextItem(at);
            if (account->user.empty())
                continue;
            const int found = CountNewMailsOnServer(*account, context);
            if (found >= 0) {
                total += found;
                counted = true;
            }
        }
    });
    mail = GetPersonalMailObject();
    if (counted && !IsMailCheckDenied() && mail->GetProperty("MailCheck")->GetInt() != 0) {
        HValue stamp;
        mail->SetProperty("MailCheckedTime", stamp.SetTimeStamp(now));
    }
    if (mail->GetProperty("NewMails")->GetInt() != total)
        SetInt(mail, "NewMails", total);
    return total;
}

int DeleteAccountErrorMails(HQVAccountItem& account, MailReceiveContext& context, HItems<HMailErrorInfo>& infos,
                            uint32_t& onServer, uint32_t& deleted)
{
    if (infos.GetCount() == 0)
        return 1;
    HPop3Client pop;
    StartReceiveSession(pop, account, context);
    const uint32_t count = OpenSession(pop, account, context);
    if (count == 0) {
        if (pop.error != Pop3Client::NoError)
            RaiseReceiveError(pop, kDeleteConnectFailed);
        pop.Quit();
        return 1;
    }
    if (!pop.GetUidl() || !pop.GetSizes()) {
        pop.Quit();
        HTHROW(HQVException, kListingFailed);
    }
    uint32_t deletedHere = 0;
    DeleteMatching(pop, count, account, infos, deletedHere);
    onServer += count;
    if (!pop.Quit()) {
        // Without QUIT's answer the server may keep them: nothing counts as deleted.
        for (auto at = infos.GetHeadPosition(); at;) {
            HMailErrorInfo* info = infos.GetNextItem(at);
            if (info->accountID == account.accountID && info->result == 1)
                info->result = 0;
        }
        return 1;
    }
    deleted += deletedHere;
    return 1;
}

int DeleteErrorMails(const uint32_t* ids, int count)
{
    const uint32_t userID = RequireMailLogin()->GetID();
    const HReceiveLock lock = OpenReceiveLock("Personal", userID, 0);
    MailReceiveContext context;
    LoadReceiveContext(context, 1, 1);
    HItems<HMailErrorInfo> infos;
    CollectErrorMails(ids, count, infos);
    // No server is asked then, so its emptiness below would be a guess.
    if (infos.GetCount() == 0)
        return 1;
    uint32_t onServer = 0;
    uint32_t deleted = 0;
    WithStoresReleased(userID, [&] {
        for (auto at = context.accounts.GetHeadPosition(); at;)
            DeleteAccountErrorMails(*context.accounts.GetNextItem(at), context, infos, onServer, deleted);
    });
    HContainerList* list = GetErrorMailList();
    HObject* mail = GetPersonalMailObject();
    if (onServer == 0) {
        SetInt(mail, "NewMails", 0);
        list->RemoveAll();
    } else if (deleted > 0) {
        for (auto at = infos.GetHeadPosition(); at;) {
            const HMailErrorInfo* info = infos.GetNextItem(at);
            if (info->result == 1)
                list->RemoveByID(info->entryID);
        }
        SetInt(mail, "NewMails", static_cast<int32_t>(onServer - deleted));
    }
    return 1;
}
