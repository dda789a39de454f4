// The system's mail servers ("Config"/"MailServers"), the fixed servers of the
// two OAuth providers, and the connection checks run when server or account
// settings are saved. Every check goes through the deny list of
// MailHostCheck and connects only to the address that list passed. A failed
// check leaves the server's last reply (never a credential) in the request
// parameter "ReplyString" for the error page.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/mailclient/SystemMail.h"

class HObject;
class HPop3Client;
class HProperties;

// The fixed settings of an OAuth provider's mail server.
struct HOAuthMailServer {
    std::string displayName;
    std::string smtpHost;
    int32_t smtpEncryption = 0;
    int32_t smtpPort = 0;
    std::string pop3Host;
    int32_t pop3Encryption = 0;
    int32_t pop3Port = 0;
};

// The SMTP settings of one account, as sending and CheckAccountSmtp use them.
struct MailSmtpSettings {
    uint32_t accountID = 0;
    SmtpAuthSettings auth;
    std::string host;
    int32_t port = 0;
    int32_t encryption = 0;
    std::string sender;
};

// The server list, made when missing.
HObject* GetMailServerList();
// The server of that id, or null.
HObject* FindMailServer(uint32_t serverID);

// The administrator's changes of the list (10102, 10104, and 14011 without
// the session's form post), checked before anything is written.
// Appends a server filled by SetMailServer; its id.
uint32_t AddMailServer(const HProperties& args);
// HServerException 501 for an unknown id.
void ModifyMailServer(uint32_t serverID, const HProperties& args);
void DeleteMailServer(uint32_t serverID);
// 501 for an unknown id, 10201 for a server without an OAuth provider.
void SetMailServerSuspend(uint32_t serverID, bool suspend);

// Stores the arguments on the server, then tests its hosts: 10204 for a
// name or host that is not UTF-8, HQVException 14701 when another server of
// the list has the name, else the errors of CheckSmtpServer and
// CheckPop3Server. "Version" becomes the request time.
void SetMailServer(HObject* list, HObject* server, const HProperties& args);

// provider "google" or "microsoft" (ASCII case ignored); 101 for any other.
void GetOAuthMailServerPreset(const char* provider, HOAuthMailServer& out);
bool HasOAuthMailServer(const char* provider);
// A switched-off preset server at the head of the list; its id, or 0 when
// the provider has one already.
uint32_t AddOAuthMailServer(const char* displayName, const char* provider);
// The two presets, Gmail first, then Exchange Online, at the top of the list.
uint32_t AddGmailServer();
uint32_t AddExchangeOnlineServer();

// A null host is 101, an empty one passes untested. The POP3 test reads the
// greeting (with an APOP stamp when apop is set) and quits: HMailException
// 1124 for a denied host, 1122 when it does not resolve, 1101 otherwise.
void CheckPop3Server(const char* host, int32_t port, int32_t encryption, bool apop);
// One POP3 login and logout with these credentials at the address the deny
// list passed for host (HMailException 1124 when denied); false, with the
// client's error and last reply, when it failed. HToolsException 2 when the
// client cannot take the settings.
bool TryPop3Login(HPop3Client& client, const char* user, const char* password, const char* host, uint16_t port,
                  int32_t encryption, int32_t method);
// The SMTP test: 1123 for a denied host; in cloud mode or without POP
// before SMTP a session up to RSET and QUIT without authentication, else a
// bare TCP connection. 1111 when no connection was made, 1122 when the host
// does not resolve, 101 otherwise.
void CheckSmtpServer(const char* host, int32_t port, int32_t encryption, bool popBeforeSmtp);
// An SMTP session with the account's authentication; a failure with a
// client error throws RaiseSmtpCheckError.
void CheckAccountSmtp(const MailSmtpSettings& settings);
// HMailException 11102 when the server refused the user or the password
// (client errors 66, 67), else 1102.
[[noreturn]] void RaisePop3CheckError(uint32_t clientError);
// HMailException 11112 when the server refused the authentication (39), else 1112.
[[noreturn]] void RaiseSmtpCheckError(int32_t clientError);
// The request parameter "ReplyString" becomes text; null does nothing.
void SetMailErrorReplyString(const char* text);
