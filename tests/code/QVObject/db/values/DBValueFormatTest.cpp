// Field value texts: numbers, dates, times, spans, selections, line breaks
// and the comparison of two values, as tables of cases. The checks against
// Python's decimal and datetime over random values are in
// DBValueReferenceTest.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "db/DBValueTestSupport.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueFormatSpans.h"
#include "db/RequestClock.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"

namespace {

// Real, Integer and String fix the kind of the value explicitly, because the formatters treat the
// kinds differently: a real is rounded to the precision, while an integer or a text keeps the
// digits it has.
HValue Real(double number)
{
    HValue value;
    value.SetReal(number);
    return value;
}

HValue Integer(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

HValue String(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

// The flags stand in the order day, hour, minute, second. The initializers are positional, so
// reordering the members of HTimeSpanUnits would silently change what these constants select.
constexpr HTimeSpanUnits kAllUnits{true, true, true, true};
constexpr HTimeSpanUnits kDayHour{true, true, false, false};
constexpr HTimeSpanUnits kHourMinute{false, true, true, false};
constexpr HTimeSpanUnits kMinuteOnly{false, false, true, false};
constexpr HTimeSpanUnits kSecondOnly{false, false, false, true};
constexpr HTimeSpanUnits kDayOnly{true, false, false, false};
// Selecting no unit is a precondition failure, used below to check that the time span functions
// raise server code 101.
constexpr HTimeSpanUnits kNoUnit{false, false, false, false};

} // namespace

// The minus style replaces the sign of a negative number and leaves a positive one alone. Its name
// matches in either case, and an empty style gives the plain minus. Reals round half to even, so
// 0.125 at two decimals gives 0.12 and 2.5 at none gives 2; a negative precision counts as zero.
// The text "-12345.678" keeps its three decimals although the precision is 1.
TEST(DBValueFormat, NumberDisplayWithCommasAndMinusStyles)
{
    const struct {
        HValue value;
        int precision;
        bool commas;
        const char* style;
        const char* expected;
    } cases[] = {
        {Real(-1234.5), 1, true, "Parentheses", "(1,234.5)"},
        {Real(-1234.5), 1, true, "Triangle2", "▲1,234.5"},
        {Real(-1234.5), 1, true, "Triangle1", "△1,234.5"},
        {Real(-1234.5), 1, true, "triangle1", "△1,234.5"},
        {Real(-1234.5), 1, true, "Minus", "-1,234.5"},
        {Real(-1234.5), 1, true, "", "-1,234.5"},
        {Real(-1234.5), 1, false, "PARENTHESES", "(1234.5)"},
        {Real(1234.5), 1, true, "Parentheses", "1,234.5"},
        {Real(1234567.891), 2, true, "", "1,234,567.89"},
        {Real(0.125), 2, false, "", "0.12"},
        {Real(2.5), 0, false, "", "2"},
        {Real(1.5), -3, false, "", "2"},
        {Integer(-1234567), 3, true, "Triangle2", "▲1,234,567"},
        {Integer(999), 0, true, "", "999"},
        {String("-12345.678"), 1, true, "Parentheses", "(12,345.678)"},
        {String("abc1234"), 0, true, "", "abc1,234"},
        {String(""), 2, true, "Parentheses", ""},
        {HValue(), 2, true, "Parentheses", ""},
    };
    for (const auto& c : cases) {
        // The buffer starts with old content so that a formatter that appends, or returns early on
        // an empty value without clearing it, fails the comparison.
        HBasicString<> out("stale");
        FormatNumberDisplay(c.value, c.precision, c.commas, String(c.style), out);
        EXPECT_EQ(Text(out), c.expected) << c.value.GetString() << " style " << c.style;
    }
    // A date is not a number, so its number text is empty, and the old content of the buffer must
    // go as well.
    HValue date;
    date.SetDate(HDate{2024, 1, 2});
    HBasicString<> out("stale");
    EXPECT_EQ(Text(FormatNumberValue(date, 2, out)), "");
}

// Grouping counts from the right end of the integer digits and puts no comma straight after a sign
// or at the front: "-123" and "123456" become "-123" and "123,456". Digits after a point stay
// ungrouped, and "1234,5", which already holds a comma, stays as it is.
TEST(DBValueFormat, ThousandsSeparatorsOnlyInTheIntegerDigits)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"1234567", "1,234,567"}, {"-1234.5678", "-1,234.5678"}, {"-123", "-123"}, {"123456", "123,456"},
        {"1000.000001", "1,000.000001"}, {"", ""}, {"12.3.45678", "12.3.45678"}, {"x.1234", "x.1234"},
        {"-0.5", "-0.5"}, {"1234,5", "1234,5"},
    };
    for (const auto& c : cases) {
        HBasicString<> text(c.text);
        // The text is edited in place, so the case's own literal is copied into a buffer first.
        InsertThousandsSeparators(text);
        EXPECT_EQ(Text(text), c.expected) << c.text;
    }
    HBasicString<> out;
    // The magnitude of the smallest 64-bit integer does not fit in int64_t, so code that negates
    // the number before grouping its digits would overflow here.
    EXPECT_EQ(Text(FormatIntegerWithCommas(std::numeric_limits<int64_t>::min(), out)), "-9,223,372,036,854,775,808");
    EXPECT_EQ(Text(FormatIntegerWithCommas(0, out)), "0");
}

// Rounding down means toward zero, so -1.99 at one decimal gives -1.9, not -2.0. Plain scaling is
// not enough: 0.29 * 100 is slightly below 29 in binary and would be cut to 0.28. 2.675 is stored
// just below the tie and gives 2.67. 1e20 scaled by 100 exceeds 64-bit integers and must come back
// unchanged.
TEST(DBValueFormat, RoundingToDecimalsAndTheFieldsRoundDown)
{
    const struct {
        double number;
        int decimals;
        bool down;
        double expected;
    } cases[] = {
        {-1.99, 1, true, -1.9}, {-1.99, 1, false, -2.0}, {0.29, 2, true, 0.29}, {1.999999, 0, true, 1.0},
        {-0.5, 0, true, 0.0}, {2.675, 2, false, 2.67}, {1e20, 2, true, 1e20}, {123.456, 20, true, 123.456},
        {5.5, -1, false, 6.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToDecimals(c.number, c.decimals, c.down), c.expected) << c.number << " at " << c.decimals;

    FieldSettings number("Number");
    number.Set("Decimal", 1);
    FieldSettings calc("Calc");
    calc.Set("Decimal", 1);
    // Without RoundDown both kinds of field round to the nearest, so -1.99 at one decimal gives
    // -2.0.
    EXPECT_EQ(RoundFieldNumber(-1.99, number), -2.0);
    EXPECT_EQ(RoundFieldNumber(-1.99, calc), -2.0);
    calc.Calculator().Set("RoundDown", "1");
    // The setting is read from the field's calculator: the same number is now cut to -1.9.
    EXPECT_EQ(RoundFieldNumber(-1.99, calc), -1.9);
    // Only a calculated field rounds down.
    number.Calculator().Set("RoundDown", "1");
    EXPECT_EQ(RoundFieldNumber(-1.99, number), -2.0);

    // A broken count of decimals keeps the number as it is, in a text of
    // bounded length.
    number.Set("Decimal", -1);
    // A field differs here from RoundToDecimals, which takes a negative count as zero decimals and
    // would turn 0.1 into 0.
    EXPECT_EQ(RoundFieldNumber(0.1, number), 0.1);
    HBasicString<> out;
    // The requested precision of 2^30 is capped. The smallest subnormal is 2^-1074, whose exact
    // decimal form needs 1074 decimals; with "0." in front that makes 1076 characters.
    EXPECT_EQ(FormatNumberValue(Real(5e-324), 1 << 30, out).GetLength(), 1076);
    // The exact decimal form of the smallest subnormal, Python's
    // format(Decimal(5e-324), ".1074f").
    EXPECT_TRUE(Text(out).starts_with("0.000"));
    EXPECT_TRUE(Text(out).ends_with("419718265533447265625"));
}

// Year, month, day and hour are written without padding, minutes and seconds with two digits. The
// last flag adds the seconds.
TEST(DBValueFormat, DateAndTimeTexts)
{
    HBasicString<> out;
    EXPECT_EQ(Text(FormatDateValue(HDate{2024, 2, 9}, out)), "2024/2/9");
    EXPECT_EQ(Text(FormatDateValue(HDate{-5, 12, 31}, out)), "-5/12/31");
    const HDateTime evening{{1969, 12, 31}, {9, 5, 7, 0}};
    EXPECT_EQ(Text(FormatDateTimeValue(evening, out, true)), "1969/12/31 9:05:07");
    EXPECT_EQ(Text(FormatDateTimeValue(evening, out, false)), "1969/12/31 9:05");
    EXPECT_EQ(Text(FormatTimeValue(HTime{0, 0, 9, 0}, out, true)), "0:00:09");
    EXPECT_EQ(Text(FormatTimeValue(HTime{23, 59, 59, 0}, out, false)), "23:59");

    FieldSettings field("DateTime");
    // A field whose Second setting is unset shows no seconds; setting it to 1 below adds them to
    // both the date-time and the time text.
    EXPECT_EQ(Text(FormatFieldDateTime(evening, out, field)), "1969/12/31 9:05");
    EXPECT_EQ(Text(FormatFieldTime(evening.time, out, field)), "9:05");
    field.Set("Second", 1);
    EXPECT_EQ(Text(FormatFieldDateTime(evening, out, field)), "1969/12/31 9:05:07");
    EXPECT_EQ(Text(FormatFieldTime(evening.time, out, field)), "9:05:07");
}

// FormatRequestDateTime gets no moment as an argument and must take it from the request clock. The
// expected text is built from the same moment through local time, so the test holds in whatever
// time zone it runs.
TEST(DBValueFormat, TheRequestDateTimeIsTheRequestsOwnMoment)
{
    RequestClock clock;
    clock.requestTime = 1700000000;
    HDateTime local = HDateTime::None();
    ASSERT_TRUE(local.SetTimeT(clock.requestTime));
    HBasicString<> expected;
    HBasicString<> out;
    EXPECT_EQ(Text(FormatRequestDateTime(out, true)), Text(FormatDateTimeValue(local, expected, true)));
    EXPECT_EQ(Text(FormatRequestDateTime(out, false)), Text(FormatDateTimeValue(local, expected, false)));
}

// The span is rounded to a multiple of the smallest selected unit, toward plus infinity when up is
// set and toward minus infinity otherwise. So -90 seconds in minutes gives -60 or -120, and 5401
// seconds in hours and minutes goes up from 90 to 91 minutes, 5460. At the 32-bit limit, 24856
// days would overflow, so the result stays at 24855 days, 2147472000.
TEST(DBValueFormat, TimeSpanRoundingTowardTheChosenInfinity)
{
    const struct {
        int32_t seconds;
        HTimeSpanUnits units;
        bool up;
        int32_t expected;
    } cases[] = {
        {-90, kMinuteOnly, false, -120},
        {-90, kMinuteOnly, true, -60},
        {90, kMinuteOnly, false, 60},
        {90, kMinuteOnly, true, 120},
        {90, kSecondOnly, false, 90},
        {120, kMinuteOnly, true, 120},
        {5401, kHourMinute, true, 5460},
        {3599, kDayHour, false, 0},
        {-1, kDayOnly, false, -86400},
        // Beyond 32 bits the span stays one unit nearer zero.
        {std::numeric_limits<int32_t>::max(), kDayOnly, true, 2147472000},
        {std::numeric_limits<int32_t>::min(), kMinuteOnly, false, -2147483640},
        {std::numeric_limits<int32_t>::min(), kMinuteOnly, true, -2147483640},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTimeSpan(c.seconds, c.units, c.up), c.expected) << c.seconds << " up " << c.up;
    EXPECT_EQ(ServerCode([] { RoundTimeSpan(90, kNoUnit, false); }), 101);

    FieldSettings field("TimeSpan");
    field.Set("UnitMinute", 1);
    // Without RoundUp a field rounds toward minus infinity, also for negative spans.
    EXPECT_EQ(RoundFieldTimeSpan(-90, field), -120);
    field.Set("RoundUp", 1);
    EXPECT_EQ(RoundFieldTimeSpan(-90, field), -60);
}

// Spans are rounded toward minus infinity before they are split, so -90 seconds shows as -2
// minutes. The largest selected unit takes everything above it: 360000 seconds without days is 100
// hours. In the colon form days are unpadded and the other units have at least two digits. The
// smallest 32-bit span shows as -24856 days, a count that RoundTimeSpan cannot return in seconds.
TEST(DBValueFormat, TimeSpanTextsInEachLanguage)
{
    const struct {
        int32_t seconds;
        HTimeSpanUnits units;
        const char* colon;
        const char* japanese;
        const char* english;
    } cases[] = {
        {93784, kAllUnits, "1:02:03:04", "1日2時間3分4秒", "1d2h3m4s"},
        {5400, kHourMinute, "01:30", "1時間30分", "1h30m"},
        {-90, kMinuteOnly, "-02", "-2分", "-2m"},
        {93600, kDayHour, "1:02", "1日2時間", "1d2h"},
        {360000, kHourMinute, "100:00", "100時間0分", "100h0m"},
        {59, kSecondOnly, "59", "59秒", "59s"},
        {0, kAllUnits, "0:00:00:00", "0日0時間0分0秒", "0d0h0m0s"},
        {std::numeric_limits<int32_t>::min(), kDayOnly, "-24856", "-24856日", "-24856d"},
        {std::numeric_limits<int32_t>::min(), kSecondOnly, "-2147483648", "-2147483648秒", "-2147483648s"},
    };
    for (const auto& c : cases) {
        HBasicString<> out("stale");
        EXPECT_EQ(Text(FormatTimeSpanValue(c.seconds, out, c.units)), c.colon) << c.seconds;
        EXPECT_EQ(Text(FormatTimeSpanDisplay(c.seconds, out, "JP", c.units)), c.japanese) << c.seconds;
        EXPECT_EQ(Text(FormatTimeSpanDisplay(c.seconds, out, "en", c.units)), c.english) << c.seconds;
        // An unknown language, like a null one, falls back to the colon form.
        EXPECT_EQ(Text(FormatTimeSpanDisplay(c.seconds, out, "fr", c.units)), c.colon) << c.seconds;
        EXPECT_EQ(Text(FormatTimeSpanDisplay(c.seconds, out, nullptr, c.units)), c.colon) << c.seconds;
    }
    HBasicString<> out;
    EXPECT_EQ(ServerCode([&] { FormatTimeSpanValue(60, out, kNoUnit); }), 101);
    EXPECT_EQ(ServerCode([&] { FormatTimeSpanDisplay(60, out, "en", kNoUnit); }), 101);

    FieldSettings field("TimeSpan");
    field.Set("UnitHour", 1).Set("UnitMinute", 1);
    EXPECT_EQ(Text(FormatFieldTimeSpan(5400, out, field)), "01:30");
}

// A date span packs years, months and days as decimal digits: 10502 is 1 year, 5 months, 2 days.
// Rounding up raises the smallest shown unit if anything below it is left, and carries: 11101 is 1
// year, 11 months, 1 day and becomes 2 years, 0 months. Unlike time spans, it works on the
// magnitude, so -10502 becomes -1,6. With months alone the years are dropped, not converted,
// giving 6 rather than 18.
TEST(DBValueFormat, DateSpanTextsWithRoundingUp)
{
    const struct {
        int32_t span;
        bool up;
        bool years;
        bool months;
        const char* neutral;
        const char* japanese;
        const char* english;
    } cases[] = {
        {10502, true, true, true, "1,6", "1年6ヶ月", "1y6m"},
        {10502, true, true, false, "2", "2年", "2y"},
        {10502, false, true, true, "1,5", "1年5ヶ月", "1y5m"},
        {11, true, true, true, "0,1", "0年1ヶ月", "0y1m"},
        {11, false, true, true, "0,0", "0年0ヶ月", "0y0m"},
        {11101, true, true, true, "2,0", "2年0ヶ月", "2y0m"},
        {30000, true, true, false, "3", "3年", "3y"},
        {-10502, true, true, true, "-1,6", "-1年6ヶ月", "-1y6m"},
        {10502, true, false, true, "6", "6ヶ月", "6m"},
        {std::numeric_limits<int32_t>::min(), false, true, true, "-214748,36", "-214748年36ヶ月", "-214748y36m"},
    };
    for (const auto& c : cases) {
        HBasicString<> out("stale");
        EXPECT_EQ(Text(FormatDateSpanValue(c.span, out, c.up, c.years, c.months)), c.neutral) << c.span;
        EXPECT_EQ(Text(FormatDateSpanDisplay(c.span, out, "", c.up, c.years, c.months)), c.neutral) << c.span;
        EXPECT_EQ(Text(FormatDateSpanDisplay(c.span, out, "jp", c.up, c.years, c.months)), c.japanese) << c.span;
        EXPECT_EQ(Text(FormatDateSpanDisplay(c.span, out, "EN", c.up, c.years, c.months)), c.english) << c.span;
    }
    FieldSettings field("Calc");
    field.Set("RoundUp", 1).Set("UnitYear", 1);
    HBasicString<> out;
    // The field supplies both the rounding and the units; with years alone, the 5 months and 2
    // days left over raise 1 to 2.
    EXPECT_EQ(Text(FormatFieldDateSpan(10502, out, field)), "2");
}

// Each option found in the value is placed once, in option order; the remaining items follow in
// their given order. That is why "B,A,X,B" becomes "A,B,X,B", with the second B behind X, unless
// unique drops it. Empty items vanish, and matching is case-sensitive, so "a" counts as no option.
TEST(DBValueFormat, SelectionsFollowTheOptionOrder)
{
    const struct {
        const char* value;
        bool unique;
        const char* expected;
    } cases[] = {
        {"B,A,X,B", false, "A,B,X,B"}, {"B,A,X,B", true, "A,B,X"}, {"", false, ""},
        {",,A,,", false, "A"},         {"Z,Y,A", false, "A,Z,Y"},  {"A,A,A", true, "A"},
        {"A,A,A", false, "A,A,A"},     {"a,A", false, "A,a"},      {"X,X,B", true, "B,X"},
    };
    FieldSettings field("CheckBoxList");
    field.Options({"A", "B"});
    for (const auto& c : cases) {
        HBasicString<> out("stale");
        EXPECT_EQ(Text(FormatSelectValue(c.value, field, out, c.unique)), c.expected) << c.value;
    }
    FieldSettings noOptions("Select");
    HBasicString<> out;
    // Without options there is no order to impose, so the items keep theirs. A null text below
    // yields an empty result.
    EXPECT_EQ(Text(FormatSelectValue("B,A", noOptions, out, false)), "B,A");
    EXPECT_EQ(Text(OrderSelectItems(nullptr, {"A"}, out, true)), "");
}

// NormalizeToCRLF adds a carriage return to a bare line feed and leaves existing pairs and lone
// carriage returns alone. FlattenLineBreaks turns a pair into one space, and a lone character of
// either kind into one space too, so "\r\r\n" gives two.
TEST(DBValueFormat, LineBreaks)
{
    const struct {
        const char* text;
        const char* crlf;
        const char* flat;
    } cases[] = {
        {"a\nb", "a\r\nb", "a b"},          {"a\r\nb", "a\r\nb", "a b"},      {"\n\n", "\r\n\r\n", "  "},
        {"a\rb\n", "a\rb\r\n", "a b "},     {"\r\r\n", "\r\r\n", "  "},        {"", "", ""},
        {"日本\n語", "日本\r\n語", "日本 語"},
    };
    for (const auto& c : cases) {
        HBasicString<> out("stale");
        EXPECT_EQ(Text(NormalizeToCRLF(c.text, out)), c.crlf) << c.text;
        EXPECT_EQ(Text(FlattenLineBreaks(c.text, out)), c.flat) << c.text;
    }
}

TEST(DBValueFormat, ComparingTwoValuesOfAField)
{
    FieldSettings number("Number");
    number.Set("Decimal", 2);
    FieldSettings text("Text");
    FieldSettings select("Select");
    FieldSettings date("Date");
    HValue day1;
    day1.SetDate(HDate{2024, 1, 1});
    HValue day2;
    // A date before 1970 checks that the order also holds for days before the Unix epoch.
    day2.SetDate(HDate{1960, 5, 5});
    const struct {
        HValue a;
        FieldSettings* field;
        HValue b;
        bool exact;
        int expected;
    } cases[] = {
        {HValue(), &number, HValue(), false, 0},
        {HValue(), &number, Real(1), false, -1},
        {Real(1), &number, String(""), false, 1},
        {Real(1.004), &number, Real(1.0), false, 0},
        {Real(1.004), &number, Real(1.0), true, 1},
        {Real(-3), &number, Real(2), false, -1},
        {Integer(2), &number, Real(2.0), true, 0},
        {String("a\nb"), &text, String("a\r\nb"), false, 0},
        {String("a\nb"), &text, String("a b"), false, -1},
        {String("b"), &select, String("a"), false, 1},
        {String("\xE3\x81\x82"), &select, String("z"), false, 1},
        // Two values that are not texts keep their own texts apart.
        {Integer(10), &select, Integer(9), false, -1},
        {day1, &date, day2, false, 1},
        {day2, &date, day1, false, -1},
        {day1, &date, day1, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareFieldValues(c.a, *c.field, c.b, *c.field, c.exact), c.expected)
            << c.a.GetString() << " vs " << c.b.GetString();

    // Each side rounds by its own field.
    FieldSettings coarse("Number");
    // The field without a Decimal setting rounds 1.4 to 1, equal to the other side. With the
    // fields swapped, 1.4 keeps its decimal and is greater.
    EXPECT_EQ(CompareFieldValues(Real(1.4), coarse, Real(1.0), number, false), 0);
    EXPECT_EQ(CompareFieldValues(Real(1.4), number, Real(1.0), coarse, false), 1);
}
