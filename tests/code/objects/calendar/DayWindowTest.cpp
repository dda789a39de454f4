// Days of a displayed window that fall inside a span of dates, across month
// and year ends, with windows that are empty, invalid or absurdly long.
#include "objects/calendar/DayWindow.h"

#include <gtest/gtest.h>

#include "CalendarDates.h"

TEST(DayWindowTest, DaysOfTheWindowInsideTheSpan)
{
    // The window covers length days from its start, and both ends of the span count. In the first
    // row the window is 6 to 12 May and the span ends on the 9th, which leaves 6, 7, 8 and 9 May:
    // 4 days. The window of two billion days stops with the span, after 26 days of May and 30 of
    // June, 56 in all. The last row starts two days before the end of year 32767, the largest a
    // 16-bit year can hold, so the count must not step past 31 December.
    const struct {
        HDate windowStart;
        int32_t length;
        HDate first;
        HDate last;
        int32_t days;
    } cases[] = {
        {MakeDate(2024, 5, 6), 7, MakeDate(2024, 5, 5), MakeDate(2024, 5, 9), 4},
        {MakeDate(2024, 5, 6), 7, MakeDate(2024, 5, 10), MakeDate(2024, 5, 20), 3},
        {MakeDate(2024, 5, 1), 7, MakeDate(2024, 5, 2), MakeDate(2024, 5, 4), 3},
        {MakeDate(2024, 2, 27), 5, MakeDate(2024, 2, 28), MakeDate(2024, 3, 10), 4},  // through the leap day
        {MakeDate(2023, 12, 30), 4, MakeDate(2023, 12, 1), MakeDate(2024, 1, 1), 3},
        {MakeDate(2024, 5, 6), 7, MakeDate(2024, 5, 13), MakeDate(2024, 5, 20), 0},
        {MakeDate(2024, 5, 6), 0, MakeDate(2024, 5, 1), MakeDate(2024, 5, 20), 0},
        {MakeDate(2024, 5, 6), -5, MakeDate(2024, 5, 1), MakeDate(2024, 5, 20), 0},
        {HDate::None(), 7, MakeDate(2024, 5, 1), MakeDate(2024, 5, 20), 0},
        {MakeDate(2024, 5, 6), 7, HDate::None(), HDate::None(), 0},
        {MakeDate(2024, 5, 6), 2000000000, MakeDate(2024, 5, 1), MakeDate(2024, 6, 30), 56},
        {MakeDate(32767, 12, 30), 10, MakeDate(32767, 1, 1), MakeDate(32767, 12, 31), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountDaysInWindow(c.windowStart, c.length, c.first, c.last), c.days)
            << DateText(c.windowStart) << " +" << c.length << " in " << DateText(c.first) << "-" << DateText(c.last);
}
