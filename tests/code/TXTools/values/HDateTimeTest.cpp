// Tests of HDateTime and the local-time conversions under the TZ the test
// runs in (Asia/Tokyo, UTC, America/New_York), checked against Python's
// zoneinfo as the reference.
#include "TXTools/values/HDateTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "ExpectAscending.h"
#include "PythonReference.h"
#include "TXTools/values/LocalTime.h"

namespace {

// Converts between wall clocks and 32-bit time stamps and compares the answers with those of a
// Python script. An input line starting with w holds a wall clock and asks for its stamp, one
// starting with t holds a stamp and asks for its wall clock; the expected text collects this
// code's own answers in the same order. Other tests compare one conversion with another and so
// need no fixed numbers for each time zone. The rest cover ordering, validity and the limits of
// the range.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Writes the six fields in the form used in the script's input and output, and also serves to
// compare two values. Hundredths are left out, and the casts keep the bytes from being streamed as
// characters.
std::string Fields(const HDateTime& value)
{
    std::ostringstream out;
    out << value.date.year << ' ' << int(value.date.month) << ' ' << int(value.date.day) << ' '
        << int(value.time.hour) << ' ' << int(value.time.minute) << ' ' << int(value.time.second);
    return out.str();
}

// Sets the hundredths to 0 and ignores the validity result of Set.
HDateTime Make(int year, int month, int day, int hour, int minute, int second)
{
    HDateTime value{};
    value.Set(year, month, day, hour, minute, second, 0);
    return value;
}

// Wall clocks around the epoch, the 32-bit limits in each test zone, the New
// York changes of 2023 (gap 02:00-03:00 on March 12, overlap 01:00-02:00 on
// November 5), leap days and the end-of-day hour 24.
const HDateTime kWallClocks[] = {
    Make(1970, 1, 1, 0, 0, 0),     Make(1970, 1, 1, 9, 0, 0),     Make(1969, 12, 31, 23, 59, 59),
    Make(1969, 12, 31, 19, 0, 0),  Make(2038, 1, 19, 3, 14, 7),   Make(2038, 1, 19, 3, 14, 8),
    Make(2038, 1, 19, 12, 14, 7),  Make(2038, 1, 19, 12, 14, 8),  Make(2038, 1, 18, 22, 14, 7),
    Make(2038, 1, 18, 22, 14, 8),  Make(1901, 12, 13, 20, 45, 52), Make(1901, 12, 13, 20, 45, 51),
    Make(1901, 12, 14, 5, 45, 52), Make(1901, 12, 14, 5, 45, 51), Make(1901, 12, 13, 15, 45, 52),
    Make(1901, 12, 13, 15, 45, 51), Make(2023, 3, 12, 1, 59, 59),  Make(2023, 3, 12, 2, 0, 0),
    Make(2023, 3, 12, 2, 30, 0),   Make(2023, 3, 12, 3, 0, 0),    Make(2023, 11, 5, 0, 59, 59),
    Make(2023, 11, 5, 1, 0, 0),    Make(2023, 11, 5, 1, 30, 0),   Make(2023, 11, 5, 1, 59, 59),
    Make(2023, 11, 5, 2, 0, 0),    Make(2000, 2, 29, 12, 0, 0),   Make(1900, 3, 1, 0, 0, 0),
    Make(2024, 2, 29, 23, 59, 59), Make(2023, 12, 31, 24, 0, 0),  Make(1989, 1, 8, 0, 0, 0),
};

const int32_t kTimeStamps[] = {
    0, -1, 1, kMax, kMax - 1, kMin, kMin + 1, 1678604399, 1678604400, 1699162200, 1699165800,
    1699163999, 1699167599, 1699167600, 951782400, 946684799, 1234567890, 600188400, 1556636400,
};

TEST(HDateTimeTest, GetTimeTMatchesPython)
{
    std::string input;
    std::string expected;
    for (const HDateTime& wall : kWallClocks) {
        input += "w " + Fields(wall) + '\n';
        expected += std::to_string(wall.GetTimeT()) + '\n';
    }
    // The input is added to the message so that a differing line can be traced to its question.
    EXPECT_EQ(RunPythonReference("local_time_reference.py", input), expected) << input;
}

TEST(HDateTimeTest, SetTimeTMatchesPython)
{
    std::string input;
    std::string expected;
    for (int32_t stamp : kTimeStamps) {
        HDateTime value{};
        EXPECT_TRUE(value.SetTimeT(stamp)) << stamp;
        // A time stamp counts whole seconds, and Fields does not show the hundredths, so they need
        // their own check.
        EXPECT_EQ(value.time.hundredths, 0);
        input += "t " + std::to_string(stamp) + '\n';
        expected += Fields(value) + '\n';
    }
    EXPECT_EQ(RunPythonReference("local_time_reference.py", input), expected) << input;
}

// Every hour of 2023 both ways, which crosses both daylight-saving changes
// of New York.
TEST(HDateTimeTest, HourlySweepOf2023MatchesPython)
{
    // Begins one day before 2023 starts in UTC and covers 367 days, a spare day at each end of the
    // 365. The local year is thus covered whole in zones ahead of UTC and behind it.
    const int32_t start = 1672531200 - 86400;
    std::string input;
    std::string expected;
    for (int32_t stamp = start; stamp < start + 367 * 86400; stamp += 3600) {
        HDateTime value{};
        value.SetTimeT(stamp);
        // The second question uses the wall clock just computed. In a repeated hour its stamp may
        // differ from the one started with, so the expected text takes the answer of GetTimeT and
        // not stamp.
        input += "t " + std::to_string(stamp) + "\nw " + Fields(value) + '\n';
        expected += Fields(value) + '\n' + std::to_string(value.GetTimeT()) + '\n';
    }
    EXPECT_EQ(RunPythonReference("local_time_reference.py", input), expected);
}

TEST(HDateTimeTest, RoundTripThroughTheTimeStampKeepsTheWallClock)
{
    for (int32_t stamp : kTimeStamps) {
        HDateTime value{};
        ASSERT_TRUE(value.SetTimeT(stamp));
        HDateTime again{};
        // Wall clocks are compared, not stamps, because two stamps can share one: 1699162200 and
        // 1699165800 both read 1:30 in New York on 2023-11-5, and GetTimeT can return just one of
        // them.
        ASSERT_TRUE(again.SetTimeT(value.GetTimeT()));
        EXPECT_EQ(Fields(again), Fields(value)) << stamp;
    }
}

// The C library's mktime answers an ambiguous wall clock by the offset of its
// previous call; the conversion must not depend on what ran before.
TEST(HDateTimeTest, AmbiguousWallClockDoesNotDependOnEarlierConversions)
{
    const HDateTime ambiguous = Make(2023, 11, 5, 1, 30, 0);
    // The result is dropped on purpose. The call is there to leave a summer offset behind in the C
    // library, and the January call below does the same with a winter one.
    Make(2023, 7, 1, 12, 0, 0).GetTimeT();
    const int32_t afterSummer = ambiguous.GetTimeT();
    Make(2023, 1, 1, 12, 0, 0).GetTimeT();
    const int32_t afterWinter = ambiguous.GetTimeT();
    EXPECT_EQ(afterSummer, afterWinter);
}

TEST(HDateTimeTest, GetTimeTFailsOutsideThe32BitRange)
{
    HDateTime value{};
    // Starting from the wall clock of the limit itself makes the test fit each zone. The seconds
    // are 7 at the upper and 52 at the lower limit, so a step of one stays within the minute and
    // gives a valid time just outside the range.
    ASSERT_TRUE(value.SetTimeT(kMax));
    value.time.second = static_cast<uint8_t>(value.time.second + 1);
    EXPECT_EQ(value.GetTimeT(), -1);
    ASSERT_TRUE(value.SetTimeT(kMin));
    EXPECT_EQ(value.GetTimeT(), kMin);
    value.time.second = static_cast<uint8_t>(value.time.second - 1);
    EXPECT_EQ(value.GetTimeT(), -1);
}

TEST(HDateTimeTest, CompareUsesTheDateFirstThenTheTime)
{
    // Hour 24 sorts after the other times of its own date, as the fields are compared without
    // rolling over to the next day.
    const HDateTime ordered[] = {HDateTime::None(), Make(1989, 1, 7, 23, 59, 59), Make(1989, 1, 8, 0, 0, 0),
                                 Make(1989, 1, 8, 0, 0, 1), Make(1989, 1, 8, 24, 0, 0)};
    ExpectAscending(ordered);
}

// Set stores the fields even when it returns false, which is why the date and the time can be
// judged separately afterwards.
TEST(HDateTimeTest, ValidityOfEachPart)
{
    HDateTime value{};
    EXPECT_TRUE(value.Set(2024, 2, 29, 24, 0, 0, 0));
    EXPECT_FALSE(value.Set(2023, 2, 29, 10, 0, 0, 0));
    EXPECT_FALSE(value.IsDateValid());
    EXPECT_TRUE(value.IsTimeValid());
    EXPECT_FALSE(value.Set(2023, 2, 28, 23, 60, 0, 0));
    EXPECT_TRUE(value.IsDateValid());
    EXPECT_FALSE(value.IsTimeValid());
    EXPECT_FALSE(HDateTime::None().IsValid());
}

// Years outside 1970 to 2037 give 0 here, unlike HDate's GetDaysInMonth, which answers 28 for
// February 1900.
TEST(LocalTimeTest, DaysInMonthCoversOnly1970To2037)
{
    const struct {
        int year, month, days;
    } cases[] = {{2024, 2, 29}, {2023, 2, 28}, {2000, 2, 29}, {2038, 1, 0}, {1969, 12, 0},
                 {1970, 1, 31}, {2037, 12, 31}, {2023, 13, 0}, {2023, 0, 0}, {2023, 4, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

// The expected stamp comes from GetTimeT on an equal wall clock, so one table serves each zone.
// Hour 24 is accepted just as 24:00:00 and means midnight of the next day: 2024-2-29 24:00 equals
// 2024-3-1 0:00. For 2037-12-31 that next day lies in 2038, beyond the accepted years, so the call
// returns 0.
TEST(LocalTimeTest, MakeTimeTChecksFieldsAndRollsHour24Over)
{
    const struct {
        int year, month, day, hour, minute, second;
        int result;
        HDateTime same;  // the wall clock whose time stamp it must give
    } cases[] = {
        {2023, 12, 31, 24, 0, 0, 1, Make(2024, 1, 1, 0, 0, 0)},
        {2024, 2, 29, 24, 0, 0, 1, Make(2024, 3, 1, 0, 0, 0)},
        {2023, 7, 1, 12, 0, 0, 1, Make(2023, 7, 1, 12, 0, 0)},  // daylight saving in New York
        {2023, 3, 12, 2, 30, 0, 1, Make(2023, 3, 12, 2, 30, 0)},
        {1970, 1, 1, 0, 0, 0, 1, Make(1970, 1, 1, 0, 0, 0)},
        {2037, 12, 31, 24, 0, 0, 0, {}},
        {2023, 2, 29, 10, 0, 0, 0, {}},
        {2023, 1, 1, 24, 0, 1, 0, {}},
        {2023, 1, 1, 24, 1, 0, 0, {}},
        {2023, 1, 1, 25, 0, 0, 0, {}},
        {2023, 1, 1, 23, 60, 0, 0, {}},
        {2023, 1, 1, 23, 0, 60, 0, {}},
        {2023, 13, 1, 0, 0, 0, 0, {}},
        {2023, 1, 0, 0, 0, 0, 0, {}},
        {1969, 12, 31, 0, 0, 0, 0, {}},
        {2038, 1, 1, 0, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        // The start value matches no expected stamp, so a call that returns 1 without storing a
        // result is noticed.
        int32_t stamp = 12345;
        EXPECT_EQ(MakeTimeT(stamp, c.year, c.month, c.day, c.hour, c.minute, c.second), c.result)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
        if (c.result) {
            EXPECT_EQ(stamp, c.same.GetTimeT());
        }
    }
}

} // namespace
