// Starting and stopping lighttpd for end-to-end tests.
#include "LighttpdServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ChildProcesses.h"

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A port the kernel just handed out, free again once the probe closes.
int FreeLoopbackPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    // The chain stops at the first failure, so bind is not tried on a bad descriptor. getsockname
    // then overwrites address, whose port was 0, with the port the kernel chose.
    if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (probe >= 0)
            close(probe);
        throw std::runtime_error("no free loopback port");
    }
    // The probe must close before lighttpd can bind the port, so another process may take it in
    // between; the constructor therefore checks the owner and retries.
    close(probe);
    return ntohs(address.sin_port);
}

// Connects and hangs up without sending a byte. Success shows that somebody listens on the port,
// not who; ListensOn answers that.
bool Accepts(int port)
{
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected = connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(client);
    return connected;
}

// Whether the socket listening on the port is one of the process's own: a
// port lost to another test's server also accepts, and a test must not talk
// to that server.
bool ListensOn(pid_t pid, int port)
{
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    std::string inode;
    char wanted[16];
    // The table writes a port as four upper-case hex digits after the address: 8080 becomes
    // ":1F90", five characters with the colon.
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, node;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> node;
        // State 0A is a listening socket; open connections on the same port have other states and
        // must not match.
        if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0) {
            inode = node;
            break;
        }
    }
    if (inode.empty())
        return false;
    const std::string socket = "socket:[" + inode + "]";
    std::error_code error;
    // A socket's link in the fd folder reads socket:[inode], which ties the table's row to the
    // process. If the folder cannot be opened, the error code leaves the listing empty and the
    // answer is false.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (std::filesystem::read_symlink(fd.path(), error).string() == socket)
            return true;
    }
    return false;
}

} // namespace

LighttpdServer::LighttpdServer(const std::string& sourceRoot, const std::string& executable,
                               const std::string& extraConfig)
{
    m_home = m_scratch / "home";
    for (int attempt = 0; attempt < 5 && m_pid < 0; ++attempt) {
        m_port = FreeLoopbackPort();
        const std::string port = std::to_string(m_port);
        // The installation's BaseURL names the port it is served at.
        std::filesystem::remove(m_home + "/qv.ini");
        const std::string command = "QV_PORT=" + port + " " + sourceRoot + "/scripts/new-installation.sh '" + m_home +
                                    "' '" + executable + "' >/dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("new-installation.sh failed");
        const std::string config = m_home + "/lighttpd.conf";
        if (!extraConfig.empty() && !(std::ofstream(config, std::ios::app) << extraConfig << "\n"))
            throw std::runtime_error("lighttpd.conf cannot be extended");
        const pid_t child = StartChildProcess([&] {
            setenv("QV_PORT", port.c_str(), 1);
            // -D keeps lighttpd in the foreground, so child stays the server's own pid for
            // ListensOn and kill. execlp returns only when it fails, and only then is 127 reached.
            execlp("lighttpd", "lighttpd", "-D", "-f", config.c_str(), static_cast<char*>(nullptr));
            return 127;
        });
        // 100 polls 20 ms apart give one attempt about two seconds. The connect comes first, so
        // /proc is read only once something accepts. Setting m_pid also ends the outer loop.
        for (int wait = 0; wait < 100; ++wait) {
            if (Accepts(m_port) && ListensOn(child, m_port)) {
                m_pid = child;
                break;
            }
            if (waitpid(child, nullptr, WNOHANG) == child)
                break;  // lost the port to another process: try another one
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_pid < 0) {
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
    // After a throw here the class's destructor does not run, but the finished member m_scratch is
    // still destroyed and removes the folder.
    if (m_pid < 0)
        throw std::runtime_error("lighttpd did not start");
}

LighttpdServer::~LighttpdServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // The wait belongs in the destructor's body: members are destroyed after it, so m_scratch
        // removes the served folder only once the wait is over.
        WaitForChildProcess(m_pid);
    }
}

std::string LighttpdServer::BaseURL() const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}
