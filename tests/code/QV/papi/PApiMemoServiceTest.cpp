// The bound of the recent memos a folder answer lists: one month back from
// the request, a day the earlier month lacks becoming its last. Inputs and
// expectations are built with the C library's mktime under the test's TZ.
#include <gtest/gtest.h>

#include "CLibraryLocalTime.h"
#include "QV/papi/PApiMemoService.h"

namespace {

int64_t Local(int year, int month, int day, int hour, int minute)
{
    return CLibraryLocalStamp(year, month, day, hour, minute, 0);
}

TEST(MemoFolderBound, OneMonthBackKeepsTheTimeOfDay)
{
    const struct {
        int year, month, day;
        int wantYear, wantMonth, wantDay;
    } cases[] = {
        {2026, 3, 31, 2026, 2, 28},  // no 31 February: its last day
        {2024, 3, 31, 2024, 2, 29},  // leap year
        {2026, 3, 15, 2026, 2, 15},
        {2026, 1, 20, 2025, 12, 20},  // across the year
        {2026, 5, 31, 2026, 4, 30},
        {2026, 7, 31, 2026, 6, 30},
        {2026, 8, 31, 2026, 7, 31},
    };
    for (const auto& c : cases) {
        const int64_t at = Local(c.year, c.month, c.day, 9, 41);
        EXPECT_EQ(OneMonthBefore(static_cast<int32_t>(at)), Local(c.wantYear, c.wantMonth, c.wantDay, 9, 41))
            << c.year << "-" << c.month << "-" << c.day;
    }
}

}  // namespace
