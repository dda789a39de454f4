// HDBMailRecordConf: a database's settings for turning the mail of one POP3
// mailbox into records, the child "MailRecord" of the database's inner
// object: the account, the fields that take sender, subject, date, body,
// attachments and source, the header mapping, the admitted senders, the
// mails left on the server and the connection test. HDBMailRecordConfDraft
// is the editing copy a user's draft holds.
//
// Secrets ("_POP3Password", "_SMTPPassword" and the OAuth token file
// "<data folder>/db/<id>/oauthtoken") are sealed with the installation's
// mail key (MailSecrets.h), bound to the database and the object; a value an
// older store kept in plain is still read and sealed when the settings are
// next written. The editing copy never holds a stored password: storing a
// copy without a new password keeps the stored one, unless server, port or
// account changed, so that a password never goes to a host it was not
// given for. Every change of the stored settings needs the database's
// design right (DBDesignRight.h).
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/strings/HBasicString.h"
#include "objects/model/HTarget.h"

class HDBMailRecordAdmittedList;
class HDBMailRecordFieldConfList;
class HStringList;
class HVector;

class HDBMailRecordConf : public HTarget {
public:
    static constexpr const char* kClassName = "DBMailRecordConf";
    static constexpr int32_t kDefaultMailSizeKiB = 3072;
    static constexpr uint16_t kDefaultPop3Port = 110;

    using HTarget::HTarget;
    ~HDBMailRecordConf() override;
    const char* ClassName() const override { return kClassName; }
    // "NoField" and "IsValidAdmittedUser" (ASCII case ignored) answer the
    // operations of those names; every other name is a stored property.
    const HValue* GetProperty(const char* name) override;

    // Stored settings: takes an edited copy (see the file comment).
    virtual void CopyFrom(HDBMailRecordConf& other);
    virtual void Reset();

    bool IsValid();
    std::string GetPOP3Server();
    std::string GetPOP3Account();
    // The plain password; empty when none is stored or it does not open.
    virtual std::string GetPOP3Password();
    std::string GetOAuthIdentityProvider();
    // The token: cached, else read from the token file.
    virtual std::string GetOAuthToken();
    std::string GetPOP3Port();
    // The port the connection uses: 110 for an empty text or 0.
    // HServerException 10201 for a text that is no port.
    uint16_t GetPOP3PortNumber();
    int32_t GetPOP3EncryptionType();
    virtual std::string GetSMTPPassword();
    bool GetAPOP();
    uint32_t GetFromFieldID() { return FieldID("FromFieldID"); }
    uint32_t GetSubjectFieldID() { return FieldID("SubjectFieldID"); }
    uint32_t GetDateFieldID() { return FieldID("DateFieldID"); }
    uint32_t GetContentFieldID() { return FieldID("ContentFieldID"); }
    uint32_t GetFileFieldID() { return FieldID("FileFieldID"); }
    uint32_t GetMailSourceFieldID() { return FieldID("MailSourceFieldID"); }
    bool GetReceiveAdmittedAddress();
    int32_t GetLimittedMailSize();
    bool GetNotDeleteServerMail();
    bool GetDeleteServerMailNotAdmitted();
    // True unless a field id or a header item names a field of the database.
    bool HasNoField();

    void SetIsValid(bool on);
    // A new host, port or account drops a stored password (see the file comment).
    void SetPOP3Server(const char* host);
    void SetPOP3Account(const char* account);
    void SetPOP3Password(const char* password);
    void SetOAuthIdentityProvider(const char* provider);
    // Cached and written to the token file, sealed; HFileException when the
    // file cannot be written.
    virtual void SetOAuthToken(const char* token);
    void SetPOP3Port(const char* port);
    void SetSMTPPassword(const char* password);
    void SetAPOP(bool on);
    // 0 removes the setting; otherwise the field must exist (501) and be of
    // a type the setting takes (13681 to 13687, see the .cpp).
    void SetFromFieldID(uint32_t fieldID);
    void SetSubjectFieldID(uint32_t fieldID);
    void SetDateFieldID(uint32_t fieldID);
    void SetContentFieldID(uint32_t fieldID);
    void SetFileFieldID(uint32_t fieldID);
    void SetMailSourceFieldID(uint32_t fieldID);
    // The parts of a mail a field can take, in the order of the setters above.
    enum class MailPart { kFrom, kSubject, kDate, kContent, kFile, kSource };
    // What the part's setter throws for the field, without writing: a form
    // checks all its choices before it stores the first. 0 passes.
    void CheckFieldChoice(MailPart part, uint32_t fieldID);
    // What AddFieldHeader throws for the field, without writing. 0 passes.
    void CheckHeaderField(uint32_t fieldID);
    void SetReceiveAdmittedAddress(bool on);
    void SetLimittedMailSize(int32_t kib);
    void SetNotDeleteServerMail(bool on);
    void SetDeleteServerMailNotAdmitted(bool on);
    void SetPOP3EncryptionType(int32_t type);

    // Ignored for a 0 id or an empty header; the field must exist (501) and
    // be String or Text (13684).
    virtual void AddFieldHeader(uint32_t fieldID, const char* header);
    void ClearFieldHeaders();
    const char* GetFieldHeader(uint32_t fieldID);
    HDBMailRecordFieldConfList* GetFieldHeaders();

    // Whether the sender's whole address is admitted (HDBMailRecordLists.h).
    bool IsAdmitted(const char* sender);
    // The text trimmed; a blank text changes nothing.
    void AddAdmittedAddress(const char* address);
    // Nothing for a user the system lacks or one without "Mail".
    void AddAdmittedUser(uint32_t userID);
    void RemoveAdmitted(uint32_t itemID);
    void ClearAdmitted();
    HDBMailRecordAdmittedList* GetAdmittedList();

    // The mails left on the server, by UIDL, kept sorted byte-wise and once
    // each. They are the receiver's bookkeeping, not the design.
    void AddNotDeletedMailUID(const char* uid);
    void RemoveNotDeletedMailUID(const char* uid);
    void ClearNotDeletedMailUIDs();
    void CopyNotDeletedMailUIDs(HStringList& out);
    HVector* GetNotDeletedMailUIDs();

    // One login and logout at the configured mailbox: HMailException 1124
    // for a denied host, 1101 when the connection fails, 1122 when the host
    // is unknown, 11102 when the login is refused, HQVException 13893 for
    // any other failure; HToolsException 2 when the client takes no
    // settings.
    void TestConnection();
    // The same with that password in place of the stored one (wiped after).
    void TestConnectionWith(std::string password);
    bool UsesOAuth() { return !GetOAuthIdentityProvider().empty(); }
    // 1 OAuth, 2 APOP, 0 user and password.
    int32_t GetAuthKind();
    // The POP3 client's sign-in method for GetAuthKind.
    int32_t GetPop3Method();
    // The refresh token the provider sent in place of the stored one, kept
    // as SetOAuthToken keeps it. No design right is asked: the receive run
    // of any user who may import calls it with what the provider answered.
    void StoreRotatedOAuthToken(const char* token);
    // Whether user items of the admitted list are trusted: the list did not
    // last change before the catalogue's "ConnectTime". Cached.
    bool IsValidAdmittedUser();
    void DeleteOAuthTokenFile();
    // The inner object of the database these settings belong to.
    virtual HObject* GetDatabaseInner();
    // The token file's path; false when the settings belong to no database.
    virtual bool GetOAuthTokenPath(HBasicString<>& out, bool create);
    // The "ReceivedInfo" child, made when missing.
    HObject* GetReceivedInfo();

    // The database whose fields and rights these settings follow.
    virtual uint32_t DatabaseID();

protected:
    uint32_t FieldID(const char* name) { return HTarget::GetProperty(name)->GetDWord(); }
    // The design right, for the stored settings; the draft is the user's own.
    virtual void RequireChangeRight();
    // Where a sealed value of this object belongs.
    virtual HBasicString<> SecretPlace(const char* name);
    std::string ReadSecret(const char* name);
    void WriteSecret(const char* name, const std::string& plain);
    // Seals what an older form kept in plain.
    void SealPlainSecrets();
    void SetFieldChoice(MailPart part, uint32_t fieldID);
    void CopyFieldsAndLists(HDBMailRecordConf& other, bool onlyExisting);
    // Every change of the admitted list: untrusted user items go first.
    void BeforeAdmittedChange();
    void AfterAdmittedChange();
    void DropPasswordWhenChanged(const char* name, const std::string& now);

    std::string m_token;
    HObject* m_inner = nullptr;
    HValue m_answer;
    int m_validAdmittedUser = -1;
};

class HDBMailRecordConfDraft : public HDBMailRecordConf {
public:
    static constexpr const char* kClassName = "DBMailRecordConfDraft";
    using HDBMailRecordConf::HDBMailRecordConf;
    const char* ClassName() const override { return kClassName; }
    uint32_t DatabaseID() override;

    // Fills the copy from the stored settings, which needs the database's
    // design right: everything but the password, the OAuth provider and
    // the token; fields and header items only where the field exists.
    void CopyFrom(HDBMailRecordConf& other) override;
    // A 0 id is kept with its header; other ids are checked.
    void AddFieldHeader(uint32_t fieldID, const char* header) override;
    // The database this copy edits ("DID").
    void SetDatabaseID(uint32_t did);
    HObject* GetDatabaseInner() override;
    // A copy's token lives only as long as the object.
    std::string GetOAuthToken() override { return m_token; }
    void SetOAuthToken(const char* token) override { m_token = token ? token : ""; }
    bool GetOAuthTokenPath(HBasicString<>&, bool) override { return false; }

protected:
    void RequireChangeRight() override {}
    HBasicString<> SecretPlace(const char* name) override;
};

// The exception of a failed POP3 sign-in by the client's error, as
// TestConnection throws it.
[[noreturn]] void ThrowMailRecordLoginError(uint32_t clientError);

// The database's settings, made when missing (which needs the design right).
HDBMailRecordConf* GetMailRecordConfByDID(uint32_t did);
// The settings when they exist as "DBMailRecordConf", else null.
HDBMailRecordConf* FindMailRecordConfByDID(uint32_t did);
HDBMailRecordConf* FindMailRecordConf(HObject* inner);
// The settings' "ReceivedInfo"; HServerException 501 without settings.
HObject* GetMailReceivedInfoByDID(uint32_t did);
HObject* GetMailReceivedInfo(HObject* inner);
// Removes the settings and the token file; needs the design right.
void RemoveMailRecordConfByDID(uint32_t did);
void RemoveMailRecordConf(HObject* inner);
// Deletes the database's token file; needs the design right.
void DeleteOAuthTokenFileByDID(uint32_t did);

// Registers the stored classes of the mail-to-record settings.
void RegisterMailRecordClasses();
