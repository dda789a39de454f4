// Reads the state field of /proc/<pid>/stat, polling every half millisecond
// while a caller waits for a change.
#include "ProcessState.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

char ProcessState(pid_t process)
{
    std::ifstream file("/proc/" + std::to_string(process) + "/stat");
    std::stringstream text;
    text << file.rdbuf();
    // "pid (command) state ...": the command may itself hold ") ".
    const std::string stat = text.str();
    const size_t end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

bool WaitUntilSleeping(pid_t process)
{
    for (;;) {
        const char state = ProcessState(process);
        if (state == 'S')
            return true;
        if (state == 0 || state == 'Z' || state == 'X')
            return false;
        usleep(500);
    }
}
