// Copy through a mkstemp sibling of the target: write, fchmod, fsync, then
// rename (or renameat2 with RENAME_NOREPLACE). The temporary file is removed
// on every failure.
#include "platform/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int CopyDescriptor(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, buffer + done, got - done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            done += put;
        }
    }
}

// Writes the copy into the open temporary file and syncs it.
int FillTemp(int source, int temp)
{
    struct stat status;
    if (fstat(source, &status) != 0 || CopyDescriptor(source, temp) != 0 ||
        fchmod(temp, status.st_mode & 07777) != 0 || fsync(temp) != 0)
        return -1;
    return 0;
}

int CloseKeepingError(int fd)
{
    const int error = errno;
    const int result = close(fd);
    if (result == 0)
        errno = error;
    return result;
}

}  // namespace

int RenameNoReplace(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int CopyFileReplacing(const char* from, const char* to, bool failIfExists)
{
    const int source = open(from, O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return -1;
    std::string tempPath = std::string(to) + ".XXXXXX";
    const int temp = mkostemp(tempPath.data(), O_CLOEXEC);
    if (temp < 0) {
        CloseKeepingError(source);
        return -1;
    }
    const int filled = FillTemp(source, temp);
    CloseKeepingError(source);
    int result = CloseKeepingError(temp) == 0 ? filled : -1;
    if (result == 0)
        result = failIfExists ? RenameNoReplace(tempPath.c_str(), to) : rename(tempPath.c_str(), to);
    if (result != 0) {
        const int error = errno;
        unlink(tempPath.c_str());
        errno = error;
    }
    return result;
}
