// Repetition kinds of regular events: names and codes, and the dates each
// kind gives, checked day by day against dateutil's RFC 5545 recurrence rules
// (fixtures/regular_dates.py) over three years with a leap year. Whole series
// in a calendar map are checked over decades in RegularSeriesReferenceTest.
#include "objects/calendar/RegularKinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PythonReference.h"
#include "CalendarDates.h"
#include "TXTools/values/HDate.h"

namespace {

// Every date from first to last that the kind gives to a series starting on
// first, as the reference prints them.
std::string MatchingDates(int32_t kind, int32_t day, const HDate& first, const HDate& last)
{
    std::string dates;
    for (HDate date = first; date.Compare(last) <= 0; date.NextDay()) {
        if (RegularKindMatches(kind, day, date, first))
            dates += (dates.empty() ? "" : " ") + DateText(date);
    }
    return dates;
}

} // namespace

TEST(RegularKindsTest, NamesAndCodesOfEveryKind)
{
    const struct {
        int32_t type;
        const char* name;
        const char* code;
    } cases[] = {
        {0, "day", "d"},      {1, "week", "w"},     {2, "twoweek", "t"},  {3, "1stweek", "1"},
        {4, "2ndweek", "2"},  {5, "3rdweek", "3"},  {6, "4thweek", "4"},  {7, "lastweek", "l"},
        {8, "month", "m"},    {9, "weekday", "n"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(RegularTypeName(c.type), c.name);
        EXPECT_STREQ(RegularTypeCode(c.type), c.code);
        EXPECT_EQ(RegularTypeFromName(c.name), c.type);
    }
    for (int32_t outside : {-1, 10, 11}) {
        EXPECT_EQ(RegularTypeName(outside), nullptr) << outside;
        EXPECT_EQ(RegularTypeCode(outside), nullptr) << outside;
    }
}

TEST(RegularKindsTest, NamesMatchWithoutRegardToAsciiCaseOnly)
{
    EXPECT_EQ(RegularTypeFromName("WEEK"), 1);
    EXPECT_EQ(RegularTypeFromName("LastWeek"), 7);
    for (const char* other : {"", "weeks", "wee", "d", "ｗｅｅｋ", "never"})
        EXPECT_EQ(RegularTypeFromName(other), -1) << other;
    EXPECT_EQ(RegularTypeFromName(nullptr), -1);
}

TEST(RegularKindsTest, DatesOfEveryKindAgreeWithRecurrenceRules)
{
    const HDate first = MakeDate(2023, 1, 1);
    const HDate last = MakeDate(2025, 12, 31);
    struct Rule {
        int32_t kind;
        int32_t day;
    };
    std::vector<Rule> rules = {{0, 0}, {9, 0}, {10, 0}, {8, 0}, {8, 1}, {8, 15}, {8, 29}, {8, 30}, {8, 31}};
    for (int32_t kind = 1; kind <= 7; ++kind) {
        for (int32_t weekday = 0; weekday <= 6; ++weekday)
            rules.push_back({kind, weekday});
    }
    std::string input;
    for (const Rule& rule : rules)
        input += std::to_string(rule.kind) + " " + std::to_string(rule.day) + " " + DateText(first) + " " + DateText(last) + "\n";
    const std::string reference = RunPythonReference("regular_dates.py", input);
    ASSERT_FALSE(reference.empty()) << "python3 with dateutil is needed";
    size_t lineStart = 0;
    for (const Rule& rule : rules) {
        const size_t lineEnd = reference.find('\n', lineStart);
        ASSERT_NE(lineEnd, std::string::npos);
        EXPECT_EQ(MatchingDates(rule.kind, rule.day, first, last), reference.substr(lineStart, lineEnd - lineStart))
            << "kind " << rule.kind << " day " << rule.day;
        // The second line, the same dates less exceptions, has none here.
        lineStart = reference.find('\n', lineEnd + 1) + 1;
    }
}

TEST(RegularKindsTest, MonthEndsAndFifthWeekdays)
{
    const struct {
        int32_t kind;
        int32_t day;
        HDate date;
        bool matches;
    } cases[] = {
        {8, 31, MakeDate(2024, 4, 30), false},  // April has no 31st
        {8, 0, MakeDate(2024, 4, 30), true},
        {8, 0, MakeDate(2024, 2, 29), true},
        {8, 0, MakeDate(2024, 2, 28), false},
        {8, 0, MakeDate(2023, 2, 28), true},
        {7, 5, MakeDate(2024, 3, 29), true},    // the fifth and last Friday
        {6, 5, MakeDate(2024, 3, 29), false},
        {6, 5, MakeDate(2024, 3, 22), true},
        {7, 5, MakeDate(2024, 3, 22), false},
        {9, 0, MakeDate(2024, 3, 30), false},   // Saturday
        {9, 0, MakeDate(2024, 3, 31), false},   // Sunday
        {9, 0, MakeDate(2024, 4, 1), true},     // Monday
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegularKindMatches(c.kind, c.day, c.date, MakeDate(2024, 1, 1)), c.matches)
            << c.kind << "/" << c.day << " " << DateText(c.date);
}

TEST(RegularKindsTest, WeekdayKindsGiveNothingWhereTheWeekdayIsUnknown)
{
    // 1969 and 2038 lie outside the years whose weekday is known: weekday
    // -1 must not be taken for a weekday parameter of -1 either.
    for (const HDate& date : {MakeDate(1969, 12, 31), MakeDate(2038, 1, 1)}) {
        for (int32_t kind = 1; kind <= 7; ++kind) {
            EXPECT_FALSE(RegularKindMatches(kind, -1, date, date)) << kind;
            for (int32_t weekday = 0; weekday <= 6; ++weekday)
                EXPECT_FALSE(RegularKindMatches(kind, weekday, date, date)) << kind;
        }
        EXPECT_FALSE(RegularKindMatches(9, 0, date, date));
        EXPECT_TRUE(RegularKindMatches(0, 0, date, date));
        EXPECT_TRUE(RegularKindMatches(8, date.day, date, date));
    }
}

TEST(RegularKindsTest, TwoWeeklyKindCountsWeeksFromTheFirstDate)
{
    // 2024-02-29 is a Thursday; the day parameter (here Monday) plays no part.
    const HDate first = MakeDate(2024, 2, 29);
    const struct {
        HDate date;
        HDate first;
        bool matches;
    } cases[] = {
        {first, first, true},
        {MakeDate(2024, 3, 7), first, false},   // the week between
        {MakeDate(2024, 3, 14), first, true},
        {MakeDate(2024, 3, 11), first, false},  // the day parameter's weekday
        {MakeDate(2025, 2, 27), first, true},   // 52 weeks on
        {MakeDate(2025, 3, 6), first, false},
        {MakeDate(2024, 2, 15), first, true},   // before the first date: the period decides
        {MakeDate(2024, 3, 14), HDate::None(), false},  // open towards the past: no first week
        {MakeDate(2038, 1, 7), MakeDate(2037, 12, 24), false},  // weekday unknown
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegularKindMatches(REGULAR_TWOWEEK, 1, c.date, c.first), c.matches) << DateText(c.date);
}
