// The "Calendar" command's date arithmetic and layout helpers: day counts,
// month steps, minute spans and the sizes the day and week views place
// their entries by, checked against results worked out by hand from the
// calendar (leap years, month ends, the turn of the year) and the edges of
// each formula (zero divisors, steps longer than an hour).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QV/command/HCalendarCommand.h"
#include "RecordedFileActions.h"
#include "TXTools/values/HDateTime.h"
#include "ValueMakers.h"
#include "objects/model/SharedValues.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Only the request's clock: the arithmetic reads "today" from it.
class ClockSystem : public HGeneralSystem {
public:
    ClockSystem() { SetSystem(this); }
    ~ClockSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 0; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return requestTime; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return actions; }

    int32_t requestTime = 0;
    RecordedFileActions actions;
};

struct Args : HArgs {
    explicit Args(const std::vector<HValue>& values)
    {
        for (const HValue& value : values)
            Add(value);
    }
};

HDate MakeDate(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

HValue DateArg(int year, int month, int day)
{
    return HValue().SetDate(MakeDate(year, month, day));
}

HValue TimeArg(int hour, int minute, int second = 0, int hundredths = 0)
{
    HTime time = HTime::None();
    time.Set(hour, minute, second, hundredths);
    return HValue().SetTime(time);
}

std::string DateText(const HValue* value)
{
    if (value->GetTag() != HValue::kDate)
        return "(not a date)";
    const HDate* date = value->GetDate();
    return std::to_string(date->year) + "-" + std::to_string(date->month) + "-" + std::to_string(date->day);
}

// "null", or the integer answered.
std::string Answer(const HValue* value)
{
    if (value == &HValue::GetNullValue())
        return "null";
    if (value->GetTag() != HValue::kInteger)
        return "(not an integer)";
    return std::to_string(value->GetInt());
}

class CalendarArithmetic : public testing::Test {
protected:
    void SetUp() override { Today(2026, 12, 28); }
    void Today(int year, int month, int day)
    {
        clock.requestTime = HDateTime{MakeDate(year, month, day), HTime{12, 0, 0, 0}}.GetTimeT();
    }
    const HValue* Call(const char* method, const std::vector<HValue>& values)
    {
        Args args(values);
        return command.Call(method, args);
    }

    ClockSystem clock;
    HCalendarCommand command;
};

TEST_F(CalendarArithmetic, IntegerHelpers)
{
    const HValue none;
    struct Case {
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        {"TimeSpanHour", {IntegerValue(135)}, "2"},
        {"TimeSpanMinute", {IntegerValue(135)}, "15"},
        // The remainder keeps the sign of the minutes.
        {"TimeSpanHour", {IntegerValue(-135)}, "-2"},
        {"TimeSpanMinute", {IntegerValue(-135)}, "-15"},
        // Without an argument the preset integer 0 answers, not null.
        {"TimeSpanHour", {}, "0"},
        {"TimeSpanMinute", {}, "0"},
        // A 7-byte title of 3 characters a unit takes 3 units of 10.
        {"CalcEventTitleWidth", {TextValue("abcdefg"), IntegerValue(3), IntegerValue(10), IntegerValue(0)}, "30"},
        {"CalcEventTitleWidth", {TextValue("abcdef"), IntegerValue(3), IntegerValue(10)}, "20"},
        // The extra length counts when positive only.
        {"CalcEventTitleWidth", {TextValue("abcdef"), IntegerValue(3), IntegerValue(10), IntegerValue(1)}, "30"},
        {"CalcEventTitleWidth", {TextValue("abcdefg"), IntegerValue(3), IntegerValue(10), IntegerValue(-4)}, "30"},
        // Bytes are counted, not characters: two kanji are six bytes.
        {"CalcEventTitleWidth", {TextValue("会議"), IntegerValue(2), IntegerValue(5), IntegerValue(0)}, "15"},
        {"CalcEventTitleWidth", {TextValue(""), IntegerValue(3), IntegerValue(10), IntegerValue(0)}, "0"},
        {"CalcEventTitleWidth", {TextValue("abc"), IntegerValue(0), IntegerValue(10), IntegerValue(0)}, "null"},
        // 9:20 in a view from 8:00 with 15-minute steps, 40 a row hour.
        {"CalcSetPost", {TimeArg(9, 20), IntegerValue(8), IntegerValue(15), IntegerValue(40)}, "60"},
        {"CalcSetPost", {TimeArg(7, 30), IntegerValue(8), IntegerValue(15), IntegerValue(40)}, "20"},
        {"CalcSetPost", {TimeArg(10, 0), IntegerValue(8), IntegerValue(60), IntegerValue(40)}, "80"},
        {"CalcSetPost", {TimeArg(10, 1), IntegerValue(8), IntegerValue(60), IntegerValue(40)}, "120"},
        {"CalcSetPost", {TimeArg(10, 59), IntegerValue(8), IntegerValue(1), IntegerValue(60)}, "179"},
        // Steps are minutes of one hour: longer ones, none and negative
        // ones have no place in the formula.
        {"CalcSetPost", {TimeArg(9, 20), IntegerValue(8), IntegerValue(61), IntegerValue(40)}, "null"},
        {"CalcSetPost", {TimeArg(9, 20), IntegerValue(8), IntegerValue(120), IntegerValue(40)}, "null"},
        {"CalcSetPost", {TimeArg(9, 20), IntegerValue(8), IntegerValue(0), IntegerValue(40)}, "null"},
        {"CalcSetPost", {TimeArg(9, 20), IntegerValue(8), IntegerValue(-15), IntegerValue(40)}, "null"},
        {"CalcSetPost", {TimeArg(25, 0), IntegerValue(8), IntegerValue(15), IntegerValue(40)}, "null"},
        {"CalcSetPost", {TextValue("9:20"), IntegerValue(8), IntegerValue(15), IntegerValue(40)}, "null"},
        {"CalcTimeWidth", {IntegerValue(3), IntegerValue(15)}, "9"},
        {"CalcTimeWidth", {IntegerValue(3), IntegerValue(4)}, "0"},
        {"CalcTimeWidth", {IntegerValue(3), IntegerValue(0)}, "null"},
        // Products beyond 32 bits do not wrap into small or negative sizes.
        {"CalcTimeWidth", {IntegerValue(2000000000), IntegerValue(50)}, "2147483647"},
        {"DateSpan", {DateArg(2024, 2, 28), DateArg(2024, 3, 1)}, "2"},
        {"DateSpan", {DateArg(2025, 2, 28), DateArg(2025, 3, 1)}, "1"},
        {"DateSpan", {DateArg(2026, 12, 28), DateArg(2026, 12, 28)}, "0"},
        {"DateSpan", {DateArg(2026, 12, 31), DateArg(2027, 1, 1)}, "1"},
        {"DateSpan", {DateArg(2026, 12, 29), DateArg(2026, 12, 28)}, "null"},
        {"DateSpan", {DateArg(2026, 2, 30), DateArg(2026, 3, 2)}, "null"},
        {"DateSpan", {none, DateArg(2026, 3, 2)}, "null"},
        // 10:30 to 9:00 of the next day.
        {"CalcTimeSpan", {DateArg(2026, 1, 5), DateArg(2026, 1, 6), TimeArg(10, 30), TimeArg(9, 0)}, "1350"},
        {"CalcTimeSpan", {DateArg(2026, 1, 5), DateArg(2026, 1, 5), TimeArg(10, 30), TimeArg(12, 15)}, "105"},
        {"CalcTimeSpan", {DateArg(2024, 2, 28), DateArg(2024, 3, 1), TimeArg(23, 0), TimeArg(1, 0)}, "1560"},
        {"CalcTimeSpan", {DateArg(2026, 1, 5), DateArg(2026, 1, 6), TimeArg(24, 0), TimeArg(0, 30)}, "30"},
        {"CalcTimeSpan", {DateArg(2026, 1, 6), DateArg(2026, 1, 5), TimeArg(10, 0), TimeArg(9, 0)}, "0"},
        {"CalcTimeSpan", {DateArg(2026, 1, 5), DateArg(2026, 1, 6), TimeArg(24, 1), TimeArg(9, 0)}, "0"},
        {"CalcTimeSpan", {DateArg(2026, 1, 5), DateArg(2026, 1, 6), TimeArg(10, 0), TimeArg(24, 0, 0, 1)}, "0"},
        {"CalcTimeSpan", {DateArg(2026, 1, 5), DateArg(2026, 1, 6), TimeArg(10, 0)}, "0"},
        {"CalcTimeSpan", {}, "0"},
    };
    for (const Case& c : cases) {
        std::string label = c.method;
        for (const HValue& value : c.arguments)
            label += std::string(" ") + value.GetString();
        EXPECT_EQ(Answer(Call(c.method, c.arguments)), c.expected) << label;
    }
}

TEST_F(CalendarArithmetic, DatesMovedByDaysAndMonths)
{
    const HValue none;
    struct Case {
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        // An argument that is no valid date moves from today.
        {"MoveDate", {none, IntegerValue(-1)}, "2026-12-27"},
        {"MoveDate", {TextValue("tomorrow"), IntegerValue(4)}, "2027-1-1"},
        {"MoveDate", {DateArg(2024, 2, 28), IntegerValue(1)}, "2024-2-29"},
        {"MoveDate", {DateArg(2025, 3, 1), IntegerValue(-1)}, "2025-2-28"},
        {"MoveDate", {DateArg(2026, 1, 1), IntegerValue(0)}, "2026-1-1"},
        {"MoveDate", {DateArg(2026, 1, 1), IntegerValue(365)}, "2027-1-1"},
        // Back to the same day, else the first day after the short month.
        {"PrevMonthDate", {DateArg(2026, 3, 31)}, "2026-3-1"},
        {"PrevMonthDate", {DateArg(2026, 3, 15)}, "2026-2-15"},
        {"PrevMonthDate", {DateArg(2026, 1, 10)}, "2025-12-10"},
        {"PrevMonthDate", {DateArg(2026, 5, 31), IntegerValue(3)}, "2026-3-1"},
        {"PrevMonthDate", {DateArg(2024, 5, 29), IntegerValue(3)}, "2024-2-29"},
        {"PrevMonthDate", {}, "2026-11-28"},
        // Forward to the day before the same day, else the month's end.
        {"NextMonthDate", {DateArg(2026, 1, 31)}, "2026-2-28"},
        {"NextMonthDate", {DateArg(2024, 1, 31)}, "2024-2-29"},
        {"NextMonthDate", {DateArg(2026, 1, 15)}, "2026-2-14"},
        {"NextMonthDate", {DateArg(2026, 12, 10), IntegerValue(2)}, "2027-2-9"},
        {"NextMonthDate", {none}, "2027-1-27"},
        // Packed as given, without a check.
        {"SetupDate", {IntegerValue(2026), IntegerValue(2), IntegerValue(30)}, "2026-2-30"},
        {"SetupDate", {IntegerValue(2026), IntegerValue(12), IntegerValue(28)}, "2026-12-28"},
    };
    for (const Case& c : cases) {
        std::string label = c.method;
        for (const HValue& value : c.arguments)
            label += std::string(" ") + value.GetString();
        EXPECT_EQ(DateText(Call(c.method, c.arguments)), c.expected) << label;
    }
}

TEST_F(CalendarArithmetic, IsValidDateTakesValidDateValuesOnly)
{
    struct Case {
        HValue argument;
        bool valid;
    } cases[] = {
        {DateArg(2024, 2, 29), true},
        {DateArg(2025, 2, 29), false},
        {DateArg(2026, 13, 1), false},
        {TextValue("2026/12/28"), false},
        {IntegerValue(20261228), false},
        {HValue(), false},
    };
    for (const Case& c : cases) {
        const HValue* answer = Call("IsValidDate", {c.argument});
        if (c.valid)
            EXPECT_EQ(answer, &GetTrueValue()) << c.argument.GetString();
        else
            EXPECT_EQ(answer, &HValue::GetNullValue()) << c.argument.GetString();
    }
}

// The table's minimum counts of these rows: the preset result and the
// closing of another user's time card come before the count is checked.
TEST_F(CalendarArithmetic, RowsThatAnswerBeforeTheirArgumentCount)
{
    EXPECT_EQ(Answer(Call("calctimespan", {DateArg(2026, 1, 5)})), "0");
    EXPECT_EQ(Call("GETUSERTIMECARD", {}), &HValue::GetNullValue());
    EXPECT_EQ(Call("MoveDate", {DateArg(2026, 1, 5)}), &HValue::GetNullValue());
    EXPECT_EQ(Call("CalcSetPost", {TimeArg(9, 0), IntegerValue(8), IntegerValue(15)}), &HValue::GetNullValue());
    // The shared result of one call is overwritten by the next.
    const HValue* first = Call("TimeSpanHour", {IntegerValue(600)});
    ASSERT_EQ(first->GetInt(), 10);
    Call("CalcTimeWidth", {IntegerValue(2), IntegerValue(10)});
    EXPECT_EQ(first->GetInt(), 4);
}

} // namespace
