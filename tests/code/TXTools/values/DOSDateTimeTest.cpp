// The DOS date and time stamps of ZIP entries: known encodings at the ends
// of their ranges, and the way back to a local time stamp (checked with the
// C library's own localtime under each test zone).
#include "TXTools/values/DOSDateTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(DOSDateTimeTest, EncodesDatesAndTimes)
{
    const struct {
        int year, month, day;
        uint16_t date;
    } dates[] = {
        {1980, 1, 1, 0x0021},
        {2024, 2, 29, 0x585D},
        {2107, 12, 31, 0xFF9F},
    };
    for (const auto& d : dates)
        EXPECT_EQ(d.date, MakeDOSDate(d.year, d.month, d.day)) << d.year;
    const struct {
        int hour, minute, second;
        uint16_t time;
    } times[] = {
        {0, 0, 0, 0x0000},
        {12, 34, 57, 0x645C},  // odd seconds round down
        {23, 59, 58, 0xBF7D},
    };
    for (const auto& t : times)
        EXPECT_EQ(t.time, MakeDOSTime(t.hour, t.minute, t.second)) << t.hour;
}

TEST(DOSDateTimeTest, ConvertsBackAsLocalTime)
{
    int32_t stamp = 0;
    ASSERT_TRUE(DOSDateTimeToTimeStamp(MakeDOSDate(2021, 7, 4), MakeDOSTime(18, 5, 42), stamp));
    const time_t seconds = stamp;
    std::tm local{};
    ASSERT_NE(nullptr, localtime_r(&seconds, &local));
    EXPECT_EQ(2021, local.tm_year + 1900);
    EXPECT_EQ(7, local.tm_mon + 1);
    EXPECT_EQ(4, local.tm_mday);
    EXPECT_EQ(18, local.tm_hour);
    EXPECT_EQ(5, local.tm_min);
    EXPECT_EQ(42, local.tm_sec);
}

}  // namespace
