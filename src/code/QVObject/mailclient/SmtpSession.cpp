// SMTP session: connect (directly or through SOCKS5), greeting, EHLO or HELO,
// STARTTLS, the four authentication mechanisms, RSET and QUIT, and replies
// mapped to the client's error codes. Credential lines go out with the
// transcript off; the transcript gets the same line with asterisks.
#include "QVObject/mailclient/SmtpClient.h"

#include <netdb.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "QVObject/mailclient/MailProtocolText.h"
#include "TXTools/charset/MailTransferEncoding.h"

namespace {

int32_t ErrorOfReplyCode(int code)
{
    switch (code) {
    case 421: return SmtpClient::NotAvailable;
    case 432: case 454: case 503: case 530: case 534: case 535: case 538: return SmtpClient::AuthRefused;
    case 450: case 550: case 553: return SmtpClient::MailboxUnavailable;
    case 451: case 452: return SmtpClient::LocalError;
    case 551: return SmtpClient::UserNotLocal;
    case 552: return SmtpClient::StorageExceeded;
    case 554: return SmtpClient::TransactionFailed;
    default: return code >= 400 && code <= 599 ? SmtpClient::BadReply : SmtpClient::NoError;
    }
}

// The most bytes of one reply, continuation lines included.
constexpr uint32_t kMaxReplyBytes = 65536;

// 1: the final line is complete; 0: more must be read; -1: malformed or too
// long. *at is where the first line not yet complete begins; the scan goes
// on from there, so that each byte is looked at once.
int FindFinalLine(const char* reply, uint32_t length, uint32_t* at)
{
    while (*at < length) {
        const char* lineFeed = static_cast<const char*>(std::memchr(reply + *at, '\n', length - *at));
        if (!lineFeed)
            return length - *at >= kMaxReplyLineBytes || length >= kMaxReplyBytes ? -1 : 0;
        const uint32_t lineLength = static_cast<uint32_t>(lineFeed - (reply + *at));
        if (lineLength < 3 || lineLength + 1 > kMaxReplyLineBytes)
            return -1;
        if (reply[*at + lineLength - 1] == '\r') {
            if (lineLength < 4)
                return -1;
            if (reply[*at + 3] != '-')
                return 1;
        }
        *at += lineLength + 1;
    }
    return length >= kMaxReplyBytes ? -1 : 0;
}

}  // namespace

uint32_t ReadSmtpReply(MailSocket& connection)
{
    uint32_t total = connection.Receive(0, true);
    uint32_t scanned = 0;
    int found = 0;
    while (total && (found = FindFinalLine(connection.receiveBuffer, total, &scanned)) == 0)
        total = connection.Receive(total, true);
    if (!total || found < 0) {
        connection.error = SmtpClient::BadReply;
        return 0;
    }
    char digits[4] = {connection.receiveBuffer[0], connection.receiveBuffer[1], connection.receiveBuffer[2], 0};
    const int code = std::isdigit(static_cast<unsigned char>(digits[0])) ? std::atoi(digits) : 0;
    connection.error = ErrorOfReplyCode(code);
    return connection.error == SmtpClient::NoError ? total : 0;
}

void SmtpClient::Init()
{
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    timeoutMs = 300000;
    lineWidth = 72;
    charset = CopyMailText("UTF-8");
    charsetLength = charset ? 5 : 0;
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    timeZoneOffset = static_cast<int32_t>(local.tm_gmtoff);
}

bool SmtpClient::Fail(int32_t code)
{
    KeepLastReply(lastReply, connection);
    error = code;
    return false;
}

bool SmtpClient::FailFromConnection()
{
    return Fail(connection ? connection->error : NotAvailable);
}

bool SmtpClient::ReadReply()
{
    return ReadSmtpReply(*connection) != 0 || FailFromConnection();
}

bool SmtpClient::Command(const char* text, bool toTranscript)
{
    if (!connection->SendCommand(text, static_cast<uint32_t>(std::strlen(text)), toTranscript))
        return FailFromConnection();
    return ReadReply();
}

bool SmtpClient::SetServer(const char* newHost, uint16_t newPort, int32_t newEncryption)
{
    if (!ReplaceMailText(host, newHost) || !ReplaceMailText(checkedAddress, nullptr))
        return Fail(NoMemory);
    port = newPort;
    encryption = newEncryption;
    return true;
}

bool SmtpClient::SetCheckedAddress(const char* address)
{
    return ReplaceMailText(checkedAddress, address) || Fail(NoMemory);
}

void SmtpClient::SetSocks(const char* newProxyHost, uint16_t newProxyPort)
{
    ReplaceMailText(proxyHost, newProxyHost);
    proxyPort = newProxyPort;
}

int32_t SmtpClient::SetAuth(int32_t type, const char* user, const char* password)
{
    if (type < Login || type > XOAuth2) {
        authType = NoAuth;
        return NoAuth;
    }
    if (!ReplaceMailText(authUser, user) || !ReplaceMailText(authPassword, password)) {
        error = NoMemory;
        return -1;
    }
    authType = type;
    return type;
}

void SmtpClient::SetHeloName(const char* name)
{
    std::snprintf(heloName, sizeof heloName, "%s", name ? name : "");
}

bool SmtpClient::GetHeloName(char* out)
{
    if (heloName[0]) {
        std::strcpy(out, heloName);
        return true;
    }
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return false;
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) == 0 && found && found->ai_canonname)
        std::snprintf(name, sizeof name, "%s", found->ai_canonname);
    if (found)
        freeaddrinfo(found);
    std::snprintf(out, kHeloNameSize, "%s", name);
    return true;
}

bool SmtpClient::Open(const char* transcriptPath)
{
    error = NoError;
    if (!host || !*host)
        return Fail(NotAvailable);
    if (connection)
        return true;
    connection = static_cast<MailSocket*>(std::malloc(sizeof(MailSocket)));
    if (!connection || !connection->InitWithOutputBuffer()) {
        if (connection)
            connection->DestroyWithOutputBuffer();
        std::free(connection);
        connection = nullptr;
        return Fail(NotAvailable);
    }
    if (transcriptPath)
        connection->OpenTranscript(transcriptPath);
    connection->SetTimeout(timeoutMs);
    if (!ConnectMailHost(*connection, proxyHost, proxyPort, host, checkedAddress, port)) {
        FailFromConnection();
        connection->DestroyWithOutputBuffer();
        std::free(connection);
        connection = nullptr;
        return false;
    }
    char name[kHeloNameSize];
    const bool ready = [&] {
        if (encryption == ImplicitTls && !connection->StartTls(nullptr))
            return Fail(MailSocket::TlsFailed);
        if (connection->greetingOffset) {
            const uint32_t length = connection->received - connection->greetingOffset;
            std::memmove(connection->receiveBuffer, connection->receiveBuffer + connection->greetingOffset, length + 1);
            connection->received = length;
            connection->greetingOffset = 0;
            connection->Log(MailSocket::Received, connection->receiveBuffer, length);
            uint32_t scanned = 0;
            const int found = FindFinalLine(connection->receiveBuffer, length, &scanned);
            const int code = found > 0 ? std::atoi(std::string(connection->receiveBuffer, 3).c_str()) : 0;
            if (found <= 0 || ErrorOfReplyCode(code) != NoError)
                return Fail(found <= 0 ? int32_t(BadReply) : ErrorOfReplyCode(code));
        } else if (!ReadReply()) {
            return false;
        }
        if (!GetHeloName(name) || !name[0])
            return Fail(MailSocket::HostUnknown);
        const std::string ehlo = std::string("EHLO ") + name + "\r\n";
        const std::string helo = std::string("HELO ") + name + "\r\n";
        if (!Command((authType != NoAuth || encryption == StartTls ? ehlo : helo).c_str()))
            return false;
        if (encryption == StartTls && !connection->tlsActive) {
            if (!Command("STARTTLS\r\n"))
                return false;
            if (!connection->StartTls(nullptr))
                return Fail(MailSocket::TlsFailed);
            if (!Command(ehlo.c_str()))
                return false;
        }
        return Authenticate();
    }();
    if (!ready) {
        const int32_t failure = error;
        Quit();
        error = failure;
    }
    return ready;
}

bool SmtpClient::Authenticate()
{
    switch (authType) {
    case Login: return AuthLogin();
    case Plain: return AuthPlain();
    case CramMd5: return AuthCramMd5();
    case XOAuth2: return AuthXOAuth2();
    default: return true;
    }
}

// A 3xx challenge, base64-decoded from behind its code.
bool SmtpClient::ReadChallenge(ByteBuffer& decoded)
{
    const uint32_t total = ReadSmtpReply(*connection);
    if (total <= 3)
        return FailFromConnection();
    const char* text = connection->receiveBuffer + 4;
    const char* end = std::strstr(text, "\r\n");
    decoded.Clear();
    Base64Decode(decoded, text, static_cast<uint32_t>(end ? end - text : std::strlen(text)));
    return true;
}

bool SmtpClient::AuthLogin()
{
    if (!authUser)
        return false;
    if (!connection->SendCommand("AUTH LOGIN\r\n", 12, true))
        return FailFromConnection();
    for (int round = 0; round < 2; ++round) {
        HByteBuffer challenge;
        if (!ReadChallenge(challenge))
            return false;
        const char* prompt = challenge.Text() ? challenge.Text() : "";
        // "Username:" by most servers, "User Name" by some
        const bool forUser = StrIStr(prompt, "username") == prompt || StrIStr(prompt, "user name") == prompt;
        const bool forPassword = StrIStr(prompt, "password") == prompt;
        if (!forUser && !forPassword)
            return Fail(BadReply);
        HByteBuffer answer;
        const char* secret = forUser ? authUser : authPassword ? authPassword : "";
        if (!Base64Encode(answer, secret, static_cast<uint32_t>(std::strlen(secret))) || !answer.AppendText("\r\n"))
            return Fail(NoMemory);
        if (forPassword)
            connection->Log(MailSocket::Sent, "***\r\n", -1);
        if (!connection->SendCommand(answer.data, answer.length, forUser))
            return FailFromConnection();
    }
    return ReadReply();
}

bool SmtpClient::AuthPlain()
{
    if (!authUser)
        return false;
    const std::string credential = std::string(authUser) + '\0' + authUser + '\0' + (authPassword ? authPassword : "");
    HByteBuffer encoded;
    if (!encoded.AppendText("AUTH PLAIN ") ||
        !Base64Encode(encoded, credential.data(), static_cast<uint32_t>(credential.size())) ||
        !encoded.AppendText("\r\n"))
        return Fail(NoMemory);
    connection->Log(MailSocket::Sent, "AUTH PLAIN ***\r\n", -1);
    if (!connection->SendCommand(encoded.data, encoded.length, false))
        return FailFromConnection();
    return ReadReply();
}

bool SmtpClient::AuthCramMd5()
{
    if (!authUser)
        return false;
    if (!connection->SendCommand("AUTH CRAM-MD5\r\n", 15, true))
        return FailFromConnection();
    HByteBuffer challenge;
    if (!ReadChallenge(challenge))
        return false;
    const char* key = authPassword ? authPassword : "";
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!HMAC(EVP_md5(), key, static_cast<int>(std::strlen(key)), challenge.data, challenge.length, digest,
              &digestLength))
        return Fail(NoMemory);
    std::string response = std::string(authUser) + " ";
    for (unsigned int index = 0; index < digestLength; ++index) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", digest[index]);
        response += hex;
    }
    HByteBuffer answer;
    if (!Base64Encode(answer, response.data(), static_cast<uint32_t>(response.size())) || !answer.AppendText("\r\n"))
        return Fail(NoMemory);
    if (!connection->SendCommand(answer.data, answer.length, true))
        return FailFromConnection();
    return ReadReply();
}

bool SmtpClient::AuthXOAuth2()
{
    if (!authUser)
        return false;
    HByteBuffer command;
    if (!command.AppendText("AUTH XOAUTH2 ") || !BuildXOAuth2Response(command, authUser, authPassword) ||
        !command.AppendText("\r\n"))
        return Fail(NoMemory);
    connection->Log(MailSocket::Sent, "AUTH XOAUTH2 ***\r\n", -1);
    if (!connection->SendCommand(command.data, command.length, false))
        return FailFromConnection();
    if (!ReadReply())
        return false;
    if (std::strncmp(connection->receiveBuffer, "334", 3) != 0)
        return true;
    // the server's error challenge: an empty line ends the exchange
    if (Command("\r\n"))
        return Fail(AuthRefused);
    return false;
}

bool SmtpClient::Reset()
{
    return Command("RSET\r\n");
}

bool SmtpClient::Quit()
{
    if (!connection)
        return true;
    bool closed = true;
    if (connection->IsConnected() && (!connection->SendCommand("QUIT\r\n", 6, true) || !ReadSmtpReply(*connection))) {
        KeepLastReply(lastReply, connection);
        if (error == NoError)
            error = connection->error;
        closed = false;
    }
    connection->DestroyWithOutputBuffer();
    std::free(connection);
    connection = nullptr;
    return closed;
}

bool SmtpClient::CheckConnection()
{
    timeoutMs = 60000;
    if (!Open(nullptr))
        return false;
    const bool reset = Reset();
    Quit();
    return reset;
}

bool SmtpClient::Send(ByteBuffer* copy, const char* transcriptPath)
{
    if (!toCount && !ccCount && !bccCount)
        return Fail(NoRecipients);
    if (!body && !SetBody("", bodyType, alternative))
        return false;
    if (!from)
        return Fail(NoSender);
    const auto failed = [copy] {
        if (copy)
            copy->Clear();
        return false;
    };
    if (!Open(transcriptPath))
        return failed();
    if (!Transmit(copy)) {
        const int32_t failure = error;
        Quit();
        error = failure;
        return failed();
    }
    if (!Quit())
        return failed();
    if (copy)
        copy->Terminate();
    error = NoError;
    return true;
}
