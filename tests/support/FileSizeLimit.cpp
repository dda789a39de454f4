// The child leaves with _exit, so destructors of the test process (scratch
// folders) never run twice.
#include "FileSizeLimit.h"

#include <csignal>

#include "ChildProcesses.h"

int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& body)
{
    const int result = WaitForChildProcess(StartChildProcess([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        return setrlimit(RLIMIT_FSIZE, &size) == 0 ? body() : 126;
    }));
    return result < 0 ? -1 : result;
}
