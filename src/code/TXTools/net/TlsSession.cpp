// TLS client over OpenSSL 3. The socket is reached through a small BIO of our
// own that sends with MSG_NOSIGNAL, so that a peer closing mid-write gives an
// error result instead of SIGPIPE. Every library call that wants the socket is
// repeated after a poll wait, which bounds each step by the time-out.
#include "TXTools/net/TlsSession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <mutex>

#include "platform/SocketCalls.h"

namespace {

int SocketBioWrite(BIO* bio, const char* bytes, int count)
{
    BIO_clear_retry_flags(bio);
    const long sent = SendBytes(static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))), bytes, count);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int SocketBioRead(BIO* bio, char* buffer, int size)
{
    BIO_clear_retry_flags(bio);
    const long received = ReceiveBytes(static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))), buffer, size);
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        BIO_set_retry_read(bio);
    if (received == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return static_cast<int>(received);
}

// Answers the end of the stream as the library's socket BIO does, so that a
// peer closing without close notification is reported as exactly that.
long SocketBioControl(BIO* bio, int command, long, void*)
{
    if (command == BIO_CTRL_EOF)
        return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int SocketBioCreate(BIO* bio)
{
    BIO_set_init(bio, 1);
    return 1;
}

// One method table for the process, made on first use.
const BIO_METHOD* SocketBioMethod()
{
    static BIO_METHOD* method = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "mail socket");
        if (method) {
            BIO_meth_set_write(method, SocketBioWrite);
            BIO_meth_set_read(method, SocketBioRead);
            BIO_meth_set_ctrl(method, SocketBioControl);
            BIO_meth_set_create(method, SocketBioCreate);
        }
    });
    return method;
}

bool IsAddressLiteral(const char* host)
{
    in_addr ignored;
    return ParseDottedIPv4(host, ignored);
}

// Names the peer must prove: a host name, or an IPv4 address literal.
bool ExpectPeer(SSL* connection, const char* name)
{
    if (!name || !*name)
        return false;
    if (IsAddressLiteral(name))
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(connection), name) == 1;
    SSL_set_hostflags(connection, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return SSL_set1_host(connection, name) == 1 && SSL_set_tlsext_host_name(connection, name) == 1;
}

// Repeats a library call while it asks for the socket and the wait succeeds.
template <class Call>
int RepeatWhileWaiting(SSL* connection, int socket, uint32_t timeoutMs, Call call)
{
    for (;;) {
        ERR_clear_error();
        const int result = call();
        if (result > 0)
            return result;
        const int reason = SSL_get_error(connection, result);
        const bool wantRead = reason == SSL_ERROR_WANT_READ;
        if ((!wantRead && reason != SSL_ERROR_WANT_WRITE) ||
            WaitForSocket(socket, wantRead, !wantRead, timeoutMs) != WaitReady)
            return result;
    }
}

}  // namespace

void TlsSession::Init()
{
    context = nullptr;
    connection = nullptr;
    socket = -1;
}

void TlsSession::Free()
{
    SSL_free(connection);
    SSL_CTX_free(context);
    Init();
}

bool TlsSession::Handshake(int socketHandle, uint32_t timeoutMs, uint32_t options, const char* serverName,
                           const char* expectedHost)
{
    if (context || connection)
        return false;
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return false;
    if (options)
        SSL_CTX_set_options(context, options);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context) != 1)
        return false;
    connection = SSL_new(context);
    const BIO_METHOD* method = SocketBioMethod();
    if (!connection || !method || !SetNonBlocking(socketHandle) ||
        !ExpectPeer(connection, serverName ? serverName : expectedHost))
        return false;
    BIO* bio = BIO_new(method);
    if (!bio)
        return false;
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(socketHandle)));
    SSL_set_bio(connection, bio, bio);
    socket = socketHandle;
    SSL* ssl = connection;
    return RepeatWhileWaiting(connection, socket, timeoutMs, [ssl] { return SSL_connect(ssl); }) > 0;
}

int TlsSession::Read(void* buffer, int size, uint32_t timeoutMs)
{
    SSL* ssl = connection;
    return RepeatWhileWaiting(connection, socket, timeoutMs, [=] { return SSL_read(ssl, buffer, size); });
}

int TlsSession::Write(const void* bytes, int count, uint32_t timeoutMs)
{
    SSL* ssl = connection;
    return RepeatWhileWaiting(connection, socket, timeoutMs, [=] { return SSL_write(ssl, bytes, count); });
}

int TlsSession::Shutdown(uint32_t timeoutMs)
{
    SSL* ssl = connection;
    return RepeatWhileWaiting(connection, socket, timeoutMs, [ssl] { return SSL_shutdown(ssl); });
}

int TlsSession::GetError(int result) const
{
    return SSL_get_error(connection, result);
}

int TlsSession::Pending() const
{
    return connection ? SSL_pending(connection) : 0;
}

bool TlsSession::EndedWithoutNotify() const
{
    const unsigned long reason = ERR_peek_last_error();
    return ERR_GET_LIB(reason) == ERR_LIB_SSL && ERR_GET_REASON(reason) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}
