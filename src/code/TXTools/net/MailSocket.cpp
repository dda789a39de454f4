// The mail connection: POSIX sockets with poll waits bounded by the
// connection's time-out, SOCKS5 CONNECT (RFC 1928, no authentication), TLS
// through TlsSession and a transcript file of the conversation. Protocol
// clients keep credentials out of the transcript by sending those lines with
// the transcript flag off and logging a masked note instead.
#include "TXTools/net/MailSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "TXTools/files/Directories.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/files/HStdioFile.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/net/TlsSession.h"
#include "platform/SocketCalls.h"

namespace {

// Receive takes at most this many bytes per read and also compares growthStep with it: only a
// plain connection whose growth step is at least 32768 goes on reading after its first chunk.
constexpr uint32_t kReadSize = 32768;
// Once a first chunk has arrived, Receive waits just this long for more; a longer pause ends the
// call successfully with what it has.
constexpr uint32_t kLaterWaitMs = 10;

char* CopyText(const char* text)
{
    return text ? strdup(text) : nullptr;
}

// Bytes of a SOCKS5 reply by the address type in its fourth byte (RFC 1928
// section 6), from its first five bytes; 0 for an unknown type.
uint32_t Socks5ReplyLength(const unsigned char* reply)
{
    // For type 3 the fifth byte is the length of the name, so a 7-byte name gives 4 + 1 + 7 + 2 =
    // 14 bytes. The last two bytes are the port in each case.
    switch (reply[3]) {
    case 1: return 4 + 4 + 2;
    case 3: return 4 + 1 + reply[4] + 2;
    case 4: return 4 + 16 + 2;
    default: return 0;
    }
}

}  // namespace

// Whatever the IPv4 parser rejects counts as a name, so true does not mean that the text is a
// valid host name.
bool IsHostName(const char* text)
{
    in_addr ignored;
    return !ParseDottedIPv4(text, ignored);
}

// Overwrites the fields without looking at them, so it suits raw memory, but on a record in use it
// would lose the socket and the owned pointers. The time-out is 0 until SetTimeout is called.
void MailSocket::Init()
{
    transcript = nullptr;
    connectStatus = -1;
    socket = -1;
    host = nullptr;
    timeoutSeconds = 0;
    timeoutMicroseconds = 0;
    error = NoError;
    receiveBuffer = nullptr;
    received = 0;
    growthStep = kDefaultGrowthStep;
    receiveCapacity = 0;
    tlsActive = 0;
    tls = nullptr;
    tlsOptions = 0;
    sendServerName = 0;
    lastTlsError = 0;
    greetingOffset = 0;
    streamEnd = NotEnded;
    output = nullptr;
}

// The buffer comes from malloc, which runs no constructor, hence the explicit Init call. After a
// failure the record is still initialised and can be given to Destroy.
bool MailSocket::InitWithOutputBuffer()
{
    Init();
    output = static_cast<ByteBuffer*>(std::malloc(sizeof(ByteBuffer)));
    if (!output) {
        error = NoMemory;
        return false;
    }
    output->Init();
    return true;
}

void MailSocket::Destroy()
{
    // Close comes first because it still writes its closing note to the transcript, which is
    // deleted next. Pointers are reset on the way, so a second Destroy finds nothing to release.
    Close();
    delete transcript;
    transcript = nullptr;
    DropReceiveBuffer();
    std::free(host);
    host = nullptr;
    if (output) {
        output->Free();
        std::free(output);
        output = nullptr;
    }
}

void MailSocket::SetTimeout(uint32_t milliseconds)
{
    // 1500 ms is kept as 1 s and 500000 microseconds, and TimeoutMs puts the two together again as
    // 1500.
    timeoutSeconds = milliseconds / 1000;
    timeoutMicroseconds = (milliseconds % 1000) * 1000;
    error = NoError;
}

bool MailSocket::OpenTranscript(const char* path)
{
    if (!path)
        return false;
    // An existing transcript object is closed and reused for the new path; folders are made only
    // when the object is first created.
    if (transcript) {
        transcript->Close();
    } else {
        HBasicString<> folder;
        GetDirectoryPart(path, folder);
        if (!folder.IsEmpty() && !CreateDirectoryPath(folder.GetText(), true))
            return false;
        transcript = new (std::nothrow) HStdioFile;
        if (!transcript)
            return false;
    }
    // NoTruncate with the seek to the end below keeps earlier conversations in the file and
    // appends to them.
    const uint32_t flags = HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                           HFile::ShareExclusive | HFile::TypeBinary;
    try {
        if (transcript->Open(path, flags) == 1) {
            transcript->SeekToEnd();
            return true;
        }
    } catch (...) {
    }
    // Reached when Open reports failure or something throws. Dropping the object turns Log into a
    // no-op, so the connection works on without a transcript.
    delete transcript;
    transcript = nullptr;
    return false;
}

void MailSocket::Log(int direction, const void* bytes, int64_t count)
{
    if (!transcript)
        return;
    const char* text = static_cast<const char*>(bytes);
    if (count < 0)
        count = text ? int64_t(std::strlen(text)) : 0;
    const char* mark = direction == Received ? "<--" : direction == Sent ? "-->" : "---";
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[64] = "";
    asctime_r(&local, stamp);
    // asctime_r ends its text with a newline; cutting it there lets the record use CR LF
    // throughout.
    stamp[std::strcspn(stamp, "\n")] = 0;
    try {
        transcript->WriteString(mark, 3);
        transcript->WriteString(stamp);
        transcript->WriteString("\r\n", 2);
        if (count > 0)
            transcript->Write(text, static_cast<int32_t>(count));
        transcript->WriteString("\r\n", 2);
        transcript->Flush();
    } catch (...) {
        // a transcript that cannot be written must not end the conversation
    }
}

// Stores the new socket without closing an earlier one, so the record must be closed before it
// connects again.
bool MailSocket::ConnectTcp(const char* to, uint16_t port)
{
    error = NoError;
    in_addr address;
    if (!to || !ResolveIPv4(to, address)) {
        error = HostUnknown;
        return false;
    }
    // The leading :: selects the platform function; without it the name would mean this method.
    socket = ::ConnectTcp(address, port, TimeoutMs());
    connectStatus = socket >= 0 ? 0 : -1;
    if (socket < 0) {
        error = SocketFailed;
        return false;
    }
    HBasicString<> note;
    note.Format("Connection established(%s:%u).\r\n", to, unsigned(port));
    Log(Note, note.GetText(), note.GetLength());
    return true;
}

// The target serves both as the host to remember and as the place to connect to. Behind a proxy
// only the proxy's name is resolved here; the target name is passed on to the proxy as text.
bool MailSocket::Connect(const char* proxyHost, uint16_t proxyPort, const char* targetHost, uint16_t port)
{
    return Open(proxyHost, proxyPort, targetHost, targetHost, port);
}

bool MailSocket::ConnectAddress(const char* proxyHost, uint16_t proxyPort, const char* targetHost,
                                const char* address, uint16_t port)
{
    in_addr parsed;
    // Checked before any socket is opened, because ConnectTcp would otherwise try to resolve the
    // text as a name. The host field is replaced even on this failure.
    if (!address || !ParseDottedIPv4(address, parsed)) {
        std::free(host);
        host = CopyText(targetHost);
        error = HostUnknown;
        return false;
    }
    return Open(proxyHost, proxyPort, targetHost, address, port);
}

bool MailSocket::Open(const char* proxyHost, uint16_t proxyPort, const char* hostName, const char* connectTo,
                      uint16_t port)
{
    // The old host is freed before the new one is copied, so hostName must not point at the
    // record's own host text.
    std::free(host);
    host = CopyText(hostName);
    greetingOffset = 0;
    if (!ConnectTcp(proxyHost ? proxyHost : connectTo, proxyHost ? proxyPort : port))
        return false;
    if (proxyHost && !Socks5Connect(connectTo, port)) {
        // Replaces whatever code the failed exchange left in error. The socket to the proxy stays
        // open until Close is called.
        error = SocksFailed;
        Log(Note, "Failed to communicate with the SOCKS server.\r\n", -1);
        return false;
    }
    return true;
}

bool MailSocket::Socks5Connect(const char* targetHost, uint16_t port)
{
    const size_t nameLength = targetHost ? std::strlen(targetHost) : 0;
    // The request carries the name's length in a single byte and its array has room for 255 name
    // bytes, so only lengths 1 to 255 pass.
    if (nameLength == 0 || nameLength >= 256)
        return false;
    // Version 5, one method offered, method 0 (no authentication). The proxy answers with two
    // bytes, the version and its chosen method, where 0xFF means that it accepts none.
    static const unsigned char kGreeting[] = {5, 1, 0};
    if (!SendRaw(kGreeting, sizeof kGreeting, false) || Receive(0, false) < 2 ||
        static_cast<unsigned char>(receiveBuffer[0]) != 5 || static_cast<unsigned char>(receiveBuffer[1]) == 0xFF)
        return false;
    unsigned char request[4 + 1 + 255 + 2] = {5, 1, 0};
    size_t length = 3;
    in_addr address;
    if (ParseDottedIPv4(targetHost, address)) {
        request[length++] = 1;
        // in_addr already holds the address in network byte order, so its four bytes are copied as
        // they are.
        std::memcpy(request + length, &address, 4);
        length += 4;
    } else {
        request[length++] = 3;
        request[length++] = static_cast<unsigned char>(nameLength);
        std::memcpy(request + length, targetHost, nameLength);
        length += nameLength;
    }
    // The port goes high byte first: 587 is sent as 2 and 75, since 2 * 256 + 75 = 587.
    request[length++] = static_cast<unsigned char>(port >> 8);
    request[length++] = static_cast<unsigned char>(port & 255);
    if (!SendRaw(request, static_cast<uint32_t>(length), false))
        return false;
    // The reply's length follows from the address type it carries, which
    // need not be the request's (a proxy may answer a name with an address).
    uint32_t got = 0;
    uint32_t replyLength = 0;
    do {
        // The first round starts at offset 0 and overwrites the method answer; later rounds append
        // after the bytes already there. A wrong version or a non-zero reply code ends the
        // exchange as soon as two bytes are in.
        if ((got = Receive(got, false)) == 0 ||
            (got >= 2 && (static_cast<unsigned char>(receiveBuffer[0]) != 5 || receiveBuffer[1] != 0)))
            return false;
        if (got >= 5)
            replyLength = Socks5ReplyLength(reinterpret_cast<const unsigned char*>(receiveBuffer));
    } while (replyLength == 0 ? got < 5 : got < replyLength);
    if (replyLength == 0)
        return false;
    // With an IPv4 reply of 10 bytes and 45 received, the server's first data begins at offset 10.
    // 0 means that nothing came behind the reply.
    greetingOffset = got > replyLength ? replyLength : 0;
    return true;
}

bool MailSocket::StartTls(const char* serverName)
{
    if (socket < 0)
        return false;
    // Any earlier session pointer is overwritten, so this is called once per connection, with
    // Close before the next.
    tls = static_cast<TlsSession*>(std::malloc(sizeof(TlsSession)));
    if (tls) {
        tls->Init();
        if (tls->Handshake(socket, TimeoutMs(), tlsOptions, serverName, host)) {
            // Set only after a successful handshake, so that Close sends no TLS shutdown on a
            // session that was never established. Receive and SendRaw choose their path by this
            // flag.
            tlsActive = 1;
            return true;
        }
    }
    Close();
    return false;
}

// Pointers returned by FindInReceiveBuffer are invalid after this.
void MailSocket::DropReceiveBuffer()
{
    std::free(receiveBuffer);
    receiveBuffer = nullptr;
    received = 0;
    receiveCapacity = 0;
}

bool MailSocket::EnsureReceiveRoom(uint64_t size)
{
    if (size <= receiveCapacity)
        return true;
    // Grows in whole steps, computed in 64 bits so that the sum cannot wrap before the limit
    // check: from 0 with a step of 1024, a request for 1025 bytes gives 2048.
    uint64_t capacity = receiveCapacity;
    while (capacity < size)
        capacity += growthStep ? growthStep : kDefaultGrowthStep;
    if (capacity > UINT32_MAX - 1)
        return false;
    // When realloc fails the old block stays valid and owned, so the fields change only after
    // success.
    char* grown = static_cast<char*>(std::realloc(receiveBuffer, capacity));
    if (!grown)
        return false;
    receiveBuffer = grown;
    receiveCapacity = static_cast<uint32_t>(capacity);
    return true;
}

uint32_t MailSocket::Receive(uint32_t start, bool toTranscript)
{
    if (socket < 0) {
        error = NoSocket;
        if (start == 0)
            DropReceiveBuffer();
        return 0;
    }
    error = NoError;
    streamEnd = NotEnded;
    // An offset beyond the data is pulled back to its end, so no gap of unset bytes can arise.
    if (start > received)
        start = received;
    if (start == 0 && !EnsureReceiveRoom(uint64_t(growthStep) + 1)) {
        error = NoMemory;
        return 0;
    }
    uint64_t total = start;
    bool gotBytes = false;
    uint32_t waitMs = TimeoutMs();
    char chunk[kReadSize];
    for (;;) {
        // Bytes that the TLS library has already decrypted no longer show on the socket, so
        // waiting for them there could time out with data at hand.
        if (!(tlsActive && tls->Pending() > 0)) {
            const SocketWait wait = WaitForSocket(socket, true, tlsActive != 0, waitMs);
            // Silence before the first byte is a failure, silence after it ends the message. This
            // failure leaves the buffer as it is, whereas a closed or broken stream drops it.
            if (wait == WaitFailed || (wait == WaitTimedOut && !gotBytes)) {
                error = SocketFailed;
                return 0;
            }
            if (wait == WaitTimedOut)
                break;
        }
        waitMs = kLaterWaitMs;
        long got;
        if (tlsActive) {
            got = tls->Read(chunk, kReadSize, TimeoutMs());
            if (got <= 0) {
                lastTlsError = tls->GetError(static_cast<int>(got));
                streamEnd = lastTlsError == kTlsCleanClose ? ClosedCleanly
                            : tls->EndedWithoutNotify()    ? ClosedWithoutTlsNotify
                                                           : NotEnded;
                if (lastTlsError == kTlsCleanClose && gotBytes)
                    break;
                DropReceiveBuffer();
                error = lastTlsError == kTlsCleanClose ? SocketFailed : TlsFailed;
                return 0;
            }
        } else {
            got = ReceiveBytes(socket, chunk, kReadSize);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !gotBytes) {
                error = SocketFailed;  // the socket's own receive time-out
                return 0;
            }
            if (got <= 0) {
                if (got == 0)
                    streamEnd = ClosedCleanly;
                if (got == 0 && gotBytes)
                    break;
                DropReceiveBuffer();
                error = SocketFailed;
                return 0;
            }
        }
        gotBytes = true;
        const uint64_t room = receiveCapacity - total;
        // Taken before the buffer grows, since growing changes the capacity. A chunk that does not
        // fit with its terminating zero ends the loop after it is stored.
        const bool fits = uint64_t(got) < room;
        if (!EnsureReceiveRoom(total + got + 1)) {
            error = NoMemory;
            return 0;
        }
        std::memcpy(receiveBuffer + total, chunk, got);
        total += got;
        received = static_cast<uint32_t>(total);
        if (!fits || growthStep < kReadSize || tlsActive || receiveCapacity - total < uint64_t(got))
            break;
    }
    if (!EnsureReceiveRoom(total + 1)) {
        error = NoMemory;
        return 0;
    }
    // The zero lies behind the counted bytes: received does not include it, though the capacity
    // does.
    receiveBuffer[total] = 0;
    received = static_cast<uint32_t>(total);
    if (toTranscript)
        Log(Received, receiveBuffer + start, int64_t(total - start));
    return received;
}

bool MailSocket::SendRaw(const void* bytes, uint32_t count, bool toTranscript)
{
    if (socket < 0) {
        error = NoSocket;
        return false;
    }
    error = NoError;
    if (!bytes)
        return false;
    const char* next = static_cast<const char*>(bytes);
    // A send may take only part of the bytes, so the loop advances by what was accepted. After a
    // failure midway the peer may already have the beginning; nothing is then logged.
    for (uint32_t left = count; left > 0;) {
        if (WaitForSocket(socket, tlsActive != 0, true, TimeoutMs()) != WaitReady) {
            error = SocketFailed;
            return false;
        }
        const int piece = left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
        long sent;
        if (tlsActive) {
            sent = tls->Write(next, piece, TimeoutMs());
            if (sent <= 0) {
                lastTlsError = tls->GetError(static_cast<int>(sent));
                error = TlsFailed;
                return false;
            }
        } else {
            sent = SendBytes(socket, next, piece);
            if (sent <= 0) {
                error = SocketFailed;
                return false;
            }
        }
        next += sent;
        left -= static_cast<uint32_t>(sent);
    }
    if (toTranscript)
        Log(Sent, bytes, count);
    return true;
}

bool MailSocket::SendCommand(const void* bytes, uint32_t count, bool toTranscript)
{
    // Reads without waiting: bytes on the socket may be TLS records that
    // carry no data (session tickets), and a read waiting for data behind
    // them would wait for a reply to the command not yet sent.
    char chunk[4096];
    // Stops when nothing is waiting or a read yields nothing. A close met here is not reported;
    // the send that follows has to find it. Replies still expected from earlier commands would be
    // lost, so read them first.
    while (socket >= 0 && WaitForSocket(socket, true, false, 0) == WaitReady &&
           (tlsActive ? tls->Read(chunk, sizeof chunk, 0) : ReceiveBytes(socket, chunk, sizeof chunk)) > 0) {
    }
    return SendRaw(bytes, count, toTranscript);
}

// Sends the text without its terminating zero and adds no line ending; the caller supplies the CR
// LF.
bool MailSocket::SendText(const char* text, bool toTranscript)
{
    return SendCommand(text, text ? static_cast<uint32_t>(std::strlen(text)) : 0, toTranscript);
}

bool MailSocket::AppendOutput(const void* bytes, uint32_t count)
{
    if (!output) {
        error = NoOutputBuffer;
        return false;
    }
    if (count == 0 && bytes)
        count = static_cast<uint32_t>(std::strlen(static_cast<const char*>(bytes)));
    if (!output->Append(bytes, count)) {
        error = NoMemory;
        return false;
    }
    return true;
}

bool MailSocket::FlushOutput(bool toTranscript)
{
    if (!output) {
        error = NoOutputBuffer;
        return false;
    }
    const bool sent = output->length == 0 || SendRaw(output->data, output->length, toTranscript);
    // Emptied even when sending failed, so a later flush does not repeat these bytes. An empty
    // buffer counts as sent without touching the socket.
    output->length = 0;
    return sent;
}

const char* MailSocket::FindInReceiveBuffer(const char* text, uint32_t count, uint32_t start) const
{
    const size_t textLength = text ? std::strlen(text) : 0;
    if (!receiveBuffer || textLength == 0 || count > received)
        count = receiveBuffer && textLength ? received : 0;
    // Compares bytes, so zeros in the data do not stop the search. In the 8 bytes of "250 OK" with
    // CR LF, the line ending is found at 6, the last position where 6 + 2 <= 8 holds.
    for (uint64_t at = start; at + textLength <= count; ++at)
        if (std::memcmp(receiveBuffer + at, text, textLength) == 0)
            return receiveBuffer + at;
    return nullptr;
}

bool MailSocket::Close()
{
    // The TLS shutdown still needs the socket, so it runs before the socket is closed. Received
    // data and host stay available, and closing again returns true.
    if (tls) {
        if (tlsActive)
            tls->Shutdown(TimeoutMs());
        tls->Free();
        std::free(tls);
        tls = nullptr;
    }
    tlsActive = 0;
    if (connectStatus != -1 && socket >= 0)
        shutdown(socket, SHUT_RDWR);
    connectStatus = -1;
    if (socket < 0)
        return true;
    const bool closed = close(socket) == 0;
    socket = -1;
    Log(Note, "Connection Closed.\r\n", -1);
    return closed;
}

bool MailSocket::GetTlsErrorText(char* buffer, uint32_t size) const
{
    if (!tlsActive || !buffer || size == 0)
        return false;
    // Takes the oldest entry off OpenSSL's error queue for this thread, so each call reports a
    // different error.
    ERR_error_string_n(ERR_get_error(), buffer, size);
    return true;
}

bool MailSocket::GetTlsCipherName(char*& name) const
{
    if (!tlsActive || !tls || !tls->connection)
        return false;
    const char* cipher = SSL_CIPHER_get_name(SSL_get_current_cipher(tls->connection));
    // The copy comes from strdup and the caller releases it with free. OpenSSL gives "(NONE)" when
    // no cipher is in use.
    name = CopyText(cipher && std::strcmp(cipher, "(NONE)") != 0 ? cipher : "unknown");
    return name != nullptr;
}

bool MailSocket::GetTlsProtocolName(char*& name) const
{
    if (!tlsActive || !tls || !tls->connection)
        return false;
    const char* text;
    switch (SSL_version(tls->connection)) {
    case 2: text = "SSLv2"; break;
    case 0x300: text = "SSLv3"; break;
    case 0x301: text = "TLSv1"; break;
    case 0x302: text = "TLSv1_1"; break;
    case 0x303: text = "TLSv1_2"; break;
    case 0x304: text = "TLSv1_3"; break;
    case 0xFEFF: text = "DTLSv1"; break;
    case 0x100: text = "DTLSv1-bad"; break;
    default: text = "unknown"; break;
    }
    name = CopyText(text);
    return name != nullptr;
}
