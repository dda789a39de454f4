// What POP3, SMTP and SOCKS5 servers send back. A scripted server on the
// other end of a socket pair answers each client message with the next piece
// of the input (an empty piece closes the connection). Any replies: the
// clients fail or succeed without fault and a reply read as complete is one.
// A POP3 server that lists sizes and sends a dot-stuffed message: the sizes
// read back, and the message retrieved to a file and fetched into memory is
// the message with its body lines unstuffed. A SOCKS5 proxy: the request is
// the one RFC 1928 prescribes and the outcome follows the proxy's replies,
// each read to the length its address type gives.
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "TXTools/net/MailSocket.h"

namespace {

// The server end: after each message from the client the next reply; then
// the connection closes. A server
// that waits patiently lets a stalled client time out; an impatient one
// closes when the client has nothing to say within a few milliseconds.
class ScriptedServer {
public:
    ScriptedServer(std::vector<std::string> replies, int patienceMs) : m_replies(std::move(replies))
    {
        FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends) == 0);
        m_thread = std::thread([this, patienceMs] { Serve(patienceMs); });
    }
    ~ScriptedServer()
    {
        Finish();
        close(m_ends[1]);
    }
    // A descriptor of the client end for the client to own and close.
    int ClientEnd() const { return dup(m_ends[0]); }
    // Closes the server's copy of the client end and waits for the server.
    void Finish()
    {
        if (m_ends[0] >= 0)
            close(m_ends[0]);
        m_ends[0] = -1;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Everything the client sent, in order (complete after Finish).
    const std::string& Heard() const { return m_heard; }

private:
    void Serve(int patienceMs)
    {
        for (const std::string& reply : m_replies) {
            if (!Hear(patienceMs) || reply.empty() ||
                write(m_ends[1], reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                break;
        }
        shutdown(m_ends[1], SHUT_WR);
        while (Hear(patienceMs)) {
        }
    }
    bool Hear(int patienceMs)
    {
        pollfd wait{m_ends[1], POLLIN, 0};
        if (poll(&wait, 1, patienceMs) <= 0)
            return false;
        char bytes[65536];
        const ssize_t got = read(m_ends[1], bytes, sizeof bytes);
        if (got <= 0)
            return false;
        m_heard.append(bytes, static_cast<size_t>(got));
        return true;
    }

    std::vector<std::string> m_replies;
    std::string m_heard;
    int m_ends[2] = {-1, -1};
    std::thread m_thread;
};

constexpr int kImpatientMs = 5;
constexpr int kPatientMs = 5000;
constexpr uint32_t kClientTimeoutMs = 10000;

std::vector<std::string> Pieces(FuzzInput& input, size_t most)
{
    std::vector<std::string> pieces;
    while (input.Remaining() > 0 && pieces.size() < most)
        pieces.push_back(input.TakePart());
    return pieces;
}

MailSocket* NewConnection(int socket)
{
    auto* connection = static_cast<MailSocket*>(std::malloc(sizeof(MailSocket)));
    FUZZ_CHECK(connection != nullptr);
    connection->Init();
    connection->SetTimeout(kClientTimeoutMs);
    connection->socket = socket;
    connection->connectStatus = 0;
    return connection;
}

// The session the receive job runs, after the login: sizes, ids, a message
// to a file, one into memory, deletion, goodbye.
struct Pop3Session {
    HPop3Client client;
    int file = memfd_create("retrieved", 0);
    bool listed = false, retrieved = false, fetched = false;
    HBasicString<0, char> fetchedText;

    Pop3Session(int socket, uint32_t messages)
    {
        FUZZ_CHECK(file >= 0);
        client.connection = NewConnection(socket);
        client.messageCount = messages;
    }
    ~Pop3Session() { close(file); }
    void Run(uint32_t index)
    {
        client.GetUidl();
        listed = client.GetSizes() != nullptr;
        retrieved = client.Retrieve(index, file, nullptr, true);
        MimeEntity entity;
        entity.Init();
        fetched = client.Fetch(index, entity, false);
        if (fetched)
            fetchedText = HBasicString<0, char>(entity.text, static_cast<int>(entity.length));
        entity.Free();
        client.Delete(&index, 1);
        client.Quit();
    }
    std::string FileText() const
    {
        std::string text(static_cast<size_t>(lseek(file, 0, SEEK_END)), '\0');
        FUZZ_CHECK(pread(file, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
        return text;
    }
};

void CheckAnyPop3Replies(FuzzInput& input)
{
    const uint32_t messages = input.TakeByte() % 4;
    ScriptedServer server(Pieces(input, 12), kImpatientMs);
    Pop3Session session(server.ClientEnd(), messages);
    session.Run(0);
    // the client's own codes, or the connection's (all below them)
    FUZZ_CHECK(session.client.error <= Pop3Client::TokenRefused);
}

// Lines of text with CR LF ends; those starting with '.' doubled as on the wire.
std::string DotStuffed(const std::string& message)
{
    std::string out;
    for (size_t at = 0; at < message.size();) {
        const size_t next = message.find("\r\n", at) + 2;
        if (message[at] == '.')
            out += '.';
        out.append(message, at, next - at);
        at = next;
    }
    return out;
}

// What the client keeps: lines in the header block as sent, the dot of a
// stuffed body line removed, zero bytes as blanks.
std::string Unstuffed(const std::string& stuffed)
{
    std::string out;
    bool inBody = false;
    for (size_t at = 0; at < stuffed.size();) {
        const size_t next = stuffed.find("\r\n", at) + 2;
        const size_t from = inBody && stuffed[at] == '.' ? at + 1 : at;
        out.append(stuffed, from, next - from);
        inBody = inBody || next - at == 2;
        at = next;
    }
    for (char& c : out)
        c = c ? c : ' ';
    return out;
}

void CheckListedMessage(FuzzInput& input)
{
    const uint32_t messages = 1 + input.TakeByte() % 3;
    const uint32_t index = input.TakeByte() % messages;
    std::string message = CrLfLines(input.TakeRest());
    if (message.find("\r\n\r\n") == std::string::npos)
        message = "Subject: x\r\n\r\n" + message;
    const std::string stuffed = DotStuffed(message);
    std::string uidl = "+OK\r\n", list = "+OK\r\n";
    for (uint32_t n = 1; n <= messages; ++n) {
        uidl += std::to_string(n) + " id" + std::to_string(n) + "\r\n";
        list += std::to_string(n) + " " + std::to_string(n == index + 1 ? stuffed.size() : n) + "\r\n";
    }
    const std::string retrieved = "+OK message follows\r\n" + stuffed + ".\r\n";
    ScriptedServer server({uidl + ".\r\n", list + ".\r\n", retrieved, retrieved, "+OK\r\n", "+OK bye\r\n"},
                          kPatientMs);
    Pop3Session session(server.ClientEnd(), messages);
    session.Run(index);
    FUZZ_CHECK(session.listed && session.retrieved && session.fetched);
    for (uint32_t n = 0; n < messages; ++n)
        FUZZ_CHECK(session.client.sizes[n] == (n == index ? stuffed.size() : n + 1));
    FUZZ_CHECK(std::strcmp(session.client.uids[index], ("id" + std::to_string(index + 1)).c_str()) == 0);
    const std::string expected = Unstuffed(stuffed);
    FUZZ_CHECK(session.FileText() == expected);
    FUZZ_CHECK(Text(HBasicString<>(session.fetchedText.GetText(), session.fetchedText.GetLength())) == expected);
}

void CheckAnySmtpReplies(const std::string& replies)
{
    int ends[2];
    FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0);
    FUZZ_CHECK(write(ends[1], replies.data(), replies.size()) == static_cast<ssize_t>(replies.size()));
    shutdown(ends[1], SHUT_WR);
    HMailSocket connection;
    connection.SetTimeout(kClientTimeoutMs);
    connection.socket = ends[0];
    for (size_t reads = 0; reads <= replies.size(); ++reads) {
        const uint32_t got = ReadSmtpReply(connection);
        if (!got) {
            FUZZ_CHECK(connection.error != SmtpClient::NoError);
            if (connection.received == 0 || connection.error == SmtpClient::BadReply)
                break;
            continue;
        }
        const std::string reply(connection.receiveBuffer, got);
        FUZZ_CHECK(reply.size() >= 4 && reply.find("\r\n") != std::string::npos);
        const int code = std::isdigit(static_cast<unsigned char>(reply[0])) ? std::atoi(reply.substr(0, 3).c_str()) : 0;
        FUZZ_CHECK(code < 400 || code > 599);
    }
    close(ends[1]);
}

void CheckSocksHandshake(FuzzInput& input)
{
    const uint8_t shape = input.TakeByte();
    const std::string target = shape & 1 ? "192.0.2." + std::to_string(shape >> 1)
                                         : "mail" + std::to_string(shape) + ".example.jp";
    const uint16_t port = static_cast<uint16_t>(input.TakeByte() << 8 | input.TakeByte());
    const std::string method = input.TakePart();
    const std::string reply = input.TakePart();
    ScriptedServer server({method, reply}, kImpatientMs * 20);
    HMailSocket connection;
    connection.SetTimeout(kClientTimeoutMs);
    connection.socket = server.ClientEnd();
    const bool connected = connection.Socks5Connect(target.c_str(), port);
    connection.Close();
    server.Finish();

    std::string request = std::string("\x05\x01\x00", 3);
    const bool methodAccepted = method.size() >= 2 && method[0] == 5 && static_cast<uint8_t>(method[1]) != 0xFF;
    if (shape & 1) {
        request += '\x01';
        request += static_cast<char>(192);
        request += static_cast<char>(0);
        request += static_cast<char>(2);
        request += static_cast<char>(shape >> 1);
    } else {
        request += '\x03';
        request += static_cast<char>(target.size());
        request += target;
    }
    request += static_cast<char>(port >> 8);
    request += static_cast<char>(port & 255);
    const std::string greeting("\x05\x01\x00", 3);
    FUZZ_CHECK(server.Heard().compare(0, 3, greeting) == 0);
    FUZZ_CHECK(!methodAccepted || server.Heard() == greeting + request);
    // the reply's own address type gives its length (RFC 1928 section 6)
    size_t replyLength = 0;
    if (reply.size() >= 5)
        replyLength = reply[3] == 1 ? 10 : reply[3] == 3 ? 7 + static_cast<uint8_t>(reply[4]) : reply[3] == 4 ? 22 : 0;
    FUZZ_CHECK(connected == (methodAccepted && replyLength != 0 && reply.size() >= replyLength && reply[0] == 5 &&
                             reply[1] == 0));
    if (connected)
        FUZZ_CHECK(connection.greetingOffset == (reply.size() > replyLength ? replyLength : 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    switch (input.TakeByte() % 4) {
    case 0: CheckAnyPop3Replies(input); break;
    case 1: CheckListedMessage(input); break;
    case 2: CheckAnySmtpReplies(input.TakeRest()); break;
    default: CheckSocksHandshake(input); break;
    }
    return 0;
}
