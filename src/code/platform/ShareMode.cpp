// Share-mode opens: four marker bytes per file, each held as a shared OFD lock
// by every open that reads, writes, denies reading or denies writing. An open
// is refused when another description holds a byte that contradicts it (for
// example it wants to write and someone denies writing). OFD locks belong to
// the open file description, so closing another descriptor of the same file
// (even in this process) never drops them, and duplicates share them.
#include "platform/ShareMode.h"

#include <cerrno>
#include <initializer_list>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Marker : off_t { ReadAccess = 0, WriteAccess = 1, DenyReading = 2, DenyWriting = 3 };

struct Intent {
    bool reads;
    bool writes;
    bool deniesRead;
    bool deniesWrite;
};

Intent IntentOf(int openFlags, ShareMode share)
{
    const int access = openFlags & O_ACCMODE;
    return {
        access == O_RDONLY || access == O_RDWR,
        access == O_WRONLY || access == O_RDWR,
        share == ShareMode::DenyReadWrite || share == ShareMode::DenyRead,
        share == ShareMode::DenyReadWrite || share == ShareMode::DenyWrite,
    };
}

struct flock MarkerLock(Marker marker, short type)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kShareModeLockStart + marker;
    lock.l_len = 1;
    return lock;
}

// True when another open file description holds the marker.
bool IsHeldElsewhere(int fd, Marker marker)
{
    struct flock lock = MarkerLock(marker, F_WRLCK);
    return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

bool Contradicts(int fd, const Intent& intent)
{
    return (intent.reads && IsHeldElsewhere(fd, DenyReading)) ||
           (intent.writes && IsHeldElsewhere(fd, DenyWriting)) ||
           (intent.deniesRead && IsHeldElsewhere(fd, ReadAccess)) ||
           (intent.deniesWrite && IsHeldElsewhere(fd, WriteAccess));
}

// A descriptor opened without read access cannot hold read locks; such an
// open still respects the others' markers but publishes none of its own.
void Publish(int fd, const Intent& intent)
{
    const bool wanted[] = {intent.reads, intent.writes, intent.deniesRead, intent.deniesWrite};
    for (Marker marker : {ReadAccess, WriteAccess, DenyReading, DenyWriting}) {
        if (wanted[marker]) {
            struct flock lock = MarkerLock(marker, F_RDLCK);
            fcntl(fd, F_OFD_SETLK, &lock);
        }
    }
}

// Write-only opens take read access too when the file allows it, so that
// their markers can be published.
int OpenDescriptor(const char* path, int openFlags, mode_t permission)
{
    const int flags = (openFlags & ~O_TRUNC) | O_CLOEXEC;
    if ((flags & O_ACCMODE) == O_WRONLY) {
        const int fd = open(path, (flags & ~O_ACCMODE) | O_RDWR, permission);
        if (fd >= 0 || errno != EACCES)
            return fd;
    }
    return open(path, flags, permission);
}

int Fail(int fd, int error)
{
    close(fd);
    errno = error;
    return -1;
}

// O_TRUNC applied late. A read-only descriptor cannot truncate; the path can,
// as open(2) itself would have with O_TRUNC on a read-only open.
int Truncate(int fd, const char* path)
{
    if (ftruncate(fd, 0) == 0)
        return 0;
    return (errno == EBADF || errno == EINVAL) ? truncate(path, 0) : -1;
}

// The gate is held only for the few calls of a share test, so it is waited
// for briefly; a file that some other program keeps flock-ed for longer is
// reported as shared rather than hanging the open.
bool EnterGate(int fd)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        usleep(1000);
    }
    errno = EWOULDBLOCK;
    return false;
}

bool IsDirectoryDescriptor(int fd)
{
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

int OpenWithShareMode(const char* path, int openFlags, ShareMode share, mode_t permission)
{
    const int fd = OpenDescriptor(path, openFlags, permission);
    if (fd < 0)
        return -1;
    if (IsDirectoryDescriptor(fd))
        return Fail(fd, EISDIR);
    const Intent intent = IntentOf(openFlags, share);
    if (!EnterGate(fd))
        return Fail(fd, errno == EWOULDBLOCK ? ETXTBSY : errno);
    const bool refused = Contradicts(fd, intent);
    if (!refused)
        Publish(fd, intent);
    flock(fd, LOCK_UN);
    if (refused)
        return Fail(fd, ETXTBSY);
    if ((openFlags & O_TRUNC) && Truncate(fd, path) != 0)
        return Fail(fd, errno);
    return fd;
}
