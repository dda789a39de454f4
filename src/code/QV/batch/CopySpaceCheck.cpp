// The free-space rule of the batch jobs' copies (see CopySpaceCheck.h).
#include "QV/batch/CopySpaceCheck.h"

#include <limits>

uint64_t CopySpaceReserve(int32_t configuredMinimum)
{
    const uint64_t minimum = configuredMinimum < 0 ? (uint64_t{1} << 31) : static_cast<uint64_t>(configuredMinimum);
    return 2 * minimum;
}

HCopySpaceCheck CheckCopySpace(uint64_t available, uint64_t size, int32_t configuredMinimum)
{
    HCopySpaceCheck check;
    const uint64_t reserve = CopySpaceReserve(configuredMinimum);
    // A size so large that the sum would wrap can never fit.
    check.needed = size > std::numeric_limits<uint64_t>::max() - reserve ? std::numeric_limits<uint64_t>::max()
                                                                          : size + reserve;
    if (available < reserve)
        check.verdict = HCopySpaceCheck::kBelowReserve;
    else if (available < check.needed)
        check.verdict = HCopySpaceCheck::kTooSmallForFile;
    return check;
}
