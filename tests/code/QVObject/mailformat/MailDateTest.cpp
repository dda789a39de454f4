/*
 * Checks the conversion of mail date texts to UTC timestamps, the refusal of malformed ones, and
 * the helpers for numbers, month names and zones. Expected values come from fields turned into a
 * timestamp by timegm, from the server's standard offset when the text has no zone, and from
 * Python's answers to the same texts.
 */
#include "QVObject/mailformat/MailDate.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"

namespace {

bool Parse(const char* text, time_t* out)
{
    HBasicString<> value(text);
    return ParseMailDate(out, value);
}

// Takes calendar numbers, so 2022 and 2 become tm_year 122 and tm_mon 1. timegm reads the fields
// as UTC whatever the process zone is, which keeps the expected values independent of where the
// tests run.
time_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return timegm(&fields);
}

TEST(MailDateTest, AcceptedValues)
{
    const time_t feb1 = Utc(2022, 2, 1, 1, 20, 30);
    // Missing seconds count as 0, hence feb1 - 30. Two-digit years give 2022 for 22, 2038 for 38
    // and 1999 for 99. A negative offset is added to reach UTC: 10:20:30 -0130 is 11:50:30. The
    // unknown zone XYZ counts as offset 0, and so does GMT+9.
    struct Case {
        const char* text;
        time_t expected;
    } cases[] = {
        {"Tue, 1 Feb 2022 10:20:30 +0900", feb1},
        {"1 Feb 22 10:20 JST", feb1 - 30},
        {"tue, 1 feb 22 10:20 jst", feb1 - 30},
        {"  Tue, 1 Feb 2022 10:20:30 +0900 (JST)  ", feb1},
        {"1 Feb 2022 10:20:30 GMT+9", Utc(2022, 2, 1, 10, 20, 30)},
        {"1 Feb 2022 10:20:30 -0130", Utc(2022, 2, 1, 11, 50, 30)},
        {"28 Feb 2022 00:00:00 +0000", Utc(2022, 2, 28, 0, 0, 0)},
        {"29 Feb 2024 23:59:59 +0000", Utc(2024, 2, 29, 23, 59, 59)},
        {"29 Feb 2000 12:00:00 +0000", Utc(2000, 2, 29, 12, 0, 0)},
        {"31 Dec 2021 23:59:59 -0100", Utc(2022, 1, 1, 0, 59, 59)},
        {"19 Jan 2038 03:14:07 +0000", Utc(2038, 1, 19, 3, 14, 7)},
        {"19 Jan 38 12:14:07 +0900", Utc(2038, 1, 19, 3, 14, 7)},
        {"1 Jan 2022 12:00:00 AEDT", Utc(2022, 1, 1, 1, 0, 0)},
        {"1 Jan 99 00:00:00 UT", Utc(1999, 1, 1, 0, 0, 0)},
        {"1 Jan 2022 00:00:00 XYZ", Utc(2022, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        time_t out = 0;
        ASSERT_TRUE(Parse(c.text, &out)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(MailDateTest, ValuesWithoutZoneAreServerStandardTime)
{
    const time_t utc = Utc(2022, 7, 1, 10, 20, 0);
    // The standard offset is expected even in July, when a zone may be on summer time. With an
    // offset of 32400 seconds, 10:20 becomes 01:20 UTC.
    const long offset = GetStandardOffsetSeconds();
    for (const char* text : {"1 Jul 2022 10:20", "1 Jul 2022 10:20:00", "Fri, 1 Jul 2022 10:20"}) {
        time_t out = 0;
        ASSERT_TRUE(Parse(text, &out)) << text;
        EXPECT_EQ(out, utc - offset) << text;
    }
}

TEST(MailDateTest, RefusedValues)
{
    // 03:14:07 on 19 Jan 2038 is the largest signed 32-bit timestamp and is still accepted above;
    // one second more is refused here.
    for (const char* text : {"60 Feb 2022 10:00:00 +0900", "1 Feb 2039 10:00:00 +0900", "1 Feb 2022 24:00:00 +0900",
                             "1 Feb 2022 10:60:00 +0900", "1 Feb 2022 10:00:60 +0900", "Feb 1 2022 10:00:00 +0900",
                             "-1 Feb 2022 10:00:00 +0900", "1 Foo 2022 10:00:00 +0900", "1 Feb 1969 10:00 +0900",
                             "31 Dec 2038 23:00:00 +0000", "19 Jan 2038 03:14:08 +0000", "1 Feb 2022 10:2x", "",
                             "1 Feb 2022",
                             // days the month does not have are refused, not rolled over
                             "31 Feb 2022 00:00:00 +0000", "29 Feb 2023 00:00:00 +0000", "29 Feb 2001 00:00:00 +0000",
                             "31 Apr 2022 00:00:00 +0000", "32 Jan 2022 00:00:00 +0000", "0 Mar 2022 00:00:00 +0000"}) {
        // A marker value: a refused text must leave the caller's variable unwritten.
        time_t out = 12345;
        EXPECT_FALSE(Parse(text, &out)) << text;
        EXPECT_EQ(out, 12345) << text;
    }
}

// Python's email.utils agrees on the dates written with a zone.
TEST(MailDateTest, AgreesWithPythonEmailUtils)
{
    std::vector<std::string> inputs = {
        "Tue, 1 Feb 2022 10:20:30 +0900", "Mon, 20 Nov 1995 19:12:08 -0500", "1 Jan 2000 00:00:00 GMT",
        "Sat, 31 Dec 2011 23:59:59 +0000", "Wed, 15 Mar 2023 08:00:00 EST", "15 Mar 23 08:00 PDT",
        "Thu, 29 Feb 2024 12:34:56 +0530",  "7 Jun 2021 1:02:03 +0100",
    };
    std::string input;
    for (const std::string& text : inputs) {
        input += text + "\n";
    }
    // One run of the script answers for the whole list, so its output lines must come in input
    // order, one decimal timestamp per text.
    std::istringstream expected(RunPythonReference("parse_mail_dates.py", input));
    for (const std::string& text : inputs) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line)) << "python gave no answer";
        time_t out = 0;
        ASSERT_TRUE(Parse(text.c_str(), &out)) << text;
        EXPECT_EQ(std::to_string(out), line) << text;
    }
}

TEST(MailDateTest, FieldHelpers)
{
    HBasicString<> text("12 : rest");
    long n = 0;
    // A separator that is not found leaves the text uncut, so the next call can still take 12 from
    // it; success removes the number, the separator and the blanks around it.
    EXPECT_FALSE(TakeNumberBefore(text, ',', &n));
    EXPECT_TRUE(TakeNumberBefore(text, ':', &n));
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(text.GetText(), "rest");
    EXPECT_EQ(ParseMonthName(HBasicString<>("DEC")), 12);
    // The whole word has to match, in either case; 0 means no such month.
    EXPECT_EQ(ParseMonthName(HBasicString<>("Dece")), 0);
    // Offsets are in minutes: 780 is 13 hours, 450 is seven and a half.
    EXPECT_EQ(MailTimeZoneList::FindOffset("nzdt"), 780);
    EXPECT_EQ(MailTimeZoneList::FindOffset("JT"), 450);
    EXPECT_EQ(MailTimeZoneList::FindOffset(""), 0);
    EXPECT_EQ(MailTimeZoneList::FindOffset("Z"), 0);
}

}  // namespace
