// Permission bits of replacement files, from stat(2) of the original or the
// process umask (read by setting it and putting it straight back).
#include "platform/FileMode.h"

#include <cerrno>
#include <sys/stat.h>

int KeepFileMode(const char* original, const char* replacement)
{
    struct stat status;
    mode_t mode;
    if (stat(original, &status) == 0) {
        mode = status.st_mode & 07777;
    } else if (errno == ENOENT) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    } else {
        return -1;
    }
    return chmod(replacement, mode);
}
