// Region locks through F_OFD_SETLK. The ranges must stay below the bytes that
// carry the share modes (ShareMode.h), or a caller's lock would read as a
// share-mode marker.
#include "platform/RangeLock.h"

#include <cerrno>
#include <fcntl.h>

#include "platform/ShareMode.h"

namespace {

bool IsValidRange(off_t position, off_t count)
{
    return position >= 0 && count >= 0 && position <= kShareModeLockStart - count;
}

short LockTypeFor(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
}

int SetRangeLock(int fd, off_t position, off_t count, short type)
{
    if (!IsValidRange(position, count)) {
        errno = EINVAL;
        return -1;
    }
    if (count == 0)
        return 0;
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = position;
    lock.l_len = count;
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return 0;
    if (errno == EACCES)
        errno = EAGAIN;
    return -1;
}

}  // namespace

int LockFileRange(int fd, off_t position, off_t count)
{
    return SetRangeLock(fd, position, count, LockTypeFor(fd));
}

int UnlockFileRange(int fd, off_t position, off_t count)
{
    return SetRangeLock(fd, position, count, F_UNLCK);
}
