// Date and time search conditions: the name tables, the ranges of the date
// expressions and the day-span dates (tables of edge cases, then random
// todays of the years 1 to 9999 against Python's datetime and dateutil's
// relativedelta in fixtures/date_search_reference.py), which codes each
// creator takes, and what every kind matches, today taken from the
// request time of a system object.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "db/DBDateTestSupport.h"
#include "db/DBSearchConditionTestSupport.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "db/ReferenceCases.h"
#include "db/RequestClock.h"
#include "TXTools/values/HValue.h"

namespace {

// The parts are not padded with zeros, so expected texts read "2024-6-2". Years outside four
// digits print as they are, which lets the tables below name ends such as "0-1-1" and
// "32767-12-31".
std::string Show(const HDate& date)
{
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

// Folds both ends of the range and the refusal into one text, so a single comparison checks all
// three. "-" means GetDateExprRange returned false, and the two dates are then not looked at.
std::string Range(int32_t expr, const HDate& today, int32_t day, bool dayGiven)
{
    HDate first{};
    HDate last{};
    if (!GetDateExprRange(expr, today, day, dayGiven, first, last))
        return "-";
    return Show(first) + " " + Show(last);
}

// The local noon of a date as a time stamp.
int32_t NoonOf(const HDate& date)
{
    // Noon lies far from both midnights, so a clock shift of an hour cannot move the stamp to a
    // neighbouring date.
    return LocalStamp(date.year, date.month, date.day, 12, 0);
}

int Int(const std::string& field)
{
    return std::stoi(field);
}

// Reads year, month and day from three fields in a row, starting at the given index. std::stoi
// throws on "-", so a caller whose date may be absent has to test for "-" before calling this.
HDate DateOf(const Fields& fields, size_t at)
{
    return D(Int(fields[at]), Int(fields[at + 1]), Int(fields[at + 2]));
}

} // namespace

TEST(DBDateSearchNames, ExpressionAndUnitCodes)
{
    // The position of a name in this list is the code expected for it, so the order must follow
    // the codes: "Today" is 0 and "Day" is 13. The unit list further down works the same way.
    const char* const exprs[] = {"Today",     "Yesterday", "Tomorrow",  "ThisWeek", "LastWeek",
                                 "NextWeek",  "ThisMonth", "LastMonth", "NextMonth", "ThisYear",
                                 "LastYear",  "NextYear",  "DaySpan",   "Day"};
    for (int32_t code = 0; code < 14; ++code)
        EXPECT_EQ(HDBDateSearch::GetDateExprCode(exprs[code]), code) << exprs[code];
    EXPECT_EQ(HDBDateSearch::GetDateExprCode("thisweek"), kExprThisWeek);
    EXPECT_EQ(HDBDateSearch::GetDateExprCode("LASTMONTH"), kExprLastMonth);
    // Only whole names count: a part of one ("Week"), a trailing space or a unit code such as "DA"
    // gives the unknown code, and so do the empty text and a null pointer.
    for (const char* unknown : {"", "Week", "Today ", "EQ", "DA"})
        EXPECT_EQ(HDBDateSearch::GetDateExprCode(unknown), kExprUnknown) << unknown;
    EXPECT_EQ(HDBDateSearch::GetDateExprCode(nullptr), kExprUnknown);

    const char* const units[] = {"DA", "DB", "MA", "MB", "YA", "YB"};
    for (int32_t code = 0; code < 6; ++code) {
        EXPECT_EQ(GetDateUnitCode(units[code]), code) << units[code];
        // The units must be found in lower case too. Shifting by the distance between 'A' and 'a'
        // is enough here because the codes consist of plain capitals: 'D' becomes 'd'.
        std::string lower = units[code];
        for (char& c : lower)
            c = static_cast<char>(c - 'A' + 'a');
        EXPECT_EQ(GetDateUnitCode(lower.c_str()), code) << lower;
    }
    // Units have no unknown code of their own: whatever is not recognised falls back to days
    // after. The result alone therefore cannot tell "YC" from "DA", unlike the expression lookup
    // above.
    for (const char* unknown : {"", "YC", "Today", "D"})
        EXPECT_EQ(GetDateUnitCode(unknown), kDaysAfter) << unknown;
    EXPECT_EQ(GetDateUnitCode(nullptr), kDaysAfter);
}

TEST(DBDateSearchRanges, EdgesOfWeeksMonthsAndYears)
{
    // The day counts only when dayGiven is set: day 1 without it yields the whole of February
    // 2024, while day 1 with it yields the single date 2025-1-1. A day beyond the end of the month
    // is pulled back to the last one, so both 31 and 256 give 30 April. As a week example, 5 June
    // 2024 is a Wednesday in the week starting on 2 June, so last week runs from 26 May to 1 June.
    const struct {
        const char* name;
        int32_t expr;
        HDate today;
        int32_t day;
        bool dayGiven;
        std::string expected;
    } cases[] = {
        {"a Sunday starts its own week", kExprThisWeek, D(2024, 6, 2), 1, false, "2024-6-2 2024-6-8"},
        {"and the next week seven days on", kExprNextWeek, D(2024, 6, 2), 1, false, "2024-6-9 2024-6-15"},
        {"a Saturday ends its week", kExprThisWeek, D(2024, 6, 8), 1, false, "2024-6-2 2024-6-8"},
        {"the week before", kExprLastWeek, D(2024, 6, 5), 1, false, "2024-5-26 2024-6-1"},
        // Outside 1970-2037 a week still runs Sunday to Saturday.
        {"a week of 1969", kExprThisWeek, D(1969, 12, 31), 1, false, "1969-12-28 1970-1-3"},
        {"a week of 1900", kExprThisWeek, D(1900, 3, 1), 1, false, "1900-2-25 1900-3-3"},
        {"a Sunday of 2040", kExprThisWeek, D(2040, 1, 1), 1, false, "2040-1-1 2040-1-7"},
        {"the next week of 2100", kExprNextWeek, D(2100, 12, 30), 1, false, "2101-1-2 2101-1-8"},
        {"the last week of year 1", kExprLastWeek, D(1, 1, 10), 1, false, "0-12-31 1-1-6"},
        {"yesterday across a year", kExprYesterday, D(2038, 1, 1), 1, false, "2037-12-31 2037-12-31"},
        {"tomorrow on a leap day", kExprTomorrow, D(2024, 2, 28), 1, false, "2024-2-29 2024-2-29"},
        {"the whole month", kExprThisMonth, D(2024, 2, 15), 1, false, "2024-2-1 2024-2-29"},
        {"day 31 of April", kExprThisMonth, D(2024, 4, 10), 31, true, "2024-4-30 2024-4-30"},
        {"day 31 of last month on 15 March", kExprLastMonth, D(2023, 3, 15), 31, true, "2023-2-28 2023-2-28"},
        {"the whole month before January", kExprLastMonth, D(2024, 1, 31), 1, false, "2023-12-1 2023-12-31"},
        {"day 1 given is one day", kExprNextMonth, D(2024, 12, 31), 1, true, "2025-1-1 2025-1-1"},
        {"a day past the byte range", kExprThisMonth, D(2024, 4, 10), 256, true, "2024-4-30 2024-4-30"},
        {"this year", kExprThisYear, D(2024, 2, 29), 1, false, "2024-1-1 2024-12-31"},
        {"next year", kExprNextYear, D(9998, 5, 5), 1, false, "9999-1-1 9999-12-31"},
        {"a day span names no range", kExprDaySpan, D(2024, 1, 1), 1, false, "-"},
        {"nor does a day", kExprDay, D(2024, 1, 1), 1, false, "-"},
        {"nor an unknown name", kExprUnknown, D(2024, 1, 1), 1, false, "-"},
        {"nor an invalid today", kExprToday, HDate::None(), 1, false, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Range(c.expr, c.today, c.day, c.dayGiven), c.expected) << c.name;
}

TEST(DBDateSearchSpans, TargetDates)
{
    // The largest count makes a plain sum of base and count overflow, so the rows using it show
    // that the result stops at the first or last date instead of wrapping round.
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    // Month and year steps keep the day of the base and shorten it only if the target month is too
    // short. They do so once, at the target: two months from 31 January give 31 March, not the
    // 28th that going through February would leave. Day steps count real days: 30 days before 1
    // March 2024 pass the 29 days of February and land on 31 January.
    const struct {
        const char* name;
        int32_t count;
        int32_t unit;
        HDate base;
        std::string expected;
    } cases[] = {
        {"no days is today", 0, kDaysAfter, D(2024, 3, 1), "2024-3-1"},
        {"a negative count is today", -5, kDaysBefore, D(2024, 3, 1), "2024-3-1"},
        {"an unknown unit is today", 3, 9, D(2024, 3, 1), "2024-3-1"},
        {"30 days before", 30, kDaysBefore, D(2024, 3, 1), "2024-1-31"},
        {"a month from 31 January", 1, kMonthsAfter, D(2023, 1, 31), "2023-2-28"},
        {"two months from 31 January", 2, kMonthsAfter, D(2023, 1, 31), "2023-3-31"},
        {"a month before 31 March", 1, kMonthsBefore, D(2024, 3, 31), "2024-2-29"},
        {"four years from a leap day", 4, kYearsAfter, D(2024, 2, 29), "2028-2-29"},
        {"a year from a leap day", 1, kYearsAfter, D(2024, 2, 29), "2025-2-28"},
        {"a year before a leap day", 1, kYearsBefore, D(2024, 2, 29), "2023-2-28"},
        {"days past the last year stop there", kMost, kDaysAfter, D(2024, 1, 1), "32767-12-31"},
        {"months too", kMost, kMonthsAfter, D(2024, 1, 1), "32767-12-31"},
        {"years too", kMost, kYearsAfter, D(2024, 1, 1), "32767-12-31"},
        {"days before year 0 stop at its start", kMost, kDaysBefore, D(2024, 1, 1), "0-1-1"},
        {"months too", kMost, kMonthsBefore, D(2024, 1, 1), "0-1-1"},
        {"years too", kMost, kYearsBefore, D(2024, 1, 1), "0-1-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(GetDaySpanDate(c.count, c.unit, c.base)), c.expected) << c.name;
}

TEST(DBDateSearchSpans, InRangeFromTheRequestDay)
{
    RequestClock system;
    // IsDaySpanInRange takes no base date, so the request day set here is what the counts below
    // are measured from. Changing the year 2026 would shift every limit in the table.
    system.requestTime = NoonOf(D(2026, 12, 20));
    // Targets in the years 1 to 32766 are accepted. From 2026, 30740 years on is 32766 and passes,
    // while 30741 reaches 32767 and fails; 2025 years back is year 1 and passes, 2026 is year 0
    // and fails. In months, 24300 is 2025 years and 24312 is 2026 years. The refused years 0 and
    // 32767 are the ones where GetDaySpanDate stops, so a date cut off there does not count as in
    // range. A count below 1 is out of range as well.
    const struct {
        int32_t count;
        int32_t unit;
        bool expected;
    } cases[] = {
        {0, kDaysAfter, false},           {-1, kDaysAfter, false},        {1, kDaysAfter, true},
        {30740, kYearsAfter, true},       {30741, kYearsAfter, false},    {2025, kYearsBefore, true},
        {2026, kYearsBefore, false},      {24300, kMonthsBefore, true},   {24312, kMonthsBefore, false},
        {std::numeric_limits<int32_t>::max(), kDaysAfter, false},
        {std::numeric_limits<int32_t>::max(), kDaysBefore, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDaySpanInRange(c.count, c.unit), c.expected) << c.count << " " << c.unit;
}

TEST(DBDateSearchConditions, AcceptedCodes)
{
    RequestClock system;
    FixedGetter getter;
    // The loop runs past both ends of the accepted codes and through the gap from 2 to 5, so a
    // creator that merely checked a lower and an upper bound would fail.
    for (int32_t code = -1; code <= 32; ++code) {
        const bool accepted = code == 0 || code == 1 || (code >= 6 && code <= 9);
        // The creators return plain pointers, null for a refused code, and the caller owns the
        // result. The conditions are given the address of the getter, which is declared first and
        // so outlives them.
        const std::unique_ptr<HDBSearchCondition> made[] = {
            std::unique_ptr<HDBSearchCondition>(CreateDateSearchCondition(D(2024, 1, 1), code, &getter)),
            std::unique_ptr<HDBSearchCondition>(
                CreateDateTimeSearchCondition(HDateTime{D(2024, 1, 1), T(1, 2)}, true, code, &getter)),
            std::unique_ptr<HDBSearchCondition>(CreateTimeSearchCondition(T(1, 2), false, code, &getter)),
            std::unique_ptr<HDBSearchCondition>(CreateDateExprSearchCondition(kExprToday, code, &getter, 0)),
            std::unique_ptr<HDBSearchCondition>(CreateDateDaySpanSearchCondition(3, kDaysAfter, code, &getter)),
        };
        for (const auto& condition : made)
            EXPECT_EQ(condition != nullptr, accepted) << code;
    }
    // The search code is an accepted one here, so the "-" is due to the expression: a day span and
    // a day are known names but have no range of their own. The casts give all elements of the
    // list one type, without which the loop would not compile.
    for (int32_t expr : {int32_t{kExprDaySpan}, int32_t{kExprDay}, 14, int32_t{kExprUnknown}, -1})
        EXPECT_EQ(Matched(CreateDateExprSearchCondition(expr, kSearchEquals, &getter, 0)), "-") << expr;
}

TEST(DBDateSearchConditions, WhatEachKindMatches)
{
    RequestClock system;
    // 15 May 2024 is a Wednesday, so this week means 12 to 18 May and last month means April in
    // the rows below.
    system.requestTime = NoonOf(D(2024, 5, 15));
    FixedGetter getter;
    const HValue empty;
    // Each helper returns a function that still lacks the search code, so one row can build its
    // condition for all six codes. The dates and times are copied into that function because the
    // arguments are temporaries that are gone when the loop calls it; the getter is shared by
    // reference, since the loop changes its value.
    const auto date = [&](const HDate& d) {
        return [&getter, d](int32_t code) { return CreateDateSearchCondition(d, code, &getter); };
    };
    // With seconds false, 10:15:59 equals 10:15; with seconds true it is later. Hundredths are
    // dropped in either case, so 10:15:05.10 equals 10:15:05.90.
    const auto dateTime = [&](const HDate& d, const HTime& t, bool seconds) {
        return [&getter, d, t, seconds](int32_t code) {
            return CreateDateTimeSearchCondition(HDateTime{d, t}, seconds, code, &getter);
        };
    };
    // The date part is ignored, so 9:30:40 on a day in 1950 matches 9:30 when seconds are off. An
    // empty value equals 0:00 for "CO" and "EQ", yet it matches neither "AE" nor "BE".
    const auto time = [&](const HTime& t, bool seconds) {
        return [&getter, t, seconds](int32_t code) { return CreateTimeSearchCondition(t, seconds, code, &getter); };
    };
    // The whole range is compared as if it were one value: a date inside it is equal, "AE" fails
    // before its first day and "BE" fails after its last. 31 December 2024 thus gives "101011" for
    // this year, and 31 December 2023 gives "010101". A day of 0 or less selects the whole period.
    const auto expr = [&](int32_t e, int32_t day) {
        return [&getter, e, day](int32_t code) { return CreateDateExprSearchCondition(e, code, &getter, day); };
    };
    // Unlike the other kinds, a span matches neither "CO" nor "NC", whatever the value, so its
    // first two results are 0. From 15 May, 30 days back is 15 April: that date gives "001011" and
    // 1 May, being later, gives "000110".
    const auto span = [&](int32_t count, int32_t unit) {
        return [&getter, count, unit](int32_t code) {
            return CreateDateDaySpanSearchCondition(count, unit, code, &getter);
        };
    };
    // An empty value satisfies just the negative codes for dates and ranges, "010100", because
    // there is no date to compare.
    const struct {
        const char* name;
        std::function<HDBSearchCondition*(int32_t)> make;
        HValue value;
        // Results for "CO", "NC", "EQ", "NE", "AE", "BE".
        std::string expected;
    } cases[] = {
        {"the same date", date(D(2024, 5, 1)), DateValue(D(2024, 5, 1)), "101011"},
        {"a later date", date(D(2024, 5, 1)), DateValue(D(2024, 5, 2)), "010110"},
        {"an earlier date", date(D(2024, 5, 1)), DateValue(D(2024, 4, 30)), "010101"},
        {"the date of a date-time", date(D(2024, 5, 1)), DateTimeValue(D(2024, 5, 1), T(23, 59)), "101011"},
        {"the local date of a time stamp", date(D(2024, 5, 15)), HValue().SetTimeStamp(NoonOf(D(2024, 5, 15))),
         "101011"},
        {"an empty value is no date", date(D(2024, 5, 1)), empty, "010100"},
        {"seconds ignored", dateTime(D(2024, 5, 1), T(10, 15), false), DateTimeValue(D(2024, 5, 1), T(10, 15, 59)),
         "101011"},
        {"seconds counted", dateTime(D(2024, 5, 1), T(10, 15), true), DateTimeValue(D(2024, 5, 1), T(10, 15, 59)),
         "010110"},
        {"hundredths never count", dateTime(D(2024, 5, 1), T(10, 15, 5, 10), true),
         DateTimeValue(D(2024, 5, 1), T(10, 15, 5, 90)), "101011"},
        {"the date first", dateTime(D(2024, 5, 1), T(10, 15), false), DateTimeValue(D(2024, 4, 30), T(23, 0)),
         "010101"},
        {"a date is its 0:00", dateTime(D(2024, 5, 1), T(0, 0), false), DateValue(D(2024, 5, 1)), "101011"},
        {"an empty time reads 0:00", time(T(0, 0), false), empty, "101000"},
        {"a time after", time(T(9, 30), false), TimeValue(T(9, 31)), "010110"},
        {"a time before", time(T(9, 30), true), TimeValue(T(9, 29, 59)), "010101"},
        {"the time of a date-time", time(T(9, 30), false), DateTimeValue(D(1950, 1, 1), T(9, 30, 40)), "101011"},
        {"a date value is 0:00", time(T(0, 0), true), DateValue(D(2024, 5, 1)), "101011"},
        {"every date of this year", expr(kExprThisYear, 0), DateValue(D(2024, 12, 31)), "101011"},
        {"before this year", expr(kExprThisYear, 0), DateValue(D(2023, 12, 31)), "010101"},
        {"after this year", expr(kExprThisYear, 0), DateValue(D(2025, 1, 1)), "010110"},
        {"an empty value and this year", expr(kExprThisYear, 0), empty, "010100"},
        {"today", expr(kExprToday, 0), DateValue(D(2024, 5, 15)), "101011"},
        {"a day of last month", expr(kExprLastMonth, 31), DateValue(D(2024, 4, 30)), "101011"},
        {"not the given day", expr(kExprLastMonth, 31), DateValue(D(2024, 4, 29)), "010101"},
        {"a day below 1 means the whole month", expr(kExprThisMonth, -3), DateValue(D(2024, 5, 31)), "101011"},
        {"this week ends on Saturday", expr(kExprThisWeek, 0), DateValue(D(2024, 5, 18)), "101011"},
        {"30 days before", span(30, kDaysBefore), DateValue(D(2024, 4, 15)), "001011"},
        {"after the target", span(30, kDaysBefore), DateValue(D(2024, 5, 1)), "000110"},
        {"an empty value and a span", span(30, kDaysBefore), empty, "000100"},
        {"two years on", span(2, kYearsAfter), DateValue(D(2026, 5, 15)), "001011"},
    };
    // The order must stay that of the columns in the expected texts, as each result is appended at
    // the position of its code.
    const int32_t codes[] = {kSearchContains,  kSearchNotContains, kSearchEquals,
                             kSearchNotEquals, kSearchOnOrAfter,   kSearchOnOrBefore};
    for (const auto& c : cases) {
        getter.value = c.value;
        std::string got;
        for (int32_t code : codes)
            got += Matched(c.make(code));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(DBDateSearchConditions, TodayIsReadAtEachTestButASpanIsFixedWhenMade)
{
    RequestClock system;
    system.requestTime = NoonOf(D(2024, 5, 15));
    FixedGetter getter;
    getter.value = DateValue(D(2024, 5, 16));
    // Both conditions are made while today is 15 May, and both then stand for 16 May, the date the
    // getter holds. They differ only in when that date is worked out.
    const std::unique_ptr<HDBSearchCondition> tomorrow(
        CreateDateExprSearchCondition(kExprTomorrow, kSearchEquals, &getter, 0));
    const std::unique_ptr<HDBSearchCondition> oneDayOn(
        CreateDateDaySpanSearchCondition(1, kDaysAfter, kSearchEquals, &getter));
    EXPECT_EQ(tomorrow->Match(nullptr), 1);
    EXPECT_EQ(oneDayOn->Match(nullptr), 1);
    // Moving the request day on by one turns tomorrow into 17 May, so the expression stops
    // matching 16 May. The span keeps the target it computed when it was made and still matches.
    system.requestTime = NoonOf(D(2024, 5, 16));
    EXPECT_EQ(tomorrow->Match(nullptr), 0);
    EXPECT_EQ(oneDayOn->Match(nullptr), 1);
}

TEST(DBDateSearchReference, RandomTodaysAgreeWithPython)
{
    RequestClock system;
    FixedGetter getter;
    // Fields 1 to 3 hold today, 4 the expression, 5 the day, 6 to 8 the first date and 9 to 11 the
    // last. Like the other two checks, it returns an empty text for agreement and otherwise what
    // was found.
    const auto checkRange = [](const Fields& f) -> std::string {
        const std::string expected = Show(DateOf(f, 6)) + " " + Show(DateOf(f, 9));
        const int32_t day = Int(f[5]);
        // A day of 0 in the reference stands for none given. GetDateExprRange wants that as a
        // separate flag, so the day becomes 1 and the flag false, whereas
        // CreateDateExprSearchCondition below takes the raw number.
        const std::string got = Range(Int(f[4]), DateOf(f, 1), day > 0 ? day : 1, day > 0);
        return got == expected ? "" : "got " + got;
    };
    const auto checkSpan = [](const Fields& f) -> std::string {
        const HDate got = GetDaySpanDate(Int(f[4]), Int(f[5]), DateOf(f, 1));
        // Python's dates cover the years 1 to 9999, so "-" marks a target it cannot express.
        // GetDaySpanDate goes further, and any year outside those limits counts as agreement.
        if (f[6] == "-")
            return got.year < 1 || got.year > 9999 ? "" : "got " + Show(got);
        return Show(got) == Show(DateOf(f, 6)) ? "" : "got " + Show(got);
    };
    const auto checkMatch = [&](const Fields& f) -> std::string {
        // The clock has to be set before the condition is made, because a span fixes its target at
        // that moment; set later, it would be measured from the day of the previous case.
        system.requestTime = NoonOf(DateOf(f, 1));
        getter.value = f[8] == "-" ? HValue() : DateValue(DateOf(f, 8));
        const int32_t code = Int(f[7]);
        // Fields 5 and 6 change meaning with the kind in field 4: expression and day for "expr",
        // otherwise count and unit.
        HDBSearchCondition* made = f[4] == "expr"
                                       ? CreateDateExprSearchCondition(Int(f[5]), code, &getter, Int(f[6]))
                                       : CreateDateDaySpanSearchCondition(Int(f[5]), Int(f[6]), code, &getter);
        const std::string got = Matched(made);
        return got == f[11] ? "" : "got " + got;
    };
    // The number beside each check is the count of fields in its lines, one more than the highest
    // index the check reads: 11 for ranges and matches, 8 for spans. It must grow with any field
    // added to a check.
    CheckReferenceCases("date_search_reference.py", 2000,
                        {{"range", {checkRange, 12}}, {"span", {checkSpan, 9}}, {"match", {checkMatch, 12}}});
}
