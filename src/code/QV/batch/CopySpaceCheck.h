// The free-space rule of the batch jobs' copies (backups, compacted stores):
// the target's file system must keep twice the system's minimum free space
// beside the new file. All sizes are 64-bit, so that file systems of
// terabytes and files beyond 4 GiB are measured right.
#pragma once

#include <cstdint>

struct HCopySpaceCheck {
    enum Verdict { kEnough = 0, kBelowReserve = 1, kTooSmallForFile = 2 };
    int verdict = kEnough;
    // The bytes the copy needs free: the file and the reserve.
    uint64_t needed = 0;
};

// The check for a copy of size bytes onto a file system with available
// bytes free, against the system's minimum free space in bytes.
HCopySpaceCheck CheckCopySpace(uint64_t available, uint64_t size, uint64_t minimum);
