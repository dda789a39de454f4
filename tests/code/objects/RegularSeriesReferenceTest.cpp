// Repeating events in a calendar map against dateutil's RFC 5545 recurrence
// rules (fixtures/regular_dates.py): a seeded set of random series of every
// kind, starting on random days (29 February and the 29th to 31st among
// them), some open at either end, some with exception dates, listed day by
// day from 1970 through 2037, the years whose weekdays the system knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CalendarFixture.h"
#include "PythonReference.h"
#include "objects/calendar/RegularKinds.h"

namespace {

struct Series {
    int32_t kind = 0;
    int32_t day = 0;
    HDate first = HDate::None();  // none: open towards the past
    HDate last = HDate::None();   // none: open towards the future
    std::vector<HDate> exceptions;
    uint32_t id = 0;
    std::set<std::string> dates;  // the reference's, exceptions taken out
};

const HDate kRangeStart = MakeDate(1970, 1, 1);
const HDate kRangeEnd = MakeDate(2037, 12, 31);

std::set<std::string> DateSet(const std::string& line)
{
    std::istringstream words(line);
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

class RegularSeriesReferenceTest : public CalendarTest {
protected:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    HDate Plus(HDate date, int days)
    {
        for (; days > 0 && date.Compare(kRangeEnd) < 0; --days)
            date.NextDay();
        return date;
    }

    // A start in 1970-2009, so that every series has 28 years in the range;
    // often a day that short months or common years lack.
    HDate RandomStart()
    {
        const int year = Pick(1970, 2009);
        switch (Pick(0, 3)) {
        case 0: {
            const int leap = year - year % 4;
            return MakeDate(leap < 1972 ? 1972 : leap, 2, 29);
        }
        case 1: {
            // The 29th to the last day (28 February in a common year).
            const int month = Pick(1, 12);
            const int last = GetDaysInMonth(year, month);
            return MakeDate(year, month, Pick(std::min(29, last), last));
        }
        default:
            return MakeDate(year, Pick(1, 12), Pick(1, 28));
        }
    }

    Series RandomSeries(int32_t kind)
    {
        Series series;
        series.kind = kind;
        if (kind == REGULAR_MONTH) {
            static const int32_t kMonthDays[] = {0, 29, 30, 31};
            series.day = Pick(0, 1) ? kMonthDays[Pick(0, 3)] : Pick(1, 28);
        } else {
            series.day = Pick(0, 6);
        }
        const HDate start = RandomStart();
        // A two-weekly series counts its weeks from its first date, so it
        // always has one here.
        if (kind == REGULAR_TWOWEEK || Pick(0, 5) > 0)
            series.first = start;
        if (Pick(0, 2) > 0)
            series.last = Plus(start, Pick(0, 1) ? Pick(0, 120) : Pick(0, 28 * 366));
        // Exceptions: days on which the kind gives a date, and random days
        // (most of which it does not).
        for (int i = Pick(0, 6); i > 0; --i) {
            HDate day = Plus(start, Pick(0, 3 * 366));
            for (int step = 0; Pick(0, 1) && step < 62 && !RegularKindMatches(kind, series.day, day, start); ++step)
                day.NextDay();
            series.exceptions.push_back(day);
        }
        return series;
    }

    // The reference's line for the series: the rule from its first date
    // (or the range's) through its last (or the range's).
    static std::string ReferenceLine(const Series& series)
    {
        std::string line = std::to_string(series.kind) + " " + std::to_string(series.day) + " " +
                           DateText(series.first.IsValid() ? series.first : kRangeStart) + " " +
                           DateText(series.last.IsValid() ? series.last : kRangeEnd);
        for (const HDate& exception : series.exceptions)
            line += " " + DateText(exception);
        return line + "\n";
    }

    void AddSeries(Series& series, const std::set<std::string>& ruleDates)
    {
        Args args{DateValue(series.first), series.last.IsValid() ? DateValue(series.last) : HValue(), TimeValue(9),
                  TimeValue(10), TextValue(RegularTypeName(series.kind)), IntValue(series.day)};
        series.id = AddEvent(args);
        // An exception is taken only on a day the series has.
        std::set<std::string> taken;
        for (const HDate& exception : series.exceptions) {
            const std::string text = DateText(exception);
            const bool expected = ruleDates.count(text) && taken.insert(text).second;
            EXPECT_EQ(map->AddException(DateValue(exception), series.id, DateValue(exception)), expected ? 1 : 0)
                << "series " << series.id << " exception " << text;
        }
    }

    std::mt19937 random{20040229};
};

} // namespace

TEST_F(RegularSeriesReferenceTest, EveryKindListsTheDatesOfItsRecurrenceRule)
{
    std::vector<Series> series;
    for (int round = 0; round < 6; ++round) {
        for (int32_t kind = REGULAR_DAY; kind <= REGULAR_WEEKDAY; ++kind)
            series.push_back(RandomSeries(kind));
    }
    std::string input;
    for (const Series& one : series)
        input += ReferenceLine(one);
    const std::string reference = RunPythonReference("regular_dates.py", input);
    ASSERT_FALSE(reference.empty()) << "python3 with dateutil is needed";
    std::istringstream lines(reference);
    for (Series& one : series) {
        std::string ruleLine;
        std::string remainingLine;
        ASSERT_TRUE(std::getline(lines, ruleLine) && std::getline(lines, remainingLine));
        AddSeries(one, DateSet(ruleLine));
        one.dates = DateSet(remainingLine);
    }
    if (HasFailure())
        return;
    ReloadMap();
    for (HDate date = kRangeStart; date.Compare(kRangeEnd) <= 0; date.NextDay()) {
        const std::string text = DateText(date);
        std::set<uint32_t> expected;
        for (const Series& one : series)
            if (one.dates.count(text))
                expected.insert(one.id);
        std::set<uint32_t> listed;
        HCollection* day = InterfaceOf<HCollection>(map->Lookup(DateValue(date)));
        ASSERT_NE(day, nullptr);
        for (HIterator* walk = day->GetIterator(); walk->HasNext();)
            listed.insert(walk->GetNext()->GetID());
        ASSERT_EQ(listed, expected) << "on " << text;
    }
}
