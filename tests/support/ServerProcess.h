// Real servers for tests on loopback: a free port, a server program started as
// a child process (stopped by its pid when the test ends), and the wait until
// it accepts connections. A server that cannot start leaves Running() false so
// that the test can skip with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

// A port that was free a moment ago on 127.0.0.1.
uint16_t FindFreePort();
// True once 127.0.0.1:port accepts a TCP connection, polling up to timeoutMs.
bool WaitForPort(uint16_t port, int timeoutMs);
// True when a server can listen on ::1, where "localhost" may lead first.
bool HasIPv6Loopback();
// Full path of a program found in PATH, /usr/sbin or /usr/bin; empty when none.
std::string FindProgram(const std::string& name);

// A port on 127.0.0.1 that refuses every connection for as long as this
// lives: it is bound but never listens, so no other process can take it.
// (A port whose server was stopped may be taken at once by another test.)
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts arguments[0] with its output in logPath; waits for port.
    bool Start(const std::vector<std::string>& arguments, uint16_t port, const std::string& logPath);
    void Stop();
    bool Running() const { return m_pid > 0; }
    const std::string& Failure() const { return m_failure; }

private:
    pid_t m_pid = -1;
    std::string m_failure;
};
