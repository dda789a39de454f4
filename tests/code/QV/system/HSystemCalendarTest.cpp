// The calendar children of the system object ("Year", "Month", "Week")
// walked as a template walks them, against the dates Python's calendar and
// datetime modules give for the same walks over several years, and their
// properties' edge cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "PythonReference.h"
#include "QV/system/calendar/HSystemMonth.h"
#include "QV/system/calendar/HSystemWeek.h"
#include "QV/system/calendar/HSystemYear.h"

namespace {

HDate ReadDate(const std::string& text)
{
    int year = 0, month = 0, day = 0;
    std::sscanf(text.c_str(), "%d-%d-%d", &year, &month, &day);
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

HValue DateValue(const std::string& text)
{
    HValue value;
    value.SetDate(ReadDate(text));
    return value;
}

HValue IntValue(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

HValue StringValue(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

// Every date of one walk, as "YYYY-MM-DD" joined by blanks.
std::string Walk(HVector& vector)
{
    std::string out;
    char text[16];
    for (HVectorIterator* walk = vector.GetIterator(); walk->HasNext();) {
        const HDate date = *walk->GetNext()->GetDate();
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
        out += (out.empty() ? "" : " ") + std::string(text);
    }
    return out;
}

// The walk a case line of calendar_walks.py names, through a fresh object
// (no system object: every case sets its start date).
std::string WalkCase(const std::string& caseText)
{
    std::istringstream in(caseText);
    std::string kind, start;
    in >> kind >> start;
    if (kind == "month") {
        int weekStart = 0;
        in >> weekStart;
        HSystemMonth month(nullptr);
        month.SetProperty("Date", DateValue(start));
        month.SetProperty("Day", IntValue(weekStart));
        return Walk(month);
    }
    if (kind == "week") {
        HSystemWeek week(nullptr);
        week.SetProperty("Date", DateValue(start));
        return Walk(week);
    }
    HSystemYear year(nullptr);
    year.SetProperty("Date", DateValue(start));
    int step = 0;
    if (kind == "year") {
        int months = 0, top = 0;
        in >> months >> top >> step;
        year.SetProperty("Months", IntValue(months));
        year.SetProperty("Top", IntValue(top));
    } else {
        std::string end;
        in >> end >> step;
        year.SetProperty("EndDate", DateValue(end));
    }
    year.SetProperty("Step", StringValue(step ? "day" : "Month"));
    return Walk(year);
}

} // namespace

TEST(HSystemCalendar, WalksMatchPythonsCalendar)
{
    std::istringstream reference(RunPythonReference("calendar_walks.py", ""));
    int cases = 0;
    for (std::string line; std::getline(reference, line); ++cases) {
        const size_t bar = line.find(" | ");
        ASSERT_NE(bar, std::string::npos) << line;
        const std::string expected = line.substr(bar + 3);
        EXPECT_EQ(WalkCase(line.substr(0, bar)), expected) << line.substr(0, bar);
    }
    EXPECT_GT(cases, 500);
}

TEST(HSystemCalendar, YearProperties)
{
    HSystemYear year(nullptr);
    year.SetProperty("date", DateValue("2024-02-15"));
    EXPECT_EQ(year.GetCount(), 12);
    year.SetProperty("MONTHS", IntValue(500));
    EXPECT_EQ(year.GetCount(), HSystemYear::kMaximumMonths);
    year.SetProperty("EndDate", DateValue("2024-04-01"));
    EXPECT_EQ(year.GetCount(), -1);
    EXPECT_EQ(Walk(year), "2024-02-15 2024-03-01 2024-04-01");
    // A count of months leaves end-date mode.
    year.SetProperty("Months", IntValue(3));
    EXPECT_EQ(Walk(year), "2024-02-01 2024-03-01 2024-04-01");
    // "Top" takes an integer only; properties cannot be read back.
    year.SetProperty("Top", StringValue("1"));
    EXPECT_EQ(Walk(year), "2024-02-01 2024-03-01 2024-04-01");
    year.SetProperty("SetDate", DateValue("2030-07-04"));
    year.SetProperty("Top", IntValue(-1));
    EXPECT_EQ(Walk(year), "2030-01-01 2030-02-01 2030-03-01");
    EXPECT_TRUE(year.GetProperty("Months")->IsEmpty());
    EXPECT_TRUE(year.GetAt(0)->IsEmpty());
    year.SetProperty("Months", IntValue(0));
    EXPECT_EQ(Walk(year), "");
}

TEST(HSystemCalendar, AnEndDateWalkStopsAtTheEndOfTheCalendar)
{
    HSystemYear year(nullptr);
    year.SetProperty("Date", DateValue("32767-11-15"));
    HDate end = HDate::None();
    end.Set(32767, 12, 31);
    HValue endValue;
    endValue.SetDate(end);
    year.SetProperty("EndDate", endValue);
    EXPECT_EQ(Walk(year), "32767-11-15 32767-12-01");
}

TEST(HSystemCalendar, MonthWeekStartsOutsideTheWeekdayRange)
{
    // The weekday of a first day outside 1970-2037 is unknown and counts as
    // a Saturday: a Sunday week start goes back six days.
    HSystemMonth month(nullptr);
    month.SetProperty("Date", DateValue("2100-08-20"));
    EXPECT_EQ(Walk(month).substr(0, 10), "2100-07-26");
    EXPECT_EQ(month.GetCount(), 0);
    EXPECT_TRUE(month.IsEmpty());
}

TEST(HSystemCalendar, WeekNamesAndInterface)
{
    HSystemWeek week(nullptr);
    const char* const names[] = {"日", "月", "火", "水", "木", "金", "土"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(week.GetAt(i)->GetString(), names[i]);
    EXPECT_TRUE(week.GetAt(7)->IsEmpty());
    EXPECT_TRUE(week.GetAt(-1)->IsEmpty());
    EXPECT_EQ(week.GetCount(), 7);
    EXPECT_FALSE(week.IsEmpty());
    EXPECT_EQ(InterfaceOf<HVector>(&week), static_cast<HVector*>(&week));
    EXPECT_EQ(week.GetInterface(IFACE_TARGET), nullptr);
    // A start date stays for the next walk.
    week.SetProperty("Date", DateValue("2024-02-26"));
    EXPECT_EQ(Walk(week), Walk(week));
}
