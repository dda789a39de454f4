// The receiving half of the mail-to-record import (see HDBMailRecordReceiver.h).
// A run: copy what it needs of the settings, give up the stores, sign in,
// judge and store the mails, DELE, QUIT, take the stores back and bring the
// settings' unique-id lists up to date. A mail reaches the store only whole,
// and is deleted on the server only after it is there.
#include "QVObject/db/mailimport/HDBMailRecordReceiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <unordered_set>

#include <openssl/crypto.h>

#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/mailimport/DBMailRecordStore.h"
#include "QVObject/db/mailimport/HDBMailRecordConf.h"
#include "QVObject/db/mailimport/HDBMailRecordLists.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/OAuthClient.h"
#include "QVObject/mailformat/MailDate.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

constexpr int kNoMemory = 2;
constexpr int kFileNotMade = 3;
constexpr int kSettingsGone = 101;
constexpr int kNoServerMailCount = 1102;
constexpr int kRetrieveFailed = 1103;
constexpr int kDeleteFailed = 1104;
constexpr int kTokenRefused = 1125;

void Wipe(std::string& secret)
{
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

HBasicString<> DecodedHeader(MimeEntity& entity, const char* name)
{
    HByteBuffer value;
    if (!entity.GetHeader(name, value, nullptr) || !value.length)
        return HBasicString<>();
    HBasicString<> text(std::string(reinterpret_cast<const char*>(value.data), value.length).c_str());
    text.RepairUTF8();
    return text;
}

uint32_t LoginUserID()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    return user ? user->GetID() : 0;
}

// The file made and synced; false (errno set, nothing left) when it fails.
bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && fsync(fd) == 0;
    close(fd);
    if (!ok)
        unlink(path.c_str());
    return ok;
}

void SyncFolder(const char* folder)
{
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace

void HDBMailRecordNotReceived::SetFromHeaders(MimeEntity& entity)
{
    m_from = DecodedHeader(entity, "From");
    m_subject = DecodedHeader(entity, "Subject");
    m_date = HDateTime();
    HBasicString<> text = DecodedHeader(entity, "Date");
    time_t stamp = 0;
    HDateTime local;
    if (!text.IsEmpty() && ParseMailDate(&stamp, text) && local.SetTimeT(static_cast<int32_t>(stamp)) &&
        local.IsValid())
        m_date = local;
}

// What a run keeps of the settings while every store is given up.
struct HDBMailRecordReceiver::Settings {
    std::string host;
    std::string account;
    std::string password;
    uint16_t port = 0;
    int32_t encryption = 0;
    int32_t method = 0;
    std::string provider;
    std::string token;
    uint32_t userID = 0;
    bool receiveAdmitted = false;
    bool notDelete = false;
    bool deleteNotAdmitted = false;
    uint64_t sizeLimit = 0;
    std::unordered_set<std::string> kept;
    ~Settings()
    {
        Wipe(password);
        Wipe(token);
    }
};

HDBMailRecordReceiver::HDBMailRecordReceiver(uint32_t did, HDBMailRecordConf* conf) : m_did(did), m_conf(conf) {}

HDBMailRecordReceiver::~HDBMailRecordReceiver()
{
    if (m_client.connection)
        m_client.Quit();
    try {
        if (m_released)
            ReopenStores();
    } catch (...) {
        // A failure that is already on its way out is the one reported.
    }
}

void HDBMailRecordReceiver::ReleaseStores()
{
    // Nothing of a store is held across the network exchange.
    CommitAndCloseDatabase(m_did);
    m_conf = nullptr;
    if (HMailStoreHooks& hooks = GetMailStoreHooks(); hooks.releaseStores)
        hooks.releaseStores();
    m_released = true;
}

void HDBMailRecordReceiver::ReopenStores()
{
    m_released = false;
    if (HMailStoreHooks& hooks = GetMailStoreHooks(); hooks.reopenStores)
        hooks.reopenStores(m_settings ? m_settings->userID : LoginUserID());
    m_conf = FindMailRecordConfByDID(m_did);
}

void HDBMailRecordReceiver::Connect(bool forReceive)
{
    if (!m_conf)
        HTHROW(HServerException, kSettingsGone);
    m_settings = std::make_unique<Settings>();
    Settings& s = *m_settings;
    s.userID = LoginUserID();
    s.method = m_conf->GetPop3Method();
    s.provider = m_conf->GetOAuthIdentityProvider();
    s.account = m_conf->GetPOP3Account();
    if (s.provider.empty()) {
        s.host = m_conf->GetPOP3Server();
        s.port = m_conf->GetPOP3PortNumber();
        s.encryption = m_conf->GetPOP3EncryptionType();
        s.password = m_conf->GetPOP3Password();
        const std::string address = CheckMailServerHost(s.host.c_str(), s.port);
        if (!m_client.SetAccount(s.account.c_str(), s.password.c_str(), s.host.c_str(), s.port, s.encryption) ||
            (!address.empty() && !m_client.SetCheckedAddress(address.c_str())))
            HTHROW(HToolsException, kNoMemory);
    } else {
        s.token = m_conf->GetOAuthToken();
    }
    if (forReceive) {
        s.receiveAdmitted = m_conf->GetReceiveAdmittedAddress();
        s.notDelete = m_conf->GetNotDeleteServerMail();
        s.deleteNotAdmitted = m_conf->GetDeleteServerMailNotAdmitted();
        const int32_t limit = m_conf->GetLimittedMailSize();
        s.sizeLimit = limit > 0 ? static_cast<uint64_t>(limit) * 1024 : 0;
        HStringList kept;
        m_conf->CopyNotDeletedMailUIDs(kept);
        for (auto* at = kept.GetHeadPosition(); at;)
            s.kept.insert(kept.GetNext(at).GetText());
        // A mail whose record exists is taken, whether or not the server
        // still holds it (a run that stopped before its QUIT).
        for (const std::string& uid : ImportedMailUIDs(*m_conf))
            s.kept.insert(uid);
        m_admitted.clear();
        HDBMailRecordAdmittedList* list = m_conf->GetAdmittedList();
        const bool usersValid = m_conf->IsValidAdmittedUser();
        for (HIterator* walk = list->GetIterator(); walk && walk->HasNext();) {
            auto* item = dynamic_cast<HDBMailRecordAdmitted*>(walk->GetNext());
            if (!item)
                continue;
            if (const uint32_t user = item->GetUserID(); user == 0) {
                const char* address = item->GetProperty("Address")->GetText();
                m_admitted.push_back({address ? address : "", 0});
            } else if (usersValid && HasSystemUser(user)) {
                m_admitted.push_back({UserMailAddress(user).GetText(), user});
            }
        }
    }
    ReleaseStores();

    if (!s.provider.empty()) {
        const HMailOAuthHooks& oauth = GetMailOAuthHooks();
        HHttpService* http = oauth.getHttpService ? oauth.getHttpService() : nullptr;
        if (!oauth.getClientSettings || !http)
            HTHROW(HMailException, kTokenRefused);
        HOAuthClientConfig config;
        oauth.getClientSettings(s.provider.c_str(), config);
        std::string access, rotated;
        const bool refreshed = RefreshOAuthAccessToken(*http, config, s.token, access, rotated);
        Wipe(config.clientSecret);
        if (!refreshed)
            HTHROW(HMailException, kTokenRefused);
        if (!rotated.empty()) {
            ReopenStores();
            if (!m_conf)
                HTHROW(HServerException, kSettingsGone);
            m_conf->StoreRotatedOAuthToken(rotated.c_str());
            Wipe(rotated);
            ReleaseStores();
        }
        HOAuthMailServer preset;
        GetOAuthMailServerPreset(s.provider.c_str(), preset);
        s.host = preset.pop3Host;
        s.port = static_cast<uint16_t>(preset.pop3Port);
        s.encryption = preset.pop3Encryption;
        s.password = access;
        Wipe(access);
        const std::string address = CheckMailServerHost(s.host.c_str(), s.port);
        if (!m_client.SetAccount(s.account.c_str(), s.password.c_str(), s.host.c_str(), s.port, s.encryption) ||
            (!address.empty() && !m_client.SetCheckedAddress(address.c_str())))
            HTHROW(HToolsException, kNoMemory);
    }

    m_mailCount = m_client.Open(s.method, nullptr);
    if (m_mailCount == 0)
        return;
    try {
        m_states.assign(m_mailCount, kNotHandled);
    } catch (const std::bad_alloc&) {
        m_client.Quit();
        HTHROW(HToolsException, kNoMemory);
    }
    m_client.GetUidl();
    m_client.GetSizes();
}

bool HDBMailRecordReceiver::IsAdmitted(const char* sender) const
{
    for (const Admitted& entry : m_admitted)
        if (IsSameMailAddress(sender, entry.address.c_str()))
            return true;
    return false;
}

int32_t HDBMailRecordReceiver::Receive(const HDBDraftKey& key)
{
    m_overMailCount = m_overTotalSize = false;
    m_deletedNotAdmitted = 0;
    m_overSize.clear();
    m_notAdmitted.clear();
    m_states.clear();
    m_mailCount = 0;
    if (const size_t waiting = ListMailRecordStore(m_did).size(); waiting > 0)
        return static_cast<int32_t>(waiting);
    // Nothing in the work folder belongs to a stored mail now.
    ClearMailRecordWork(m_did);

    Connect(true);
    const Settings& s = *m_settings;
    if (m_mailCount == 0) {
        const uint32_t error = m_client.error;
        m_client.Quit();
        ReopenStores();
        if (error != Pop3Client::NoError)
            ThrowMailRecordLoginError(error);
        // An empty mailbox holds none of the marked mails.
        if (m_conf)
            ForgetWrittenMails({});
        return 0;
    }
    if ((s.notDelete || !s.kept.empty()) && !m_client.uids) {
        m_client.Quit();
        HTHROW(HMailException, kRetrieveFailed);
    }
    if (m_client.uids && (!m_client.uids[0] || !*m_client.uids[0])) {
        m_client.Quit();
        ReopenStores();
        return 0;
    }
    int32_t stored = 0;
    try {
        TakeMails(key);
        for (int32_t state : m_states)
            stored += state == kStored;
        if (!s.notDelete)
            DeleteOnServer();
    } catch (...) {
        m_client.Quit();
        throw;
    }
    MailRecordImportFault("before-quit");
    const bool quitApplied = m_client.Quit();
    MailRecordImportFault("after-quit");
    // Without the server's +OK to QUIT nothing was deleted.
    if (!quitApplied)
        for (int32_t& state : m_states)
            if (state == kDeleted)
                state = kStored;
    ReopenStores();
    if (!m_conf)
        HTHROW(HServerException, kSettingsGone);
    AfterReceive();
    return stored;
}

void HDBMailRecordReceiver::TakeMails(const HDBDraftKey& key)
{
    const Settings& s = *m_settings;
    const time_t now = static_cast<time_t>(GetGeneralSystem()->GetRequestTime());
    struct tm local {};
    localtime_r(&now, &local);
    uint64_t total = 0;
    int32_t stored = 0;
    for (uint32_t i = 0; i < m_mailCount; ++i) {
        if (total >= kMaxBytesPerRun) {
            m_overTotalSize = true;
            break;
        }
        if (m_states[i] != kNotHandled)
            continue;
        const char* uid = m_client.uids ? m_client.uids[i] : nullptr;
        if (uid && s.kept.count(uid)) {
            m_states[i] = kKept;
            continue;
        }
        MimeEntity header;
        header.Init();
        struct Guard {
            MimeEntity& entity;
            ~Guard() { entity.Free(); }
        } guard{header};
        if (!m_client.Fetch(i, header, true))
            HTHROW(HMailException, kRetrieveFailed);
        const uint32_t size = m_client.sizes ? m_client.sizes[i] : 0;
        const auto listAs = [&](std::vector<std::unique_ptr<HDBMailRecordNotReceived>>& list) {
            auto item = std::make_unique<HDBMailRecordNotReceived>();
            item->SetUID(uid);
            item->SetSize(size);
            item->SetFromHeaders(header);
            list.push_back(std::move(item));
        };
        if (s.sizeLimit && m_client.uids && m_client.sizes && size > s.sizeLimit) {
            m_states[i] = kOverSize;
            listAs(m_overSize);
            continue;
        }
        if (s.receiveAdmitted) {
            const HBasicString<> from = DecodedHeader(header, "From");
            if (from.IsEmpty() || !IsAdmitted(from.GetText())) {
                m_states[i] = kNotAdmitted;
                listAs(m_notAdmitted);
                continue;
            }
        }
        if (stored >= kMaxMailsPerRun) {
            m_overMailCount = true;
            break;
        }
        HBasicString<> name;
        name.Format("%04d%02d%02d%02d%02d%02d-%s-%lu", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec, key.GetText().GetText(),
                    static_cast<unsigned long>(i));
        StoreMail(i, name);
        m_states[i] = kStored;
        ++stored;
        total += size;
        MailRecordImportFault("stored");
    }
}

void HDBMailRecordReceiver::StoreMail(uint32_t index, const HBasicString<>& name)
{
    const std::string store = MailRecordStorePath(m_did, true).GetText();
    const std::string work = MailRecordWorkPath(m_did, true).GetText();
    const std::string uidPath = work + "/" + name.GetText() + ".uid";
    const std::string partPath = work + "/" + name.GetText() + ".part";
    const char* uid = m_client.uids ? m_client.uids[index] : nullptr;
    // The unique id goes first, so that a stored mail always has it beside it.
    if (uid && *uid && !WriteWholeFile(uidPath, uid))
        HTHROW(HToolsException, kFileNotMade);
    const int fd = open(partPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        HTHROW(HToolsException, kFileNotMade);
    const bool retrieved = m_client.Retrieve(index, fd, nullptr, false);
    const bool synced = retrieved && fsync(fd) == 0;
    close(fd);
    if (!synced || rename(partPath.c_str(), (store + "/" + name.GetText()).c_str()) != 0) {
        unlink(partPath.c_str());
        unlink(uidPath.c_str());
        HTHROW(HMailException, kRetrieveFailed);
    }
    SyncFolder(store.c_str());
}

void HDBMailRecordReceiver::DeleteOnServer()
{
    const Settings& s = *m_settings;
    MailRecordImportFault("before-dele");
    std::vector<uint32_t> indexes;
    for (uint32_t i = 0; i < m_states.size(); ++i) {
        const int32_t state = m_states[i];
        if (state == kStored || state == kKept || (state == kNotAdmitted && s.deleteNotAdmitted))
            indexes.push_back(i);
    }
    if (indexes.empty())
        return;
    if (!m_client.Delete(indexes.data(), static_cast<uint32_t>(indexes.size())))
        HTHROW(HMailException, kDeleteFailed);
    for (uint32_t i : indexes) {
        if (m_states[i] == kNotAdmitted)
            ++m_deletedNotAdmitted;
        m_states[i] = kDeleted;
    }
}

void HDBMailRecordReceiver::AfterReceive()
{
    const Settings& s = *m_settings;
    if (!s.notDelete) {
        m_conf->ClearNotDeletedMailUIDs();
    } else if (m_client.uids) {
        for (uint32_t i = 0; i < m_states.size(); ++i)
            if (m_states[i] == kStored || m_states[i] == kKept)
                if (const char* uid = m_client.uids[i]; uid && *uid)
                    m_conf->AddNotDeletedMailUID(uid);
    }
    // The marks of written mails that can come back neither from the store
    // nor from the server; without unique ids the server's side is unknown,
    // so every unique id marked counts as still there.
    std::set<std::string> onServer;
    if (m_client.uids) {
        for (uint32_t i = 0; i < m_states.size(); ++i)
            if (m_states[i] != kDeleted && m_client.uids[i])
                onServer.insert(m_client.uids[i]);
    } else {
        onServer = ImportedMailUIDs(*m_conf);
    }
    ForgetWrittenMails(onServer);
}

void HDBMailRecordReceiver::ForgetWrittenMails(const std::set<std::string>& onServer)
{
    const std::vector<std::string> names = ListMailRecordStore(m_did);
    ForgetImportedMails(*m_conf, std::set<std::string>(names.begin(), names.end()), onServer);
}

int32_t HDBMailRecordReceiver::CheckNewMail()
{
    try {
        Connect(false);
    } catch (...) {
        if (m_released)
            ReopenStores();
        return -1;
    }
    const uint32_t error = m_client.error;
    m_client.Quit();
    ReopenStores();
    if (m_mailCount == 0 && error != Pop3Client::NoError)
        return -1;
    return static_cast<int32_t>(m_mailCount);
}

int32_t HDBMailRecordReceiver::RemoveByUID(const std::vector<std::string>& uids)
{
    Connect(false);
    if (m_mailCount == 0) {
        const uint32_t error = m_client.error;
        m_client.Quit();
        ReopenStores();
        if (error != Pop3Client::NoError)
            HTHROW(HMailException, kNoServerMailCount);
        return 0;
    }
    std::vector<uint32_t> indexes;
    const std::set<std::string> wanted(uids.begin(), uids.end());
    for (uint32_t i = 0; m_client.uids && i < m_mailCount; ++i)
        if (m_client.uids[i] && wanted.count(m_client.uids[i]))
            indexes.push_back(i);
    if (!indexes.empty() && !m_client.Delete(indexes.data(), static_cast<uint32_t>(indexes.size()))) {
        m_client.Quit();
        ReopenStores();
        HTHROW(HMailException, kDeleteFailed);
    }
    m_client.Quit();
    ReopenStores();
    return static_cast<int32_t>(indexes.size());
}

int32_t HDBMailRecordRemover::Remove(const std::vector<std::string>& uids)
{
    HDBMailRecordReceiver receiver(m_did, m_conf);
    return receiver.RemoveByUID(uids);
}
