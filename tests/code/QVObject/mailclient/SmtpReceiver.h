// An SMTP receiver on loopback for the tests of the system's mails:
// fixtures/smtp_server.py (aiosmtpd), plain or with TLS, storing each message in a
// spool folder, read back with Python's email package. Given a POP3 server's
// log, it relays only after a login shows there (POP before SMTP).
#pragma once

#include <cstdint>
#include <string>

#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TestCertificates.h"

class SmtpReceiver {
public:
    // False (with Failure) when the receiver cannot start; after
    // acceptedMessages stored messages (0: no limit) it answers 451. mode:
    // "plain", "starttls" or "smtps" (see fixtures/smtp_server.py).
    bool Start(const ScratchDirectory& scratch, const TestCertificate& certificate, int acceptedMessages = 0,
               const std::string& popLog = "", const std::string& mode = "plain");
    // The folder of the stored messages (<n>.eml, <n>.env).
    const std::string& Spool() const { return m_spool; }
    void Stop() { m_server.Stop(); }
    const std::string& Failure() const { return m_server.Failure(); }
    uint16_t Port() const { return m_port; }
    // Per stored message, as fixtures/read_schedule_mails.py prints it.
    std::string Received() const;
    int StoredMessages() const;
    // The MAIL commands the receiver saw, accepted or refused.
    std::string MailCommands() const { return ScratchDirectory::Read(m_spool + "/mail.log"); }

private:
    ServerProcess m_server;
    std::string m_spool;
    uint16_t m_port = 0;
};
