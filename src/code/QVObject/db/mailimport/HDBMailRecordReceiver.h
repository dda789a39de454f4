// HDBMailRecordReceiver: the receiving half of a database's mail-to-record
// import. It reads the database's POP3 mailbox, judges each waiting mail
// from its header (TOP) and its listed size (admitted sender, size limit,
// mails taken earlier), copies each taken mail unchanged into the
// database's mail store (DBMailRecordStore.h) and then deletes mails on the
// server or remembers them as kept. No object store stays open while the
// server is talked to: what the run needs of the settings is copied first,
// and the settings are fetched again afterwards. HDBMailRecordRemover
// deletes chosen mails on the server by unique id.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QVObject/mailclient/Pop3Client.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HDBDraftKey;
class HDBMailRecordConf;
struct MimeEntity;

// A mail left on the server: over the size limit or of a sender not admitted.
class HDBMailRecordNotReceived {
public:
    virtual ~HDBMailRecordNotReceived() = default;
    virtual const std::string& GetUID() const { return m_uid; }
    virtual const HBasicString<>& GetFrom() const { return m_from; }
    virtual const HBasicString<>& GetSubject() const { return m_subject; }
    // The empty date-time when the mail has no readable "Date".
    virtual const HDateTime& GetDateTime() const { return m_date; }
    virtual uint32_t GetSize() const { return m_size; }
    virtual uint32_t GetSizeKB() const { return m_size / 1024; }
    virtual void SetUID(const char* uid) { m_uid = uid ? uid : ""; }
    virtual void SetFrom(const char* from) { m_from = from ? from : ""; }
    virtual void SetSubject(const char* subject) { m_subject = subject ? subject : ""; }
    virtual void SetDateTime(const HDateTime& date) { m_date = date; }
    virtual void SetSize(uint32_t bytes) { m_size = bytes; }
    // "From" and "Subject" decoded, "Date" as local date and time.
    virtual void SetFromHeaders(MimeEntity& entity);

private:
    std::string m_uid;
    HBasicString<> m_from;
    HBasicString<> m_subject;
    HDateTime m_date;
    uint32_t m_size = 0;
};

class HDBMailRecordReceiver {
public:
    // States of a mail index during Receive.
    enum State : int32_t { kNotHandled = 0, kStored = 1, kNotAdmitted = 2, kOverSize = 3, kKept = 4, kDeleted = 5 };
    static constexpr int32_t kMaxMailsPerRun = 100;
    static constexpr uint64_t kMaxBytesPerRun = 10485760;

    // The settings are not owned; after Receive or CheckNewMail they are
    // fetched again by the database id (GetConf).
    HDBMailRecordReceiver(uint32_t did, HDBMailRecordConf* conf);
    virtual ~HDBMailRecordReceiver();
    HDBMailRecordReceiver(const HDBMailRecordReceiver&) = delete;
    HDBMailRecordReceiver& operator=(const HDBMailRecordReceiver&) = delete;

    // Takes the waiting mails into the mail store and answers how many; when
    // the store still holds mails, fetches nothing and answers their number.
    // HMailException 1101 (no connection), 1122 (unknown host), 1124 (denied
    // host), 11102 (login refused), 1103 (no unique ids where they are
    // needed, TOP or RETR failed), 1104 (DELE failed), 1125 (OAuth token
    // refused); HQVException 13893 for another failure without a mail count;
    // HToolsException 2 (client setup), 3 (mail file not made).
    virtual int32_t Receive(const HDBDraftKey& key);
    virtual bool IsOverMailCount() { return m_overMailCount; }
    virtual bool IsOverTotalSize() { return m_overTotalSize; }
    // The number of mails on the server at the last connection.
    virtual uint32_t GetMailCount() { return m_mailCount; }
    virtual int32_t GetDeletedNotAdmittedCount() { return m_deletedNotAdmitted; }
    virtual const std::vector<std::unique_ptr<HDBMailRecordNotReceived>>& GetOverSizeMails() { return m_overSize; }
    virtual const std::vector<std::unique_ptr<HDBMailRecordNotReceived>>& GetNotAdmittedMails()
    {
        return m_notAdmitted;
    }
    // The number of mails on the server; -1 on any failure.
    virtual int32_t CheckNewMail();

    // HDBMailRecordRemover's run: the mails of those unique ids deleted.
    int32_t RemoveByUID(const std::vector<std::string>& uids);

    // The settings as they are after the last network exchange.
    HDBMailRecordConf* GetConf() { return m_conf; }
    // The state of each mail index after Receive.
    const std::vector<int32_t>& GetStates() const { return m_states; }

private:
    struct Settings;
    struct Admitted {
        std::string address;
        uint32_t userID = 0;
    };

    void Connect(bool forReceive);
    void ReleaseStores();
    void ReopenStores();
    bool IsAdmitted(const char* sender) const;
    void TakeMails(const HDBDraftKey& key);
    void StoreMail(uint32_t index, const HBasicString<>& name);
    void DeleteOnServer();
    void AfterReceive();
    void ForgetWrittenMails(const std::set<std::string>& onServer);

    uint32_t m_did;
    HDBMailRecordConf* m_conf;
    HPop3Client m_client;
    uint32_t m_mailCount = 0;
    std::vector<int32_t> m_states;
    bool m_overMailCount = false;
    bool m_overTotalSize = false;
    int32_t m_deletedNotAdmitted = 0;
    std::vector<std::unique_ptr<HDBMailRecordNotReceived>> m_overSize;
    std::vector<std::unique_ptr<HDBMailRecordNotReceived>> m_notAdmitted;
    std::vector<Admitted> m_admitted;
    std::unique_ptr<Settings> m_settings;
    bool m_released = false;
};

class HDBMailRecordRemover {
public:
    HDBMailRecordRemover(uint32_t did, HDBMailRecordConf* conf) : m_did(did), m_conf(conf) {}
    virtual ~HDBMailRecordRemover() = default;
    // Deletes every mail whose unique id equals one of the texts; the number
    // deleted. HMailException 1102 when the server gives no mail count and
    // the client failed, 1104 when a DELE failed; the errors of connecting.
    virtual int32_t Remove(const std::vector<std::string>& uids);

private:
    uint32_t m_did;
    HDBMailRecordConf* m_conf;
};
