// Mail accounts and their receive state (see MailAccounts.h).
#include "QVObject/mail/MailAccounts.h"

#include <openssl/crypto.h>

#include <utility>
#include <vector>

#include "QVObject/common/MailAccountSettings.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailOAuthSession.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSmtpAccounts.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/OAuthClient.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/SecretCompare.h"
#include "objects/store/DatabasePath.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HVector.h"
#include "script/HHttpService.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Finds, adds, changes and checks the accounts in a user's "MailAccounts" list, and moves the
// former single account into that list. AddMailAccount, ModifyMailAccount and SetMailAccount check
// the caller and the form post, then meet in SaveAccount, which also serves the system's mail
// settings. SaveAccount validates the form, writes the values, and then logs in to POP3 and SMTP
// with what it has just stored. Passwords and tokens are sealed under the owner's user id, with 0
// for the system settings, so the same owner must be given for writing and reading.
constexpr int32_t kMinLeaveSpan = 1;
constexpr int32_t kMaxLeaveSpan = 100;
constexpr int kUnexpected = 101;
constexpr int kNotFound = 501;
constexpr int kBadArgument = 10201;
constexpr int kPop3LoginRefused = 11102;
constexpr size_t kMaxNameBytes = 100;
constexpr size_t kMaxPasswordBytes = 64;
constexpr uint16_t kDefaultPop3Port = 110;

// For the writing operations: it goes through GetMailAccountList, which asks for the list by type
// and class, unlike ExistingAccountList, which takes what is there.
HCollection* AccountList(HObject* user)
{
    return InterfaceOf<HCollection>(GetMailAccountList(user));
}

// The list when the user has one: a read makes nothing, so that a page
// that only shows accounts also works on a store opened for reading.
HCollection* ExistingAccountList(HObject* user)
{
    return user ? InterfaceOf<HCollection>(user->GetObject("MailAccounts")) : nullptr;
}

// The stored user of that id; 501 when there is none.
HObject* StoredUser(uint32_t userID)
{
    return GetItemByID(GetGeneralSystem()->GetObject("Users"), userID, 0);
}

std::string Argument(const HProperties& args, const char* name)
{
    // A missing text becomes an empty string, because building a std::string from a null pointer
    // is undefined.
    const char* text = ArgumentValue(args, name).GetString();
    return text ? text : "";
}

bool IsArgumentOn(const HProperties& args, const char* name)
{
    return ArgumentValue(args, name).GetInt() != 0;
}

// The encryption type of the form, 0 unless its switch is on.
int32_t EncryptionArgument(const HProperties& args, const char* switchName, const char* typeName)
{
    // A posted type 2 with its switch off gives 0, so a selection left in a disabled field has no
    // effect.
    return IsArgumentOn(args, switchName) ? ArgumentValue(args, typeName).GetInt() : 0;
}

// Overwrites a copy of a secret before its memory is given back.
void Wipe(std::string& secret)
{
    // Must come before clear(), after which size() is 0 and nothing would be overwritten.
    // OPENSSL_cleanse is used because a plain memset on memory about to be dropped may be
    // optimised away.
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

void StoreSecret(HObject* object, const char* name, uint32_t ownerUserID, const std::string& plain)
{
    HBasicString<> text;
    text.Append(plain.c_str(), static_cast<int32_t>(plain.size()));
    WriteMailSecret(object, name, ownerUserID, text);
}

// A text property, removed when empty.
void SetOrRemove(HObject* object, const char* name, const std::string& text)
{
    if (text.empty())
        object->RemoveProperty(name);
    else
        object->SetProperty(name, text.c_str());
}

// 10201 for a credential of the form over its limit.
void CheckCredentialLengths(const HProperties& args)
{
    using Limit = std::pair<const char*, size_t>;
    // The limits count bytes, not characters: a password of 40 two-byte characters has 80 bytes
    // and is refused at 64.
    for (const auto& [name, limit] : {Limit{"SMTPName", kMaxNameBytes}, Limit{"SMTPPassword", kMaxPasswordBytes},
                                      Limit{"Name", kMaxNameBytes}, Limit{"Password", kMaxPasswordBytes}})
        if (Argument(args, name).size() > limit)
            HTHROW(HServerException, kBadArgument);
}

// The posted password is the stored one's placeholder: keep the stored one.
bool KeepsStoredPassword(const HProperties& args, const char* passwordName)
{
    const std::string code = Argument(args, "Code");
    // An empty "Code" must not count as a match: it would equal an empty password, and a password
    // the user cleared would be kept.
    return !code.empty() && SameSecret(code.c_str(), Argument(args, passwordName).c_str());
}

// The provider's tokens for the posted "OAuthCode" become the account's.
void SignInWithOAuthCode(HObject* account, uint32_t ownerUserID, const std::string& provider,
                         const HProperties& args)
{
    const HMailOAuthHooks& hooks = GetMailOAuthHooks();
    HHttpService* http = hooks.getHttpService ? hooks.getHttpService() : nullptr;
    // The three hooks are needed together; without one of them error 101 is raised before anything
    // is sent or stored.
    if (!hooks.getClientSettings || !hooks.getRedirectURI || !http)
        HTHROW(HServerException, kUnexpected);
    HOAuthClientConfig config;
    hooks.getClientSettings(provider.c_str(), config);
    std::string access, refresh;
    ExchangeOAuthCode(*http, config, hooks.getRedirectURI(), Argument(args, "OAuthCode"), access, refresh);
    StoreSecret(account, "_OAuthRefreshToken", ownerUserID, refresh);
    // The access token takes the place of the password, so the POP3 check can read "_Password" in
    // the same way for both kinds of account.
    StoreSecret(account, "_Password", ownerUserID, access);
    Wipe(access);
    Wipe(refresh);
    Wipe(config.clientSecret);
}

// Where and how the POP3 side of an account logs in.
struct Pop3Login {
    std::string host;
    uint16_t port = 0;
    int32_t encryption = 0;
    int32_t method = Pop3Client::UserPass;
};

uint16_t PortOr(int32_t port, uint16_t fallback)
{
    // Tested before the cast, which would cut the number: 70000 would become port 4464. 995 stays
    // 995, while 0, -1 and 70000 give the fallback.
    return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : fallback;
}

Pop3Login ProviderPop3(const std::string& provider)
{
    // The provider's preset decides host, port and encryption here; the values stored on the mail
    // server object are not read. The login method is fixed to XOAuth2.
    HOAuthMailServer preset;
    GetOAuthMailServerPreset(provider.c_str(), preset);
    return {preset.pop3Host, PortOr(preset.pop3Port, kDefaultPop3Port), preset.pop3Encryption, Pop3Client::XOAuth2};
}

Pop3Login ServerPop3(HObject* server)
{
    // Reads a mail server or the system's mail settings alike, since both keep these values under
    // the same names; StoreSystemPop3 relies on that.
    return {PropertyText(server, "POP3"), PortOr(server->GetProperty("POP3Port")->GetInt(), kDefaultPop3Port),
            server->GetProperty("POP3EncryptionType")->GetInt(),
            server->GetProperty("APOP")->GetInt() != 0 ? Pop3Client::Apop : Pop3Client::UserPass};
}

// The POP3 settings of the system's mail settings from the form; "POP3" is
// tried against the deny list first when POP before SMTP is on.
Pop3Login StoreSystemPop3(HObject* settings, const HProperties& args, bool& popBeforeSmtp)
{
    // In cloud mode POP before SMTP stays off whatever the form says, and the caller then makes no
    // POP3 login either.
    popBeforeSmtp = IsArgumentOn(args, "POPBeforeSMTP") && !GetGeneralServer()->IsCloudMode();
    const std::string host = Argument(args, "POP3");
    const int32_t port = ArgumentValue(args, "POP3Port").GetInt();
    // Comes before the first write, so a refused host leaves the stored POP3 settings as they
    // were.
    if (popBeforeSmtp)
        CheckMailServerHost(host.c_str(), PortOr(port, kDefaultPop3Port));
    settings->SetProperty("POPBeforeSMTP", popBeforeSmtp ? 1 : 0);
    settings->SetProperty("WaitingTimeBeforeSMTP", ArgumentValue(args, "WaitingTimeBeforeSMTP").GetInt());
    SetOrRemove(settings, "POP3", host);
    // The port is stored as posted and the default is applied on reading: a posted 0 stays 0 here,
    // while ServerPop3 answers 110.
    settings->SetProperty("POP3Port", port);
    settings->SetProperty("APOP", IsArgumentOn(args, "APOP") ? 1 : 0);
    settings->SetProperty("POP3EncryptionType", EncryptionArgument(args, "POP3Encryption", "POP3EncryptionType"));
    return ServerPop3(settings);
}

void StoreSystemSmtp(HObject* settings, const HProperties& args)
{
    const std::string host = Argument(args, "SMTP");
    const int32_t port = ArgumentValue(args, "SMTPPort").GetInt();
    // Throws before the SMTP values are written. Port 25 stands in for an unusable port in this
    // check alone; the posted number is what gets stored.
    CheckMailServerHostAllowed(host.c_str(), PortOr(port, 25));
    SetOrRemove(settings, "SMTP", host);
    settings->SetProperty("SMTPPort", port);
    for (const char* name : {"SMTPAuth", "SMTPType", "SMTPAccount"})
        settings->SetProperty(name, ArgumentValue(args, name).GetInt());
    settings->SetProperty("SMTPEncryptionType", EncryptionArgument(args, "SMTPEncryption", "SMTPEncryptionType"));
}

// The SMTP settings of the system's mail settings, as the check uses them.
MailSmtpSettings SystemSmtpSettings(HObject* settings)
{
    MailSmtpSettings smtp;
    // Owner 0 matches the owner SetMailAccount uses when it seals the system's passwords.
    GetSmtpAuthSettings(settings, 0, smtp.auth, true);
    smtp.host = PropertyText(settings, "SMTP");
    smtp.port = settings->GetProperty("SMTPPort")->GetInt();
    smtp.encryption = settings->GetProperty("SMTPEncryptionType")->GetInt();
    return smtp;
}

void WipeSmtpSecrets(MailSmtpSettings& smtp)
{
    Wipe(smtp.auth.password);
    Wipe(smtp.auth.refreshToken);
}

// CheckAccountSmtp, with the record's secrets wiped whatever its outcome.
void CheckSmtpAndWipe(MailSmtpSettings& smtp)
{
    try {
        CheckAccountSmtp(smtp);
    } catch (...) {
        // Both ways out need the wipe, as C++ has no finally. The bare throw passes on the same
        // exception, so the caller still sees its type and error number.
        WipeSmtpSecrets(smtp);
        throw;
    }
    WipeSmtpSecrets(smtp);
}

// One POP3 login with the stored name and password: the check's error
// (11102 for a refused login) with the server's reply for the error page; a
// failure without a client error lets the save go on.
void CheckPop3Login(HObject* account, uint32_t ownerUserID, const Pop3Login& login)
{
    std::string password = ReadMailSecretText(account, "_Password", ownerUserID);
    HPop3Client client;
    const bool ok = TryPop3Login(client, PropertyText(account, "Name").c_str(), password.c_str(), login.host.c_str(),
                                 login.port, login.encryption, login.method);
    // Wiped right after the login, before either the return or the raised error can leave the
    // function.
    Wipe(password);
    if (ok || client.error == 0)
        return;
    // The reply has to be set before the error is raised, since the raise ends this function.
    SetMailErrorReplyString(client.GetLastReply());
    RaisePop3CheckError(client.error);
}

// The whole form, and the server it names, checked before anything is
// written; the server (null for the system's settings).
HObject* CheckAccountForm(const HProperties& args, bool systemSettings)
{
    CheckCredentialLengths(args);
    // The span matters just when mail is left on the server: "Leave" 1 with a span of 0 or 101 is
    // refused, while "Leave" 0 accepts whatever span was posted.
    if (IsArgumentOn(args, "Leave")) {
        const int32_t span = ArgumentValue(args, "LeaveSpan").GetInt();
        if (span < kMinLeaveSpan || span > kMaxLeaveSpan)
            HTHROW(HServerException, kBadArgument);
    }
    if (systemSettings) {
        // The address limit of 100 bytes applies to the system's settings; an account's address is
        // not measured here.
        if (Argument(args, "Mail").size() > kMaxNameBytes)
            HTHROW(HServerException, kBadArgument);
        return nullptr;
    }
    HObject* server = FindMailServer(ArgumentValue(args, "MailServerID").GetDWord());
    if (!server)
        HTHROW(HServerException, kNotFound);
    return server;
}

// Step by step as the form asks: address, leave, credentials, then the
// POP3 and SMTP sides with their live checks.
void SaveAccount(HObject* target, uint32_t owner, const HProperties& args, bool systemSettings, bool noCheck)
{
    HObject* server = CheckAccountForm(args, systemSettings);
    // An empty provider means an ordinary login by name and password; the system's settings have
    // no server and so count as that kind.
    const std::string provider = server ? PropertyText(server, "OAuthIdentityProvider") : std::string();
    const std::string mail = Argument(args, "Mail");
    if (systemSettings) {
        SetOrRemove(target, "Mail", mail);
    } else {
        target->SetProperty("Mail", mail.c_str());
        target->SetProperty("MailServerID", server->GetID());
        // Stamps the account with the request's time, as SetUserMailAccount does too.
        target->SetProperty("Version", static_cast<time_t>(GetGeneralSystem()->GetRequestTime()));
    }
    SetMailAccountLeave(target, args);
    target->SetProperty("Suspend", ArgumentValue(args, "Suspend").GetInt());
    // The system's settings are not treated as suspended, even though the posted "Suspend" has
    // just been stored on them.
    const bool suspended = !systemSettings && IsMailAccountSuspended(target);

    target->SetProperty("SMTPName", Argument(args, "SMTPName").c_str());
    // Without this test the placeholder shown in the form would be sealed as the new password.
    if (!KeepsStoredPassword(args, "SMTPPassword"))
        StoreSecret(target, "_SMTPPassword", owner, Argument(args, "SMTPPassword"));
    std::string name = Argument(args, "Name");
    // A provider account may be posted without a login name; the mail address then serves as one,
    // so the save does not end at the empty name below.
    if (!provider.empty() && name.empty())
        name = mail;
    target->SetProperty("Name", name.c_str());
    if (!KeepsStoredPassword(args, "Password"))
        StoreSecret(target, "_Password", owner, Argument(args, "Password"));
    // An account without a login name has nothing to check: its values are stored, and neither
    // POP3 nor SMTP is contacted.
    if (!systemSettings && name.empty())
        return;

    // Stays true for a user's account; StoreSystemPop3 sets it to whether POP before SMTP is on.
    bool checkPop3 = true;
    Pop3Login pop3;
    if (systemSettings) {
        pop3 = StoreSystemPop3(target, args, checkPop3);
    } else if (!provider.empty()) {
        // Has to follow the storing of the posted password above, which would otherwise overwrite
        // the access token in "_Password". Without checks, or for a suspended account, the code is
        // not exchanged and no tokens are fetched.
        if (!noCheck && !suspended)
            SignInWithOAuthCode(target, owner, provider, args);
        pop3 = ProviderPop3(provider);
    } else {
        pop3 = ServerPop3(server);
        // An account moved from a provider's server to a password server must not keep the old
        // provider's token.
        target->RemoveProperty("_OAuthRefreshToken");
    }
    if (checkPop3 && !name.empty() && !noCheck && !suspended)
        CheckPop3Login(target, owner, pop3);

    MailSmtpSettings smtp;
    if (systemSettings) {
        StoreSystemSmtp(target, args);
        smtp = SystemSmtpSettings(target);
    } else {
        GetAccountSmtpSettings(target, owner, smtp);
    }
    // The system's SMTP server is tried whenever a host is given, even without authentication; an
    // account's is tried when its SMTP authentication is on and it is not suspended.
    const bool checkSmtp = systemSettings ? !smtp.host.empty() : !suspended && smtp.auth.enabled != 0;
    // Drops a login type left over in the settings, so that the check does not try to log in while
    // authentication is off.
    if (!smtp.auth.enabled)
        smtp.auth.type = SmtpClient::NoAuth;
    if (!noCheck && checkSmtp)
        CheckSmtpAndWipe(smtp);
    // Needed for the path that skipped the check; after CheckSmtpAndWipe the strings are already
    // empty and this does nothing.
    WipeSmtpSecrets(smtp);
}

bool IsUsable(HObject* account)
{
    // Usable means filled in, not proven: the password is not looked at and no server is asked.
    return !IsMailAccountSuspended(account) && !account->GetProperty("Mail")->IsEmpty() &&
           account->GetProperty("MailServerID")->GetDWord() != 0 && !account->GetProperty("Name")->IsEmpty();
}

}  // namespace

HObject* GetActingMailUser()
{
    // Goes from the session's user to the stored object of the same id, whose account list the
    // other functions read and change.
    return StoredUser(RequireMailLogin()->GetID());
}

HObject* GetMailAccountList(HObject* user)
{
    return GetChildObject(user, "MailAccounts", IFACE_COLLECTION, "List");
}

HObject* GetUserMailAccountList(uint32_t userID)
{
    return GetMailAccountList(StoredUser(RequireMailSelfOrAdmin(userID)));
}

HObject* FindUserMailAccount(HObject* user, uint32_t accountID)
{
    // Id 0 means no account and is answered with null before the list is touched.
    HCollection* accounts = accountID ? ExistingAccountList(user) : nullptr;
    return accounts ? accounts->GetByID(accountID) : nullptr;
}

HObject* GetUserMailAccount(HObject* user, uint32_t accountID)
{
    if (HObject* account = FindUserMailAccount(user, accountID))
        return account;
    HTHROW(HServerException, 501);
}

HObject* FindMailAccount(uint32_t accountID)
{
    return FindUserMailAccount(GetActingMailUser(), accountID);
}

HObject* GetMailAccount(uint32_t accountID)
{
    return GetUserMailAccount(GetActingMailUser(), accountID);
}

HObject* FindDefaultMailAccount(HObject* user)
{
    HCollection* accounts = ExistingAccountList(user);
    // The default account is the head of the list, so the order of the accounts decides it; a user
    // without a list gives null.
    return accounts ? accounts->GetHead() : nullptr;
}

HObject* GetDefaultMailAccount(HObject* user)
{
    if (HObject* account = FindDefaultMailAccount(user))
        return account;
    HTHROW(HServerException, 501);
}

HObject* GetCurrentDefaultMailAccount()
{
    return GetDefaultMailAccount(GetActingMailUser());
}

bool IsMailAccountSuspended(HObject* account)
{
    return account->GetProperty("Suspend")->GetInt() != 0;
}

bool HasUsableMailAccount()
{
    // Asked first because GetActingMailUser throws for a guest, while this question should simply
    // be answered with false.
    if (!GetGeneralSystem()->GetLoginUser())
        return false;
    HCollection* accounts = ExistingAccountList(GetActingMailUser());
    for (HIterator* it = accounts ? accounts->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* account = it->GetNext(); account && IsUsable(account))
            return true;
    }
    return false;
}

HObject* GetMailAccountData(HObject* personalMail, uint32_t accountID)
{
    // The receive state of an account lies in the personal mail object, in a map keyed by account
    // id, and not on the account itself.
    HObject* map = GetChildObject(personalMail, "MailAccounts", IFACE_MAP, "DWordMap");
    HMap* accounts = InterfaceOf<HMap>(map);
    HValue key;
    // The cast keeps the 32 bits, so an id above 2147483647 becomes a negative key; lookup and
    // insertion share this key and therefore agree.
    key.SetInt(static_cast<int32_t>(accountID));
    if (HObject* data = accounts->Lookup(key))
        return data;
    // First use of this account: the entry is made, given its account id and entered in the map. A
    // refused insertion raises 502, so the caller does not write to an object the map does not
    // hold.
    HPersist* data = CreateObjectByClassName("Object", map);
    data->SetProperty("MailAccountID", accountID);
    if (!accounts->Add(key, data))
        HTHROW(HServerException, 502);
    return data;
}

uint32_t CreateUserMailAccount(uint32_t userID)
{
    // The rights are checked before the form post, so a guest gets the login error and not the
    // form error. The new account stays blank; filling it is left to the caller.
    HObject* user = StoredUser(RequireMailSelfOrAdmin(userID));
    RequireMailFormPost();
    HCollection* accounts = AccountList(user);
    HPersist* account = CreateObjectByClassName("Object", GetMailAccountList(user));
    if (!accounts->AddTail(account))
        HTHROW(HServerException, 502);
    return account->GetID();
}

void DeleteMailAccount(uint32_t userID, uint32_t accountID)
{
    HObject* user = StoredUser(RequireMailSelfOrAdmin(userID));
    RequireMailFormPost();
    AccountList(user)->RemoveByID(accountID);
}

void SetMailAccountTitle(uint32_t accountID, const char* title)
{
    // Works on the acting user's own list, so another user's account id raises 501, for an
    // administrator as well.
    GetMailAccount(accountID)->SetProperty("Title", title);
}

void SetMailAccountLeave(HObject* account, const HProperties& args)
{
    const bool leave = ArgumentValue(args, "Leave").GetInt() != 0;
    // With "Leave" off the stored span is not touched and is there again when the setting is
    // turned back on.
    if (leave) {
        const int32_t span = ArgumentValue(args, "LeaveSpan").GetInt();
        // Checked here as well because SetUserMailAccount comes straight to this function when the
        // user may not modify accounts, without CheckAccountForm.
        if (span < kMinLeaveSpan || span > kMaxLeaveSpan)
            HTHROW(HServerException, 10201);
        account->SetProperty("LeaveSpan", span);
    }
    account->SetProperty("Leave", leave ? GetTrueValue() : GetFalseValue());
}

void SetMailAccountSuspend(HObject* account, int32_t value)
{
    account->SetProperty("Suspend", value);
}

int GetMailPasswordCode(uint32_t userID, uint32_t accountID, HBasicString<>& out)
{
    HObject* user = StoredUser(RequireMailSelfOrAdmin(userID));
    out.Empty();
    // An unknown account answers 0 with out already emptied, so no code from an earlier call
    // remains in it.
    if (!FindUserMailAccount(user, accountID))
        return 0;
    // The code is made without the account, so nothing of the stored password goes into it.
    // KeepsStoredPassword later compares the posted password with the posted code.
    GetMailPasswordCode(out);
    return 1;
}

void SetMailAccount(HObject* target, uint32_t ownerUserID, const HProperties& args, bool systemSettings, bool noCheck)
{
    // The comma expression runs the administrator check for its exception and then yields 0, the
    // owner of the system's settings.
    const uint32_t owner = systemSettings ? (RequireMailAdmin(), 0) : RequireMailSelfOrAdmin(ownerUserID);
    RequireMailFormPost();
    if (!target)
        HTHROW(HServerException, kNotFound);
    SaveAccount(target, owner, args, systemSettings, noCheck);
}

uint32_t AddMailAccount(uint32_t userID, bool noCheck, const HProperties& args)
{
    const uint32_t owner = RequireMailSelfOrAdmin(userID);
    RequireMailFormPost();
    // SaveAccount makes the same check, but it has to pass before the account is created, or a
    // refused form would leave a blank account in the list.
    CheckAccountForm(args, false);
    // The resolved owner is passed on, not userID, which may be 0 for the acting user.
    HObject* account = GetUserMailAccount(StoredUser(owner), CreateUserMailAccount(owner));
    SaveAccount(account, owner, args, false, noCheck);
    return account->GetID();
}

void ModifyMailAccount(uint32_t userID, uint32_t accountID, bool noCheck, const HProperties& args)
{
    const uint32_t owner = RequireMailSelfOrAdmin(userID);
    RequireMailFormPost();
    // An unknown account id changes nothing and raises no error.
    if (HObject* account = FindUserMailAccount(StoredUser(owner), accountID))
        SaveAccount(account, owner, args, false, noCheck);
}

void SetUserMailAccount(const HProperties& args)
{
    const uint32_t owner = RequireMailLogin()->GetID();
    RequireMailFormPost();
    uint32_t accountID = ArgumentValue(args, "MailAccountID").GetDWord();
    // A user who may not modify accounts skips the form's address, server and credentials; the
    // steps below still handle the provider sign-in, the leave setting and suspension.
    if (CanModifyMailAccount()) {
        // Run before the account is created, so that a bad form leaves no blank account behind.
        CheckAccountForm(args, false);
        if (accountID == 0)
            accountID = CreateUserMailAccount(owner);
        ModifyMailAccount(owner, accountID, false, args);
    } else if (accountID == 0) {
        accountID = CreateUserMailAccount(owner);
    }
    // Read again by id, since either branch may have created the account and hands back no object.
    HObject* account = GetMailAccount(accountID);
    HObject* server = FindMailServer(account->GetProperty("MailServerID")->GetDWord());
    const std::string provider = server ? PropertyText(server, "OAuthIdentityProvider") : std::string();
    // Users who may modify accounts have passed their sign-in inside SaveAccount. An OAuth
    // authorization code can be exchanged once, so it must not be sent a second time here.
    if (!CanModifyMailAccount() && ArgumentValue(args, "Suspend").GetInt() == 0 && !provider.empty()) {
        SignInWithOAuthCode(account, owner, provider, args);
        // SignInWithOAuthCode has just stored the access token under "_Password"; it is read back
        // and used for the login in place of a password.
        std::string token = ReadMailSecretText(account, "_Password", owner);
        const Pop3Login pop3 = ProviderPop3(provider);
        HPop3Client client;
        const bool ok = TryPop3Login(client, PropertyText(account, "Name").c_str(), token.c_str(), pop3.host.c_str(),
                                     pop3.port, pop3.encryption, pop3.method);
        Wipe(token);
        // Stricter than CheckPop3Login: a failure without a client error is refused here too, and
        // the cause is reported as 11102 in each case.
        if (!ok)
            HTHROW(HMailException, kPop3LoginRefused);
        MailSmtpSettings smtp;
        GetAccountSmtpSettings(account, owner, smtp);
        CheckSmtpAndWipe(smtp);
    }
    // Where the settings deny leaving mail on the server, this step does not apply the posted
    // "Leave" and "LeaveSpan".
    if (GetMailConfigObject()->GetProperty("DenyMailLeave")->GetInt() == 0)
        SetMailAccountLeave(account, args);
    SetMailAccountSuspend(account, ArgumentValue(args, "Suspend").GetInt());
    account->SetProperty("Version", static_cast<time_t>(GetGeneralSystem()->GetRequestTime()));
}

void GetAccountSmtpSettings(HObject* account, uint32_t ownerUserID, MailSmtpSettings& out)
{
    // Owner 0 is replaced by the acting user's id, which is then used to read the sealed secrets.
    const uint32_t owner = RequireMailSelfOrAdmin(ownerUserID);
    HObject* server = FindMailServer(account->GetProperty("MailServerID")->GetDWord());
    if (!server)
        HTHROW(HServerException, kNotFound);
    // Starts from defaults, so that a record used before carries no host, port or secret over from
    // another account.
    out = MailSmtpSettings();
    out.accountID = account->GetID();
    GetSmtpAuthSettings(account, owner, out.auth, false);
    const std::string provider = PropertyText(server, "OAuthIdentityProvider");
    // For a provider account the preset replaces the server object's SMTP host, port and
    // encryption as a whole; the two sources are not mixed.
    if (!provider.empty()) {
        HOAuthMailServer preset;
        GetOAuthMailServerPreset(provider.c_str(), preset);
        out.host = preset.smtpHost;
        out.port = preset.smtpPort;
        out.encryption = preset.smtpEncryption;
    } else {
        out.host = PropertyText(server, "SMTP");
        out.port = PortOr(server->GetProperty("SMTPPort")->GetInt(), 25);
        out.encryption = server->GetProperty("SMTPEncryptionType")->GetInt();
    }
    out.sender = PropertyText(account, "From");
}

HMailOAuthHooks& GetMailOAuthHooks()
{
    // Built on the first call with the ordinary functions. The returned reference can be written,
    // so the program can replace single hooks. The service hook gives null when the object is not
    // an HHttpService, which the callers answer with error 101.
    static HMailOAuthHooks hooks{GetOAuthClientSettings, GetOAuthRedirectURI, [] {
                                     return dynamic_cast<HHttpService*>(GetGeneralSystem()->GetObject("HttpService"));
                                 }};
    return hooks;
}

HMailTokenStoreHooks& GetMailTokenStoreHooks()
{
    // Starts with no hooks set; SaveOAuthRefreshToken then takes the stores to be open and writes
    // the token directly.
    static HMailTokenStoreHooks hooks;
    return hooks;
}

int SaveOAuthRefreshToken(const char* provider, uint32_t userID, uint32_t accountID, std::string& token,
                          std::string& accessToken)
{
    RequireMailSelfOrAdmin(userID);
    const HMailOAuthHooks& hooks = GetMailOAuthHooks();
    HHttpService* http = hooks.getHttpService ? hooks.getHttpService() : nullptr;
    if (!hooks.getClientSettings || !http)
        HTHROW(HServerException, kUnexpected);
    HOAuthClientConfig config;
    hooks.getClientSettings(provider, config);
    const int result = SaveOAuthRefreshToken(*http, config, userID, accountID, token, accessToken);
    Wipe(config.clientSecret);
    return result;
}

int SaveOAuthRefreshToken(HHttpService& http, const HOAuthClientConfig& config, uint32_t userID, uint32_t accountID,
                          std::string& token, std::string& accessToken)
{
    RequireMailSelfOrAdmin(userID);
    std::string rotated;
    // A refused refresh answers 0, with nothing stored and the caller's token unchanged.
    if (!RefreshOAuthAccessToken(http, config, token, accessToken, rotated))
        return 0;
    // The provider may keep the refresh token as it is. The new access token is then the whole
    // result and nothing needs storing.
    if (rotated.empty())
        return 1;
    // The check runs again inside, where a run that closed the stores has
    // the user logged in once more.
    const auto set = [&] {
        const uint32_t owner = RequireMailSelfOrAdmin(userID);
        StoreSecret(GetUserMailAccount(StoredUser(owner), accountID), "_OAuthRefreshToken", owner, rotated);
    };
    const HMailTokenStoreHooks& store = GetMailTokenStoreHooks();
    if (store.storesClosed && store.storesClosed()) {
        // With the stores closed the write has to run inside a store of its own. If that hook is
        // missing or fails, error 101 is raised and the caller's token keeps its old value.
        if (!store.inOwnStore || !store.inOwnStore(userID, set)) {
            Wipe(rotated);
            HTHROW(HServerException, kUnexpected);
        }
    } else {
        set();
    }
    // Reached once the new token is stored, so the caller does not hold a token the account lacks.
    // The old text is wiped before the assignment, which could otherwise free its memory with the
    // token still in it.
    Wipe(token);
    token = rotated;
    Wipe(rotated);
    return 1;
}

namespace {

// The old account object's values on a new account of the list.
uint32_t MoveOldAccount(HObject* user, HObject* old, HObject* personalMail)
{
    // The address comes from the user object, as the old account object is not where it is read
    // from; name and server come from the old account.
    const std::string mail = PropertyText(user, "Mail");
    const uint32_t serverID = old->GetProperty("MailServerID")->GetDWord();
    // Without an address, a login name and a server there is no account worth moving. The answer 0
    // then tells MoveUIDs to do nothing.
    if (mail.empty() || PropertyText(old, "Name").empty() || serverID == 0)
        return 0;
    HPersist* account = CreateObjectByClassName("Object", GetMailAccountList(user));
    if (!AccountList(user)->AddTail(account))
        HTHROW(HServerException, 502);
    const uint32_t owner = user->GetID();
    account->SetProperty("Mail", mail.c_str());
    account->SetProperty("MailServerID", serverID);
    for (const char* name : {"Version", "SMTPName", "Name", "Leave"})
        account->SetProperty(name, *old->GetProperty(name));
    // Sealed values are bound to their object: opened from the old one,
    // sealed again for the new one.
    for (const char* name : {"_SMTPPassword", "_Password"}) {
        std::string secret = ReadMailSecretText(old, name, owner);
        StoreSecret(account, name, owner, secret);
        Wipe(secret);
    }
    account->SetProperty("Title", PropertyText(personalMail, "Title").c_str());
    account->SetProperty("Suspend", 0);
    // Mails stored without an account id are counted under this id; the mail search reads it for
    // its account filter.
    user->SetProperty("OldMailAccountID", account->GetID());
    return account->GetID();
}

void MoveSignatures(HObject* user, HObject* personalMail)
{
    HCollection* old = InterfaceOf<HCollection>(personalMail->GetObject("Signatures"));
    if (!old)
        return;
    // Asked for after the test above, so a user without old signatures is not given a list on this
    // account.
    HObject* list = GetUserSignatureList(user);
    for (HIterator* it = old->GetIterator(); it && it->HasNext();) {
        HObject* signature = it->GetNext();
        if (!signature)
            continue;
        // The signatures are copied as new objects holding "Name" and "Data"; other properties of
        // the old ones are not carried over.
        HPersist* copy = CreateObjectByClassName("Object", list);
        copy->SetProperty("Name", *signature->GetProperty("Name"));
        copy->SetProperty("Data", *signature->GetProperty("Data"));
        if (!InterfaceOf<HCollection>(list)->AddTail(copy))
            HTHROW(HServerException, 502);
    }
}

void MoveUIDs(HObject* personalMail, uint32_t accountID)
{
    HVector* old = InterfaceOf<HVector>(personalMail->GetObject("UIDs"));
    // No moved account means no account data to attach the entries to.
    if (!old || accountID == 0)
        return;
    HObject* data = GetMailAccountData(personalMail, accountID);
    HVector* uids = InterfaceOf<HVector>(GetChildObject(data, "UIDs", IFACE_VECTOR, "Items"));
    // Added behind entries the account may already have, in their old order.
    for (int32_t i = 0; i < old->GetCount(); ++i)
        uids->Add(*old->GetAt(i));
}

void UpgradeUser(HObject* user, HObject* personalRoot)
{
    HObject* personalMail = GetChildObject(personalRoot, "Mail", IFACE_TARGET, "Object");
    // Stays 0 for a user without an old account, which makes MoveUIDs a no-op.
    uint32_t accountID = 0;
    if (HObject* old = user->GetObject("MailAccount")) {
        accountID = MoveOldAccount(user, old, personalMail);
        // Copied even when MoveOldAccount found the account too incomplete to move, since these
        // settings belong to the user's personal mail.
        for (const char* name : {"MailCheck", "MailCheckInterval"})
            personalMail->SetProperty(name, *old->GetProperty(name));
    }
    MoveSignatures(user, personalMail);
    MoveUIDs(personalMail, accountID);
    // The old objects go after everything has been copied from them, and "Title" after
    // MoveOldAccount has read it. A second run finds none of them and moves nothing twice.
    user->RemoveObject("MailAccount");
    for (const char* name : {"Signatures", "UIDs"})
        personalMail->RemoveObject(name);
    personalMail->RemoveProperty("Title");
}

// The user's personal store, made when missing and opened for writing.
bool OpenPersonalStore(uint32_t userID, HSQLiteDatabase& store)
{
    HBasicString<> path;
    if (!MakeDatabasePath(path, "personal", userID, nullptr))
        return false;
    // Create and Open are kept apart so that a user who has no personal store yet gets one and is
    // not left out of the move.
    if (!FileExists(path.GetText()))
        return store.Create(path.GetText(), 3, nullptr);
    return store.Open(path.GetText(), 3, nullptr, 0, nullptr);
}

} // namespace

void UpgradeSingleMailAccounts()
{
    // Gathered beforehand, so that the walk over the users is finished before the first of them is
    // changed.
    std::vector<HObject*> users;
    HCollection* all = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (HIterator* it = all ? all->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* user = it->GetNext())
            users.push_back(user);
    for (HObject* user : users) {
        HSQLiteDatabase store;
        // A user whose store cannot be opened is passed over before anything is changed and keeps
        // the old account object for a later run.
        if (!OpenPersonalStore(user->GetID(), store))
            continue;
        try {
            if (HObject* root = store.GetRoot()) {
                UpgradeUser(user, root);
                if (!store.Commit(1))
                    continue;
            }
        } catch (const HException&) {
            // An HException ends the move of this one user; the loop goes on with the next.
            store.Reopen();
        }
        store.Close(nullptr);
    }
}
