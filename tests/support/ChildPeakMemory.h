// How much a piece of work raises a process's peak resident size: the work
// runs in a forked child whose peak is reset first (clear_refs 5), so that
// what the parent held or freed before cannot hide what the work itself
// holds at its worst. For tests and benchmarks of memory that must stay flat.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

// The value in KiB of a "Name:   123 kB" line of /proc/self/status; -1 when absent.
inline int64_t ChildPeakStatusKiB(const char* name)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(name) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::stoll(line.substr(prefix.size()));
    return -1;
}

struct ChildPeakResult {
    bool succeeded = false;  // the child ran the work, and the work answered true
    int64_t startKiB = -1;   // the child's resident size before the work
    int64_t peakKiB = -1;    // its peak resident size during the work
    int64_t GrowthKiB() const { return peakKiB - startKiB; }
};

// Runs work in a forked child and reports its peak against its start.
inline ChildPeakResult MeasureChildPeak(const std::function<bool()>& work)
{
    ChildPeakResult result;
    int channel[2];
    if (pipe(channel) != 0)
        return result;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return result;
    }
    if (child == 0) {
        close(channel[0]);
        int64_t figures[3] = {0, -1, -1};
        {
            std::ofstream("/proc/self/clear_refs") << "5";
        }
        figures[1] = ChildPeakStatusKiB("VmRSS");
        figures[0] = work() ? 1 : 0;
        figures[2] = ChildPeakStatusKiB("VmHWM");
        const ssize_t written = write(channel[1], figures, sizeof figures);
        _exit(written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
    }
    close(channel[1]);
    int64_t figures[3] = {0, -1, -1};
    size_t got = 0;
    while (got < sizeof figures) {
        const ssize_t n = read(channel[0], reinterpret_cast<char*>(figures) + got, sizeof figures - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got == sizeof figures && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.succeeded = figures[0] == 1;
        result.startKiB = figures[1];
        result.peakKiB = figures[2];
    }
    return result;
}
