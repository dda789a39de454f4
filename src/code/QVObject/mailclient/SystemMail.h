// The system's mail account as the notification mails use it: the settings
// object "Config"/"MailConfig" (SMTP server, authentication, sender), the
// forwarding address a user chose, and one plain-text mail sent through the
// SMTP client. Failures of a session are HMailException codes the callers
// tell apart (see RunSmtpSession): 1115 when the server refused a
// recipient, 1114 for a full mailbox, 1112 without a connection. Servers
// that want a POP3 login before they relay ("POPBeforeSMTP") get it in
// PrepareSystemSmtp, the one step every system-account mail goes through.
#pragma once

#include <cstdint>
#include <string>

class HObject;

// The authentication of one send. A disabled record carries nothing else.
struct SmtpAuthSettings {
    int32_t enabled = 0;
    int32_t type = 0;  // the SmtpClient::Auth type
    std::string user;
    std::string password;  // for XOAUTH2 the access token, set before the send
    std::string provider;  // the OAuth provider key of an XOAUTH2 login
    std::string refreshToken;
};

struct HSmtpServer {
    std::string host;
    uint16_t port = 25;
    int32_t encryption = 0;
};

// The port stored under key; fallback for 0 or a value that is no port.
uint16_t PortOf(HObject* settings, const char* key, uint16_t fallback);
// Waits that long when milliseconds is positive, else returns at once.
void SleepMilliseconds(int32_t milliseconds);

// "Config"/"MailConfig" of the system, or null; nothing is created.
HObject* GetMailConfig();
// The SMTP server of the mail settings (port 0 becomes 25); the host is
// empty when none is set. With "POPBeforeSMTP" on and a host set, first logs
// in once to the settings' POP3 server ("POP3", "POP3Port" 0 = 110,
// "POP3EncryptionType", APOP when "APOP" is on, "Name"/"_Password") and then
// waits "WaitingTimeBeforeSMTP" milliseconds; HMailException 1124 for a denied
// POP3 host, 1113 when that
// login fails.
HSmtpServer PrepareSystemSmtp(HObject* mailConfig);
// How the passwords of the system's mail settings ("_Password",
// "_SMTPPassword") are read: the mail application binds its reader of the
// sealed form at start-up. Unbound (or null), the stored text as it is.
using SystemMailSecretReader = std::string (*)(HObject* mailConfig, const char* name);
void SetSystemMailSecretReader(SystemMailSecretReader reader);
SystemMailSecretReader GetSystemMailSecretReader();

// The authentication of the mail settings: none unless "SMTPAuth" is on;
// "SMTPName"/"_SMTPPassword" when "SMTPAccount" is set, else
// "Name"/"_Password".
SmtpAuthSettings GetSmtpAuthSettings(HObject* mailConfig);
// The settings name an SMTP server and a sender address ("Mail"), and with
// "POPBeforeSMTP" on also a POP3 server and a user name.
bool IsMailAccountReady(HObject* mailConfig);
// The address a user's forwarding settings of these keys point at: empty
// when the switch is off; the stored address for the kind "Other" (ASCII
// case ignored); else the user's mobile address ("Smart"/"Mail", empty
// without "Smart"; mobile set) when the user's "NotifySmart" is on,
// otherwise the user's "Mail".
std::string GetForwardMailAddress(HObject* settings, HObject* user, const char* switchKey, const char* kindKey,
                                  const char* addressKey, bool* mobile = nullptr);
struct SmtpClient;

// How a file name's extension gives a content type ("main", "sub"); the
// program binds its type table at start-up.
using MailContentTypeLookup = bool (*)(const char* extension, std::string& mainType, std::string& subType);
void SetMailContentTypeLookup(MailContentTypeLookup lookup);
MailContentTypeLookup GetMailContentTypeLookup();
// "main/sub" for the name's extension, the main type alone when the sub type
// is empty; "application/octet-stream" when the lookup does not know it.
std::string MailContentTypeOf(const char* fileName);

// Runs the client's session, its transcript in the user's mail log when the
// server keeps one. A failure sets the request parameter "ReplyString" to
// the server's last reply and throws HMailException: 1112 when no
// connection came about or a text could not be converted, 1114 for reply
// 552, 1115 for a refused mailbox (450, 550, 553), 1113 otherwise. When the
// server refused recipients (the message then went to none),
// "UnreachedRecipients" names them, joined with ", ".
void RunSmtpSession(SmtpClient& client, uint32_t userID);
// The cloud's mail queue takes no mail yet: HToolsException 1, always.
[[noreturn]] void DeliverThroughMailQueue(SmtpClient& client, uint32_t userID);
// Whether a send through the cloud's mail queue was asked for and can be had.
bool UsesMailQueue(bool asked);

// A text file that goes along with a notice; a null or empty text sends none.
struct PlainTextAttachment {
    const char* name = nullptr;  // "notitle" when null or empty
    const char* text = nullptr;
};

// Sends one text/plain mail (UTF-8) in the system's or a user's name to the
// address the deny list passed (1123 for a denied host); to and bcc are
// comma-separated lists, one of them enough. A Reply-To is added when
// replyTo is not empty. The attachment's content type comes from its
// name's extension; one the client cannot hold ends the call without
// sending. With useSystemSettings in cloud mode with the mail queue on, the
// mail goes to the queue (HToolsException 1). HToolsException 2 when the
// client cannot be set up, HQVException 14702 for a refused sender, 14703
// without recipients or for a refused list, HServerException 10201 for a
// refused subject or body; the session's failures as RunSmtpSession.
void SendPlainTextMail(const HSmtpServer& server, const SmtpAuthSettings& auth, const char* sender, const char* to,
                       const char* bcc, const char* subject, const char* body, const char* replyTo = nullptr,
                       const PlainTextAttachment& attachment = {}, bool useSystemSettings = false);
