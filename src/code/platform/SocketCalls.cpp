// POSIX socket calls of the mail connection (IPv4, as the mail servers are
// addressed). Interrupted calls are retried here so that callers only see
// real failures.
#include "platform/SocketCalls.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ParseDottedIPv4(const char* text, in_addr& address)
{
    return text && inet_pton(AF_INET, text, &address) == 1;
}

bool ResolveIPv4(const char* host, in_addr& address)
{
    if (!host || !*host)
        return false;
    if (ParseDottedIPv4(host, address))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

bool ResolveAllIPv4(const char* host, std::vector<in_addr>& addresses)
{
    addresses.clear();
    in_addr address;
    if (!host || !*host)
        return false;
    if (ParseDottedIPv4(host, address)) {
        addresses.push_back(address);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0)
        return false;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        bool known = false;
        for (const in_addr& seen : addresses)
            known = known || seen.s_addr == address.s_addr;
        if (!known)
            addresses.push_back(address);
    }
    freeaddrinfo(found);
    return !addresses.empty();
}

int ConnectTcp(const in_addr& address, uint16_t port, uint32_t timeoutMs)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    timeval timeout{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    int result;
    do
        result = connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

bool SetNonBlocking(int socket)
{
    const int flags = fcntl(socket, F_GETFL);
    return flags >= 0 && fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

SocketWait WaitForSocket(int socket, bool readable, bool writable, uint32_t timeoutMs)
{
    pollfd entry{socket, static_cast<short>((readable ? POLLIN : 0) | (writable ? POLLOUT : 0)), 0};
    int result;
    do
        result = poll(&entry, 1, timeoutMs > INT32_MAX ? INT32_MAX : static_cast<int>(timeoutMs));
    while (result < 0 && errno == EINTR);
    if (result < 0 || (entry.revents & POLLNVAL))
        return WaitFailed;
    return result == 0 ? WaitTimedOut : WaitReady;
}

long SendBytes(int socket, const void* bytes, size_t count)
{
    long sent;
    do
        sent = send(socket, bytes, count, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent;
}

long ReceiveBytes(int socket, void* buffer, size_t size)
{
    long received;
    do
        received = recv(socket, buffer, size, 0);
    while (received < 0 && errno == EINTR);
    return received;
}
