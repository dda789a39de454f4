// The calendar arithmetic of calculated fields: the cases users meet (month
// ends, leap days, a day's end at 24:00, ages), the stops at the ends of the
// 16-bit years and 32-bit seconds, and random moments of the years 1 to 9999
// checked against Python's datetime and dateutil's relativedelta
// (fixtures/calc_date_reference.py).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "db/DBDateTestSupport.h"
#include "db/DBValueTestSupport.h"
#include "db/ReferenceCases.h"
#include "QVObject/db/calc/DBCalcDates.h"
#include "TXTools/values/HDateTime.h"

namespace {

// The two ends of a span in seconds. Negating kMin32 does not fit into 32 bits, so subtracting it
// needs wider arithmetic.
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// Parts are written without leading zeros, so the tables below say "2024-3-1".
std::string Show(const HDate& date)
{
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

// The hundredths are shown so that a result that wrongly keeps them differs from the expected
// text.
std::string Show(const HTime& time)
{
    return std::to_string(time.hour) + ":" + std::to_string(time.minute) + ":" + std::to_string(time.second) + "." +
           std::to_string(time.hundredths);
}

std::string Show(const HDateTime& moment)
{
    return Show(moment.date) + " " + Show(moment.time);
}

// "-" when the operation gives no result.
template <class Value, class Operation>
std::string Outcome(Operation operation)
{
    // The caller names Value, which also picks the fitting Show. The output is shown only after
    // success, so what a refused operation leaves in it does not matter.
    Value out{};
    return operation(out) ? Show(out) : "-";
}

// A refused operation gives "-", which no number prints as, so it cannot be mistaken for 0
// seconds.
std::string Seconds(const std::function<bool(int32_t&)>& operation)
{
    int32_t out = 0;
    return operation(out) ? std::to_string(out) : "-";
}

int Int(const std::string& text)
{
    return std::stoi(text);
}

// Reads the three fields from the given index on; MomentAt reads six, the date followed by the
// time.
HDate DateAt(const Fields& f, size_t at)
{
    return D(Int(f[at]), Int(f[at + 1]), Int(f[at + 2]));
}

HTime TimeAt(const Fields& f, size_t at)
{
    return T(Int(f[at]), Int(f[at + 1]), Int(f[at + 2]));
}

HDateTime MomentAt(const Fields& f, size_t at)
{
    return HDateTime{DateAt(f, at), TimeAt(f, at + 3)};
}

// Joins fields with commas in the form the Joined functions give. Text from three or six fields
// contains commas and so never equals the "-" of a refused operation; the checks that use it fail
// on a refusal.
std::string Expected(const Fields& f, size_t from, size_t count)
{
    std::string text;
    for (size_t at = from; at < from + count; ++at)
        text += (at > from ? "," : "") + f[at];
    return text;
}

std::string Joined(const HDate& date)
{
    return std::to_string(date.year) + "," + std::to_string(date.month) + "," + std::to_string(date.day);
}

// Leaves out the hundredths, so a check that cares about them has to look at them itself.
std::string Joined(const HTime& time)
{
    return std::to_string(time.hour) + "," + std::to_string(time.minute) + "," + std::to_string(time.second);
}

// An empty text means agreement.
std::string Problem(const std::string& got, const std::string& expected)
{
    return got == expected ? "" : "got " + got + ", expected " + expected;
}

// Field 1 is the sign, 2 to 4 the date, 5 the seconds and 6 to 8 the expected date.
std::string CheckDateSeconds(const Fields& f)
{
    HDate out{};
    const bool done = f[1] == "+" ? AddSecondsToDate(DateAt(f, 2), Int(f[5]), out)
                                  : SubtractSecondsFromDate(DateAt(f, 2), Int(f[5]), out);
    return Problem(done ? Joined(out) : "-", Expected(f, 6, 3));
}

// Fields 2 to 7 are the moment, 8 the seconds and 9 to 14 the expected moment.
std::string CheckDateTimeSeconds(const Fields& f)
{
    HDateTime out{};
    const bool done = f[1] == "+" ? AddSecondsToDateTime(MomentAt(f, 2), Int(f[8]), out)
                                  : SubtractSecondsFromDateTime(MomentAt(f, 2), Int(f[8]), out);
    // Joined does not show hundredths, so without this test a result that kept them would pass.
    if (done && out.time.hundredths != 0)
        return "hundredths kept";
    return Problem(done ? Joined(out.date) + "," + Joined(out.time) : "-", Expected(f, 9, 6));
}

std::string CheckTimeSeconds(const Fields& f)
{
    HTime out{};
    const bool done = f[1] == "+" ? AddSecondsToTime(TimeAt(f, 2), Int(f[5]), out)
                                  : SubtractSecondsFromTime(TimeAt(f, 2), Int(f[5]), out);
    return Problem(done ? Joined(out) : "-", Expected(f, 6, 3));
}

// Fields 2 to 7 and 8 to 13 are the two moments and 14 the distance. The kinds that take a date
// use just the date part of their moment.
std::string CheckDiff(const Fields& f)
{
    const HDateTime a = MomentAt(f, 2);
    const HDateTime b = MomentAt(f, 8);
    const std::map<std::string, std::function<bool(int32_t&)>> kinds = {
        {"dd", [&](int32_t& s) { return DiffDates(a.date, b.date, s); }},
        {"ddt", [&](int32_t& s) { return DiffDateAndDateTime(a.date, b, s); }},
        {"dtd", [&](int32_t& s) { return DiffDateTimeAndDate(a, b.date, s); }},
        {"dtdt", [&](int32_t& s) { return DiffDateTimes(a, b, s); }},
    };
    // An unknown kind makes at() throw instead of passing unnoticed. The expected field is
    // compared as it stands, so here "-" can be a correct answer.
    return Problem(Seconds(kinds.at(f[1])), f[14]);
}

// There is no field for a sign or kind here, so the first time already starts at field 1.
std::string CheckTimeDiff(const Fields& f)
{
    return Problem(Seconds([&](int32_t& s) { return DiffTimes(TimeAt(f, 1), TimeAt(f, 4), s); }), f[7]);
}

// One reference line checks two functions: the plain date against the first three expected fields,
// the moment against all six. That works because a span of years, months and days leaves the time
// of day alone.
std::string CheckDateSpan(const Fields& f)
{
    const HDateTime start = MomentAt(f, 2);
    const char* text = f[8].c_str();
    HDate date{};
    HDateTime moment{};
    const bool add = f[1] == "+";
    const bool dateDone = add ? AddDateSpanToDate(start.date, text, date) : SubtractDateSpanFromDate(start.date, text, date);
    const bool momentDone =
        add ? AddDateSpanToDateTime(start, text, moment) : SubtractDateSpanFromDateTime(start, text, moment);
    const std::string expected = Expected(f, 9, 6);
    // The texts are strung together, so a failure of both functions shows up as both.
    std::string problems = Problem(dateDone ? Joined(date) : "-", Expected(f, 9, 3));
    problems += Problem(momentDone ? Joined(moment.date) + "," + Joined(moment.time) : "-", expected);
    return problems;
}

// Fields 1 to 12 are the two moments and 13 to 15 the year, month and rounding settings. Field 16
// packs four switches as digits: "0100" turns on the hour alone. Field 17 is the expected distance
// or error code.
std::string CheckUnits(const Fields& f)
{
    FieldSettings field("CurTimeCalc");
    field.Set("UnitYear", Int(f[13])).Set("UnitMonth", Int(f[14])).Set("RoundUp", Int(f[15]));
    const std::string& units = f[16];
    field.Set("UnitDay", units[0] - '0').Set("UnitHour", units[1] - '0');
    field.Set("UnitMinute", units[2] - '0').Set("UnitSecond", units[3] - '0');
    std::string got;
    const int code = ServerCode([&] {
        got = Seconds([&](int32_t& out) { return DiffWithUnits(field, MomentAt(f, 1), MomentAt(f, 7), out); });
    });
    // An error code takes the place of the distance, since nothing was assigned to the text when
    // the call threw.
    return Problem(code != 0 ? std::to_string(code) : got, f[17]);
}

} // namespace

TEST(DBCalcDates, SecondsAddedToDatesTimesAndDateTimes)
{
    // A plain date counts from its midnight, and only the day of the result is kept. kMin32 is
    // 24855 days, 3 hours, 14 minutes and 8 seconds back: from 2024-3-1 the odd hours reach into
    // one more day, so the result lies 24856 days earlier. Taking the same value away goes 24855
    // days forward, and the hours are dropped.
    const struct {
        HDate date;
        int32_t seconds;
        bool add;
        std::string expected;
    } dates[] = {
        {D(2024, 3, 1), 3600, false, "2024-2-29"},  // an hour before a date is the day before
        {D(2024, 3, 1), 3600, true, "2024-3-1"},    // an hour after it is the same day
        {D(2024, 3, 1), 86400, false, "2024-2-29"}, {D(2023, 12, 31), 86400, true, "2024-1-1"},
        {D(2024, 3, 1), -3600, true, "2024-2-29"},  {D(2024, 3, 1), -3600, false, "2024-3-1"},
        {D(1969, 12, 31), 86400, true, "1970-1-1"}, {D(2038, 1, 19), 86400 * 365, true, "2039-1-19"},
        {D(2024, 3, 1), kMin32, true, "1956-2-11"}, {D(2024, 3, 1), kMin32, false, "2092-3-19"},
        {D(32767, 12, 31), 86400, true, "-"},      // past the last year a date holds
        {D(-32767, 1, 1), 1, false, "-"},          {D(2024, 2, 30), 0, true, "-"},
        {HDate::None(), 0, true, "-"},
    };
    for (const auto& c : dates) {
        const std::string got = Outcome<HDate>([&](HDate& out) {
            return c.add ? AddSecondsToDate(c.date, c.seconds, out) : SubtractSecondsFromDate(c.date, c.seconds, out);
        });
        EXPECT_EQ(got, c.expected) << Show(c.date) << (c.add ? " + " : " - ") << c.seconds;
    }

    // Times wrap around midnight in both directions. kMin32 leaves 3:14:08 after whole days, and
    // 12:00:00 less that is 8:45:52; kMax32 leaves one second less. 24:00:00 is accepted and comes
    // back as 0:00, but one second later is no valid time.
    const struct {
        HTime time;
        int32_t seconds;
        bool add;
        std::string expected;
    } times[] = {
        {T(23, 30, 0), 3600, true, "0:30:0.0"},  {T(0, 30, 0), 3600, false, "23:30:0.0"},
        {T(24, 0, 0), 0, true, "0:0:0.0"},       {T(24, 0, 0), 1, false, "23:59:59.0"},
        {T(12, 0, 0), kMin32, true, "8:45:52.0"}, {T(12, 0, 0), kMax32, false, "8:45:53.0"},
        {T(24, 0, 1), 0, true, "-"},             {T(12, 60, 0), 0, true, "-"},
    };
    for (const auto& c : times) {
        const std::string got = Outcome<HTime>([&](HTime& out) {
            return c.add ? AddSecondsToTime(c.time, c.seconds, out) : SubtractSecondsFromTime(c.time, c.seconds, out);
        });
        EXPECT_EQ(got, c.expected) << Show(c.time) << (c.add ? " + " : " - ") << c.seconds;
    }

    // The first row drops its 55 hundredths. From 2037-12-31 23:00, kMax32 adds 24855 days and
    // 3:14:07, which passes midnight once more and crosses 2100, a year without a leap day, to
    // reach 2106-1-20 2:14:07.
    const struct {
        HDateTime moment;
        int32_t seconds;
        bool add;
        std::string expected;
    } moments[] = {
        {{D(2024, 2, 28), {12, 0, 0, 55}}, 43200, true, "2024-2-29 0:0:0.0"},
        {DT(2024, 3, 1), 1, false, "2024-2-29 23:59:59.0"},
        // 24:00 is the next day's start, also when nothing is taken from it.
        {DT(2024, 1, 1, 24), 0, false, "2024-1-2 0:0:0.0"},
        {DT(2024, 1, 1, 24), 86400, false, "2024-1-1 0:0:0.0"},
        {DT(2024, 1, 1, 24), 0, true, "2024-1-2 0:0:0.0"},
        {DT(1900, 2, 28, 23, 59, 59), 1, true, "1900-3-1 0:0:0.0"},
        {DT(2037, 12, 31, 23), kMax32, true, "2106-1-20 2:14:7.0"},
        {DT(32767, 12, 31, 23), 3600, true, "-"},
        {{D(2024, 1, 1), {25, 0, 0, 0}}, 0, true, "-"},
    };
    for (const auto& c : moments) {
        const std::string got = Outcome<HDateTime>([&](HDateTime& out) {
            return c.add ? AddSecondsToDateTime(c.moment, c.seconds, out)
                         : SubtractSecondsFromDateTime(c.moment, c.seconds, out);
        });
        EXPECT_EQ(got, c.expected) << Show(c.moment) << (c.add ? " + " : " - ") << c.seconds;
    }
}

TEST(DBCalcDates, DistancesInSeconds)
{
    // Distances are the first argument minus the second, and a date counts as its midnight:
    // 2024-1-2 less 2024-1-1 18:00 is 6 hours, 21600. Hundredths are cut off on each side before
    // subtracting, so 1.99 less 0.01 gives 1. Results outside 32 bits are refused, not wrapped: -1
    // less kMax32 is exactly kMin32 and still fits, but kMin32 less 1 does not.
    const struct {
        std::string name;
        std::function<bool(int32_t&)> operation;
        std::string expected;
    } cases[] = {
        {"across a leap day", [](int32_t& s) { return DiffDateTimes(DT(2024, 3, 1), DT(2024, 2, 28, 12), s); }, "129600"},
        {"reversed", [](int32_t& s) { return DiffDateTimes(DT(2024, 2, 28, 12), DT(2024, 3, 1), s); }, "-129600"},
        {"hundredths ignored",
         [](int32_t& s) { return DiffDateTimes({D(2024, 1, 1), {0, 0, 1, 99}}, {D(2024, 1, 1), {0, 0, 0, 1}}, s); }, "1"},
        {"dates", [](int32_t& s) { return DiffDates(D(1970, 1, 1), D(1969, 12, 31), s); }, "86400"},
        {"date and date-time", [](int32_t& s) { return DiffDateAndDateTime(D(2024, 1, 2), DT(2024, 1, 1, 18), s); }, "21600"},
        {"date-time and date", [](int32_t& s) { return DiffDateTimeAndDate(DT(2024, 1, 1, 18), D(2024, 1, 2), s); }, "-21600"},
        {"24:00 is the next day", [](int32_t& s) { return DiffDateTimes(DT(2024, 1, 1, 24), DT(2024, 1, 2), s); }, "0"},
        {"the most seconds hold", [](int32_t& s) { return DiffDateTimes(DT(2038, 1, 19, 3, 14, 7), DT(1970, 1, 1), s); },
         std::to_string(kMax32)},
        {"one more does not", [](int32_t& s) { return DiffDateTimes(DT(2038, 1, 19, 3, 14, 8), DT(1970, 1, 1), s); }, "-"},
        {"nor a long way back", [](int32_t& s) { return DiffDates(D(1, 1, 1), D(9999, 12, 31), s); }, "-"},
        {"an invalid date", [](int32_t& s) { return DiffDates(D(2023, 2, 29), D(2023, 2, 28), s); }, "-"},
        {"no date", [](int32_t& s) { return DiffDateAndDateTime(HDate::None(), DT(2024, 1, 1), s); }, "-"},
        {"times", [](int32_t& s) { return DiffTimes(T(8, 0, 0), T(17, 30, 0), s); }, "-34200"},
        {"end of day", [](int32_t& s) { return DiffTimes(T(24, 0, 0), T(0, 0, 0), s); }, "86400"},
        {"an invalid time", [](int32_t& s) { return DiffTimes(HTime::None(), T(0, 0, 0), s); }, "-"},
        {"spans", [](int32_t& s) { return AddSpans(kMax32 - 1, 1, s); }, std::to_string(kMax32)},
        {"a sum past 32 bits", [](int32_t& s) { return AddSpans(kMax32, 1, s); }, "-"},
        {"a difference past 32 bits", [](int32_t& s) { return SubtractSpans(kMin32, 1, s); }, "-"},
        {"the lowest span", [](int32_t& s) { return SubtractSpans(-1, kMax32, s); }, std::to_string(kMin32)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Seconds(c.operation), c.expected) << c.name;
}

TEST(DBCalcDates, DateSpansMoveByYearsMonthsAndDays)
{
    // A span reads years, months, days. Months are applied first and shortened to the month's end,
    // then the days: 2023-12-15 plus "0,1,17" goes to 2024-1-15 and on to 2024-2-1. Unlike months
    // and days, a negative year count does move the date.
    const struct {
        HDate date;
        const char* span;
        bool add;
        std::string expected;
    } cases[] = {
        {D(2024, 1, 31), "0,1,0", true, "2024-2-29"},
        {D(2023, 1, 31), "0,1,0", true, "2023-2-28"},
        {D(2024, 1, 31), "1,2", true, "-"},  // one comma
        {D(2024, 1, 31), "", true, "-"},
        {D(2024, 2, 29), "1,0,0", true, "2025-2-28"},
        {D(2024, 2, 29), "4,0,1", true, "2028-3-1"},
        {D(2023, 12, 15), "0,1,17", true, "2024-2-1"},
        {D(2024, 3, 31), "0,1,0", false, "2024-2-29"},
        {D(2024, 3, 1), "0,0,1", false, "2024-2-29"},
        {D(1969, 12, 31), "0,0,1", true, "1970-1-1"},
        {D(2024, 5, 10), "x,y,z", true, "2024-5-10"},    // parts without digits are 0
        {D(2024, 5, 10), "0,-1,-5", true, "2024-5-10"},  // negative counts move nothing
        {D(2024, 5, 10), "-4,0,0", true, "2020-5-10"},
        {D(2024, 5, 10), "0,12000000000000,0", true, "32767-12-31"},
        {D(32766, 12, 31), "0,0,1", true, "32767-12-31"},
        {D(32766, 11, 30), "0,1,0", true, "32766-12-30"},
        {D(2024, 5, 10), "40000,0,0", true, "32767-12-31"},
        {D(2024, 5, 10), "99999999999999999999,0,0", true, "32767-12-31"},
        {D(2024, 5, 10), "0,0,9223372036854775807", true, "32767-12-31"},
        {D(2024, 5, 10), "2025,0,0", false, "0-1-1"},
        {D(2024, 5, 10), "2024,4,10", false, "0-1-1"},
        {D(2024, 5, 10), "2024,4,9", false, "0-1-1"},
        {D(2024, 5, 10), "2024,4,8", false, "0-1-2"},
        {D(2024, 5, 10), "0,0,999999999999", false, "0-1-1"},
        {D(2024, 5, 10), "-40000,0,0", false, "32767-12-31"},
        {D(2024, 2, 30), "0,0,0", true, "-"},  // an invalid date moves nowhere
        {HDate::None(), "0,1,0", false, "-"},
    };
    // Spans too large for the calendar stop at its ends and still succeed. Taking "2024,4,8" from
    // 2024-5-10 leaves 0-1-2, 9 days reach 0-1-1, and 10 days stay there. Only unreadable spans
    // and invalid dates give "-".
    for (const auto& c : cases) {
        const std::string got = Outcome<HDate>([&](HDate& out) {
            return c.add ? AddDateSpanToDate(c.date, c.span, out) : SubtractDateSpanFromDate(c.date, c.span, out);
        });
        EXPECT_EQ(got, c.expected) << Show(c.date) << (c.add ? " + " : " - ") << c.span;
    }
    // The shortening to the month's end touches the date alone; 9:30 stays.
    EXPECT_EQ(Outcome<HDateTime>([](HDateTime& out) { return AddDateSpanToDateTime(DT(2024, 1, 31, 9, 30), "0,1,0", out); }),
              "2024-2-29 9:30:0.0");
    // Refusing a span with too few parts holds for moments as for dates.
    EXPECT_EQ(Outcome<HDateTime>([](HDateTime& out) { return SubtractDateSpanFromDateTime(DT(2024, 1, 31, 9), "1", out); }),
              "-");
}

TEST(DBCalcDates, NumberTriples)
{
    HBasicString<> text;
    EXPECT_EQ(Text(FormatNumberTriple(1, 2, 0, text)), "1,2,0");
    EXPECT_EQ(Text(FormatNumberTriple(-3, std::numeric_limits<int64_t>::max(), 0, text)), "-3,9223372036854775807,0");
    // Two commas are what makes a text readable; the parts may be empty. Each part gives its
    // leading number, so "5 years" is 5, and a fourth part is ignored. Numbers beyond 64 bits stop
    // at the nearest limit.
    const struct {
        const char* text;
        bool read;
        int64_t numbers[3];
    } cases[] = {
        {"1,2,0", true, {1, 2, 0}},
        {"1,2", false, {}},
        {"", false, {}},
        {nullptr, false, {}},
        {",,", true, {0, 0, 0}},
        {" 7,+3,-2", true, {7, 3, -2}},
        {"5 years,3,2,9", true, {5, 3, 2}},
        {"-9223372036854775809,99999999999999999999,x", true,
         {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0}},
    };
    for (const auto& c : cases) {
        // Filled with -1 so that a part that was never written does not pass for a read 0.
        int64_t numbers[3] = {-1, -1, -1};
        // A null text must not be streamed as a C string, hence the replacement in the message.
        // The numbers are compared only after a successful read.
        ASSERT_EQ(ParseNumberTriple(c.text, numbers), c.read) << (c.text ? c.text : "(null)");
        if (c.read) {
            for (int index = 0; index < 3; ++index)
                EXPECT_EQ(numbers[index], c.numbers[index]) << c.text << " part " << index;
        }
    }
}

TEST(DBCalcDates, YearsAndMonthsBetweenMoments)
{
    // The result packs years times 10000 plus months times 100: 90100 is 9 years and 1 month. With
    // months off, the rest goes into the year rounding, so 1 year and 2 months become 20000
    // rounded up and 10000 otherwise.
    const struct {
        HDateTime later;
        HDateTime earlier;
        bool roundUp;
        bool months;
        int32_t expected;
    } cases[] = {
        // A later date on the last day of its month completes the month.
        {DT(2024, 2, 29, 9), DT(2024, 1, 31, 10), false, true, 100},
        {DT(2023, 2, 28, 9), DT(2023, 1, 31, 10), false, true, 100},
        // A start at 0:00:00 counts its own day.
        {DT(2024, 6, 1, 10), DT(2024, 5, 1), false, true, 100},
        {DT(2024, 6, 1, 10), DT(2024, 5, 1), true, true, 200},
        {DT(2024, 5, 15, 10), DT(2023, 3, 15), true, false, 20000},
        {DT(2024, 5, 15, 10), DT(2023, 3, 15), false, false, 10000},
        {DT(2024, 3, 14, 10), DT(2023, 3, 15, 8), false, false, 0},
        // Ages before 1970 and after 2037 count their month lengths like any other year.
        {DT(1969, 3, 10, 12), DT(1960, 1, 20, 12), false, true, 90100},
        {DT(1969, 3, 10, 12), DT(1960, 1, 20, 12), true, true, 90200},
        {DT(2050, 3, 10, 12), DT(2040, 1, 20, 12), true, true, 100200},
        {DT(1920, 3, 10, 12), DT(1900, 1, 20, 12), true, false, 210000},
        {DT(9999, 12, 31, 23), DT(1, 1, 1, 1), false, true, 99981100},
    };
    for (const auto& c : cases) {
        // From 1960-1-20 to 1969-3-10 are 9 years, 1 month and some days, which gives 90100, or
        // 90200 with rounding up.
        EXPECT_EQ(DiffYearsMonths(c.later, c.earlier, c.roundUp, c.months), c.expected)
            << Show(c.later) << " from " << Show(c.earlier) << (c.roundUp ? " up" : "") << (c.months ? " months" : "");
    }
}

TEST(DBCalcDates, DistancesInAFieldsUnits)
{
    // Each field setting turns on one unit. Year and month units give the packed form of
    // DiffYearsMonths, hours a number of seconds.
    FieldSettings months("CurTimeCalc");
    months.Set("UnitMonth", 1);
    FieldSettings yearsUp("CurTimeCalc");
    yearsUp.Set("UnitYear", 1).Set("RoundUp", 1);
    FieldSettings hours("CurTimeCalc");
    hours.Set("UnitHour", 1).Set("RoundUp", 1);
    FieldSettings none("CurTimeCalc");
    // Rounding follows the sign. Up means towards the larger number: 10:30 hours become 11 hours,
    // 39600, but -10:30 becomes -10 hours, -36000. Without RoundUp it goes down, so minus 1 year,
    // 2 months and 10 hours becomes -10300. Hours across 200 years do not fit into 32 bits of
    // seconds and are refused.
    const struct {
        FieldSettings* field;
        HDateTime a;
        HDateTime b;
        std::string expected;
    } cases[] = {
        {&yearsUp, DT(2024, 5, 15, 10), DT(2023, 3, 15), "20000"},
        {&yearsUp, DT(2023, 3, 15), DT(2024, 5, 15, 10), "-10000"},
        {&months, DT(2023, 3, 15), DT(2024, 5, 15, 10), "-10300"},
        // 24:00 and the next day's 0:00 are one moment.
        {&months, DT(2024, 5, 31, 24), DT(2024, 5, 1, 12), "100"},
        {&months, DT(2024, 6, 1), DT(2024, 5, 1, 12), "100"},
        {&hours, DT(2024, 1, 1, 10, 30), DT(2024, 1, 1), "39600"},
        {&hours, DT(2024, 1, 1), DT(2024, 1, 1, 10, 30), "-36000"},
        {&hours, DT(2100, 1, 1), DT(1900, 1, 1), "-"},
        {&months, DT(2024, 2, 30), DT(2024, 1, 1), "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Seconds([&](int32_t& out) { return DiffWithUnits(*c.field, c.a, c.b, out); }), c.expected)
            << Show(c.a) << " - " << Show(c.b);
    }
    // A field that shows no time-span unit cannot round seconds.
    EXPECT_EQ(ServerCode([&] {
                  // This case ends in an error code, unlike distances that are too large or
                  // invalid dates, which just give no result.
                  int32_t out = 0;
                  DiffWithUnits(none, DT(2024, 1, 2), DT(2024, 1, 1), out);
              }),
              101);
    // The hour field has RoundUp set as well, so the answer must come from the year and month
    // units alone.
    EXPECT_TRUE(HasYearMonthUnit(months));
    EXPECT_FALSE(HasYearMonthUnit(hours));
}

TEST(DBCalcDateReference, RandomMomentsAgreeWithPython)
{
    // Each kind of reference line is tied to its check and to its number of fields, counting the
    // name in field 0, which the checks do not read. A check that reads one more field needs its
    // number raised too: "dsec" uses fields up to 8 and so has 9.
    CheckReferenceCases("calc_date_reference.py", 1000,
                        {
                            {"dsec", {CheckDateSeconds, 9}}, {"dtsec", {CheckDateTimeSeconds, 15}},
                            {"tsec", {CheckTimeSeconds, 9}}, {"diff", {CheckDiff, 15}},
                            {"tdiff", {CheckTimeDiff, 8}},   {"dspan", {CheckDateSpan, 15}},
                            {"units", {CheckUnits, 18}},
                        });
}
