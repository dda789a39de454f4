// A POP3 server for the mail tests that fails one step of a session on
// purpose, started on a free loopback port and stopped by its pid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "ServerProcess.h"

// fixtures/pop3_fault_server.py over a folder of message files (each named
// by its UIDL): it fails one step of a session as told, and its folder
// always holds what it really keeps.
class FaultPop3Server {
public:
    // fault: {verb, n, kind} (see the script), or empty for a clean server.
    bool Start(const std::string& mailbox, const std::string& logFolder, const std::vector<std::string>& fault)
    {
        m_port = FindFreePort();
        m_commands = logFolder + "/pop3-commands-" + std::to_string(m_port) + ".log";
        std::vector<std::string> arguments{"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/pop3_fault_server.py",
                                           std::to_string(m_port), mailbox, m_commands};
        arguments.insert(arguments.end(), fault.begin(), fault.end());
        return m_process.Start(arguments, m_port, logFolder + "/pop3-fault-server.log");
    }
    void Stop() { m_process.Stop(); }
    uint16_t Port() const { return m_port; }
    const std::string& Failure() const { return m_process.Failure(); }
    // The verbs the server read, one a line ("!verb kind" where it failed).
    std::string Commands() const { return ScratchDirectory::Read(m_commands); }

private:
    ServerProcess m_process;
    uint16_t m_port = 0;
    std::string m_commands;
};
