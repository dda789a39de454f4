// The parent polls the child's resident size in /proc every few
// milliseconds; the child leaves with _exit, so destructors of the test
// process (scratch folders) never run twice.
#include "BoundedChild.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "ChildProcesses.h"

namespace {

int64_t ResidentBytes(pid_t child)
{
    std::ifstream statm("/proc/" + std::to_string(child) + "/statm");
    int64_t pages = 0;
    int64_t resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

int KillAndReap(pid_t child, int answer)
{
    kill(child, SIGKILL);
    WaitForChildProcess(child);
    return answer;
}

} // namespace

int RunBoundedChild(int64_t maxGrowthBytes, int seconds, const std::function<int()>& body)
{
    // The child starts out sharing every page the test process holds.
    const int64_t maxResidentBytes = ResidentBytes(getpid()) + maxGrowthBytes;
    const pid_t child = StartChildProcess(body);
    if (child <= 0)
        return -1000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
        if (done < 0)
            return -1000;
        if (ResidentBytes(child) > maxResidentBytes)
            return KillAndReap(child, kBoundedChildOutOfMemory);
        if (std::chrono::steady_clock::now() > deadline)
            return KillAndReap(child, kBoundedChildOutOfTime);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
