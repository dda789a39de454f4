// The free-space rule of the batch jobs' copies (see CopySpaceCheck.h).
#include "QV/batch/CopySpaceCheck.h"

#include <limits>

HCopySpaceCheck CheckCopySpace(uint64_t available, uint64_t size, uint64_t minimum)
{
    constexpr uint64_t kLargest = std::numeric_limits<uint64_t>::max();
    HCopySpaceCheck check;
    const uint64_t reserve = minimum > kLargest / 2 ? kLargest : 2 * minimum;
    // A size so large that the sum would wrap can never fit.
    check.needed = size > kLargest - reserve ? kLargest : size + reserve;
    if (available < reserve)
        check.verdict = HCopySpaceCheck::kBelowReserve;
    else if (available < check.needed)
        check.verdict = HCopySpaceCheck::kTooSmallForFile;
    return check;
}
