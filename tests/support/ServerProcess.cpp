// Test support: server child processes on loopback ports.
#include "ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The port the kernel gives socket when bound to port 0; 0 when it cannot.
uint16_t BindAnyPort(int socket)
{
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        return ntohs(address.sin_port);
    return 0;
}

}  // namespace

uint16_t FindFreePort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const uint16_t port = BindAnyPort(socket);
    close(socket);
    return port;
}

// The socket is bound without a listen, so connections to the port are refused while it stays
// reserved. The initializer of m_port reads m_socket, so m_socket must be declared first in the
// class.
RefusingPort::RefusingPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0)), m_port(BindAnyPort(m_socket)) {}

RefusingPort::~RefusingPort()
{
    if (m_socket >= 0)
        close(m_socket);
}

bool WaitForPort(uint16_t port, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The clock is read before each try, so a timeout of 0 returns false without connecting. With
    // 50 ms, one refused connect and the sleep after it use up the time.
    while (std::chrono::steady_clock::now() < deadline) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = Loopback(port);
        const bool connected = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(socket);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool HasIPv6Loopback()
{
    const int socket = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    // The port is left 0, so a port in use cannot make bind fail; what this tests is whether ::1
    // can be used here.
    const bool bound = socket >= 0 && bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (socket >= 0)
        close(socket);
    return bound;
}

std::string FindProgram(const std::string& name)
{
    std::string folders = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The extra folders come last, so a program found through PATH wins. When PATH is unset the
    // list begins with a colon, and the empty first field is skipped below.
    folders += ":/usr/sbin:/usr/bin:/usr/lib/dovecot";
    std::istringstream list(folders);
    for (std::string folder; std::getline(list, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return folder + "/" + name;
    return {};
}

bool ServerProcess::Start(const std::vector<std::string>& arguments, uint16_t port, const std::string& logPath)
{
    if (arguments.empty() || access(arguments[0].c_str(), X_OK) != 0) {
        m_failure = "program not installed: " + (arguments.empty() ? std::string() : arguments[0]);
        return false;
    }
    fflush(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(log, 1);
        dup2(log, 2);
        // execv takes a null-terminated pointer array and does not search PATH, so arguments[0]
        // must be a path, such as FindProgram returns. The pointers borrow the strings of
        // arguments.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    bool listening = false;
    // Each try lasts about 50 ms, so 400 tries give the server about 20 seconds. After a failed
    // fork m_pid is -1 and the loop is skipped.
    for (int tries = 0; m_pid > 0 && !listening && tries < 400; ++tries) {
        listening = WaitForPort(port, 50);
        if (!listening && waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_pid = -1;  // it ended: no point in waiting for its port
    }
    if (!listening) {
        std::ifstream log(logPath);
        // The child appends to the log, so this message also holds what earlier runs left in the
        // same file.
        m_failure = arguments[0] + " did not start: " +
                    std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        Stop();
        return false;
    }
    return true;
}

void ServerProcess::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // 100 checks 20 ms apart leave the server about two seconds to end by itself before SIGKILL.
    for (int tries = 0; tries < 100 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // 0 means the child still runs. One already reaped in the loop gives -1 here, so no signal
    // goes to a pid that is no longer ours.
    if (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}
