// The free-space rule of the batch jobs' copies, with free space and file
// sizes on both sides of 2 GiB, 4 GiB and 2 TiB, against the rule written
// out: the file system keeps twice the minimum free beside the new file.
#include "QV/batch/CopySpaceCheck.h"

#include <gtest/gtest.h>

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kGiB = uint64_t{1} << 30;
constexpr uint64_t kTiB = uint64_t{1} << 40;

TEST(CopySpaceCheck, SixtyFourBitSizesAreMeasuredRight)
{
    const struct {
        uint64_t available;
        uint64_t size;
        uint64_t minimum;  // the system's minimum free space
        int verdict;
        uint64_t needed;
    } cases[] = {
        {10 * kGiB, 1 * kGiB, 100 * kMiB, HCopySpaceCheck::kEnough, 1 * kGiB + 200 * kMiB},
        // Free space whose low 32 bits are nearly nothing: 4 GiB + 1 MiB.
        {4 * kGiB + kMiB, 512 * kMiB, 100 * kMiB, HCopySpaceCheck::kEnough, 712 * kMiB},
        {4 * kGiB + kMiB, 5 * kGiB, 0, HCopySpaceCheck::kTooSmallForFile, 5 * kGiB},
        // A file beyond 4 GiB whose low 32 bits are small.
        {8 * kGiB, 4 * kGiB + 10, 0, HCopySpaceCheck::kEnough, 4 * kGiB + 10},
        {4 * kGiB + 9, 4 * kGiB + 10, 0, HCopySpaceCheck::kTooSmallForFile, 4 * kGiB + 10},
        // Terabytes free.
        {3 * kTiB, 2 * kTiB, 1000 * kMiB, HCopySpaceCheck::kEnough, 2 * kTiB + 2000 * kMiB},
        {2 * kTiB + 5, 2 * kTiB, 0, HCopySpaceCheck::kEnough, 2 * kTiB},
        {2 * kTiB - 1, 2 * kTiB, 0, HCopySpaceCheck::kTooSmallForFile, 2 * kTiB},
        // Below twice the minimum, whatever the file.
        {150 * kMiB, 0, 100 * kMiB, HCopySpaceCheck::kBelowReserve, 200 * kMiB},
        {200 * kMiB, 0, 100 * kMiB, HCopySpaceCheck::kEnough, 200 * kMiB},
        {200 * kMiB, 1, 100 * kMiB, HCopySpaceCheck::kTooSmallForFile, 200 * kMiB + 1},
        // A minimum beyond 32 bits is kept whole: 5 GiB keeps 10 GiB free.
        {9 * kGiB, 1, 5 * kGiB, HCopySpaceCheck::kBelowReserve, 10 * kGiB + 1},
        {10 * kGiB + kMiB, kMiB, 5 * kGiB, HCopySpaceCheck::kEnough, 10 * kGiB + kMiB},
        {5 * kTiB, kGiB, 5 * kGiB, HCopySpaceCheck::kEnough, 11 * kGiB},
        // A minimum whose double would wrap leaves no room at all.
        {UINT64_MAX - 1, 0, UINT64_MAX / 2 + 1, HCopySpaceCheck::kBelowReserve, UINT64_MAX},
        // No minimum set.
        {0, 0, 0, HCopySpaceCheck::kEnough, 0},
        // A size that would wrap the sum never fits.
        {UINT64_MAX - 1, UINT64_MAX, 1, HCopySpaceCheck::kTooSmallForFile, UINT64_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.available) + " free, " + std::to_string(c.size) + " bytes, minimum " +
                     std::to_string(c.minimum));
        const HCopySpaceCheck check = CheckCopySpace(c.available, c.size, c.minimum);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.needed, c.needed);
    }
}

} // namespace
