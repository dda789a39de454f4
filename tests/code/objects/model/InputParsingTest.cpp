// Dates and times typed by users: the accepted forms, the refused ones (out
// of range parts are refused, not wrapped), what is left in the output on
// refusal, and the blank check of required fields.
#include "objects/model/InputParsing.h"

#include <gtest/gtest.h>

#include "TXTools/values/HDateTime.h"
#include "ThrownCode.h"

TEST(InputParsingTest, ParseDateReadsYearMonthDay)
{
    struct Case {
        const char* text;
        int year;  // 0: refused
        int month;
        int day;
    } cases[] = {
        {"2024/2/29", 2024, 2, 29},
        {"2023/2/29", 0, 0, 0},
        {"2023/02/03", 2023, 2, 3},
        {" 2023/ +2/ 3", 2023, 2, 3},  // leading blanks and a sign
        {"2023/2/3x", 2023, 2, 3},     // reading stops at the first non-digit
        {"2023/2/3/4", 2023, 2, 3},
        {"-5/1/1", -5, 1, 1},
        {"/2/3", 0, 0, 0},
        {"2023//3", 0, 0, 0},
        {"2023/2/", 0, 0, 0},  // an empty day reads as 0
        {"2023/2", 0, 0, 0},
        {"2023-2-3", 0, 0, 0},
        {"2023/13/1", 0, 0, 0},
        {"2023/0/1", 0, 0, 0},
        {"2023/1/32", 0, 0, 0},
        {"2023/257/1", 0, 0, 0},   // would wrap to month 1 in 8 bits
        {"67559/1/1", 0, 0, 0},    // would wrap to 2023 in 16 bits
        {"2023/1/4294967297", 0, 0, 0},
        {"-32768/1/1", 0, 0, 0},   // the none year
        {"32767/12/31", 32767, 12, 31},
        {"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HDate date{2000, 1, 1};
        int answer = ParseDate(c.text, date);
        EXPECT_EQ(answer != 0, c.year != 0);
        HDate expected = c.year != 0 ? HDate{static_cast<int16_t>(c.year), static_cast<uint8_t>(c.month),
                                             static_cast<uint8_t>(c.day)}
                                     : HDate::None();
        EXPECT_EQ(date, expected);
    }
    HDate date{2000, 1, 1};
    EXPECT_EQ(ParseDate(nullptr, date), 0);
    EXPECT_EQ(date, HDate::None());
}

TEST(InputParsingTest, ParseTimeReadsHourMinuteAndSecond)
{
    struct Case {
        const char* text;
        int hour;  // -1: refused
        int minute;
        int second;
    } cases[] = {
        {"9:5", 9, 5, 0},
        {"09:05:07", 9, 5, 7},
        {"9:", 9, 0, 0},
        {"9:5:", 9, 5, 0},
        {"24:00", 24, 0, 0},
        {"24:00:00", 24, 0, 0},
        {"24:00:01", -1, 0, 0},
        {"24:01", -1, 0, 0},
        {"23:59:59", 23, 59, 59},
        {"23:60", -1, 0, 0},
        {"23:59:60", -1, 0, 0},
        {"-1:00", -1, 0, 0},
        {"0:-1", -1, 0, 0},
        {"256:00", -1, 0, 0},  // would wrap to 0 in 8 bits
        {"12:30:15:99", 12, 30, 15},
        {"9", -1, 0, 0},
        {":30", -1, 0, 0},
        {"9::30", -1, 0, 0},
        {"", -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HTime time{1, 2, 3, 4};
        EXPECT_EQ(ParseTime(c.text, time) != 0, c.hour >= 0);
        HTime expected = c.hour >= 0 ? HTime{static_cast<uint8_t>(c.hour), static_cast<uint8_t>(c.minute),
                                             static_cast<uint8_t>(c.second), 0}
                                     : HTime::None();
        EXPECT_EQ(time, expected);
    }
}

TEST(InputParsingTest, ParseDateTimeNeedsOneBlankBetweenTwoParts)
{
    struct Case {
        const char* text;
        int answer;
    } cases[] = {
        {"2024/2/29 9:30", 1},
        {"2024/2/29 24:00", 1},
        {"2024/2/29 ", 0},   // nothing after the blank
        {" 2024/2/29 9:30", 0},
        {"2024/2/29", 0},
        {"2023/2/29 9:30", 0},
        {"2024/2/29 9:60", 0},
        {"2024/2/29  9:30", 1},  // the number reading skips the second blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HDateTime dateTime{};
        EXPECT_EQ(ParseDateTime(c.text, dateTime) != 0, c.answer != 0);
    }
    HDateTime dateTime{};
    ASSERT_TRUE(ParseDateTime("2024/2/29 9:30:15", dateTime));
    EXPECT_EQ(dateTime, (HDateTime{HDate{2024, 2, 29}, HTime{9, 30, 15, 0}}));
}

TEST(InputParsingTest, CheckNotBlankRefusesTextsOfWhiteSpaceOnly)
{
    struct Case {
        const char* text;
        bool blank;
    } cases[] = {
        {"", true},
        {nullptr, true},
        {" \t\r\n\v\f", true},
        {"\xE3\x80\x80\xE3\x80\x80", true},  // ideographic spaces
        {" x ", false},
        {"\xE3\x80\x80" "a", false},
        {"\xC2\xA0", false},  // no-break space is not white space here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(ThrownCode<HServerException>([&] { CheckNotBlank(c.text); }), c.blank ? 10204 : -1);
    }
}
