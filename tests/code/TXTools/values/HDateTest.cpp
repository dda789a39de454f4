// Tests of HDate: validity, ordering, calendar steps and weekdays.
#include "TXTools/values/HDate.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "ExpectAscending.h"
#include "PythonReference.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"

namespace {

// Checks HDate's validity rule, ordering, weekdays and its steps by day, weekday, month and year.
// The step tests change a date in place and compare its text from Show with the expected date.
// Setting or stepping can store an invalid date, so return value and fields are checked
// separately, and MakeDate ignores the result of Set in order to build such dates too. The weekday
// sweep takes a Python script as its reference, and SetToday is tested by setting the program
// clock.
HDate MakeDate(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

// std::to_string promotes the month and day bytes to int, so they appear as numbers, without
// padding.
std::string Show(const HDate& date)
{
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

// A year divisible by 100 is a leap year only when 400 divides it too: 2000 is one, 1900 is not.
// The rule carries on below zero, where -4 and -400 are leap years and -100 is not. The year
// -32768 fits the field but is not valid, while 32767 is.
TEST(HDateTest, ValidityFollowsTheGregorianLeapRule)
{
    const struct {
        int year, month, day;
        bool valid;
    } cases[] = {
        {2000, 2, 29, true},  {2024, 2, 29, true},  {1900, 2, 29, false}, {2023, 2, 29, false},
        {2023, 2, 28, true},  {2023, 4, 31, false}, {2023, 12, 31, true}, {2023, 13, 1, false},
        {2023, 0, 1, false},  {2023, 1, 0, false},  {2023, 1, 32, false}, {-4, 2, 29, true},
        {-100, 2, 29, false}, {-400, 2, 29, true},  {-32768, 1, 1, false}, {32767, 12, 31, true},
    };
    for (const auto& c : cases) {
        HDate date{};
        EXPECT_EQ(date.Set(c.year, c.month, c.day), c.valid) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(date.IsValid(), c.valid);
    }
}

TEST(HDateTest, SetCutsFieldsToTheirWidths)
{
    HDate date{};
    // Set keeps the low 16 bits of the year and the low 8 bits of month and day, so 65536 + 2023
    // is stored as 2023. Validity is judged on the cut values, which is why these arguments give
    // true.
    EXPECT_TRUE(date.Set(65536 + 2023, 256 + 2, 256 + 26));
    EXPECT_EQ(date.year, 2023);
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 26);
}

// A month number outside 1 to 12 gives a length of 0 rather than an error, so callers must be
// ready for a month without days.
TEST(HDateTest, DaysInMonthOfTheNoneDateIsZero)
{
    EXPECT_EQ(HDate::None().GetDaysInMonth(), 0);
    EXPECT_EQ(MakeDate(2024, 2, 1).GetDaysInMonth(), 29);
    EXPECT_EQ(MakeDate(1900, 2, 1).GetDaysInMonth(), 28);
    EXPECT_EQ(GetDaysInMonth(2023, 13), 0);
    EXPECT_EQ(GetDaysInMonth(2023, 0), 0);
}

TEST(HDateTest, CompareOrdersYearThenMonthThenDay)
{
    // The None date sorts first, even before the year -32767. 1989-1-8 comes before 1989-2-1
    // although its day is larger, because the month decides first.
    const HDate ordered[] = {HDate::None(), MakeDate(-32767, 1, 1), MakeDate(-1, 12, 31), MakeDate(1989, 1, 7),
                             MakeDate(1989, 1, 8), MakeDate(1989, 2, 1), MakeDate(2019, 4, 30), MakeDate(2019, 5, 1),
                             MakeDate(32767, 12, 31)};
    ExpectAscending(ordered);
}

// Month and day count as signed bytes, also where the sign flips, and the
// year's extremes do not wrap.
TEST(HDateTest, CompareIsFieldByFieldOnSignedFields)
{
    // The extremes would expose a comparison by 16-bit subtraction: 32767 minus -32768 is 65535,
    // which wraps to -1.
    const int16_t years[] = {-32768, -32767, -1, 0, 1, 2024, 32766, 32767};
    const uint8_t bytes[] = {0, 1, 12, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    std::vector<HDate> dates;
    for (int16_t y : years)
        for (uint8_t m : bytes)
            for (uint8_t d : bytes)
                dates.push_back(HDate{y, m, d});
    // As int8_t the byte 0x80 is -128 and sorts before 0, while 0x7F is 127 and sorts last. The
    // tuple compares year, month and day in that order.
    const auto fields = [](const HDate& t) { return std::tuple<int16_t, int8_t, int8_t>(t.year, t.month, t.day); };
    for (const HDate& a : dates)
        for (const HDate& b : dates) {
            const int expected = fields(a) < fields(b) ? -1 : fields(b) < fields(a) ? 1 : 0;
            // ASSERT ends the test at the first wrong pair; the 512 dates make 262144 pairs, too
            // many to report one by one.
            ASSERT_EQ(a.Compare(b), expected);
        }
}

// Each row is walked forward and back, so PrevDay must find the length of the month before:
// 2024-3-1 goes back to 2-29, but 1900-3-1 to 2-28. There is a year 0, the day after -1-12-31
// being 0-1-1.
TEST(HDateTest, NextDayAndPrevDayRollMonthsAndYears)
{
    const struct {
        HDate from, to;
    } steps[] = {
        {MakeDate(2023, 12, 31), MakeDate(2024, 1, 1)}, {MakeDate(2023, 2, 28), MakeDate(2023, 3, 1)},
        {MakeDate(2024, 2, 28), MakeDate(2024, 2, 29)}, {MakeDate(2024, 2, 29), MakeDate(2024, 3, 1)},
        {MakeDate(1900, 2, 28), MakeDate(1900, 3, 1)},  {MakeDate(2000, 2, 28), MakeDate(2000, 2, 29)},
        {MakeDate(2023, 4, 30), MakeDate(2023, 5, 1)},  {MakeDate(2023, 1, 30), MakeDate(2023, 1, 31)},
        {MakeDate(2023, 1, 31), MakeDate(2023, 2, 1)},  {MakeDate(1989, 1, 7), MakeDate(1989, 1, 8)},
        {MakeDate(2019, 4, 30), MakeDate(2019, 5, 1)},  {MakeDate(-1, 12, 31), MakeDate(0, 1, 1)},
    };
    for (const auto& step : steps) {
        HDate date = step.from;
        EXPECT_TRUE(date.NextDay()) << Show(step.from);
        EXPECT_EQ(Show(date), Show(step.to));
        EXPECT_TRUE(date.PrevDay()) << Show(step.to);
        EXPECT_EQ(Show(date), Show(step.from));
    }
}

TEST(HDateTest, NextDayOfTheNoneDateChangesNothing)
{
    HDate date = HDate::None();
    EXPECT_FALSE(date.NextDay());
    EXPECT_EQ(date, HDate::None());
}

// The argument is the day to land on. Zero means the first day when going forward and the last day
// when going back, so 2024-3-15 goes back to 2-29. A day the month lacks is stored as it is and
// reported with false.
TEST(HDateTest, MonthStepsDoNotClampTheDay)
{
    HDate date = MakeDate(2023, 1, 31);
    EXPECT_FALSE(date.NextMonth(31));
    EXPECT_EQ(Show(date), "2023-2-31");

    date = MakeDate(2023, 12, 15);
    EXPECT_TRUE(date.NextMonth(0));
    EXPECT_EQ(Show(date), "2024-1-1");

    date = MakeDate(2024, 3, 15);
    EXPECT_TRUE(date.PrevMonth(0));
    EXPECT_EQ(Show(date), "2024-2-29");

    date = MakeDate(2024, 1, 15);
    EXPECT_TRUE(date.PrevMonth(10));
    EXPECT_EQ(Show(date), "2023-12-10");
}

TEST(HDateTest, WeekdaysMatchPythonFrom1970To2037)
{
    std::ostringstream input;
    std::string expected;
    HDate date = MakeDate(1970, 1, 1);
    // The loop ends only because NextDay moves the date on; a step that stood still would run
    // forever.
    while (date.year <= 2037) {
        // The casts keep the month and day bytes from being streamed as characters.
        input << "d " << date.year << ' ' << int(date.month) << ' ' << int(date.day) << '\n';
        expected += std::to_string(date.GetDayOfWeek()) + '\n';
        date.NextDay();
    }
    EXPECT_EQ(RunPythonReference("local_time_reference.py", input.str()), expected);
}

// Weekdays count from 0 for Sunday, which 2023-2-26 was, and -1 means unknown.
TEST(HDateTest, WeekdayIsUnknownOutsideItsYearsAndForInvalidDates)
{
    EXPECT_EQ(MakeDate(2023, 2, 26).GetDayOfWeek(), 0);
    EXPECT_EQ(MakeDate(2038, 1, 1).GetDayOfWeek(), -1);
    EXPECT_EQ(MakeDate(1969, 12, 31).GetDayOfWeek(), -1);
    EXPECT_EQ(MakeDate(2023, 2, 29).GetDayOfWeek(), -1);
    EXPECT_EQ(HDate::None().GetDayOfWeek(), -1);
}

// A step moves at least one day, so asking for Monday on a Monday moves seven. It also ends after
// seven days when no weekday matches, either because the number asked for is outside 0 to 6 or
// because the weekdays of those dates are unknown, as in 1969.
TEST(HDateTest, WeekdayStepsAlwaysMoveAndStopAtTheWeekday)
{
    const struct {
        HDate from;
        int weekday;
        bool forward;
        HDate to;
    } cases[] = {
        {MakeDate(2023, 2, 27), 1, true, MakeDate(2023, 3, 6)},    // a Monday to the next Monday
        {MakeDate(2023, 2, 26), 3, true, MakeDate(2023, 3, 1)},
        {MakeDate(2023, 3, 1), 5, false, MakeDate(2023, 2, 24)},
        {MakeDate(2023, 2, 27), 1, false, MakeDate(2023, 2, 20)},
        {MakeDate(2023, 2, 27), -1, true, MakeDate(2023, 3, 6)},
        {MakeDate(2023, 2, 27), 9, false, MakeDate(2023, 2, 20)},
        {MakeDate(1969, 12, 20), 3, true, MakeDate(1969, 12, 27)},  // weekday unknown: 7 days
        {MakeDate(2023, 12, 29), 1, true, MakeDate(2024, 1, 1)},
    };
    for (const auto& c : cases) {
        HDate date = c.from;
        EXPECT_TRUE(c.forward ? date.NextWeekday(c.weekday) : date.PrevWeekday(c.weekday)) << Show(c.from);
        EXPECT_EQ(Show(date), Show(c.to)) << Show(c.from) << " weekday " << c.weekday;
    }
}

// The arguments name the month and day to land on. February 29 becomes 28 even when the new year
// is a leap year, such as 2024. Values of zero or below fall back to January 1 going forward and
// December 31 going back. April 31 is stored and still returns true, so true does not promise a
// valid date.
TEST(HDateTest, YearStepsUseFallbacksAndAvoidFebruary29)
{
    const struct {
        HDate from;
        bool forward;
        int month, day;
        HDate to;
    } cases[] = {
        {MakeDate(2023, 6, 15), true, 2, 29, MakeDate(2024, 2, 28)},
        {MakeDate(2025, 6, 15), false, 2, 29, MakeDate(2024, 2, 28)},
        {MakeDate(2023, 6, 15), true, 0, 0, MakeDate(2024, 1, 1)},
        {MakeDate(2023, 6, 15), false, 0, -3, MakeDate(2022, 12, 31)},
        {MakeDate(2023, 6, 15), true, 4, 31, MakeDate(2024, 4, 31)},  // no validity test
    };
    for (const auto& c : cases) {
        HDate date = c.from;
        EXPECT_TRUE(c.forward ? date.NextYear(c.month, c.day) : date.PrevYear(c.month, c.day));
        EXPECT_EQ(Show(date), Show(c.to));
    }
}

// A refused step must leave the date as it was, month and day included.
TEST(HDateTest, YearStepsStopAtTheLimits)
{
    HDate date = MakeDate(32767, 5, 5);
    EXPECT_FALSE(date.NextYear(1, 1));
    EXPECT_EQ(Show(date), "32767-5-5");
    date = MakeDate(-32767, 5, 5);
    EXPECT_FALSE(date.PrevYear(1, 1));
    EXPECT_EQ(Show(date), "-32767-5-5");
}

TEST(HDateTest, SetTodayFollowsTheProgramClock)
{
    SetNow(1582977600);  // 2020-02-29 12:00:00 UTC: the same date in all test zones
    HDate today{};
    EXPECT_TRUE(today.SetToday());
    // No fixture unsets the clock in this file, so it is done here, before later tests read the
    // time.
    SetNow(0);
    EXPECT_EQ(Show(today), "2020-2-29");
}

} // namespace
