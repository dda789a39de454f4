// A POP3 server for the mail tests that fails one step of a session on
// purpose, started on a free loopback port and stopped by its pid.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ServerProcess.h"

// fixtures/pop3_fault_server.py: one process serves a folder of message
// files (each named by its UIDL) and fails one step of a session as told;
// the folder always holds what the server really keeps.
class FaultPop3Server {
public:
    bool Start(const std::string& workFolder)
    {
        m_port = FindFreePort();
        m_control = workFolder + "/pop3-control-" + std::to_string(m_port);
        m_commands = workFolder + "/pop3-commands-" + std::to_string(m_port) + ".log";
        return m_process.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/pop3_fault_server.py",
                                std::to_string(m_port), m_control, m_commands},
                               m_port, workFolder + "/pop3-fault-server.log");
    }
    // The next connections serve mailbox, and fail as fault says ({verb, n,
    // kind}, see the script; empty: never); the command log starts anew.
    void Serve(const std::string& mailbox, const std::vector<std::string>& fault)
    {
        const std::string written = m_control + ".new";
        {
            std::ofstream control(written);
            control << mailbox << "\n";
            if (fault.size() == 3)
                control << fault[0] << " " << fault[1] << " " << fault[2] << "\n";
        }
        std::rename(written.c_str(), m_control.c_str());
        std::ofstream(m_commands, std::ios::trunc).flush();
    }
    void Stop() { m_process.Stop(); }
    uint16_t Port() const { return m_port; }
    const std::string& Failure() const { return m_process.Failure(); }
    // The verbs read since Serve, one a line ("!verb kind" where it failed).
    std::string Commands() const { return ScratchDirectory::Read(m_commands); }

private:
    ServerProcess m_process;
    uint16_t m_port = 0;
    std::string m_control;
    std::string m_commands;
};
