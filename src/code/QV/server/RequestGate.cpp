// flock locks belong to the open file description, so the shared lock lives
// as long as this process keeps its descriptor, and an exclusive lock is
// granted only when every request process holding one has ended.
#include "QV/server/RequestGate.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

int g_gate = -1;

std::string GatePath(const char* dataDirectory)
{
    std::string path = dataDirectory ? dataDirectory : "";
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + "maint.gate";
}

} // namespace

void EnterRequestGate(const char* dataDirectory)
{
    if (g_gate != -1)
        return;
    const int fd = open(GatePath(dataDirectory).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd == -1)
        return;
    int result = 0;
    while ((result = flock(fd, LOCK_SH)) != 0 && errno == EINTR)
        ;
    if (result != 0) {
        close(fd);
        return;
    }
    g_gate = fd;
}

bool WaitForGatedRequests(const char* dataDirectory, int seconds)
{
    if (g_gate != -1)
        return true;
    // No gate file: no request has passed a check since the data folder was made.
    const int fd = open(GatePath(dataDirectory).c_str(), O_RDWR | O_CLOEXEC);
    if (fd == -1)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool free = false;
    while (!(free = flock(fd, LOCK_EX | LOCK_NB) == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    close(fd);
    return free;
}
