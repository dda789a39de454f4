// /proc readers for process identity. The command name in /proc/<pid>/stat
// stands in parentheses and may hold blanks and ")", so the fields are
// counted from the last ")".
#include "platform/ProcessIdentity.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

bool GetProcessStartTime(pid_t pid, uint64_t& ticks)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return false;
    char buffer[4096];
    const size_t size = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[size] = '\0';
    const char* field = std::strrchr(buffer, ')');
    if (!field)
        return false;
    // After ")" come field 3 (state) onwards; the start time is field 22.
    for (int number = 2; number < 22; ++number) {
        field = std::strchr(field + 1, ' ');
        if (!field)
            return false;
    }
    char* end = nullptr;
    ticks = std::strtoull(field + 1, &end, 10);
    return end != field + 1;
}

bool RunsSameExecutable(pid_t pid)
{
    struct stat mine {}, theirs {};
    const std::string path = "/proc/" + std::to_string(pid) + "/exe";
    return stat("/proc/self/exe", &mine) == 0 && stat(path.c_str(), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
           mine.st_ino == theirs.st_ino;
}
