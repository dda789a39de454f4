// POSIX socket calls of the mail connection: IPv4 address lookup, TCP connect
// with send and receive time-outs, waits with poll, and sends that never raise
// SIGPIPE. Results are plain values; nothing throws.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// True for a dotted IPv4 address, which is then written to address.
bool ParseDottedIPv4(const char* text, in_addr& address);
// The dotted address itself, else the first IPv4 address of a name lookup.
bool ResolveIPv4(const char* host, in_addr& address);
// The dotted address itself, else every IPv4 address a name lookup gives
// (each once, in the resolver's order); false when there is none.
bool ResolveAllIPv4(const char* host, std::vector<in_addr>& addresses);

// A connected blocking TCP socket whose sends and receives time out after
// timeoutMs (0: never); -1 on failure.
int ConnectTcp(const in_addr& address, uint16_t port, uint32_t timeoutMs);
bool SetNonBlocking(int socket);

enum SocketWait { WaitFailed = -1, WaitTimedOut = 0, WaitReady = 1 };
// Waits until the socket is readable and/or writable (a hang-up or error
// counts as ready, so that the next call reports it).
SocketWait WaitForSocket(int socket, bool readable, bool writable, uint32_t timeoutMs);

// send without SIGPIPE; -1 with errno on failure.
long SendBytes(int socket, const void* bytes, size_t count);
// recv that retries after a signal; -1 with errno on failure, 0 at the end of the stream.
long ReceiveBytes(int socket, void* buffer, size_t size);
