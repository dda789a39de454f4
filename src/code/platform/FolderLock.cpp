// Folder and file locks with flock.
#include "platform/FolderLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Waits for the exclusive flock of an open descriptor; on failure closes it.
int LockDescriptor(int descriptor)
{
    if (descriptor < 0)
        return -1;
    int result;
    do
        result = flock(descriptor, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        close(descriptor);
        errno = error;
        return -1;
    }
    return descriptor;
}

} // namespace

int LockFolderExclusive(const char* path)
{
    return LockDescriptor(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int LockFileExclusive(const char* path)
{
    return LockDescriptor(open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

void UnlockFolder(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);  // closing the only descriptor of the description drops the flock
}
