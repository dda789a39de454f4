// Month arithmetic of the schedule (see ScheduleMonthSpans.h).
#include "QVObject/schedule/ScheduleMonthSpans.h"

#include <algorithm>
#include <cstdint>

#include "QVObject/schedule/CalendarEventCreate.h"

namespace {

// Moves dates by whole months and derives the first and last day of month spans. Every calculation
// passes through ShiftMonth, which settles year and month without the day; each caller then
// decides what happens when the target month is too short.
constexpr int kDefaultLimitMonths = 3;

struct HYearMonth {
    int year;
    int month;
};

// The month months away from the date's, false when its year does not fit
// a date.
bool ShiftMonth(const HDate& from, int months, HYearMonth& out)
{
    if (!from.IsValid())
        return false;
    // Counts months from year 0 in 64 bits, so a large shift cannot overflow. November 2023 plus 3
    // is 2023 * 12 + 10 + 3 = 24289, giving year 2024 and month 24289 - 24288 + 1 = 2.
    const int64_t index = int64_t{from.year} * 12 + (from.month - 1) + months;
    // Rounds down for negative counts too: -1 gives year -1 and month 12, where plain division
    // would give year 0.
    const int64_t year = index >= 0 ? index / 12 : -((-index + 11) / 12);
    if (year <= HDate::kNoYear || year > INT16_MAX)
        return false;
    out = {static_cast<int>(year), static_cast<int>(index - year * 12) + 1};
    return true;
}

HDate MakeDate(int year, int month, int day)
{
    HDate date = HDate::None();
    if (!date.Set(year, month, day))
        return HDate::None();
    return date;
}

HDate OrRequestDate(const HDate& date)
{
    return date == HDate::None() ? GetRequestDate() : date;
}

} // namespace

HDate MonthsAway(const HDate& from, int months)
{
    HYearMonth target{};
    if (!ShiftMonth(from, months, target))
        return HDate::None();
    return MakeDate(target.year, target.month, std::min<int>(from.day, GetDaysInMonth(target.year, target.month)));
}

HDate GetDefaultLimitDate(const HDate& start, int months)
{
    const HDate limit = MonthsAway(start, months != 0 ? months : kDefaultLimitMonths);
    // An invalid start also ends here and is handed back unchanged.
    return limit.IsValid() ? limit : start;
}

HDate GetMonthSpanEndDate(const HDate& date, int months)
{
    const HDate from = OrRequestDate(date);
    HYearMonth target{};
    if (!ShiftMonth(from, months, target))
        return HDate::None();
    const int length = GetDaysInMonth(target.year, target.month);
    // 31 January plus one month has no same day, so the span ends on the last of February. 15
    // January ends on 14 February, the day before the same day.
    if (from.day > length)
        return MakeDate(target.year, target.month, length);
    HDate end = MakeDate(target.year, target.month, from.day);
    return end.PrevDay() ? end : HDate::None();
}

HDate GetMonthSpanStartDate(const HDate& date, int months)
{
    const HDate from = OrRequestDate(date);
    HYearMonth target{};
    if (!ShiftMonth(from, -months, target))
        return HDate::None();
    if (from.day <= GetDaysInMonth(target.year, target.month))
        return MakeDate(target.year, target.month, from.day);
    // 31 March back one month finds no 31 February, so the span starts on 1 March.
    HDate start = MakeDate(target.year, target.month, 1);
    return start.NextMonth(1) ? start : HDate::None();
}
