// Byte-range locks in place of the Windows region locking of open files:
// open-file-description locks, one attempt without waiting. They belong to
// the open file description, so they conflict with every other open of the
// file, in this process too, and survive the closing of other descriptors.
#pragma once

#include <sys/types.h>

// Locks count bytes from position: exclusive on a descriptor that can write,
// shared on a read-only one (a read lock needs no write access). A range held
// elsewhere fails at once with EAGAIN. count 0 locks nothing and succeeds.
// Returns 0 or -1 with errno.
int LockFileRange(int fd, off_t position, off_t count);
// Releases a range this descriptor locked; 0 or -1 with errno.
int UnlockFileRange(int fd, off_t position, off_t count);
