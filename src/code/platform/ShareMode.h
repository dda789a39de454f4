// Windows share modes on POSIX. Every open publishes what it accesses and what
// it denies as shared open-file-description locks on four bytes far beyond any
// data; a new open first tests the opposite bytes. A short exclusive flock
// serialises test and publication between processes. A refused open fails
// with ETXTBSY, which the file classes report as a sharing violation.
#pragma once

#include <sys/types.h>

enum class ShareMode {
    DenyNone,
    DenyReadWrite,
    DenyWrite,
    DenyRead,
};

// open(2) with a share mode: openFlags as for open(2). O_TRUNC is applied only
// after the share test passed, so a refused open never truncates. A directory
// is refused with EISDIR. Returns the descriptor (close-on-exec) or -1 with errno.
int OpenWithShareMode(const char* path, int openFlags, ShareMode share, mode_t permission);

// The first offset used by the share-mode bytes; byte-range locks of callers
// must end before it.
inline constexpr off_t kShareModeLockStart = 0x7FFFFFFFFFFFFF00LL;
