// futimens/utimensat with both times equal; UTIME_NOW for "now" so the kernel
// takes its own clock.
#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct Times {
    timespec both[2];
};

Times TimesFor(time_t seconds)
{
    timespec time{};
    if (seconds == 0)
        time.tv_nsec = UTIME_NOW;
    else
        time.tv_sec = seconds;
    return {{time, time}};
}

}  // namespace

int SetDescriptorTimes(int fd, time_t seconds)
{
    return futimens(fd, TimesFor(seconds).both);
}

int SetPathTimes(const char* path, time_t seconds)
{
    return utimensat(AT_FDCWD, path, TimesFor(seconds).both, 0);
}
