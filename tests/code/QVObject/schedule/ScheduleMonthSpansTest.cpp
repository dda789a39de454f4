// The schedule's month arithmetic: the listed edge cases (short months, leap
// years, the year limit, the request date standing in for no date), and
// random dates against python-dateutil's relativedelta as the reference.
#include "QVObject/schedule/ScheduleMonthSpans.h"

#include <random>
#include <sstream>

#include "PythonReference.h"
#include "ScheduleTestSupport.h"

namespace {

// Checks three month calculations, the limit date, the span's end and the span's start, by
// comparing them as text. Text writes a date without leading zeros and an invalid one as "none",
// so a result without a date can stand in the same tables as the others. The fixed cases pin the
// rules one by one, and the random ones are worked out by a Python script in a single run and read
// back in the order they were sent.
std::string Text(const HDate& date)
{
    if (!date.IsValid())
        return "none";
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

using MonthSpans = ScheduleTest;

TEST_F(MonthSpans, EdgeCases)
{
    // For 31 March 2024 and one month, the limit is cut to 30 April and the end is that same day.
    // From 15 January the end is 14 February, one day before the limit, because nothing was cut.
    // Counting back goes the other way: 31 February does not exist and becomes 1 March. With 0
    // months the limit still lies three months ahead.
    const struct {
        HDate date;
        int months;
        const char* limit;
        const char* end;
        const char* start;
    } cases[] = {
        {Day(2023, 1, 31), 1, "2023-2-28", "2023-2-28", "2022-12-31"},
        {Day(2024, 1, 31), 1, "2024-2-29", "2024-2-29", "2023-12-31"},
        {Day(2024, 1, 15), 1, "2024-2-15", "2024-2-14", "2023-12-15"},
        {Day(2024, 3, 31), 1, "2024-4-30", "2024-4-30", "2024-3-1"},
        {Day(2023, 3, 29), 1, "2023-4-29", "2023-4-28", "2023-3-1"},
        {Day(2024, 2, 29), 12, "2025-2-28", "2025-2-28", "2023-3-1"},
        {Day(2024, 1, 31), 0, "2024-4-30", "2024-1-30", "2024-1-31"},
        {Day(2024, 11, 30), 3, "2025-2-28", "2025-2-28", "2024-8-30"},
        {Day(2024, 5, 1), 1, "2024-6-1", "2024-5-31", "2024-4-1"},
        {Day(2024, 1, 1), 25, "2026-2-1", "2026-1-31", "2021-12-1"},
        // Where no month can be reached the limit is the start itself.
        {Day(32767, 12, 1), 1, "32767-12-1", "none", "32767-11-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(GetDefaultLimitDate(c.date, c.months)), c.limit) << Text(c.date) << " " << c.months;
        EXPECT_EQ(Text(GetMonthSpanEndDate(c.date, c.months)), c.end) << Text(c.date) << " " << c.months;
        EXPECT_EQ(Text(GetMonthSpanStartDate(c.date, c.months)), c.start) << Text(c.date) << " " << c.months;
    }
    // The limit of no date is no date; the request date does not step in here as it does for the
    // span's two ends.
    EXPECT_EQ(Text(GetDefaultLimitDate(HDate::None(), 1)), "none");
}

TEST_F(MonthSpans, NoDateMeansTheRequestDate)
{
    HDateTime noon{Day(2024, 1, 31), Clock(12)};
    // Set before the calls, which take their start from it: 31 January plus one month ends on 29
    // February, and two months back would be 31 November, so 1 December.
    system.requestTime = noon.GetTimeT();
    EXPECT_EQ(Text(GetMonthSpanEndDate(HDate::None(), 1)), "2024-2-29");
    EXPECT_EQ(Text(GetMonthSpanStartDate(HDate::None(), 2)), "2023-12-1");
}

// Reference: python-dateutil's relativedelta over random dates and counts.
TEST_F(MonthSpans, AgreeWithDateutilOnRandomDates)
{
    std::mt19937 random(20240131);
    std::uniform_int_distribution<int> year(3, 9990), month(1, 12), months(-40, 40);
    std::ostringstream input;
    std::vector<std::pair<HDate, int>> cases;
    for (int i = 0; i < 4000; ++i) {
        const int y = year(random), m = month(random);
        // Month ends are where the arithmetic differs; draw them often.
        const int length = GetDaysInMonth(y, m);
        // Odd rounds draw one of the month's last four days, for April the 27th to the 30th; even
        // rounds draw any day.
        const int d = i % 2 ? length - static_cast<int>(random() % 4) : 1 + static_cast<int>(random() % length);
        cases.emplace_back(Day(y, m, d), months(random));
        // One line per case, in the order of the vector, since the answers carry no key of their
        // own. The count is read back from the stored case so that it is drawn just once.
        input << y << " " << m << " " << d << " " << cases.back().second << "\n";
    }
    std::istringstream reference(RunPythonReference("month_spans.py", input.str()));
    for (const auto& [date, count] : cases) {
        std::string limit, end, start;
        // Stops at the first missing answer, because every later case would be compared with the
        // wrong line.
        ASSERT_TRUE(reference >> limit >> end >> start);
        EXPECT_EQ(Text(GetDefaultLimitDate(date, count)), limit) << Text(date) << " " << count;
        EXPECT_EQ(Text(GetMonthSpanEndDate(date, count)), end) << Text(date) << " " << count;
        EXPECT_EQ(Text(GetMonthSpanStartDate(date, count)), start) << Text(date) << " " << count;
    }
}

} // namespace
