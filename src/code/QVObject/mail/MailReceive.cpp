// Receiving mail (see MailReceive.h). A session runs in three steps with the
// stores given up around each POP3 exchange: download the new messages into
// files named by UID; store them and commit them together with the UID lists;
// only then DELE what the account gives up, and after QUIT drop from the
// lists the UIDs the server confirmed.
#include "QVObject/mail/MailReceive.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "QVObject/common/HQVModules.h"
#include "QVObject/common/OffsetItem.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailAutoForward.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mail/ReceivedMailFile.h"
#include "QVObject/mail/ReceivedMailStore.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr int kServerError = 101;
constexpr int kFolderError = 14004;
constexpr int kMailModuleOff = 14707;
constexpr int32_t kMaxPendingFiles = 100;
constexpr int kOverUserLimit = 14706;
constexpr int kServerMailCount = 14715;
constexpr int kTokenRefused = 1125;
constexpr int kConnectFailed = 1102;
constexpr int kLoginRefused = 11102;
constexpr int kReceiveFailed = 1103;
constexpr int32_t kMaxDownloads = 100;
constexpr uint32_t kRunBytes = 10485760;
constexpr uint32_t kDeleteBatch = 1000;
constexpr uint64_t kMiB = 1048576;

void (*g_fault)(const char*) = nullptr;
// The stores were given up by CommitPersonalStore and not taken back yet.
bool g_released = false;

HValue IntegerValue(int32_t value)
{
    HValue result;
    return result.SetInt(value);
}

// Personal/<user id>/<name> below the file folder, its folder made.
std::string UserFolder(uint32_t userID, const char* name)
{
    HBasicString<> base;
    if (!MakeFilePath(base, "Personal", userID, std::string_view(name)))
        HTHROW(HQVException, kFolderError);
    if (!CreateDirectoryPath(HBasicString<>(base.GetText(), base.ReverseFindChar('/')).GetText(), true))
        HTHROW(HQVException, kFolderError);
    return base.GetText();
}

std::string MailFolderOf(uint32_t userID)
{
    std::string folder = UserFolder(userID, "mail");
    if (!CreateDirectoryPath(folder.c_str(), true))
        HTHROW(HQVException, kFolderError);
    return folder;
}

// Personal/<user id>/mail/Temp, made when missing: mail files that wait to
// be stored, each named from its account id and "-".
std::string PendingFolder(uint32_t userID)
{
    HBasicString<> folder;
    if (!MakeFilePath(folder, "Personal", userID, std::string_view("mail")) ||
        !AppendFilePathName(folder, "Temp") || !CreateDirectoryPath(folder.GetText(), true))
        HTHROW(HQVException, kFolderError);
    return folder.GetText();
}

// The names of the files (not folders) in the pending folder.
std::vector<std::string> PendingFileNames(uint32_t userID)
{
    const std::string folder = PendingFolder(userID);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        HTHROW(HServerException, kServerError);
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        struct stat status;
        const std::string path = folder + "/" + entry->d_name;
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

// The system's minimum of free disk space, before anything is downloaded
// (HServerException 103 from the shell's check); the session ends first.
void CheckFreeDiskSpace(Pop3Client& pop)
{
    void (*check)() = GetMailStoreHooks().checkDiskSpace;
    if (!check)
        return;
    try {
        check();
    } catch (...) {
        pop.Quit();
        throw;
    }
}

std::string StoredMailFile(uint32_t userID, uint32_t mailID)
{
    HBasicString<> path;
    if (!MakeFilePath(path, "Personal", userID, mailID))
        HTHROW(HServerException, kServerError);
    return path.GetText();
}

off_t FileSize(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

// The headers the system's spam-filter conditions test, kept on each mail.
void LoadFilterHeaders(HStringList& names)
{
    HTarget* filter = GetSystemSpamFilter();
    const int32_t count = filter->GetProperty("ConditionCount")->GetInt();
    HBasicString<> name;
    for (int32_t i = 0; i < count; ++i) {
        name.Format("%s%ld", "Type", static_cast<long>(i));
        const HValue* type = filter->GetProperty(name.GetText());
        names.AddTail(type->GetTag() == HValue::kString ? type->GetText() : "");
    }
}

// One place of the receive state's lists.
struct ReceivedEntry {
    HValue uid;
    HValue stamp;
    uint32_t mailID;
};

// The three parallel lists of an account's receive state: the UIDs still on
// the server that were received, when each was first received, and the mail
// each became (0 for a duplicate or a notification).
struct ReceiveState {
    explicit ReceiveState(uint32_t accountID)
    {
        HObject* state = GetMailAccountData(GetPersonalMailObject(), accountID);
        uids = List(state, "UIDs");
        stamps = List(state, "ReceivedTimeStamps");
        mailIDs = List(state, "MailIDs");
    }
    static HVector* List(HObject* state, const char* name)
    {
        HVector* list = InterfaceOf<HVector>(GetChildObject(state, name, IFACE_VECTOR, "Items"));
        if (!list)
            HTHROW(HServerException, kServerError);
        return list;
    }
    void Clear()
    {
        uids->RemoveAll();
        stamps->RemoveAll();
        mailIDs->RemoveAll();
    }
    void Append(const char* uid, const HValue& stamp, uint32_t mailID)
    {
        HValue text;
        uids->Add(text.SetString(uid));
        stamps->Add(stamp);
        HValue id;
        mailIDs->Add(id.SetInt(static_cast<int32_t>(mailID)));
    }
    // The mail a UID became; false when the UID is not listed.
    bool Find(const char* uid, uint32_t& mailID)
    {
        HValue text;
        const int32_t at = uids->IndexOf(text.SetString(uid));
        if (at < 0)
            return false;
        mailID = at < mailIDs->GetCount() ? mailIDs->GetAt(at)->GetDWord() : 0;
        return true;
    }
    // The entries in order, each list walked once: a lookup by place walks
    // a list from its head, which over a long list would cost its square.
    std::vector<ReceivedEntry> Entries()
    {
        std::vector<ReceivedEntry> entries;
        entries.reserve(static_cast<size_t>(uids->GetCount()));
        HVectorIterator* stamp = stamps->GetIterator();
        HVectorIterator* id = mailIDs->GetIterator();
        for (HVectorIterator* uid = uids->GetIterator(); uid->HasNext();) {
            ReceivedEntry entry{*uid->GetNext(), HValue(), 0};
            if (stamp->HasNext())
                entry.stamp = *stamp->GetNext();
            if (id->HasNext())
                entry.mailID = id->GetNext()->GetDWord();
            entries.push_back(std::move(entry));
        }
        return entries;
    }
    // The lists become the entries, in their order.
    void Write(const std::vector<ReceivedEntry>& entries)
    {
        Clear();
        for (const ReceivedEntry& entry : entries) {
            uids->Add(entry.uid);
            stamps->Add(entry.stamp);
            HValue id;
            mailIDs->Add(id.SetInt(static_cast<int32_t>(entry.mailID)));
        }
    }
    void Remove(const std::unordered_set<std::string>& gone)
    {
        std::vector<ReceivedEntry> entries = Entries();
        std::erase_if(entries, [&](const ReceivedEntry& entry) { return gone.count(entry.uid.GetString()) > 0; });
        Write(entries);
    }

    HVector* uids;
    HVector* stamps;
    HVector* mailIDs;
};

HValue RequestTimeStamp()
{
    HValue now;
    return now.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

// The download files in the user's mail folder: path, account id, UID.
struct DownloadFile {
    std::string path;
    uint32_t accountID;
    std::string uid;
};

std::vector<DownloadFile> ListDownloadFiles(uint32_t userID)
{
    std::vector<DownloadFile> files;
    HBasicString<> folder;
    if (!MakeFilePath(folder, "Personal", userID, std::string_view("mail")))
        return files;
    DIR* dir = opendir(folder.GetText());
    if (!dir)
        return files;
    while (dirent* entry = readdir(dir)) {
        DownloadFile file{std::string(folder.GetText()) + "/" + entry->d_name, 0, std::string()};
        if (ParseDownloadFileName(entry->d_name, file.accountID, file.uid))
            files.push_back(std::move(file));
    }
    closedir(dir);
    std::sort(files.begin(), files.end(), [](const DownloadFile& a, const DownloadFile& b) { return a.path < b.path; });
    return files;
}

// The receive states of the user's accounts ("MailAccounts"), or null when
// none was ever made; nothing is created.
HMap* ReceiveStates()
{
    return InterfaceOf<HMap>(GetPersonalMailObject()->GetObject("MailAccounts"));
}

// The committed lists of a receive state: each listed UID to the mail it
// became (0: none), read without creating anything.
std::unordered_map<std::string, uint32_t> ListedMails(HObject* state)
{
    std::unordered_map<std::string, uint32_t> mails;
    HVector* uids = state ? InterfaceOf<HVector>(state->GetObject("UIDs")) : nullptr;
    HVector* ids = state ? InterfaceOf<HVector>(state->GetObject("MailIDs")) : nullptr;
    HVectorIterator* id = ids ? ids->GetIterator() : nullptr;
    for (HVectorIterator* uid = uids ? uids->GetIterator() : nullptr; uid && uid->HasNext();) {
        const std::string text = uid->GetNext()->GetString();
        mails[text] = id && id->HasNext() ? id->GetNext()->GetDWord() : 0;
    }
    return mails;
}

// Puts in place the files of committed mails (their UIDs are listed with
// the mail); a listed file whose mail has its file or is gone is removed.
// With onlyAccount set, the other accounts' files are left alone. Unlisted
// files are downloads never committed: they stay for their session.
void PlaceCommittedFiles(uint32_t userID, const std::vector<DownloadFile>& files, uint32_t onlyAccount = 0)
{
    HMap* states = files.empty() ? nullptr : ReceiveStates();
    if (!states)
        return;
    std::map<uint32_t, std::unordered_map<std::string, uint32_t>> listed;
    for (const DownloadFile& file : files) {
        if (onlyAccount && file.accountID != onlyAccount)
            continue;
        auto known = listed.find(file.accountID);
        if (known == listed.end()) {
            HValue key;
            key.SetInt(static_cast<int32_t>(file.accountID));
            known = listed.emplace(file.accountID, ListedMails(states->Lookup(key))).first;
        }
        const auto mail = known->second.find(file.uid);
        if (mail == known->second.end())
            continue;
        const std::string target = mail->second ? StoredMailFile(userID, mail->second) : std::string();
        if (!target.empty() && FileSize(target) < 0 && FindMailElement(mail->second))
            rename(file.path.c_str(), target.c_str());
        else
            unlink(file.path.c_str());
    }
}

// Users whose files this process has put in place (see PlaceReceivedMailFiles).
std::set<uint32_t>& PlacedUsers()
{
    static std::set<uint32_t> users;
    return users;
}

// Receive states of accounts the user no longer has: their committed files
// are put in place, their other downloads (still on a server no session
// will see again) removed, and the states dropped.
void PruneReceiveStates(uint32_t userID)
{
    HObject* map = GetPersonalMailObject()->GetObject("MailAccounts");
    HMap* states = InterfaceOf<HMap>(map);
    if (!states)
        return;
    std::set<uint32_t> accounts;
    HCollection* list = InterfaceOf<HCollection>(GetMailAccountList(GetActingMailUser()));
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* account = it->GetNext())
            accounts.insert(account->GetID());
    }
    std::vector<HValue> gone;
    map->SetProperty("CanIterate", GetTrueValue());
    for (HIterator* it = states->Iterate(); it && it->HasNext();) {
        HObject* state = it->GetNext();
        const uint32_t accountID = state ? state->GetProperty("MailAccountID")->GetDWord() : 0;
        if (state && !accounts.count(accountID)) {
            HValue key;
            gone.push_back(key.SetInt(static_cast<int32_t>(accountID)));
        }
    }
    map->SetProperty("CanIterate", HValue::GetNullValue());
    if (gone.empty())
        return;
    const std::vector<DownloadFile> files = ListDownloadFiles(userID);
    for (const HValue& key : gone) {
        const uint32_t accountID = key.GetDWord();
        PlaceCommittedFiles(userID, files, accountID);
        for (const DownloadFile& file : files) {
            if (file.accountID == accountID)
                unlink(file.path.c_str());
        }
        states->RemoveKey(key);
    }
}

// A file an earlier run downloaded and did not get to commit, or committed
// without its file reaching the mail's place: stored now, or put in place.
void TakeLeftover(MailReceiveContext& context, ReceiveCounts& counts, HQVAccountItem& account, ReceiveState& state,
                  const std::string& path, const std::string& uid, HStringList& headers,
                  std::unordered_set<std::string>& fresh)
{
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    uint32_t mailID = 0;
    if (state.Find(uid.c_str(), mailID)) {
        const std::string target = StoredMailFile(context.userID, mailID);
        if (mailID != 0 && FileSize(target) < 0)
            actions.QueueFileMove(path.c_str(), target.c_str(), false);
        else
            actions.QueueFileRemove(path.c_str());
        return;
    }
    const int result = StoreDownloadedMail(context, &counts, path.c_str(), account.accountID, headers, mailID);
    if (result == 0) {
        unlink(path.c_str());
        return;
    }
    state.Append(uid.c_str(), RequestTimeStamp(), mailID);
    fresh.insert(uid);
}

void TakeLeftovers(MailReceiveContext& context, ReceiveCounts& counts, HQVAccountItem& account, HStringList& headers,
                   std::unordered_set<std::string>& fresh)
{
    const std::string folder = MailFolderOf(context.userID);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        HTHROW(HQVException, kFolderError);
    std::vector<std::pair<std::string, std::string>> files;
    while (dirent* entry = readdir(dir)) {
        std::string uid;
        if (UidOfDownloadFile(entry->d_name, account.accountID, uid))
            files.emplace_back(folder + "/" + entry->d_name, uid);
    }
    closedir(dir);
    if (files.empty())
        return;
    ReceiveState state(account.accountID);
    for (const auto& [path, uid] : files) {
        if (FileSize(path) == 0)
            unlink(path.c_str());
        else
            TakeLeftover(context, counts, account, state, path, uid, headers, fresh);
    }
}

// The server's last reply goes to the error page; with quit the session
// ends first.
[[noreturn]] void RaiseSessionError(Pop3Client& pop, int code, bool quit = false)
{
    SetMailErrorReplyString(pop.GetLastReply());
    if (quit)
        pop.Quit();
    HTHROW(HMailException, code);
}

// One message of the session.
struct SessionMail {
    enum Status { New, Known, Downloaded, Stored };
    Status status = New;
    HValue stamp;         // of the first receipt, for a known one
    uint32_t mailID = 0;  // once stored
};

struct Session {
    uint32_t count = 0;
    char** uids = nullptr;
    uint32_t* sizes = nullptr;
    std::vector<SessionMail> mails;
    uint32_t handled = 0;
    std::vector<HMailErrorData> oversized;  // to be listed in "ErrMails"
};

// Marks the messages the UID map names, and returns which of them the
// account gives up now: all of them without "Leave", else those older than
// the leave span.
std::vector<uint32_t> MarkKnown(Session& session, HQVAccountItem& account)
{
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const int32_t cutOff = account.leaveOnServer && account.leaveSpan > 0 ? now - account.leaveSpan * 86400 : 0;
    std::vector<uint32_t> give;
    for (uint32_t i = 0; i < session.count && session.uids[i]; ++i) {
        HValue stamp;
        if (!account.uids.Lookup(session.uids[i], stamp))
            continue;
        session.mails[i].status = SessionMail::Known;
        session.mails[i].stamp = stamp;
        ++session.handled;
        const int32_t received = stamp.GetTag() == HValue::kTimeStamp ? stamp.GetTimeStamp() : 0;
        if (!account.leaveOnServer || (cutOff && received < cutOff))
            give.push_back(i);
    }
    return give;
}

bool IsOversized(const Session& session, const HQVAccountItem& account, uint32_t i)
{
    return session.sizes && account.receiveLimitKB > 0 &&
           static_cast<uint64_t>(session.sizes[i]) > static_cast<uint64_t>(account.receiveLimitKB) * 1024;
}

std::string HeaderText(MimeEntity& entity, const char* name)
{
    HByteBuffer value;
    if (!entity.GetHeader(name, value, nullptr) || !value.data)
        return std::string();
    return std::string(value.Text(), value.length);
}

// Date, From and Subject of message i from its header block; left empty
// when TOP fails, so that the mail is listed all the same.
HMailErrorData ReadOversizeHeaders(HPop3Client& pop, uint32_t i)
{
    HMailErrorData data;
    data.index = static_cast<int32_t>(i);
    MimeEntity entity;
    entity.Init();
    if (pop.Fetch(i, entity, true)) {
        HBasicString<> date(HeaderText(entity, "Date").c_str());
        time_t when = 0;
        if (!date.IsEmpty() && ParseMailDate(&when, date))
            data.date = when;
        data.from = HeaderText(entity, "From");
        data.subject = HeaderText(entity, "Subject");
    }
    entity.Free();
    return data;
}

// The key of an oversized mail counts as seen again in this run; its
// headers are read only when "ErrMails" does not list it yet.
void ReportOversized(HPop3Client& pop, Session& session, const HQVAccountItem& account,
                     const MailReceiveContext& context, ReceiveCounts& counts, uint32_t i)
{
    std::string key = ErrorMailKey(account.accountID, session.uids[i]);
    if (!context.errorKeys.count(key))
        session.oversized.push_back(ReadOversizeHeaders(pop, i));
    counts.reportedKeys.push_back(std::move(key));
}

void ListOversized(const Session& session, const HQVAccountItem& account)
{
    if (session.oversized.empty())
        return;
    HContainerList* list = GetErrorMailList();
    for (const HMailErrorData& data : session.oversized) {
        HObject* entry = CreateObjectByClassName(HMail::kClassName, list);
        if (!entry || !list->AddTail(entry))
            HTHROW(HServerException, kServerError);
        entry->SetProperty("UID", session.uids[data.index]);
        entry->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(session.sizes[data.index])));
        entry->SetProperty("MailAccountID", HValue().SetInt(static_cast<int32_t>(account.accountID)));
        if (data.date > 0)
            entry->SetProperty("TimeStamp", HValue().SetTimeStamp(static_cast<int32_t>(data.date)));
        entry->SetProperty("From", data.from.c_str());
        entry->SetProperty("Subject", data.subject.c_str());
    }
}

// The entries listed at the start of the run whose mail no session saw.
void PruneErrorMails(const MailReceiveContext& context, const ReceiveCounts& counts)
{
    const std::set<std::string> seen(counts.reportedKeys.begin(), counts.reportedKeys.end());
    HContainerList* list = nullptr;
    for (const auto& [key, id] : context.errorKeys) {
        if (seen.count(key))
            continue;
        if (!list)
            list = GetErrorMailList();
        list->RemoveByID(id);
    }
}

void LoadErrorKeys(MailReceiveContext& context)
{
    for (HIterator* it = GetErrorMailList()->GetIterator(); it->HasNext();) {
        HObject* entry = it->GetNext();
        const char* uid = entry->GetProperty("UID")->GetText();
        const std::string key = ErrorMailKey(entry->GetProperty("MailAccountID")->GetDWord(), uid ? uid : "");
        context.errorKeys.emplace(key, entry->GetID());
    }
}

// Whether the size rules let message i into this run.
bool FitsRun(const Session& session, const HQVAccountItem& account, const ReceiveCounts& counts, uint32_t i)
{
    if (!session.sizes)
        return true;
    const uint64_t size = session.sizes[i];
    const uint64_t limit = static_cast<uint64_t>(account.receiveLimitKB > 0 ? account.receiveLimitKB : 0) * 1024;
    if (limit)
        return size <= limit && counts.downloadedBytes + size <= limit;
    return counts.downloadedBytes == 0 || counts.downloadedBytes + size <= kRunBytes;
}

void Download(HPop3Client& pop, Session& session, HQVAccountItem& account, MailReceiveContext& context,
              ReceiveCounts& counts, int skipOversizeReport)
{
    const std::string folder = MailFolderOf(context.userID);
    const std::string temporary = UserFolder(context.userID, "tmp");
    for (uint32_t i = 0; i < session.count && session.uids[i]; ++i) {
        if (session.mails[i].status != SessionMail::New)
            continue;
        if (IsOversized(session, account, i)) {
            if (!skipOversizeReport)
                ReportOversized(pop, session, account, context, counts, i);
            continue;
        }
        if (!FitsRun(session, account, counts, i))
            continue;
        if (counts.downloaded >= kMaxDownloads)
            break;
        if (!counts.diskChecked) {
            CheckFreeDiskSpace(pop);
            counts.diskChecked = true;
        }
        const std::string path = folder + "/" + DownloadFileName(account.accountID, session.uids[i]);
        RetrieveMailToFile(pop, static_cast<int>(i), path.c_str(), temporary.c_str());
        session.mails[i].status = SessionMail::Downloaded;
        ++counts.downloaded;
        counts.downloadedBytes += session.sizes ? session.sizes[i] : 0;
        MailReceiveFault("downloaded");
    }
}

// Stores the session's downloads and rewrites the UID lists from what the
// server holds; the UIDs stored now go into fresh.
void StoreSession(Session& session, HQVAccountItem& account, MailReceiveContext& context, ReceiveCounts& counts,
                  HStringList& headers, std::unordered_set<std::string>& fresh)
{
    const std::string folder = MailFolderOf(context.userID);
    for (uint32_t i = 0; i < session.count && session.uids[i]; ++i) {
        SessionMail& mail = session.mails[i];
        if (mail.status != SessionMail::Downloaded)
            continue;
        const std::string path = folder + "/" + DownloadFileName(account.accountID, session.uids[i]);
        const int result = StoreDownloadedMail(context, &counts, path.c_str(), account.accountID, headers, mail.mailID);
        if (result == 0) {
            // it stays on the server, new for a later run
            unlink(path.c_str());
            continue;
        }
        mail.status = SessionMail::Stored;
        mail.stamp = RequestTimeStamp();
        fresh.insert(session.uids[i]);
        ++session.handled;
        MailReceiveFault("stored");
    }
    // The lists are written anew: in server order, every UID kept (leftovers
    // stored at the start among them), a known one with its mail.
    ReceiveState state(account.accountID);
    std::unordered_map<std::string, uint32_t> mailOfUid;
    for (const ReceivedEntry& entry : state.Entries())
        mailOfUid.emplace(entry.uid.GetString(), entry.mailID);
    std::vector<ReceivedEntry> kept;
    for (uint32_t i = 0; i < session.count && session.uids[i]; ++i) {
        const SessionMail& mail = session.mails[i];
        if (mail.status != SessionMail::Known && mail.status != SessionMail::Stored)
            continue;
        ReceivedEntry entry{HValue(), mail.stamp, mail.mailID};
        entry.uid.SetString(session.uids[i]);
        if (mail.status == SessionMail::Known) {
            const auto found = mailOfUid.find(session.uids[i]);
            entry.mailID = found == mailOfUid.end() ? 0 : found->second;
        }
        kept.push_back(std::move(entry));
    }
    state.Write(kept);
    ListOversized(session, account);
}

// DELE of the given messages, at most kDeleteBatch; the UIDs the server
// confirmed and will remove at QUIT.
std::unordered_set<std::string> DeleteOnServer(HPop3Client& pop, const Session& session,
                                               const std::vector<uint32_t>& indexes)
{
    const uint32_t count = static_cast<uint32_t>(indexes.size() < kDeleteBatch ? indexes.size() : kDeleteBatch);
    const uint32_t confirmed = count ? pop.DeleteConfirmed(indexes.data(), count) : 0;
    std::unordered_set<std::string> gone;
    for (uint32_t i = 0; i < confirmed; ++i)
        gone.insert(session.uids[indexes[i]]);
    return gone;
}

// An empty maildrop: no UID listed stays on the server.
void EndEmptySession(HPop3Client& pop, HQVAccountItem& account, MailReceiveContext& context)
{
    pop.Quit();
    ReopenPersonalStore(context.userID);
    ReceiveState(account.accountID).Clear();
    CommitPersonalStore();
}

}  // namespace

[[noreturn]] void RaiseReceiveError(Pop3Client& pop, int otherCode)
{
    const uint32_t error = pop.error;
    if (error == Pop3Client::MissingArgument || error == static_cast<uint32_t>(MailSocket::SocketFailed) ||
        error == static_cast<uint32_t>(MailSocket::HostUnknown))
        RaiseSessionError(pop, kConnectFailed);
    if (error == Pop3Client::UserRefused || error == Pop3Client::LoginRefused)
        RaiseSessionError(pop, kLoginRefused);
    RaiseSessionError(pop, otherCode);
}

void StartReceiveSession(HPop3Client& pop, HQVAccountItem& account, const MailReceiveContext& context)
{
    const std::string checked = CheckMailServerHost(account.host.c_str(), account.port);
    if (!account.provider.empty() &&
        !SaveOAuthRefreshToken(account.provider.c_str(), context.userID, account.accountID, account.refreshToken,
                               account.password)) {
        SetRequestParameter("LastErrorOccurredAccountId", IntegerValue(static_cast<int32_t>(account.accountID)));
        HTHROW(HMailException, kTokenRefused);
    }
    if (!pop.SetAccount(account.user.c_str(), account.password.c_str(), account.host.c_str(), account.port,
                        account.encryption) ||
        (!checked.empty() && !pop.SetCheckedAddress(checked.c_str())))
        HTHROW(HToolsException, 2);
}

void SetMailReceiveFault(void (*fault)(const char* step))
{
    g_fault = fault;
}

void MailReceiveFault(const char* step)
{
    if (g_fault)
        g_fault(step);
}

std::string DownloadFileName(uint32_t accountID, const char* uid)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = std::to_string(accountID) + "-";
    for (const unsigned char c : std::string_view(uid)) {
        name += kHex[c >> 4];
        name += kHex[c & 15];
    }
    return name;
}

bool ParseDownloadFileName(const char* name, uint32_t& accountID, std::string& uid)
{
    const char* dash = std::strchr(name, '-');
    if (!dash || dash == name || dash - name > 10)
        return false;
    uint64_t id = 0;
    for (const char* c = name; c < dash; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        id = id * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (id > UINT32_MAX || (name[0] == '0' && dash - name > 1))
        return false;
    const char* hex = dash + 1;
    const size_t length = std::strlen(hex);
    if (length == 0 || length % 2)
        return false;
    auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    uid.clear();
    for (size_t i = 0; i < length; i += 2) {
        const int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        uid += static_cast<char>(high * 16 + low);
    }
    accountID = static_cast<uint32_t>(id);
    return true;
}

bool UidOfDownloadFile(const char* name, uint32_t accountID, std::string& uid)
{
    uint32_t named = 0;
    return ParseDownloadFileName(name, named, uid) && named == accountID;
}

HContainerList* GetErrorMailList()
{
    auto* list = dynamic_cast<HContainerList*>(
        GetChildObject(GetPersonalMailObject(), "ErrMails", IFACE_COLLECTION, HContainerList::kClassName));
    if (!list)
        HTHROW(HServerException, kServerError);
    return list;
}

std::string ErrorMailKey(uint32_t accountID, const char* uid)
{
    return std::to_string(accountID) + "-" + uid;
}

bool CommitPersonalStore()
{
    HMailStoreHooks& hooks = GetMailStoreHooks();
    if (!hooks.releaseStores || !hooks.reopenStores)
        return false;
    if (!g_released)
        hooks.releaseStores();
    g_released = true;
    return true;
}

void DropPersonalStore()
{
    HMailStoreHooks& hooks = GetMailStoreHooks();
    if (g_released)
        return;
    if (!hooks.dropStores || !hooks.reopenStores) {
        CommitPersonalStore();
        return;
    }
    hooks.dropStores();
    g_released = true;
}

void ReopenPersonalStore(uint32_t userID)
{
    if (g_released)
        GetMailStoreHooks().reopenStores(userID);
    g_released = false;
}

int StoreDownloadedMail(MailReceiveContext& context, ReceiveCounts* counts, const char* path, uint32_t accountID,
                        HStringList& filterHeaders, uint32_t& mailID)
{
    mailID = 0;
    const off_t bytes = FileSize(path);
    if (!IsUserWithinMailLimit(static_cast<uint32_t>(context.quotaMB), bytes > 0 ? static_cast<uint64_t>(bytes) : 0)) {
        if (counts)
            counts->overQuota = true;
        return 0;
    }
    HValue stamp;
    int size = 0;
    HMail* mail = nullptr;
    const std::string userText = std::to_string(context.userID);
    const int result = StoreReceivedMail(GetMailElementMap(), path, "Personal", userText.c_str(), stamp, size, mail,
                                         filterHeaders, context.notifyReader.get());
    if (result == kMailDuplicate)
        GetGeneralSystem()->GetFileActions().QueueFileRemove(path);
    if (result == kNotificationMail && counts)
        ++counts->notifyMails;
    if (result != kMailStored)
        return result;
    HValue value;
    mail->SetProperty("ElementType", "Mail");
    mail->SetProperty("CTime", stamp);
    mail->SetProperty("MTime", stamp);
    mail->SetProperty("MailAccountID", value.SetInt(static_cast<int32_t>(accountID)));
    mail->SetProperty("RTime", RequestTimeStamp());
    mail->SetProperty("Size", value.SetInt(size));
    // A spam filter that takes the mail has filed it; otherwise the
    // user's filters choose, the Inbox when none does.
    HFolder* folder = nullptr;
    if (!ApplySpamFilters(mail, GetSystemSpamFilter())) {
        folder = SelectMailFolderByFilters(mail);
        PlaceReceivedMail(mail, folder);
    }
    if (counts && folder && folder == GetMailInboxFolder())
        counts->inboxMails.push_back(mail->GetID());
    AdjustMailSize(true, false, false, false, static_cast<uint64_t>(size));
    context.usedBytes += static_cast<uint64_t>(size);
    mailID = mail->GetID();
    return result;
}

void LoadReceiveContext(MailReceiveContext& context, int strict, int full)
{
    context.userID = RequireMailLogin()->GetID();
    const int32_t quota = GetUserMailLimit(context.userID);
    context.quotaMB = quota > 0 ? quota : 0;
    LoadReceiveAccounts(context.accounts, strict, full);
    context.usedBytes = GetTotalMailSize();
    PruneReceiveStates(context.userID);
}

void ReceiveAccountMails(HQVAccountItem& account, MailReceiveContext& context, ReceiveCounts& counts,
                         int skipOversizeReport, std::vector<uint32_t>& /*forwardIds*/)
{
    // The session before this one gave the stores up.
    ReopenPersonalStore(context.userID);
    if (context.quotaMB && context.usedBytes > static_cast<uint64_t>(context.quotaMB) * kMiB) {
        SetRequestParameter("UserLimit", IntegerValue(context.quotaMB));
        HTHROW(HQVException, kOverUserLimit);
    }
    CheckMailElementCount();
    HPop3Client pop;
    StartReceiveSession(pop, account, context);

    HStringList headers;
    LoadFilterHeaders(headers);
    std::unordered_set<std::string> fresh;
    TakeLeftovers(context, counts, account, headers, fresh);
    LoadReceivedUids(GetPersonalMailObject(), account.accountID, account.uids);
    CommitPersonalStore();

    HBasicString<> logPath;
    const bool logged = GetGeneralServer()->GetMailLogPath(logPath, context.userID);
    Session session;
    session.count = pop.Open(account.loginKind, logged ? logPath.GetText() : nullptr);
    if (session.count == 0) {
        if (pop.error != Pop3Client::NoError)
            RaiseReceiveError(pop, kReceiveFailed);
        EndEmptySession(pop, account, context);
        return;
    }
    session.uids = pop.GetUidl();
    if (!session.uids) {
        // Without UIDs a message cannot be told from the next one; nothing
        // is taken rather than anything taken twice.
        RaiseSessionError(pop, kReceiveFailed, true);
    }
    session.sizes = pop.GetSizes();
    session.mails.resize(session.count);
    std::vector<uint32_t> give = MarkKnown(session, account);
    if (account.leaveOnServer && session.count - give.size() >= static_cast<uint32_t>(GetGeneralServer()->GetServerMailCountLimit())) {
        pop.Quit();
        HTHROW(HQVException, kServerMailCount);
    }
    Download(pop, session, account, context, counts, skipOversizeReport);

    ReopenPersonalStore(context.userID);
    StoreSession(session, account, context, counts, headers, fresh);
    MailReceiveFault("committing");
    const bool committed = CommitPersonalStore();
    if (!account.leaveOnServer) {
        for (uint32_t i = 0; i < session.count && session.uids[i]; ++i) {
            if (session.mails[i].status == SessionMail::Stored)
                give.push_back(i);
        }
    }
    if (!committed) {
        // Still uncommitted: only what an earlier request committed may go.
        std::erase_if(give, [&](uint32_t i) { return fresh.count(session.uids[i]) > 0; });
    }
    MailReceiveFault("before-dele");
    std::unordered_set<std::string> gone = DeleteOnServer(pop, session, give);
    MailReceiveFault("after-dele");
    if (!pop.Quit())
        gone.clear();

    ReopenPersonalStore(context.userID);
    if (!gone.empty())
        ReceiveState(account.accountID).Remove(gone);
    counts.newMails += static_cast<int32_t>(session.count - session.handled);
    context.usedBytes = GetTotalMailSize();
    CommitPersonalStore();
}

void ReceiveMails(int skipOversizeReport, int /*attachUser*/)
{
    if (!HQVModules().IsAvailable("Mail"))
        HTHROW(HQVException, kMailModuleOff);
    const uint32_t userID = RequireMailLogin()->GetID();
    const HReceiveLock lock = OpenReceiveLock("Personal", userID, 10);
    // Mails committed by a run that died before their files moved are
    // whole again before anything else can fail.
    PlacedUsers().insert(userID);
    PlaceCommittedFiles(userID, ListDownloadFiles(userID));
    MailReceiveContext context;
    LoadReceiveContext(context, 1, 1);
    LoadErrorKeys(context);
    context.notifyReader = MakeNotifyMailReader();
    ReceiveCounts counts;
    std::vector<uint32_t> forwardIds;
    const bool forward = GetGeneralServer()->IsCloudMode() && HasAutoForwardRules(GetPersonalMailObject());
    HStringList headers;
    LoadFilterHeaders(headers);
    const int pending = StorePendingMailFiles(context, counts, headers);
    if (pending < 0)
        HTHROW(HServerException, kServerError);
    for (HItems<HQVAccountItem>::Position at = context.accounts.GetHeadPosition(); at && pending == 0;) {
        HQVAccountItem* account = context.accounts.GetNextItem(at);
        try {
            ReceiveAccountMails(*account, context, counts, skipOversizeReport, forwardIds);
        } catch (...) {
            // the error page and the request's end need the stores again
            ReopenPersonalStore(userID);
            HValue address;
            SetRequestParameter("MailAddress", address.SetString(account->mail.c_str()));
            throw;
        }
    }
    if (forward && !counts.inboxMails.empty())
        AutoForwardMails(userID, counts.inboxMails);
    ReopenPersonalStore(userID);
    HObject* mail = GetPersonalMailObject();
    mail->SetProperty("NewMails", IntegerValue(counts.newMails));
    mail->SetProperty("NotifyMails", IntegerValue(counts.notifyMails));
    if (pending == 0)
        PruneErrorMails(context, counts);
    if (counts.overQuota) {
        SetRequestParameter("UserLimit", IntegerValue(context.quotaMB));
        HTHROW(HQVException, kOverUserLimit);
    }
}

int StorePendingMailFiles(MailReceiveContext& context, ReceiveCounts& counts, HStringList& filterHeaders)
{
    const int waiting = CountPendingMailFiles(context.userID);
    if (waiting < 0)
        return -1;
    std::vector<std::string> names = PendingFileNames(context.userID);
    std::sort(names.begin(), names.end());
    const bool more = names.size() > static_cast<size_t>(kMaxPendingFiles);
    if (more)
        names.resize(kMaxPendingFiles);
    const std::string folder = PendingFolder(context.userID);
    int32_t handled = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        ++handled;
        if (FileSize(path) == 0) {
            GetGeneralSystem()->GetFileActions().QueueFileRemove(path.c_str());
            continue;
        }
        // the number before the first "-" names the account (0: none)
        const uint32_t accountID = static_cast<uint32_t>(std::strtoul(name.c_str(), nullptr, 10));
        uint32_t mailID = 0;
        if (StoreDownloadedMail(context, &counts, path.c_str(), name.find('-') == std::string::npos ? 0 : accountID,
                                filterHeaders, mailID) == 0)
            --handled;  // over the quota: it waits on
    }
    counts.newMails += waiting - handled;
    return more ? 1 : 0;
}

int CountPendingMailFiles(uint32_t userID)
{
    try {
        return static_cast<int>(PendingFileNames(userID).size());
    } catch (const HToolsException&) {
        return -1;
    }
}

void PlaceReceivedMailFiles(uint32_t userID)
{
    if (!PlacedUsers().insert(userID).second)
        return;
    const std::vector<DownloadFile> files = ListDownloadFiles(userID);
    if (files.empty())
        return;
    std::optional<HReceiveLock> lock;
    try {
        lock.emplace(OpenReceiveLock("Personal", userID, 0));
    } catch (const HMailException&) {
        return;  // a run of the user holds the lock and puts them in place itself
    }
    PlaceCommittedFiles(userID, ListDownloadFiles(userID));
}

void ForgetPlacedMailFiles()
{
    PlacedUsers().clear();
}
