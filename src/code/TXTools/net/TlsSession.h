// TlsSession: the TLS client side of a mail or HTTP connection, over a socket
// in non-blocking mode with poll waits bounded by the connection's time-out.
// The server certificate is always verified against the system trust store and
// the expected host name; a plain record owned by MailSocket.
#pragma once

#include <cstdint>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

struct TlsSession {
    SSL_CTX* context;
    SSL* connection;
    int socket;  // -1 until the handshake starts

    void Init();
    void Free();

    // Handshake on a connected socket. serverName, when given, is sent as SNI
    // and is the name the certificate must carry; otherwise expectedHost is
    // (also sent as SNI when it is a name, not an address).
    bool Handshake(int socket, uint32_t timeoutMs, uint32_t options, const char* serverName, const char* expectedHost);
    // The library's results: > 0 bytes moved; <= 0 failure or close.
    int Read(void* buffer, int size, uint32_t timeoutMs);
    int Write(const void* bytes, int count, uint32_t timeoutMs);
    int Shutdown(uint32_t timeoutMs);
    // SSL_get_error for a result of Read or Write.
    int GetError(int result) const;
    // True when the last failed Read met the end of the socket stream
    // without the peer's close notification.
    bool EndedWithoutNotify() const;
    // Decrypted bytes waiting in the library.
    int Pending() const;
};

// SSL_get_error's code for a peer that closed the TLS session cleanly.
constexpr int kTlsCleanClose = 6;
