// A scripted one-connection server in a thread of the test, for peers no real
// server can play: one that stalls, drops the connection mid-reply or answers
// a fixed byte sequence. The handler gets the accepted socket. It listens on
// 127.0.0.1 and, where the machine has it, on ::1 at the same port, so that a
// client or proxy that resolves "localhost" reaches it whichever address the
// resolver gives first.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class LoopbackServer {
public:
    explicit LoopbackServer(std::function<void(int)> handler)
    {
        m_listeners[0] = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listeners[0], reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listeners[0], 4);
        getsockname(m_listeners[0], reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_listeners[1] = ListenOnIPv6Loopback(m_port);
        (void)!pipe(m_wake);
        m_thread = std::thread([this, handler] {
            pollfd waits[3] = {{m_wake[0], POLLIN, 0}, {m_listeners[0], POLLIN, 0}, {m_listeners[1], POLLIN, 0}};
            if (poll(waits, m_listeners[1] < 0 ? 2 : 3, -1) <= 0 || waits[0].revents)
                return;
            const int peer = accept(waits[1].revents ? m_listeners[0] : m_listeners[1], nullptr, nullptr);
            if (peer >= 0) {
                handler(peer);
                close(peer);
            }
        });
    }
    ~LoopbackServer()
    {
        (void)!::write(m_wake[1], "x", 1);  // ends a pending wait for the connection
        Join();
        for (int descriptor : {m_listeners[0], m_listeners[1], m_wake[0], m_wake[1]})
            if (descriptor >= 0)
                close(descriptor);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return m_port; }
    // Waits until the connection's handler has returned, so that what it
    // recorded can be read; the client must have connected (or be gone).
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    static void Write(int socket, const std::string& bytes) { (void)!::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads until text has arrived (or the peer closes); what was read.
    static std::string ReadUntil(int socket, const std::string& text)
    {
        std::string got;
        char chunk[4096];
        while (got.find(text) == std::string::npos) {
            const long n = ::recv(socket, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            got.append(chunk, n);
        }
        return got;
    }

    // Plays a line protocol: the greeting, then per step one line read and,
    // when it begins with the expected text, the reply written. False at the
    // first unexpected line; every line read is appended to received.
    static bool PlayScript(int socket, const std::string& greeting,
                           const std::vector<std::pair<std::string, std::string>>& script, std::string& received)
    {
        Write(socket, greeting);
        for (const auto& [expected, reply] : script) {
            const std::string got = ReadUntil(socket, "\r\n");
            received += got;
            if (got.rfind(expected, 0) != 0)
                return false;
            Write(socket, reply);
        }
        return true;
    }

private:
    // A listener on [::1]:port; -1 where the machine has no IPv6 loopback
    // or the port is taken there.
    static int ListenOnIPv6Loopback(uint16_t port)
    {
        const int listener = ::socket(AF_INET6, SOCK_STREAM, 0);
        if (listener < 0)
            return -1;
        const int only = 1;
        setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0) {
            close(listener);
            return -1;
        }
        return listener;
    }

    int m_listeners[2] = {-1, -1};
    int m_wake[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_thread;
};
