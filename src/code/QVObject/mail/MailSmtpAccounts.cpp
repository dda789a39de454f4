// SMTP servers and logins of mail accounts (see MailSmtpAccounts.h).
#include "QVObject/mail/MailSmtpAccounts.h"

#include "QVObject/common/PropertyText.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNoPop3Server = 11101;
constexpr int kNoSmtpServer = 11111;
constexpr int kPopBeforeSmtpFailed = 1113;
constexpr int kNoAddress = 14702;
constexpr uint16_t kDefaultSmtpPort = 25;
constexpr uint16_t kDefaultPop3Port = 110;

bool IsOn(HObject* object, const char* key)
{
    return object->GetProperty(key)->GetInt() != 0;
}

// The account's server record while it may be used, else null.
HObject* UsableServer(HObject* account)
{
    HObject* server = FindMailServer(account->GetProperty("MailServerID")->GetDWord());
    return server && !IsOn(server, "Suspend") ? server : nullptr;
}

bool DoesPopBeforeSmtp(HObject* server)
{
    return IsOn(server, "POPBeforeSMTP") && PropertyText(server, "OAuthIdentityProvider").empty() &&
           !GetGeneralServer()->IsCloudMode();
}

// "<address>" with one pair of brackets, whether it was stored with them or not.
std::string Bracketed(const std::string& address)
{
    return (address.front() == '<' ? "" : "<") + address + (address.back() == '>' ? "" : ">");
}

bool Refuse(bool strict, int code)
{
    if (strict)
        HTHROW(HMailException, code);
    return false;
}

} // namespace

bool ResolveAccountSmtpServer(HObject* account, uint32_t ownerUserID, uint32_t serverID, std::string& host,
                              uint16_t& port, int32_t& encryption, bool strict)
{
    HObject* server = FindMailServer(serverID);
    if (!server || IsOn(server, "Suspend"))
        return Refuse(strict, kNoSmtpServer);
    const std::string provider = PropertyText(server, "OAuthIdentityProvider");
    if (!provider.empty()) {
        HOAuthMailServer preset;
        GetOAuthMailServerPreset(provider.c_str(), preset);
        host = preset.smtpHost;
        port = static_cast<uint16_t>(preset.smtpPort);
        encryption = preset.smtpEncryption;
        return true;
    }
    host = PropertyText(server, "SMTP");
    if (host.empty())
        return Refuse(strict, kNoSmtpServer);
    if (DoesPopBeforeSmtp(server) && !LoginPopBeforeSmtp(account, ownerUserID))
        return Refuse(strict, kPopBeforeSmtpFailed);
    port = PortOf(server, "SMTPPort", kDefaultSmtpPort);
    encryption = server->GetProperty("SMTPEncryptionType")->GetInt();
    return true;
}

bool LoginPopBeforeSmtp(HObject* account, uint32_t ownerUserID)
{
    HObject* server = UsableServer(account);
    const std::string pop3 = server ? PropertyText(server, "POP3") : std::string();
    if (pop3.empty())
        HTHROW(HMailException, kNoPop3Server);
    const std::string user = PropertyText(account, "Name");
    if (user.empty())
        return false;
    HPop3Client client;
    if (TryPop3Login(client, user.c_str(), ReadMailSecretText(account, "_Password", ownerUserID).c_str(), pop3.c_str(),
                     PortOf(server, "POP3Port", kDefaultPop3Port), server->GetProperty("POP3EncryptionType")->GetInt(),
                     IsOn(server, "APOP") ? Pop3Client::Apop : Pop3Client::UserPass))
        return true;
    SetMailErrorReplyString(client.GetLastReply());
    return false;
}

bool GetSmtpAuthSettings(HObject* source, uint32_t ownerUserID, SmtpAuthSettings& auth, bool systemSettings)
{
    auth = SmtpAuthSettings();
    HObject* settings = source;
    if (!systemSettings) {
        settings = FindMailServer(source->GetProperty("MailServerID")->GetDWord());
        if (!settings)
            return false;
    }
    const uint32_t owner = systemSettings ? 0 : ownerUserID;
    const std::string provider = systemSettings ? std::string() : PropertyText(settings, "OAuthIdentityProvider");
    if (!provider.empty()) {
        auth.enabled = 1;
        auth.type = SmtpClient::XOAuth2;
        auth.user = PropertyText(source, "Name");
        auth.password = ReadMailSecretText(source, "_Password", owner);
        auth.provider = provider;
        auth.refreshToken = ReadMailSecretText(source, "_OAuthRefreshToken", owner);
        return true;
    }
    if (!IsOn(settings, "SMTPAuth"))
        return false;
    auth.enabled = 1;
    auth.type = settings->GetProperty("SMTPType")->GetInt();
    const bool ownLogin = IsOn(settings, "SMTPAccount");
    auth.user = PropertyText(source, ownLogin ? "SMTPName" : "Name");
    auth.password = ReadMailSecretText(source, ownLogin ? "_SMTPPassword" : "_Password", owner);
    return true;
}

bool PrepareAccountSmtp(HObject* account, uint32_t ownerUserID, std::string& host, uint16_t& port,
                        int32_t& encryption)
{
    if (!account)
        HTHROW(HServerException, kNotFound);
    const uint32_t serverID = account->GetProperty("MailServerID")->GetDWord();
    ResolveAccountSmtpServer(account, ownerUserID, serverID, host, port, encryption, true);
    if (port == 0)
        port = kDefaultSmtpPort;
    if (host.empty())
        HTHROW(HMailException, kNoSmtpServer);
    if (PropertyText(account, "Name").empty())
        return false;
    HObject* server = FindMailServer(serverID);
    if (!server)
        HTHROW(HMailException, kNoSmtpServer);
    if (DoesPopBeforeSmtp(server))
        SleepMilliseconds(server->GetProperty("WaitingTimeBeforeSMTP")->GetInt());
    return true;
}

void MakeAccountFromAddress(HObject* account, std::string& from)
{
    HObject* user = RequireMailLogin();
    if (!account)
        HTHROW(HServerException, kNotFound);
    const std::string address = PropertyText(account, "Mail");
    if (address.empty())
        HTHROW(HQVException, kNoAddress);
    const std::string title = PropertyText(account, "Title");
    const std::string name = title.empty() ? PropertyText(user, "Name") : title;
    from = name.empty() ? address : "\"" + name + "\" " + Bracketed(address);
}
