// futimens/utimensat with both times equal; UTIME_NOW for "now" so the kernel
// takes its own clock. statx for the birth time where the file system keeps
// one.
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

int ReadPathTimes(const char* path, FileTimeStamps& times)
{
    struct statx status {};
    if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &status) != 0)
        return -1;
    times.accessed = status.stx_atime.tv_sec;
    times.written = status.stx_mtime.tv_sec;
    times.created = (status.stx_mask & STATX_BTIME) ? status.stx_btime.tv_sec : times.written;
    times.isDirectory = S_ISDIR(status.stx_mode);
    return 0;
}
