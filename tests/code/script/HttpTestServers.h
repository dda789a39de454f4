// Servers for the HTTP tests on loopback: Python's http.server running the
// fixture http_server.py (plain, or HTTPS with a given certificate), and a
// scripted peer that records one request head and writes a fixed reply.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"

class PythonHttpServer {
public:
    // False (with Failure() saying why) when Python cannot serve.
    bool Start(const TestCertificate* certificate = nullptr)
    {
        m_process.Stop();
        m_port = FindFreePort();
        std::vector<std::string> arguments{FindProgram("python3"), QV_TEST_SOURCE_DIR "/fixtures/http_server.py"};
        if (certificate) {
            arguments.push_back(certificate->certificatePath);
            arguments.push_back(certificate->keyPath);
        }
        arguments.push_back(std::to_string(m_port));
        return m_process.Start(arguments, m_port, m_scratch / "http.log");
    }
    const std::string& Failure() const { return m_process.Failure(); }
    uint16_t Port() const { return m_port; }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    ScratchDirectory m_scratch;
    ServerProcess m_process;
    uint16_t m_port = 0;
};

// Reads one request head into received, writes reply, and with holdOpen
// keeps the connection open until the client closes it.
inline std::unique_ptr<LoopbackServer> AnsweringPeer(std::string& received, const std::string& reply,
                                                     bool holdOpen = false)
{
    return std::make_unique<LoopbackServer>([&received, reply, holdOpen](int peer) {
        received = LoopbackServer::ReadUntil(peer, "\r\n\r\n");
        LoopbackServer::Write(peer, reply);
        if (holdOpen)
            LoopbackServer::ReadUntil(peer, "never");
    });
}

inline std::string PeerAddress(const LoopbackServer& peer)
{
    return "127.0.0.1:" + std::to_string(peer.Port());
}
