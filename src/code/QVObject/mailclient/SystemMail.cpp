// The system's mail account and plain-text sending (see SystemMail.h).
#include "QVObject/mailclient/SystemMail.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/net/MailSocket.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"
#include "script/ScriptObjectSupport.h"

namespace {

constexpr int kSendFailed = 1112;
constexpr int kPopBeforeSmtpFailed = 1113;
constexpr int kSessionFailed = 1113;
constexpr int kStorageExceeded = 1114;
constexpr int kQueueUnavailable = 1;
constexpr int kNoClient = 2;
constexpr int kRefused = 10201;
constexpr int kSenderRefused = 14702;
constexpr char kMailer[] = "Tarvex Quaden 10.8";
constexpr char kUntitled[] = "notitle";
constexpr int kRecipientRefused = 1115;
constexpr int kNoRecipient = 14703;
constexpr uint16_t kDefaultSmtpPort = 25;
constexpr uint16_t kDefaultPop3Port = 110;

SystemMailSecretReader g_secretReader = nullptr;
MailContentTypeLookup g_contentTypeLookup = nullptr;

std::string SystemMailSecret(HObject* mailConfig, const char* name)
{
    return g_secretReader ? g_secretReader(mailConfig, name) : PropertyText(mailConfig, name);
}

bool IsPopBeforeSmtp(HObject* mailConfig)
{
    return mailConfig->GetProperty("POPBeforeSMTP")->GetInt() != 0;
}

// One POP3 login and logout with the settings' receiving account, so that
// the SMTP server relays for this address for a while.
void LoginPopBeforeSmtp(HObject* mailConfig)
{
    HPop3Client pop;
    const std::string user = PropertyText(mailConfig, "Name");
    const std::string host = PropertyText(mailConfig, "POP3");
    const uint16_t port = PortOf(mailConfig, "POP3Port", kDefaultPop3Port);
    const std::string address = CheckMailServerHost(host.c_str(), port);
    if (user.empty() ||
        !pop.SetAccount(user.c_str(), SystemMailSecret(mailConfig, "_Password").c_str(), host.c_str(), port,
                        mailConfig->GetProperty("POP3EncryptionType")->GetInt()) ||
        (!address.empty() && !pop.SetCheckedAddress(address.c_str())) ||
        !pop.CheckLogin(mailConfig->GetProperty("APOP")->GetInt() != 0 ? Pop3Client::Apop : Pop3Client::UserPass))
        HTHROW(HMailException, kPopBeforeSmtpFailed);
}

int SessionExceptionCode(int32_t clientError)
{
    switch (clientError) {
    case SmtpClient::BadArgument:
    case MailSocket::SocketFailed:
    case MailSocket::HostUnknown:
        return kSendFailed;
    case SmtpClient::StorageExceeded:
        return kStorageExceeded;
    case SmtpClient::MailboxUnavailable:
        return kRecipientRefused;
    default:
        return kSessionFailed;
    }
}

// The recipients the server refused, joined with ", ".
std::string RefusedRecipients(const SmtpClient& client)
{
    std::string names;
    if (!client.refused)
        return names;
    const char* entry = reinterpret_cast<const char*>(client.refused->data);
    for (uint32_t i = 0; i < client.refusedCount; ++i) {
        names += (names.empty() ? "" : ", ") + std::string(entry);
        entry += std::strlen(entry) + 1;
    }
    return names;
}

} // namespace

void RunSmtpSession(SmtpClient& client, uint32_t userID)
{
    HBasicString<> transcript;
    const bool logged = GetGeneralServer()->GetMailLogPath(transcript, userID);
    if (client.Send(nullptr, logged ? transcript.GetText() : nullptr))
        return;
    if (const char* reply = client.GetLastReply())
        SetRequestParameter("ReplyString", HValue().SetString(reply));
    const std::string unreached = RefusedRecipients(client);
    if (!unreached.empty())
        SetRequestParameter("UnreachedRecipients", HValue().SetString(unreached.c_str()));
    HTHROW(HMailException, SessionExceptionCode(client.error));
}

void DeliverThroughMailQueue(SmtpClient&, uint32_t)
{
    HTHROW(HToolsException, kQueueUnavailable);
}

void SetMailContentTypeLookup(MailContentTypeLookup lookup)
{
    g_contentTypeLookup = lookup;
}

MailContentTypeLookup GetMailContentTypeLookup()
{
    return g_contentTypeLookup;
}

std::string MailContentTypeOf(const char* fileName)
{
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    std::string mainType;
    std::string subType;
    if (!dot || !dot[1] || !g_contentTypeLookup || !g_contentTypeLookup(dot + 1, mainType, subType) ||
        mainType.empty())
        return "application/octet-stream";
    return subType.empty() ? mainType : mainType + "/" + subType;
}

bool UsesMailQueue(bool asked)
{
    if (!asked)
        return false;
    HGeneralServer* server = GetGeneralServer();
    return server->IsCloudMode() && server->IsMailQueueOn();
}

uint16_t PortOf(HObject* settings, const char* key, uint16_t fallback)
{
    const int32_t port = settings->GetProperty(key)->GetInt();
    return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : fallback;
}

void SleepMilliseconds(int32_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HObject* GetMailConfig()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    return config ? config->GetObject("MailConfig") : nullptr;
}

HSmtpServer PrepareSystemSmtp(HObject* mailConfig)
{
    HSmtpServer server;
    server.host = PropertyText(mailConfig, "SMTP");
    server.port = PortOf(mailConfig, "SMTPPort", kDefaultSmtpPort);
    server.encryption = mailConfig->GetProperty("SMTPEncryptionType")->GetInt();
    if (!server.host.empty() && IsPopBeforeSmtp(mailConfig)) {
        LoginPopBeforeSmtp(mailConfig);
        SleepMilliseconds(mailConfig->GetProperty("WaitingTimeBeforeSMTP")->GetInt());
    }
    return server;
}

void SetSystemMailSecretReader(SystemMailSecretReader reader)
{
    g_secretReader = reader;
}

SystemMailSecretReader GetSystemMailSecretReader()
{
    return g_secretReader;
}

SmtpAuthSettings GetSmtpAuthSettings(HObject* mailConfig)
{
    SmtpAuthSettings auth;
    if (mailConfig->GetProperty("SMTPAuth")->GetInt() == 0)
        return auth;
    auth.enabled = 1;
    auth.type = mailConfig->GetProperty("SMTPType")->GetInt();
    const bool ownAccount = mailConfig->GetProperty("SMTPAccount")->GetInt() != 0;
    auth.user = PropertyText(mailConfig, ownAccount ? "SMTPName" : "Name");
    auth.password = SystemMailSecret(mailConfig, ownAccount ? "_SMTPPassword" : "_Password");
    return auth;
}

bool IsMailAccountReady(HObject* mailConfig)
{
    if (!mailConfig || PropertyText(mailConfig, "SMTP").empty() || PropertyText(mailConfig, "Mail").empty())
        return false;
    return !IsPopBeforeSmtp(mailConfig) ||
           (!PropertyText(mailConfig, "Name").empty() && !PropertyText(mailConfig, "POP3").empty());
}

std::string GetForwardMailAddress(HObject* settings, HObject* user, const char* switchKey, const char* kindKey,
                                  const char* addressKey, bool* mobile)
{
    if (mobile)
        *mobile = false;
    if (!settings || settings->GetProperty(switchKey)->GetInt() == 0)
        return {};
    if (StrICmp(PropertyText(settings, kindKey).c_str(), "Other") == 0)
        return PropertyText(settings, addressKey);
    if (user->GetProperty("NotifySmart")->GetInt() != 0) {
        HObject* smart = user->GetObject("Smart");
        if (mobile)
            *mobile = true;
        return smart ? PropertyText(smart, "Mail") : std::string();
    }
    return PropertyText(user, "Mail");
}

void SendPlainTextMail(const HSmtpServer& server, const SmtpAuthSettings& auth, const char* sender, const char* to,
                       const char* bcc, const char* subject, const char* body, const char* replyTo,
                       const PlainTextAttachment& attachment, bool useSystemSettings)
{
    const bool queue = UsesMailQueue(useSystemSettings);
    const std::string address = queue ? std::string() : CheckMailServerHostAllowed(server.host.c_str(), server.port);
    HSmtpClient client;
    if (!client.SetServer(server.host.c_str(), server.port, server.encryption) ||
        (!address.empty() && !client.SetCheckedAddress(address.c_str())))
        HTHROW(HToolsException, kNoClient);
    if (!sender || !*sender || !client.SetFrom(sender))
        HTHROW(HQVException, kSenderRefused);
    if (replyTo && *replyTo && !client.SetReplyTo(replyTo))
        HTHROW(HMailException, kSendFailed);
    const bool hasTo = to && *to;
    const bool hasBcc = bcc && *bcc;
    if ((!hasTo && !hasBcc) || (hasTo && !client.AddTo(to)) || (hasBcc && !client.AddBcc(bcc)))
        HTHROW(HQVException, kNoRecipient);
    if (!client.SetSubject(subject ? subject : "") || !client.SetBody(body ? body : "", "text/plain", nullptr))
        HTHROW(HServerException, kRefused);
    client.SetMailer(kMailer);
    if (auth.enabled)
        client.SetAuth(auth.type, auth.user.c_str(), auth.password.c_str());
    if (attachment.text && *attachment.text) {
        const char* name = attachment.name && *attachment.name ? attachment.name : kUntitled;
        // A notice whose attachment cannot be held is dropped, as a whole.
        if (!client.AddAttachment(attachment.text, static_cast<uint32_t>(std::strlen(attachment.text)),
                                  MailContentTypeOf(name).c_str(), name, false))
            return;
    }
    if (queue)
        DeliverThroughMailQueue(client, LoginUserID());
    RunSmtpSession(client, LoginUserID());
}
