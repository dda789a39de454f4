// A private Dovecot POP3 server on loopback for the mail tests: a non-daemon
// process with the configuration of fixtures/dovecot.conf, the users of a
// passwd-file and their maildirs under home/<user>/Maildir in the test's
// scratch folder. Messages written there before Start are served.
#pragma once

#include <cstdint>
#include <string>

#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"

class DovecotServer {
public:
    // passwd holds "user:{PLAIN}password" lines; false (with Failure) when
    // the server cannot start.
    bool Start(const ScratchDirectory& scratch, TestCertificateAuthority& authority, const std::string& passwd);
    const std::string& Failure() const { return m_server.Failure(); }
    uint16_t Port() const { return m_port; }
    uint16_t TlsPort() const { return m_tlsPort; }
    // Dovecot's own log: logins and failed logins, one line each.
    std::string Log() const { return ScratchDirectory::Read(m_logPath); }

private:
    ServerProcess m_server;
    uint16_t m_port = 0;
    uint16_t m_tlsPort = 0;
    std::string m_logPath;
};
