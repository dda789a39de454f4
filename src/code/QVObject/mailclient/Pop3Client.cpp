// POP3 client. Replies are read from the connection's receive buffer: single
// lines until CR LF, multi-line replies until the dot line. Retrieved messages
// are streamed to their file chunk by chunk with the receive buffer's growth
// step sized from the message, so a large message is never held whole.
#include "QVObject/mailclient/Pop3Client.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "QVObject/mailclient/MailProtocolText.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/crypto/MD5.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "platform/DescriptorIO.h"

namespace {

constexpr uint32_t kLoginTimeoutMs = 300000;
constexpr uint32_t kGreetingTimeoutMs = 60000;
uint32_t g_loginTimeoutMs = kLoginTimeoutMs;
uint32_t g_greetingTimeoutMs = kGreetingTimeoutMs;
constexpr uint32_t kMaxRetrieveStep = 524288;
constexpr uint32_t kPreviewSize = 512;

void BlankZeroBytes(char* bytes, uint32_t count)
{
    for (uint32_t at = 0; at < count; ++at)
        if (!bytes[at])
            bytes[at] = ' ';
}

// Reads on from total bytes until the first CR LF (each byte looked at
// once); the bytes received, or 0 when the connection failed or no line end
// came within the longest reply line.
uint32_t ReceiveReplyLine(MailSocket& connection, uint32_t total)
{
    uint32_t searched = 0;
    for (;;) {
        const char* lineEnd = connection.FindInReceiveBuffer("\r\n", total, searched ? searched - 1 : 0);
        if (lineEnd)
            return lineEnd + 2 - connection.receiveBuffer <= kMaxReplyLineBytes ? total : 0;
        searched = total;
        if (total >= kMaxReplyLineBytes || !(total = connection.Receive(total, true)))
            return 0;
    }
}

// The count of a STAT answer "+OK count size": digits right behind "+OK ",
// ended by a blank or the line end, within 32 bits. False for anything else
// (a bare "+OK" included), which must not pass for an empty maildrop.
bool ReadStatCount(const char* reply, uint32_t length, uint32_t& count)
{
    if (length < 5 || std::strncmp(reply, "+OK ", 4) != 0)
        return false;
    uint64_t value = 0;
    uint32_t at = 4;
    for (; at < length && reply[at] >= '0' && reply[at] <= '9'; ++at) {
        value = value * 10 + static_cast<uint32_t>(reply[at] - '0');
        if (value > UINT32_MAX)
            return false;
    }
    if (at == 4 || at == length || (reply[at] != ' ' && reply[at] != '\r'))
        return false;
    count = static_cast<uint32_t>(value);
    return true;
}

// One reply line; positive when it begins with '+'. Sets the connection's
// error to 65 for a negative reply and 64 when no complete line arrived.
bool ReadPop3Reply(MailSocket& connection)
{
    uint32_t total = connection.Receive(0, true);
    if (total)
        total = ReceiveReplyLine(connection, total);
    if (!total) {
        connection.error = Pop3Client::NoReply;
        return false;
    }
    if (connection.receiveBuffer[0] != '+') {
        connection.error = Pop3Client::NegativeReply;
        return false;
    }
    return true;
}

// A dot-unstuffed multi-line reply (status line included) as a malloc text
// (what a MIME entity adopts), or null for a negative reply (error untouched) or a failed connection.
char* ReadPop3MultiLine(MailSocket& connection, uint32_t& length)
{
    std::string text;
    for (bool first = true;; first = false) {
        const uint32_t got = connection.Receive(0, true);
        if (!got)
            return nullptr;
        BlankZeroBytes(connection.receiveBuffer, got);
        if (first && got > 3 && connection.receiveBuffer[0] == '-')
            return nullptr;
        const size_t searchFrom = text.size() >= 4 ? text.size() - 4 : 0;
        text.append(connection.receiveBuffer, got);
        const size_t end = text.find("\n.\r\n", searchFrom);
        if (end != std::string::npos) {
            text.resize(end + 1);
            break;
        }
    }
    const size_t blank = text.find("\r\n\r\n");
    if (blank != std::string::npos) {
        std::string unstuffed = text.substr(0, blank + 4);
        for (size_t at = blank + 4; at < text.size();) {
            const size_t lineEnd = text.find('\n', at);
            const size_t next = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
            unstuffed.append(text, text[at] == '.' ? at + 1 : at, next - (text[at] == '.' ? at + 1 : at));
            at = next;
        }
        text.swap(unstuffed);
    }
    char* heap = static_cast<char*>(std::malloc(text.size() + 1));
    if (!heap) {
        connection.error = Pop3Client::NoMemory;
        return nullptr;
    }
    std::memcpy(heap, text.c_str(), text.size() + 1);
    length = static_cast<uint32_t>(text.size());
    return heap;
}

// Writes the complete lines of a chunk of a retrieved message: header lines as
// they are, body lines (after the empty line) without one leading dot. -1 when
// the terminating dot line was reached, else the length of the incomplete last
// line, which the caller keeps for the next chunk. False in ok on a write error.
int64_t WriteRetrievedChunk(int fd, const char* chunk, uint32_t length, bool& inBody, bool& ok)
{
    uint32_t at = 0;
    for (;;) {
        const char* lineEnd = static_cast<const char*>(memmem(chunk + at, length - at, "\r\n", 2));
        if (!lineEnd)
            return length - at;
        const uint32_t next = static_cast<uint32_t>(lineEnd - chunk) + 2;
        const char* line = chunk + at;
        uint32_t lineLength = next - at;
        if (lineLength == 3 && line[0] == '.')
            return -1;
        if (inBody && line[0] == '.') {
            ++line;
            --lineLength;
        }
        ok = WriteAll(fd, line, lineLength) == 0 && ok;
        if (lineLength == 2 && !inBody)
            inBody = true;
        at = next;
    }
}

uint32_t RetrieveGrowthStep(uint32_t size)
{
    return (size + 256) / 1024 * 1024 + 2048;
}

}  // namespace

void Pop3Client::Init()
{
    host = user = password = nullptr;
    error = NoError;
    port = 0;
    localCode = 3;
    connection = nullptr;
    messageCount = 0;
    sizes = nullptr;
    uids = nullptr;
    lastReply = nullptr;
    encryption = Plain;
    proxyHost = nullptr;
    proxyPort = 0;
    checkedAddress = nullptr;
}

void Pop3Client::Free()
{
    if (connection)
        Quit();
    DropConnection();
    DropTables();
    for (char** text : {&host, &user, &password, &lastReply, &proxyHost, &checkedAddress}) {
        std::free(*text);
        *text = nullptr;
    }
}

bool Pop3Client::SetAccount(const char* newUser, const char* newPassword, const char* newHost, uint16_t newPort,
                            int32_t newEncryption)
{
    if (!ReplaceMailText(user, newUser) || !ReplaceMailText(password, newPassword))
        return Fail(NoMemory);
    return SetServer(newHost, newPort, newEncryption);
}

bool Pop3Client::SetServer(const char* newHost, uint16_t newPort, int32_t newEncryption)
{
    if (!ReplaceMailText(host, newHost) || !ReplaceMailText(checkedAddress, nullptr))
        return Fail(NoMemory);
    port = newPort;
    encryption = newEncryption;
    return true;
}

bool Pop3Client::SetCheckedAddress(const char* address)
{
    return ReplaceMailText(checkedAddress, address) || Fail(NoMemory);
}

void Pop3Client::SetSocks(const char* newProxyHost, uint16_t newProxyPort)
{
    ReplaceMailText(proxyHost, newProxyHost);
    proxyPort = newProxyPort;
}

bool Pop3Client::SetLocalCode(const char* charset)
{
    if (StrIStr(charset, "sjis") || StrIStr(charset, "pck"))
        localCode = 3;
    else if (StrIStr(charset, "euc"))
        localCode = 2;
    else
        return false;
    return true;
}

bool Pop3Client::Fail(uint32_t code)
{
    KeepLastReply(lastReply, connection);
    error = code;
    return false;
}

bool Pop3Client::FailFromConnection(uint32_t negativeCode)
{
    const uint32_t code = connection ? static_cast<uint32_t>(connection->error) : uint32_t(NoConnection);
    return Fail(code == NegativeReply ? negativeCode : code);
}

bool Pop3Client::Command(const char* text, bool single)
{
    if (!connection->SendText(text, true))
        return false;
    return !single || ReadPop3Reply(*connection);
}

bool Pop3Client::NewConnection()
{
    DropConnection();
    connection = static_cast<MailSocket*>(std::malloc(sizeof(MailSocket)));
    if (!connection)
        return false;
    connection->Init();
    return true;
}

void Pop3Client::DropConnection()
{
    if (!connection)
        return;
    connection->Destroy();
    std::free(connection);
    connection = nullptr;
}

void Pop3Client::DropTables()
{
    std::free(sizes);
    sizes = nullptr;
    for (uint32_t index = 0; uids && index <= messageCount; ++index)
        std::free(uids[index]);
    std::free(uids);
    uids = nullptr;
}

bool Pop3Client::Login(int32_t method, bool authenticate)
{
    if (!host || !*host || (authenticate && (!user || !password)))
        return Fail(MissingArgument);
    connection->SetTimeout(authenticate ? g_loginTimeoutMs : g_greetingTimeoutMs);
    if (!ConnectMailHost(*connection, proxyHost, proxyPort, host, checkedAddress, port))
        return FailFromConnection(NegativeReply);
    if (encryption == ImplicitTls && !connection->StartTls(nullptr))
        return Fail(MailSocket::TlsFailed);
    if (connection->greetingOffset) {
        const char* greeting = connection->receiveBuffer + connection->greetingOffset;
        const uint32_t length = connection->received - connection->greetingOffset;
        connection->Log(MailSocket::Received, greeting, length);
        std::memmove(connection->receiveBuffer, greeting, length + 1);
        connection->received = length;
        connection->greetingOffset = 0;
    } else if (!ReadPop3Reply(*connection)) {
        return FailFromConnection(NegativeReply);
    }
    char digest[33] = "";
    if (method == Apop) {
        const char* stampStart = connection->receiveBuffer[0] == '+' ? std::strchr(connection->receiveBuffer, '<') : nullptr;
        const char* stampEnd = stampStart ? std::strchr(stampStart, '>') : nullptr;
        if (!stampEnd)
            return Fail(NoApopStamp);
        if (authenticate) {
            const std::string secret = std::string(stampStart, stampEnd + 1) + password;
            HMD5Context context;
            unsigned char bytes[kMD5DigestSize];
            try {
                MD5Init(context);
                MD5Update(context, secret.data(), static_cast<unsigned int>(secret.size()));
                MD5Final(bytes, context);
            } catch (...) {
                return Fail(NoMemory);
            }
            for (int index = 0; index < kMD5DigestSize; ++index)
                std::snprintf(digest + 2 * index, 3, "%.2x", bytes[index]);
        }
    }
    if (encryption == StartTls && !connection->tlsActive) {
        if (!Command("STLS\r\n"))
            return FailFromConnection(NegativeReply);
        if (!connection->StartTls(nullptr))
            return Fail(MailSocket::TlsFailed);
    }
    return !authenticate || Authenticate(method, digest);
}

bool Pop3Client::Authenticate(int32_t method, const char* apopDigest)
{
    std::string line;
    if (method == XOAuth2) {
        HByteBuffer response;
        if (!BuildXOAuth2Response(response, user, password))
            return Fail(NoMemory);
        if (!Command("AUTH XOAUTH2\r\n"))
            return FailFromConnection(LoginRefused);
        connection->Log(MailSocket::Sent, "***\r\n", -1);
        line.assign(response.Text(), response.length).append("\r\n");
        if (!connection->SendCommand(line.data(), static_cast<uint32_t>(line.size()), false))
            return FailFromConnection(LoginRefused);
        if (!ReadPop3Reply(*connection))
            return FailFromConnection(LoginRefused);
        if (std::strncmp(connection->receiveBuffer, "+OK", 3) == 0)
            return true;
        // a continuation is the server's error report: cancel the exchange
        Command("*\r\n");
        return Fail(TokenRefused);
    }
    if (method == Apop) {
        line = std::string("APOP ") + user + " " + apopDigest + "\r\n";
        return Command(line.c_str()) || FailFromConnection(LoginRefused);
    }
    line = std::string("USER ") + user + "\r\n";
    if (!Command(line.c_str()))
        return FailFromConnection(UserRefused);
    connection->Log(MailSocket::Sent, "PASS ****\r\n", -1);
    line = std::string("PASS ") + password + "\r\n";
    const bool accepted = connection->SendCommand(line.data(), static_cast<uint32_t>(line.size()), false) &&
                          ReadPop3Reply(*connection);
    std::memset(line.data(), 0, line.size());
    return accepted || FailFromConnection(LoginRefused);
}

uint32_t Pop3Client::Open(int32_t method, const char* transcriptPath)
{
    error = NoError;
    if (!NewConnection()) {
        error = NoMemory;
        return 0;
    }
    if (transcriptPath)
        connection->OpenTranscript(transcriptPath);
    DropTables();
    messageCount = 0;
    if (!Login(method, true)) {
        Quit();
        return 0;
    }
    if (!Command("STAT\r\n"))
        FailFromConnection(NegativeReply);
    else if (ReadStatCount(connection->receiveBuffer, connection->received, messageCount))
        return messageCount;
    else
        Fail(NoReply);
    Quit();
    return 0;
}

template <class Parse>
bool Pop3Client::ReadTable(const char* command, bool emptyListing, Parse parse)
{
    if (!connection)
        return Fail(NoConnection);
    uint32_t length = 0;
    char* text = Command(command, false) ? ReadPop3MultiLine(*connection, length) : nullptr;
    if (!text || text[0] != '+') {
        std::free(text);
        return FailFromConnection(NegativeReply);
    }
    const char* line = std::strstr(text, "\r\n");
    line = line ? line + 2 : text + length;
    const bool nothingListed = !*line;
    uint32_t index = 0;
    for (; index < messageCount && *line; ++index) {
        const char* end = line + std::strcspn(line, "\r\n");
        if (!*end)
            break;
        const char* blank = static_cast<const char*>(std::memchr(line, ' ', end - line));
        const char* value = blank ? blank + 1 : end;
        if (!parse(index, value, static_cast<uint32_t>(end - value))) {
            std::free(text);
            return Fail(NoMemory);
        }
        line = end + std::strspn(end, "\r\n");
    }
    const bool complete = nothingListed ? emptyListing : index == messageCount;
    std::free(text);
    return complete || FailFromConnection(NegativeReply);
}

char** Pop3Client::GetUidl()
{
    DropTables();
    error = NoError;
    uids = static_cast<char**>(std::calloc(size_t(messageCount) + 1, sizeof(char*)));
    if (!uids) {
        error = NoMemory;
        return nullptr;
    }
    const bool read = ReadTable("UIDL\r\n", true, [this](uint32_t index, const char* value, uint32_t length) {
        uids[index] = strndup(value, length);
        return uids[index] != nullptr;
    });
    return read ? uids : nullptr;
}

uint32_t* Pop3Client::GetSizes()
{
    std::free(sizes);
    error = NoError;
    sizes = static_cast<uint32_t*>(std::calloc(size_t(messageCount) + 1, sizeof(uint32_t)));
    if (!sizes) {
        error = NoMemory;
        return nullptr;
    }
    const bool read = ReadTable("LIST\r\n", false, [this](uint32_t index, const char* value, uint32_t length) {
        sizes[index] = length <= 1023 ? static_cast<uint32_t>(std::strtoul(value, nullptr, 10)) : 0;
        return true;
    });
    if (!read) {
        std::free(sizes);
        sizes = nullptr;
    }
    return sizes;
}

bool Pop3Client::PrepareRetrieval(uint32_t index)
{
    error = NoError;
    if (!connection)
        return Fail(NoConnection);
    if (index >= messageCount)
        return Fail(MissingArgument);
    return sizes || GetSizes();
}

bool Pop3Client::Retrieve(uint32_t index, int fd, MimeEntity* entity, bool preview)
{
    if (!PrepareRetrieval(index))
        return false;
    const uint32_t step = RetrieveGrowthStep(sizes[index]);
    connection->growthStep = step < kMaxRetrieveStep ? step : kMaxRetrieveStep;
    char command[32];
    std::snprintf(command, sizeof command, "RETR %lu\r\n", static_cast<unsigned long>(index) + 1);
    if (!Command(command, false))
        return FailFromConnection(NegativeReply);
    // the status line, then enough for the header block or the whole message
    uint32_t total = 0;
    const char* headerEnd = nullptr;
    const char* terminator = nullptr;
    uint32_t statusEnd = 0;
    for (;;) {
        const uint32_t before = total;
        total = connection->Receive(total, false);
        if (!total)
            return FailFromConnection(NegativeReply);
        BlankZeroBytes(connection->receiveBuffer + before, total - before);
        // each search starts where the last one could not have matched
        if (!statusEnd) {
            const char* lineEnd = connection->FindInReceiveBuffer("\r\n", total, before ? before - 1 : 0);
            if (!lineEnd && total >= kMaxReplyLineBytes)
                return Fail(NoReply);
            if (!lineEnd)
                continue;
            if (connection->receiveBuffer[0] == '-')
                return Fail(NegativeReply);
            statusEnd = static_cast<uint32_t>(lineEnd - connection->receiveBuffer) + 2;
            if (statusEnd > kMaxReplyLineBytes)
                return Fail(NoReply);
        }
        const uint32_t from = before > statusEnd + 3 ? before - 4 : statusEnd - 2;
        headerEnd = connection->FindInReceiveBuffer("\r\n\r\n", total, from);
        terminator = connection->FindInReceiveBuffer("\r\n.\r\n", total, from);
        if (headerEnd || terminator)
            break;
    }
    // a message without a blank line is all header block
    const bool headersOnly = !headerEnd || (terminator && terminator < headerEnd);
    const uint32_t blockEnd = headersOnly ? static_cast<uint32_t>(terminator - connection->receiveBuffer) + 2
                                          : static_cast<uint32_t>(headerEnd - connection->receiveBuffer) + 4;
    connection->Log(MailSocket::Received, connection->receiveBuffer, blockEnd);
    if (entity) {
        char* copy = static_cast<char*>(std::malloc(blockEnd + 1));
        if (!copy)
            return Fail(NoMemory);
        std::memcpy(copy, connection->receiveBuffer, blockEnd);
        copy[blockEnd] = 0;
        if (!entity->AdoptText(copy, statusEnd, blockEnd - statusEnd, localCode))
            return Fail(NoMemory);
    }
    std::string previewBytes;
    if (preview && !headersOnly)
        previewBytes.assign(connection->receiveBuffer + blockEnd,
                            std::min<uint32_t>(total - blockEnd, kPreviewSize));
    bool inBody = false;
    bool written = true;
    uint64_t messageBytes = total - statusEnd;
    char* chunk = connection->receiveBuffer + statusEnd;
    uint32_t chunkLength = total - statusEnd;
    for (;;) {
        const int64_t left = WriteRetrievedChunk(fd, chunk, chunkLength, inBody, written);
        if (left < 0)
            break;
        std::memmove(connection->receiveBuffer, chunk + chunkLength - left, left);
        connection->received = static_cast<uint32_t>(left);
        total = connection->Receive(static_cast<uint32_t>(left), false);
        if (!total)
            return FailFromConnection(NegativeReply);
        BlankZeroBytes(connection->receiveBuffer + left, total - static_cast<uint32_t>(left));
        messageBytes += total - left;
        if (preview && previewBytes.size() < kPreviewSize)
            previewBytes.append(connection->receiveBuffer + left,
                                std::min<size_t>(total - left, kPreviewSize - previewBytes.size()));
        chunk = connection->receiveBuffer;
        chunkLength = total;
    }
    if (headersOnly)
        written = WriteAll(fd, "\r\n", 2) == 0 && written;
    char note[64];
    std::snprintf(note, sizeof note, "Data Received: %lu bytes.\r\n", static_cast<unsigned long>(messageBytes));
    connection->Log(MailSocket::Received, note, -1);
    if (entity && !previewBytes.empty())
        entity->SetPreview(previewBytes.data(), static_cast<uint32_t>(previewBytes.size()));
    // a message that could not be stored must not count as received
    return written;
}

bool Pop3Client::Fetch(uint32_t index, MimeEntity& entity, bool headersOnly)
{
    if (!PrepareRetrieval(index))
        return false;
    char command[32];
    if (headersOnly) {
        std::snprintf(command, sizeof command, "TOP %lu 0\r\n", static_cast<unsigned long>(index) + 1);
    } else {
        std::snprintf(command, sizeof command, "RETR %lu\r\n", static_cast<unsigned long>(index) + 1);
        connection->growthStep = RetrieveGrowthStep(sizes[index]);
    }
    uint32_t length = 0;
    char* text = Command(command, false) ? ReadPop3MultiLine(*connection, length) : nullptr;
    connection->growthStep = MailSocket::kDefaultGrowthStep;
    if (!text)
        return FailFromConnection(NegativeReply);
    const char* statusEnd = std::strstr(text, "\r\n");
    const uint32_t start = statusEnd ? static_cast<uint32_t>(statusEnd - text) + 2 : length;
    if (start >= length) {
        std::free(text);
        return false;
    }
    if (!entity.AdoptText(text, start, length - start, localCode))
        return Fail(NoMemory);
    return true;
}

uint32_t Pop3Client::DeleteConfirmed(const uint32_t* indexes, uint32_t count)
{
    error = NoError;
    if (!connection) {
        Fail(NoConnection);
        return 0;
    }
    for (uint32_t at = 0; at < count; ++at) {
        char command[32];
        std::snprintf(command, sizeof command, "DELE %lu\r\n", static_cast<unsigned long>(indexes[at]) + 1);
        if (!Command(command)) {
            Fail(NoReply);
            return at;
        }
    }
    return count;
}

bool Pop3Client::Quit()
{
    if (!connection)
        return false;
    // The server removes what DELE marked only once it has answered QUIT.
    const bool done = connection->IsConnected() && connection->SendText("QUIT\r\n", true) &&
                      ReadPop3Reply(*connection) && std::strncmp(connection->receiveBuffer, "+OK", 3) == 0;
    DropConnection();
    return done;
}

void SetPop3Timeouts(uint32_t loginMs, uint32_t greetingMs)
{
    g_loginTimeoutMs = loginMs ? loginMs : kLoginTimeoutMs;
    g_greetingTimeoutMs = greetingMs ? greetingMs : kGreetingTimeoutMs;
}

bool Pop3Client::LoginOnce(int32_t method, bool authenticate)
{
    error = NoError;
    if (!NewConnection()) {
        error = NoMemory;
        return false;
    }
    const bool loggedIn = Login(method, authenticate);
    Quit();
    return loggedIn;
}

bool Pop3Client::CheckLogin(int32_t method)
{
    return LoginOnce(method, true);
}

bool Pop3Client::CheckGreeting(bool apop)
{
    return LoginOnce(apop ? Apop : UserPass, false);
}
