// The system's mail servers, the OAuth presets and the connection checks
// (see MailServers.h).
#include "QVObject/mail/MailServers.h"

#include <cstring>

#include "QVObject/common/OffsetItem.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/net/MailSocket.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kUnexpected = 101;
constexpr int kNotFound = 501;
constexpr int kNoProvider = 10201;
constexpr int kBadInput = 10204;
constexpr int kDuplicateName = 14701;
constexpr int kPop3TestFailed = 1101;
constexpr int kPop3LoginFailed = 1102;
constexpr int kPop3LoginRefused = 11102;
constexpr int kSmtpUnreachable = 1111;
constexpr int kSmtpCheckFailed = 1112;
constexpr int kSmtpAuthRefused = 11112;
constexpr int kUnresolvable = 1122;
constexpr int kClientSetup = 2;
constexpr uint16_t kDefaultSmtpPort = 25;
constexpr uint16_t kDefaultPop3Port = 110;

const HOAuthMailServer kGooglePreset{"Gmail", "smtp.gmail.com", 2, 587, "pop.gmail.com", 1, 995};
const HOAuthMailServer kMicrosoftPreset{"Exchange Online", "smtp.office365.com", 2, 587, "outlook.office365.com",
                                        1, 995};

uint16_t PortOr(int32_t port, uint16_t fallback)
{
    return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : fallback;
}

HCollection* ServerList()
{
    return InterfaceOf<HCollection>(GetMailServerList());
}

HObject* RequireServer(uint32_t serverID)
{
    HObject* server = FindMailServer(serverID);
    if (!server)
        HTHROW(HServerException, kNotFound);
    return server;
}

void RequireAdministratorPost()
{
    RequireMailAdmin();
    RequireMailFormPost();
}

void CopyArguments(HObject* server, const HProperties& args)
{
    for (const char* name : {"Name", "SMTP", "POP3"})
        server->SetProperty(name, ArgumentValue(args, name).GetString());
    for (const char* name : {"POPBeforeSMTP", "WaitingTimeBeforeSMTP", "APOP", "SMTPAuth", "SMTPType", "SMTPAccount",
                             "POP3Port", "SMTPPort"})
        server->SetProperty(name, ArgumentValue(args, name).GetInt());
    const auto encryption = [&](const char* switchName, const char* typeName) {
        return ArgumentValue(args, switchName).GetInt() != 0 ? ArgumentValue(args, typeName).GetInt() : 0;
    };
    server->SetProperty("SMTPEncryptionType", encryption("SMTPEncryption", "SMTPEncryptionType"));
    server->SetProperty("POP3EncryptionType", encryption("POP3Encryption", "POP3EncryptionType"));
}

void RequireUniqueName(HObject* list, HObject* server)
{
    if (FindItemByProperty(list, server->GetProperty("Name")->GetString(), "Name", server->GetID()))
        HTHROW(HQVException, kDuplicateName);
}

// A new server at the list's head or tail; 101 when the list refuses it.
HObject* NewServer(HObject* list, bool atHead)
{
    HObject* server = CreateObjectByClassName("Object", list);
    HCollection* members = InterfaceOf<HCollection>(list);
    if (!(atHead ? members->AddHead(server) : members->AddTail(server)))
        HTHROW(HServerException, kUnexpected);
    return server;
}

// The check's failure: the reply for the error page, then the code.
[[noreturn]] void FailCheck(const char* reply, int code, bool mailError = true)
{
    SetMailErrorReplyString(reply);
    if (mailError)
        HTHROW(HMailException, code);
    HTHROW(HServerException, code);
}

// The client's errors of a connection that was never made.
bool IsConnectionFailure(int32_t clientError)
{
    return clientError == SmtpClient::NotAvailable || clientError == MailSocket::NoSocket ||
           clientError == MailSocket::SocketFailed || clientError == MailSocket::SocksFailed;
}

// A session up to RSET and QUIT at the address the deny list passed.
bool RunSmtpCheck(HSmtpClient& client, const char* host, uint16_t port, int32_t encryption,
                  const std::string& address)
{
    if (!client.SetServer(host, port, encryption) || (!address.empty() && !client.SetCheckedAddress(address.c_str())))
        HTHROW(HToolsException, kClientSetup);
    return client.CheckConnection();
}

// Opens and closes a TCP connection, for servers that relay only after a
// POP3 login and so cannot be tested with a session.
bool ConnectOnly(const char* host, uint16_t port, const std::string& address)
{
    MailSocket socket;
    socket.Init();
    const bool connected = address.empty() ? socket.ConnectDirect(host, port)
                                           : socket.ConnectAddress(nullptr, 0, host, address.c_str(), port);
    socket.Close();
    socket.Destroy();
    return connected;
}

} // namespace

HObject* GetMailServerList()
{
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, nullptr);
    return GetChildObject(config, "MailServers", IFACE_COLLECTION, "List");
}

HObject* FindMailServer(uint32_t serverID)
{
    return serverID == 0 ? nullptr : ServerList()->GetByID(serverID);
}

uint32_t AddMailServer(const HProperties& args)
{
    RequireAdministratorPost();
    HObject* list = GetMailServerList();
    HObject* server = NewServer(list, false);
    SetMailServer(list, server, args);
    return server->GetID();
}

void ModifyMailServer(uint32_t serverID, const HProperties& args)
{
    RequireAdministratorPost();
    SetMailServer(GetMailServerList(), RequireServer(serverID), args);
}

void DeleteMailServer(uint32_t serverID)
{
    RequireAdministratorPost();
    ServerList()->RemoveByID(serverID);
}

void SetMailServerSuspend(uint32_t serverID, bool suspend)
{
    RequireAdministratorPost();
    HObject* server = RequireServer(serverID);
    if (std::string(server->GetProperty("OAuthIdentityProvider")->GetString()).empty())
        HTHROW(HServerException, kNoProvider);
    server->SetProperty("Suspend", suspend ? 1 : 0);
}

void SetMailServer(HObject* list, HObject* server, const HProperties& args)
{
    CopyArguments(server, args);
    for (const char* name : {"Name", "SMTP", "POP3"})
        if (CheckUTF8Input(server->GetProperty(name)->GetString()) != 0)
            HTHROW(HServerException, kBadInput);
    RequireUniqueName(list, server);
    CheckSmtpServer(server->GetProperty("SMTP")->GetString(), server->GetProperty("SMTPPort")->GetInt(),
                    server->GetProperty("SMTPEncryptionType")->GetInt(),
                    server->GetProperty("POPBeforeSMTP")->GetInt() != 0);
    CheckPop3Server(server->GetProperty("POP3")->GetString(), server->GetProperty("POP3Port")->GetInt(),
                    server->GetProperty("POP3EncryptionType")->GetInt(), server->GetProperty("APOP")->GetInt() != 0);
    server->SetProperty("Version", static_cast<time_t>(GetGeneralSystem()->GetRequestTime()));
}

void GetOAuthMailServerPreset(const char* provider, HOAuthMailServer& out)
{
    if (provider && StrICmp(provider, "google") == 0)
        out = kGooglePreset;
    else if (provider && StrICmp(provider, "microsoft") == 0)
        out = kMicrosoftPreset;
    else
        HTHROW(HServerException, kUnexpected);
}

bool HasOAuthMailServer(const char* provider)
{
    HCollection* list = ServerList();
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        HObject* server = it->GetNext();
        if (server && StrICmp(server->GetProperty("OAuthIdentityProvider")->GetString(), provider) == 0)
            return true;
    }
    return false;
}

uint32_t AddOAuthMailServer(const char* displayName, const char* provider)
{
    if (HasOAuthMailServer(provider))
        return 0;
    HObject* server = NewServer(GetMailServerList(), true);
    server->SetProperty("Name", displayName);
    server->SetProperty("OAuthIdentityProvider", provider);
    server->SetProperty("Suspend", 1);
    return server->GetID();
}

uint32_t AddGmailServer()
{
    return AddOAuthMailServer(kGooglePreset.displayName.c_str(), "google");
}

uint32_t AddExchangeOnlineServer()
{
    const uint32_t id = AddOAuthMailServer(kMicrosoftPreset.displayName.c_str(), "microsoft");
    if (id != 0)
        ServerList()->MoveDown(id);
    return id;
}

void CheckPop3Server(const char* host, int32_t port, int32_t encryption, bool apop)
{
    if (!host)
        HTHROW(HServerException, kUnexpected);
    if (!*host)
        return;
    const uint16_t to = PortOr(port, kDefaultPop3Port);
    const std::string address = CheckMailServerHost(host, to);
    HPop3Client client;
    if (!client.SetServer(host, to, encryption) || (!address.empty() && !client.SetCheckedAddress(address.c_str())))
        HTHROW(HToolsException, kClientSetup);
    if (!client.CheckGreeting(apop))
        FailCheck(client.GetLastReply(), address.empty() ? kUnresolvable : kPop3TestFailed);
}

bool TryPop3Login(HPop3Client& client, const char* user, const char* password, const char* host, uint16_t port,
                  int32_t encryption, int32_t method)
{
    const std::string address = CheckMailServerHost(host, port);
    if (!client.SetAccount(user, password, host, port, encryption) ||
        (!address.empty() && !client.SetCheckedAddress(address.c_str())))
        HTHROW(HToolsException, kClientSetup);
    return client.CheckLogin(method);
}

void CheckSmtpServer(const char* host, int32_t port, int32_t encryption, bool popBeforeSmtp)
{
    if (!host)
        HTHROW(HServerException, kUnexpected);
    if (!*host)
        return;
    const uint16_t to = PortOr(port, kDefaultSmtpPort);
    const std::string address = CheckMailServerHostAllowed(host, to);
    if (popBeforeSmtp && !GetGeneralServer()->IsCloudMode()) {
        if (!ConnectOnly(host, to, address))
            FailCheck(nullptr, address.empty() ? kUnresolvable : kSmtpUnreachable);
        return;
    }
    HSmtpClient client;
    if (RunSmtpCheck(client, host, to, encryption, address))
        return;
    if (address.empty() || client.error == MailSocket::HostUnknown)
        FailCheck(client.GetLastReply(), kUnresolvable);
    if (IsConnectionFailure(client.error))
        FailCheck(client.GetLastReply(), kSmtpUnreachable);
    FailCheck(client.GetLastReply(), kUnexpected, false);
}

void CheckAccountSmtp(const MailSmtpSettings& settings)
{
    const uint16_t to = PortOr(settings.port, kDefaultSmtpPort);
    const std::string address = CheckMailServerHostAllowed(settings.host.c_str(), to);
    HSmtpClient client;
    if (settings.auth.type != 0 &&
        client.SetAuth(settings.auth.type, settings.auth.user.c_str(), settings.auth.password.c_str()) < 0)
        HTHROW(HToolsException, kClientSetup);
    if (RunSmtpCheck(client, settings.host.c_str(), to, settings.encryption, address) || client.error == 0)
        return;
    SetMailErrorReplyString(client.GetLastReply());
    RaiseSmtpCheckError(client.error);
}

void RaisePop3CheckError(uint32_t clientError)
{
    const bool refused = clientError == Pop3Client::UserRefused || clientError == Pop3Client::LoginRefused;
    HTHROW(HMailException, refused ? kPop3LoginRefused : kPop3LoginFailed);
}

void RaiseSmtpCheckError(int32_t clientError)
{
    HTHROW(HMailException, clientError == SmtpClient::AuthRefused ? kSmtpAuthRefused : kSmtpCheckFailed);
}

void SetMailErrorReplyString(const char* text)
{
    if (!text)
        return;
    HValue value;
    value.SetString(text);
    SetRequestParameter("ReplyString", value);
}
