// The child leaves with _exit, so destructors of the test process (scratch
// folders) never run twice.
#include "FileSizeLimit.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0)
            _exit(126);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
