// A scripted one-connection server in a thread of the test, for peers no real
// server can play: one that stalls, drops the connection mid-reply or answers
// a fixed byte sequence. The handler gets the accepted socket.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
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
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 4);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, handler] {
            const int peer = accept(m_listener, nullptr, nullptr);
            if (peer >= 0) {
                handler(peer);
                close(peer);
            }
        });
    }
    ~LoopbackServer()
    {
        shutdown(m_listener, SHUT_RDWR);  // ends a pending accept
        m_thread.join();
        close(m_listener);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t Port() const { return m_port; }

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
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};
