// The loopback SMTP receiver of the mail tests (see SmtpReceiver.h).
#include "SmtpReceiver.h"

#include <filesystem>

#include "PythonReference.h"

bool SmtpReceiver::Start(const ScratchDirectory& scratch, const TestCertificate& certificate, int acceptedMessages,
                         const std::string& popLog, const std::string& mode)
{
    m_port = FindFreePort();
    m_spool = scratch / "spool";
    std::filesystem::create_directories(m_spool);
    std::vector<std::string> arguments{"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/smtp_server.py",
                                       std::to_string(m_port), mode, certificate.certificatePath,
                                       certificate.keyPath, m_spool, std::to_string(acceptedMessages)};
    if (!popLog.empty() || mode != "plain")
        arguments.push_back(popLog);
    return m_server.Start(arguments, m_port, scratch / "smtp.log");
}

std::string SmtpReceiver::Received() const
{
    return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_schedule_mails.py' '" + m_spool, "");
}

int SmtpReceiver::StoredMessages() const
{
    int count = 0;
    while (std::filesystem::exists(m_spool + "/" + std::to_string(count + 1) + ".eml"))
        ++count;
    return count;
}
