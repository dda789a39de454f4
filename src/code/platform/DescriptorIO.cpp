// write(2) may write fewer bytes than asked or be interrupted before the
// first one; both are resumed here. A zero-byte write with bytes left would
// loop forever, so it is reported as an I/O failure.
#include "platform/DescriptorIO.h"

#include <cerrno>
#include <unistd.h>

int WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return -1;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

void CloseKeepingError(int fd)
{
    const int error = errno;
    close(fd);
    errno = error;
}
