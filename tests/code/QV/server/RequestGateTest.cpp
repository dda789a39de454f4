// The request gate between page requests and batch jobs, with real
// processes: a job's wait ends only when the request processes that hold
// the gate have ended, or at its time limit.
#include "QV/server/RequestGate.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "ScratchDirectory.h"

namespace {

using Clock = std::chrono::steady_clock;

// A request process that holds the gate for the given time, then ends.
pid_t GatedRequest(const std::string& data, int milliseconds)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        EnterRequestGate(data.c_str());
        const char byte = 1;
        (void)!write(ready[1], &byte, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        _exit(0);
    }
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    close(ready[1]);
    return child;
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

TEST(RequestGate, AJobWaitsForTheRequestsThatHoldTheGate)
{
    ScratchDirectory scratch;
    const std::string data = scratch.Path();
    // No request ever passed a check: nothing to wait for.
    EXPECT_TRUE(WaitForGatedRequests(data.c_str(), 5));

    const pid_t first = GatedRequest(data, 800);
    const pid_t second = GatedRequest(data, 1200);
    bool free = false;
    const double waited = SecondsOf([&] { free = WaitForGatedRequests(data.c_str(), 10); });
    EXPECT_TRUE(free);
    EXPECT_GE(waited, 1.0) << "the longer request held it";
    EXPECT_LT(waited, 5.0);
    waitpid(first, nullptr, 0);
    waitpid(second, nullptr, 0);

    const pid_t slow = GatedRequest(data, 3000);
    const double limited = SecondsOf([&] { free = WaitForGatedRequests(data.c_str(), 1); });
    EXPECT_FALSE(free) << "still held at the limit";
    EXPECT_GE(limited, 0.9);
    EXPECT_LT(limited, 2.5);
    kill(slow, SIGKILL);
    waitpid(slow, nullptr, 0);
    EXPECT_TRUE(WaitForGatedRequests(data.c_str(), 5)) << "a killed request holds nothing";
}

TEST(RequestGate, AJobInsideARequestDoesNotWaitForItself)
{
    ScratchDirectory scratch;
    const std::string data = scratch.Path();
    const pid_t child = fork();
    if (child == 0) {
        EnterRequestGate(data.c_str());
        _exit(WaitForGatedRequests(data.c_str(), 3) ? 0 : 1);
    }
    int status = -1;
    const double waited = SecondsOf([&] { waitpid(child, &status, 0); });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_LT(waited, 2.0);
}
