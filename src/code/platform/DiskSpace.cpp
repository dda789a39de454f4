// statvfs for the free-space checks (see DiskSpace.h).
#include "platform/DiskSpace.h"

#include <sys/statvfs.h>

bool GetAvailableDiskBytes(const char* path, uint64_t& bytes)
{
    struct statvfs status;
    if (!path || statvfs(path, &status) != 0)
        return false;
    bytes = static_cast<uint64_t>(status.f_bavail) * status.f_frsize;
    return true;
}
