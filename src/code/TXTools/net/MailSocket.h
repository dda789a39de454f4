// MailSocket: the one TCP connection record of the mail protocol client and
// of the script HTTP client. It connects directly or through a SOCKS5 proxy,
// may switch to TLS, sends, receives into a growable buffer with a time-out,
// and writes a transcript when asked. A plain record (Init/Destroy) whose
// operations report failure by result and error code and never throw;
// HMailSocket owns one for C++ callers.
#pragma once

#include <cstdint>

#include "TXTools/collections/ByteBuffer.h"

class HStdioFile;
struct TlsSession;

struct MailSocket {
    enum Error : int32_t {
        NoError = 0,
        NoMemory = 1,
        NoOutputBuffer = 2,
        NoSocket = 15,
        SocketFailed = 16,  // create, connect, send, receive, early close or silence
        HostUnknown = 17,
        TlsFailed = 18,
        SocksFailed = 80,
    };
    enum Direction { Received = 1, Sent = 2, Note = 3 };
    // Readers that take the end of the stream as the end of a message (an
    // HTTP response) tell an orderly close from a broken connection by it.
    enum StreamEnd : int32_t { NotEnded = 0, ClosedCleanly = 1, ClosedWithoutTlsNotify = 2 };
    static constexpr uint32_t kDefaultGrowthStep = 1024;

    HStdioFile* transcript;  // owned, optional
    int32_t connectStatus;   // -1 when not connected
    int socket;              // -1 when none
    char* host;              // owned; the target host (also behind a proxy)
    uint32_t timeoutSeconds;
    uint32_t timeoutMicroseconds;
    int32_t error;
    char* receiveBuffer;  // owned; zero-terminated after a receive
    uint32_t received;    // bytes in the receive buffer
    uint32_t growthStep;
    uint32_t receiveCapacity;
    int32_t tlsActive;
    TlsSession* tls;  // owned, optional
    uint32_t tlsOptions;
    int32_t sendServerName;
    int32_t lastTlsError;
    uint32_t greetingOffset;  // where data that came with the SOCKS5 reply begins
    int32_t streamEnd;        // how the last Receive saw the peer end the stream (StreamEnd)
    ByteBuffer* output;       // owned, only in the output-buffer variant

    void Init();
    bool InitWithOutputBuffer();
    void Destroy();
    void DestroyWithOutputBuffer() { Destroy(); }

    void SetTimeout(uint32_t milliseconds);
    uint32_t TimeoutMs() const { return timeoutSeconds * 1000 + timeoutMicroseconds / 1000; }
    bool OpenTranscript(const char* path);

    // Through the SOCKS5 proxy when proxyHost is given.
    bool Connect(const char* proxyHost, uint16_t proxyPort, const char* targetHost, uint16_t port);
    bool ConnectDirect(const char* targetHost, uint16_t port) { return Connect(nullptr, 0, targetHost, port); }
    // Connects to address, a dotted IPv4 address the caller resolved and
    // checked, without a lookup of its own (else error 17); a SOCKS5 proxy is
    // given that address, never the name. targetHost stays the host that TLS
    // names and whose certificate it verifies.
    bool ConnectAddress(const char* proxyHost, uint16_t proxyPort, const char* targetHost, const char* address,
                        uint16_t port);
    // The SOCKS5 handshake (no authentication, CONNECT) on the open
    // connection to the proxy; Connect runs it, the reply checks call it alone.
    // The reply is read to the length its own address type gives; bytes
    // behind it (the server's greeting) begin at greetingOffset.
    bool Socks5Connect(const char* targetHost, uint16_t port);
    // TLS on the open connection; on failure the connection is closed.
    bool StartTls(const char* serverName);

    // Receives into the buffer from offset start (0: from its beginning);
    // the total bytes now in it, or 0 on failure.
    uint32_t Receive(uint32_t start, bool toTranscript);
    bool SendRaw(const void* bytes, uint32_t count, bool toTranscript);
    // Discards unread incoming data first, so that a reply is the command's.
    bool SendCommand(const void* bytes, uint32_t count, bool toTranscript);
    bool Send(const void* bytes, uint32_t count, bool toTranscript) { return SendRaw(bytes, count, toTranscript); }
    bool SendText(const char* text, bool toTranscript);
    // count 0: a zero-terminated text.
    bool AppendOutput(const void* bytes, uint32_t count);
    bool FlushOutput(bool toTranscript);

    // count < 0: a zero-terminated text.
    void Log(int direction, const void* bytes, int64_t count);
    // First occurrence of text in the first count bytes of the receive buffer at or after start.
    const char* FindInReceiveBuffer(const char* text, uint32_t count, uint32_t start) const;
    bool Close();
    bool IsConnected() const { return socket != -1; }

    // Diagnostics of the TLS session; false when TLS is not active.
    bool GetTlsErrorText(char* buffer, uint32_t size) const;
    bool GetTlsCipherName(char*& name) const;
    bool GetTlsProtocolName(char*& name) const;

private:
    // hostName is kept as host; the connection goes to connectTo (through the proxy when given).
    bool Open(const char* proxyHost, uint16_t proxyPort, const char* hostName, const char* connectTo, uint16_t port);
    bool ConnectTcp(const char* to, uint16_t port);
    bool EnsureReceiveRoom(uint64_t size);
    void DropReceiveBuffer();
};

// True when text is not a dotted IPv4 address.
bool IsHostName(const char* text);

// An owned connection for C++ callers.
class HMailSocket : public MailSocket {
public:
    HMailSocket() { Init(); }
    ~HMailSocket() { Destroy(); }
    HMailSocket(const HMailSocket&) = delete;
    HMailSocket& operator=(const HMailSocket&) = delete;
};
