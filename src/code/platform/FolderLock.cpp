// Folder locks with flock on a directory descriptor.
#include "platform/FolderLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int LockFolderExclusive(const char* path)
{
    const int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

void UnlockFolder(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);  // closing the only descriptor of the description drops the flock
}
