// The strict readers of typed input, as tables of accepted and refused
// texts, with the parts too large for their fields that must not wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"

namespace {

// Date and time readers set their output to None when they refuse a text, while the number and
// span readers leave it untouched. The checks below rely on that difference.
bool IsNone(const HDate& date)
{
    return date == HDate::None();
}

bool IsNone(const HTime& time)
{
    return time == HTime::None();
}

} // namespace

TEST(DBValueParse, NumbersInTheStrictDecimalForm)
{
    // The second column is the highest number of digits allowed after the point, so "0.5" fails at
    // 0. At most 15 digits are taken in all: "12345678901234.5" has 15 and passes,
    // "12345678901234.56" has 16 and fails. A zero may not lead another digit, and "-0" needs a
    // fraction. The point may come first, but not after a minus sign. The last row is a full-width
    // digit, which is not an ASCII digit.
    const struct {
        const char* text;
        int decimals;
        bool accepted;
        double value;
    } cases[] = {
        {"0.5", 0, false, 0},
        {"0.5", 1, true, 0.5},
        {"05", 2, false, 0},
        {"00", 0, false, 0},
        {"0", 0, true, 0},
        {"-0.5", 1, true, -0.5},
        {"-0", 0, false, 0},
        {"-0", 2, false, 0},
        {"-0.0", 1, true, -0.0},
        {".5", 1, true, 0.5},
        {".5", 0, false, 0},
        {"-.5", 1, false, 0},
        {".", 1, false, 0},
        {"-", 0, false, 0},
        {"", 0, false, 0},
        {"+1", 0, false, 0},
        {" 1", 0, false, 0},
        {"1 ", 0, false, 0},
        {"1.", 2, false, 0},
        {"1.2.3", 3, false, 0},
        {"1.234", 2, false, 0},
        {"1.23", 2, true, 1.23},
        {"1e5", 0, false, 0},
        {"123456789012345", 0, true, 123456789012345.0},
        {"1234567890123456", 0, false, 0},
        {"12345678901234.5", 1, true, 12345678901234.5},
        {"12345678901234.56", 2, false, 0},
        {".123456789012345", 15, true, 0.123456789012345},
        {"-999999999999999", 0, true, -999999999999999.0},
        {"１", 0, false, 0},
    };
    for (const auto& c : cases) {
        // A start value that no row expects shows that a refused text leaves the output as it was.
        double out = 42;
        EXPECT_EQ(ParseNumberText(c.text, static_cast<int>(std::strlen(c.text)), c.decimals, out), c.accepted)
            << c.text << " at " << c.decimals;
        EXPECT_EQ(out, c.accepted ? c.value : 42.0) << c.text;
    }
    // The length bounds the text: what follows it is not read.
    double out = 0;
    EXPECT_TRUE(ParseNumberText("12x", 2, 0, out));
    EXPECT_EQ(out, 12.0);
    // The escape is the octal \000 followed by the character 2, so the text is a one, a zero byte
    // and a two. The given length includes the zero byte, which is refused and does not end the
    // text early.
    EXPECT_FALSE(ParseNumberText("1\0002", 3, 0, out));
    EXPECT_FALSE(ParseNumberText(nullptr, 3, 0, out));
}

TEST(DBValueParse, ValuesAsRealNumbers)
{
    HValue value;
    double out = 0;
    // The decimals argument matters for texts alone: the real 2.25 passes with 0 decimals, while
    // the text "12.5" needs at least one. Dates and empty values are no numbers and are not
    // converted.
    EXPECT_TRUE(GetValueAsDouble(value.SetInt(-7), 0, out));
    EXPECT_EQ(out, -7.0);
    EXPECT_TRUE(GetValueAsDouble(value.SetReal(2.25), 0, out));
    EXPECT_EQ(out, 2.25);
    EXPECT_TRUE(GetValueAsDouble(value.SetString("12.5"), 10, out));
    EXPECT_EQ(out, 12.5);
    EXPECT_FALSE(GetValueAsDouble(value.SetString("12.5"), 0, out));
    EXPECT_FALSE(GetValueAsDouble(value.SetString(""), 0, out));
    EXPECT_FALSE(GetValueAsDouble(value.SetDate(HDate{2024, 1, 1}), 0, out));
    EXPECT_FALSE(GetValueAsDouble(HValue(), 0, out));
}

TEST(DBValueParse, DateTexts)
{
    // The calendar is checked, not just the form: 1900 is no leap year, 2000 is one. Year 0 is
    // accepted, and 32767 is the last year because it is the largest signed 16-bit number. Leading
    // zeros are allowed in any part. The large parts are chosen to look valid if cut to their
    // field: 67536 - 65536 = 2000, and 257 - 256 = 1.
    const struct {
        const char* text;
        bool accepted;
        HDate date;
    } cases[] = {
        {"2024/02/09", true, {2024, 2, 9}},
        {"2024/2/29", true, {2024, 2, 29}},
        {"1900/2/29", false, {}},
        {"2000/2/29", true, {2000, 2, 29}},
        {"2024/2/30", false, {}},
        {"2024/2/", false, {}},
        {"2024//1", false, {}},
        {"/2/1", false, {}},
        {" 2024/2/1", false, {}},
        {"2024/2/1 ", false, {}},
        {"2024/-2/1", false, {}},
        {"2024/2/1/1", false, {}},
        {"2024-02-01", false, {}},
        {"2024/13/1", false, {}},
        {"2024/0/1", false, {}},
        {"2024/1/0", false, {}},
        {"0/1/1", true, {0, 1, 1}},
        {"1/1/1", true, {1, 1, 1}},
        {"1969/12/31", true, {1969, 12, 31}},
        {"2038/1/19", true, {2038, 1, 19}},
        {"32767/12/31", true, {32767, 12, 31}},
        {"0002024/000002/00009", true, {2024, 2, 9}},
        // Parts too large for their bytes are refused, not wrapped.
        {"32768/1/1", false, {}},
        {"67536/1/1", false, {}},
        {"2024/257/1", false, {}},
        {"2024/1/257", false, {}},
        {"99999999999999999999999/1/1", false, {}},
        {"2024/1/99999999999999999999999", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // The start value is a valid date, so finding None afterwards proves that a refusal clears
        // the output.
        HDate out{2000, 1, 1};
        EXPECT_EQ(ParseDateString(c.text, out), c.accepted) << c.text;
        if (c.accepted)
            EXPECT_EQ(out, c.date) << c.text;
        else
            EXPECT_TRUE(IsNone(out)) << c.text;
    }
    HDate out{2000, 1, 1};
    EXPECT_FALSE(ParseDateString(nullptr, out));
    EXPECT_TRUE(IsNone(out));
}

TEST(DBValueParse, TimeTexts)
{
    // The seconds flag follows the second colon and not the digits: "10:20:" is accepted with 0
    // seconds and the flag set. It is set even for a refused text once that colon has been
    // reached, as in "23:59:60", but not for "1::", which already fails at the minutes. 256 and
    // 4294967296 would both become hour 0 if they wrapped.
    const struct {
        const char* text;
        bool accepted;
        HTime time;
        int hasSeconds;
    } cases[] = {
        {"9:5", true, {9, 5, 0, 0}, 0},
        {"09:05:07", true, {9, 5, 7, 0}, 1},
        {"10:20:", true, {10, 20, 0, 0}, 1},
        {"23:59:59", true, {23, 59, 59, 0}, 1},
        {"0:0", true, {0, 0, 0, 0}, 0},
        {"24:00", false, {}, 0},
        {"23:60", false, {}, 0},
        {"23:59:60", false, {}, 1},
        {":10", false, {}, 0},
        {"10:", false, {}, 0},
        {"10", false, {}, 0},
        {"1::", false, {}, 0},
        {"1:2:3:4", false, {}, 1},
        {" 1:02", false, {}, 0},
        {"1:02 ", false, {}, 0},
        {"-1:02", false, {}, 0},
        // Parts too large for their bytes are refused, not wrapped.
        {"256:00", false, {}, 0},
        {"4294967296:00", false, {}, 0},
        {"10:300", false, {}, 0},
        {"10:20:316", false, {}, 1},
        {"", false, {}, 0},
    };
    for (const auto& c : cases) {
        HTime out{1, 2, 3, 4};
        // The flag starts at a value that is neither 0 nor 1, so each row also checks that it is
        // written, even for the empty text.
        int hasSeconds = 7;
        EXPECT_EQ(ParseTimeString(c.text, out, &hasSeconds), c.accepted) << c.text;
        EXPECT_EQ(hasSeconds, c.hasSeconds) << c.text;
        if (c.accepted)
            EXPECT_EQ(out, c.time) << c.text;
        else
            EXPECT_TRUE(IsNone(out)) << c.text;
    }
    HTime out{};
    // The pointer for the flag may be left out.
    EXPECT_TRUE(ParseTimeString("1:2", out));
}

TEST(DBValueParse, DateTimeTexts)
{
    const HDateTime full{{2024, 3, 1}, {10, 20, 30, 0}};
    // A missing time stays None and is not turned into midnight, so a caller can tell a pure date
    // from one at 0:00.
    const HDateTime dateOnly{{2024, 3, 1}, HTime::None()};
    // Blanks in front are skipped if the first one is a space; a text that starts with a tab is
    // refused. Between date and time exactly one space is allowed. A space after the date
    // announces a time, so "2024/3/1 " fails even where the time is optional.
    const struct {
        const char* text;
        bool timeRequired;
        bool accepted;
        HDateTime value;
        int hasSeconds;
    } cases[] = {
        {"2024/3/1 10:20:30", true, true, full, 1},
        {"2024/3/1 10:20", true, true, {{2024, 3, 1}, {10, 20, 0, 0}}, 0},
        {"2024/3/1", true, false, {}, 0},
        {"2024/3/1", false, true, dateOnly, 0},
        {"   2024/3/1 10:20:30", true, true, full, 1},
        {" \t 2024/3/1 10:20:30", true, true, full, 1},
        {" 2024/3/1", false, true, dateOnly, 0},
        {"2024/3/1 ", false, false, {}, 0},
        {"2024/3/1 ", true, false, {}, 0},
        {"2024/3/1  10:20", true, false, {}, 0},
        {"2024/3/1 10:20 ", true, false, {}, 0},
        {"\t2024/3/1 10:20", true, false, {}, 0},
        {"2024/3/1\t10:20", true, false, {}, 0},
        {"2024/2/30 10:20", true, false, {}, 0},
        {"2024/3/1 24:00", true, false, {}, 0},
        {"   ", false, false, {}, 0},
        {"", false, false, {}, 0},
    };
    for (const auto& c : cases) {
        // A refusal clears date and time together: for "2024/3/1 24:00" the valid date is not
        // kept.
        HDateTime out{{2000, 1, 1}, {1, 1, 1, 1}};
        int hasSeconds = 7;
        EXPECT_EQ(ParseDateTimeString(c.text, out, c.timeRequired, &hasSeconds), c.accepted) << c.text;
        EXPECT_EQ(hasSeconds, c.hasSeconds) << c.text;
        EXPECT_EQ(out, c.accepted ? c.value : HDateTime::None()) << c.text;
    }
}

TEST(DBValueParse, TimeSpanTexts)
{
    // The groups count from the right as seconds, minutes, hours and days. The largest total is
    // 24855 * 86400 + 3 * 3600 + 14 * 60 + 7 = 2147483647, and one second more is refused.
    const struct {
        const char* text;
        bool accepted;
        int32_t seconds;
    } cases[] = {
        {"90", true, 90},
        {"1:30", true, 90},
        {"2:00:00", true, 7200},
        {"1:0:0:0", true, 86400},
        // The groups have no range: the last one counts seconds, however many.
        {"0:75", true, 75},
        {"0:75:00", true, 4500},
        {"0", true, 0},
        {"1:2:3:4:5", false, 0},
        {"1::2", false, 0},
        {":1", false, 0},
        {"1:", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {"1 ", false, 0},
        {"", false, 0},
        {"2147483647", true, std::numeric_limits<int32_t>::max()},
        {"24855:3:14:7", true, std::numeric_limits<int32_t>::max()},
        // A total beyond 32 bits is refused rather than wrapped.
        {"2147483648", false, 0},
        {"24855:3:14:8", false, 0},
        {"99999999999999999999999", false, 0},
        {"99999999999999999999:0:0:0", false, 0},
    };
    for (const auto& c : cases) {
        // Unlike a date, a refused span leaves the output alone, and the same goes for the value
        // below. A caller that ignores the result goes on with the old content.
        int32_t seconds = -5;
        EXPECT_EQ(ParseTimeSpanString(c.text, seconds), c.accepted) << c.text;
        EXPECT_EQ(seconds, c.accepted ? c.seconds : -5) << c.text;
        HValue value;
        value.SetString("kept");
        EXPECT_EQ(ParseTimeSpanValue(c.text, value), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(value.GetTag(), HValue::kInteger);
            EXPECT_EQ(value.GetInt(), c.seconds);
        } else {
            EXPECT_STREQ(value.GetText(), "kept");
        }
    }
}

TEST(DBValueParse, DateSpanTexts)
{
    // The part before the comma counts 10000 each and the part after it 100 each: "1,6" gives
    // 10000 + 600 = 10600. The second part is not carried over into the first, so "1,99" gives
    // 19900. At the upper end "214748,36" gives 2147483600, while 37 would give 2147483700 and
    // pass the 32-bit limit of 2147483647.
    const struct {
        const char* text;
        bool accepted;
        int32_t span;
    } cases[] = {
        {"3", true, 30000},
        {"1,6", true, 10600},
        {"0,11", true, 1100},
        {"1,99", true, 19900},
        {"1,2,3", false, 0},
        {",5", false, 0},
        {"5,", false, 0},
        {"-1", false, 0},
        {"1.5", false, 0},
        {"", false, 0},
        {"214748", true, 2147480000},
        {"214748,36", true, 2147483600},
        // A span beyond 32 bits is refused rather than wrapped.
        {"214749", false, 0},
        {"214748,37", false, 0},
        {"9999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        int32_t span = -5;
        EXPECT_EQ(ParseDateSpanString(c.text, span), c.accepted) << c.text;
        EXPECT_EQ(span, c.accepted ? c.span : -5) << c.text;
        // The value starts empty and must still be empty after a refusal, which also makes its
        // integer form 0.
        HValue value;
        EXPECT_EQ(ParseDateSpanValue(c.text, value), c.accepted) << c.text;
        EXPECT_EQ(value.GetTag(), c.accepted ? HValue::kInteger : HValue::kEmpty) << c.text;
        EXPECT_EQ(value.GetInt(), c.accepted ? c.span : 0) << c.text;
    }
}

TEST(DBValueParse, DateTimeValuesByFieldType)
{
    HValue out;
    // The type number picks both the reader and the tag of the result: 8 gives a date, 9 a time
    // and 10 both together. The last argument decides whether a failure throws.
    ASSERT_TRUE(ParseDateTimeValue("2024/3/1", 8, out, true));
    EXPECT_EQ(out.GetTag(), HValue::kDate);
    EXPECT_EQ(*out.GetDate(), (HDate{2024, 3, 1}));
    ASSERT_TRUE(ParseDateTimeValue("7:05", 9, out, true));
    EXPECT_EQ(out.GetTag(), HValue::kTime);
    EXPECT_EQ(*out.GetTime(), (HTime{7, 5, 0, 0}));
    ASSERT_TRUE(ParseDateTimeValue("2024/3/1 7:05", 10, out, true));
    EXPECT_EQ(out.GetTag(), HValue::kDateTime);
    EXPECT_EQ(*out.GetDateTime(), (HDateTime{{2024, 3, 1}, {7, 5, 0, 0}}));
    // No text means no value and counts as success.
    ASSERT_TRUE(ParseDateTimeValue("", 10, out, true));
    EXPECT_EQ(out.GetTag(), HValue::kEmpty);
    out.SetInt(1);
    // The missing text is handled before the type is looked at, so even the type 99 succeeds, and
    // the old content is cleared.
    ASSERT_TRUE(ParseDateTimeValue(nullptr, 99, out, true));
    EXPECT_EQ(out.GetTag(), HValue::kEmpty);

    // Each type reports a code of its own. For type 10 a date without a time is refused, and a
    // type that is none of the three gives 101.
    const struct {
        const char* text;
        int type;
        int code;
    } failures[] = {
        {"2024/2/30", 8, 10401}, {"25:00", 9, 10404}, {"2024/3/1", 10, 10415}, {"2024/3/1", 2, 101},
    };
    for (const auto& c : failures) {
        HValue kept;
        kept.SetInt(5);
        // Without throwing, the failure shows in the return value alone, and the value keeps its
        // old content.
        EXPECT_FALSE(ParseDateTimeValue(c.text, c.type, kept, false)) << c.text;
        EXPECT_EQ(kept.GetInt(), 5);
        int code = 0;
        try {
            ParseDateTimeValue(c.text, c.type, kept, true);
        } catch (const HServerException& error) {
            code = error.GetCode();
        }
        EXPECT_EQ(code, c.code) << c.text;
    }
}

TEST(DBValueParse, DateTimeToTimeStampWithinTheCalendarYears)
{
    int32_t expected = 0;
    // The expected stamps are made from the same calendar parts, so the test holds in any time
    // zone.
    ASSERT_EQ(MakeTimeT(expected, 2024, 3, 1, 10, 20, 30), 1);
    int32_t stamp = 0;
    // The last part of the time, here 99, has no place in a stamp of whole seconds and is dropped.
    EXPECT_TRUE(DateTimeToTimeT({{2024, 3, 1}, {10, 20, 30, 99}}, stamp));
    EXPECT_EQ(stamp, expected);

    // A time that is not valid falls back to the date's midnight.
    ASSERT_EQ(MakeTimeT(expected, 2024, 3, 1, 0, 0, 0), 1);
    EXPECT_TRUE(DateTimeToTimeT({{2024, 3, 1}, HTime::None()}, stamp));
    EXPECT_EQ(stamp, expected);
    // One bad part discards the whole time: the hour 10 is not kept when the minute is 60.
    EXPECT_TRUE(DateTimeToTimeT({{2024, 3, 1}, {10, 60, 0, 0}}, stamp));
    EXPECT_EQ(stamp, expected);

    // 24:00:00.00 is the next day's midnight.
    ASSERT_EQ(MakeTimeT(expected, 2024, 3, 2, 0, 0, 0), 1);
    // Hour 24 is valid here with all other parts 0, although the time reader refuses the text
    // "24:00".
    EXPECT_TRUE(DateTimeToTimeT({{2024, 3, 1}, {24, 0, 0, 0}}, stamp));
    EXPECT_EQ(stamp, expected);

    // An invalid date, no date, and years before 1970 or beyond the range of the stamp all fail
    // and leave the output alone; the one check at the end covers the four calls.
    stamp = 77;
    EXPECT_FALSE(DateTimeToTimeT({{2024, 2, 30}, {10, 0, 0, 0}}, stamp));
    EXPECT_FALSE(DateTimeToTimeT(HDateTime::None(), stamp));
    EXPECT_FALSE(DateTimeToTimeT({{1969, 12, 31}, {12, 0, 0, 0}}, stamp));
    EXPECT_FALSE(DateTimeToTimeT({{2040, 1, 1}, {0, 0, 0, 0}}, stamp));
    EXPECT_EQ(stamp, 77);
}
