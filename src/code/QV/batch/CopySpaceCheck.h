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

// Twice the configured minimum; a configured value below 0 stands for a
// minimum that does not fit 32 bits and counts as 2 GiB.
uint64_t CopySpaceReserve(int32_t configuredMinimum);
// The check for a copy of size bytes onto a file system with available
// bytes free.
HCopySpaceCheck CheckCopySpace(uint64_t available, uint64_t size, int32_t configuredMinimum);
