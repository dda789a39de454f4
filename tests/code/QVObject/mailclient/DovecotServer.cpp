// Dovecot started for one test (see DovecotServer.h).
#include "DovecotServer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

// Lays out all that the server process reads before starting it, so the order of the steps
// matters. The result is true only if m_server.Start succeeded on the plain port and WaitForPort
// then succeeded on the TLS port.
bool DovecotServer::Start(const ScratchDirectory& scratch, TestCertificateAuthority& authority, const std::string& passwd)
{
    namespace fs = std::filesystem;
    scratch.Write("passwd", passwd);
    std::istringstream lines(passwd);
    for (std::string line; std::getline(lines, line);) {
        // The user is the text before the first colon, so "alice:{PLAIN}x" gives
        // home/alice/Maildir/new and its siblings. Folders that exist already are kept, with the
        // messages a test put there.
        for (const char* folder : {"new", "cur", "tmp"})
            fs::create_directories(scratch / ("home/" + line.substr(0, line.find(':')) + "/Maildir/" + folder));
    }
    // Dovecot refuses root as the mail user
    const uid_t uid = getuid() == 0 ? 65534 : getuid();
    const gid_t gid = getuid() == 0 ? 65534 : getgid();
    chmod(scratch.Path().c_str(), 0755);
    // Runs after the maildirs and messages exist so that they all change owner. The iterator skips
    // its own root, which the call after the loop handles.
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "home"))
        (void)!chown(entry.path().c_str(), uid, gid);
    (void)!chown((scratch / "home").c_str(), uid, gid);
    const TestCertificate certificate = authority.Issue("pop", "localhost");
    m_port = FindFreePort();
    m_tlsPort = FindFreePort();
    m_logPath = scratch / "dovecot.log";
    std::ifstream in(QV_TEST_SOURCE_DIR "/fixtures/dovecot.conf");
    std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::map<std::string, std::string> fields = {
        {"@ROOT@", scratch.Path()},     {"@CERT@", certificate.certificatePath},
        {"@KEY@", certificate.keyPath}, {"@UID@", std::to_string(uid)},
        {"@GID@", std::to_string(gid)}, {"@PORT@", std::to_string(m_port)},
        {"@TLSPORT@", std::to_string(m_tlsPort)},
        {"@LISTEN@", HasIPv6Loopback() ? "127.0.0.1, ::1" : "127.0.0.1"}};
    // Each search restarts at the beginning, so a value must not contain its own placeholder or
    // the loop would not end.
    for (const auto& [name, value] : fields)
        for (size_t at; (at = config.find(name)) != std::string::npos;)
            config.replace(at, name.size(), value);
    scratch.Write("dovecot.conf", config);
    return m_server.Start({FindProgram("dovecot"), "-F", "-c", scratch / "dovecot.conf"}, m_port,
                          scratch / "dovecot.out") &&
           WaitForPort(m_tlsPort, 10000);
}
