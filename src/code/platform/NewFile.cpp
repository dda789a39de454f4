// O_CREAT | O_EXCL creation (see NewFile.h).
#include "platform/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int CreateNewEmptyFile(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}
