// Search conditions on dates and times (see DBDateSearch.h).
#include "QVObject/db/search/DBDateSearch.h"

#include <algorithm>
#include <iterator>

#include "QVObject/db/calc/DBCalcDates.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/StringTable.h"

namespace {

// Turns date criteria into conditions that test records. A factory at the end checks the search
// code against kDateCodes and builds the condition; when a record is tested, PositionOf compares
// its value with the stored date, time or range and gives a sign, from which the shared tests draw
// their answers. Ranges and spans start from GetRequestToday: an expression condition asks for it
// at each test, a span condition once, in its constructor. GetDateExprRange and GetDaySpanDate do
// the calendar work on a date passed in, so they give the same result for the same arguments.
constexpr uint32_t kDateCodes = SearchCodeMask({0, 1, 6, 7, 8, 9});
constexpr int kDaysInWeek = 7;
// Both limits lie just inside years 0 and 32767, where an overlong span stops, so IsDaySpanInRange
// can tell such a stop from a usable date.
constexpr int kFirstUsableYear = 1;
constexpr int kLastUsableYear = 32766;

int32_t LookupName(const StringTableEntry* table, int count, const char* name, int32_t unknown)
{
    return name ? LookupStringTable(table, name, unknown, count) : unknown;
}

// 0 (Sunday) to 6 from the day count, so that weeks hold seven days in every
// year, not only where HDate knows the weekday.
int WeekdayOf(const HDate& date)
{
    // The offset 4 makes day number 0 a Thursday. The remainder takes the sign of the dividend:
    // day number -5 gives -1, which the next line turns into 6, Saturday.
    const int weekday = (date.GetDayNumber() + 4) % kDaysInWeek;
    return weekday < 0 ? weekday + kDaysInWeek : weekday;
}

// At most one of the two loops runs. The work grows with the number of days, which stays at 13 or
// less for the callers here.
HDate DaysMoved(HDate date, int days)
{
    for (; days > 0; --days)
        date.NextDay();
    for (; days < 0; ++days)
        date.PrevDay();
    return date;
}

// The Sunday to Saturday week weeks away from today's.
void WeekRange(const HDate& today, int weeks, HDate& first, HDate& last)
{
    // On a Wednesday (3), last week gives -7 - 3 = -10 days, which lands on last week's Sunday.
    first = DaysMoved(today, weeks * kDaysInWeek - WeekdayOf(today));
    last = DaysMoved(first, kDaysInWeek - 1);
}

// The month months away from today's (-1, 0 or 1): the given day, clamped
// to the month's last day, or the whole month.
void MonthRange(const HDate& today, int months, int32_t day, bool dayGiven, HDate& first, HDate& last)
{
    first = today;
    // Going to day 1 before changing the month keeps a day such as 31 from meeting a shorter
    // month.
    first.day = 1;
    if (months < 0)
        first.PrevMonth(1);
    else if (months > 0)
        first.NextMonth(1);
    last = first;
    last.day = static_cast<uint8_t>(first.GetDaysInMonth());
    if (dayGiven) {
        // Day 31 in a 30-day month becomes 30. There is no lower clamp, so day must be at least 1
        // when dayGiven is set; the expression condition sets it only for a positive day.
        first.day = static_cast<uint8_t>(std::min<int32_t>(day, last.day));
        last = first;
    }
}

void YearRange(const HDate& today, int years, HDate& first, HDate& last)
{
    const auto year = static_cast<int16_t>(today.year + years);
    first = HDate{year, 1, 1};
    last = HDate{year, 12, 31};
}

// The value's time of day, 0:00:00 for a value that has none.
HTime TimeOfValue(const HValue& value)
{
    const HTime& time = *value.GetTime();
    return time == HTime::None() ? HTime{0, 0, 0, 0} : time;
}

// Hours, then minutes, then (when seconds is set) seconds.
int CompareTimes(const HTime& a, const HTime& b, bool seconds)
{
    // Only the sign of the result matters to callers. 10:05:30 against 10:05:10 gives 20 with
    // seconds set and 0 without.
    if (a.hour != b.hour)
        return a.hour - b.hour;
    if (a.minute != b.minute)
        return a.minute - b.minute;
    return seconds ? a.second - b.second : 0;
}

} // namespace

int32_t HDBDateSearch::GetDateExprCode(const char* name)
{
    static const StringTableEntry kExprs[] = {
        {"Today", kExprToday, 0},         {"Yesterday", kExprYesterday, 0}, {"Tomorrow", kExprTomorrow, 0},
        {"ThisWeek", kExprThisWeek, 0},   {"LastWeek", kExprLastWeek, 0},   {"NextWeek", kExprNextWeek, 0},
        {"ThisMonth", kExprThisMonth, 0}, {"LastMonth", kExprLastMonth, 0}, {"NextMonth", kExprNextMonth, 0},
        {"ThisYear", kExprThisYear, 0},   {"LastYear", kExprLastYear, 0},   {"NextYear", kExprNextYear, 0},
        {"DaySpan", kExprDaySpan, 0},     {"Day", kExprDay, 0},
    };
    return LookupName(kExprs, static_cast<int>(std::size(kExprs)), name, kExprUnknown);
}

int32_t GetDateUnitCode(const char* name)
{
    static const StringTableEntry kUnits[] = {
        {"DA", kDaysAfter, 0},   {"DB", kDaysBefore, 0}, {"MA", kMonthsAfter, 0},
        {"MB", kMonthsBefore, 0}, {"YA", kYearsAfter, 0}, {"YB", kYearsBefore, 0},
    };
    return LookupName(kUnits, static_cast<int>(std::size(kUnits)), name, kDaysAfter);
}

bool GetDateExprRange(int32_t expr, const HDate& today, int32_t day, bool dayGiven, HDate& first, HDate& last)
{
    // first and last are left untouched whenever the answer is false, so callers must test it
    // before reading them.
    if (!today.IsValid())
        return false;
    switch (expr) {
    case kExprToday:
    case kExprYesterday:
    case kExprTomorrow:
        first = last = DaysMoved(today, expr == kExprYesterday ? -1 : expr == kExprTomorrow ? 1 : 0);
        return true;
    case kExprThisWeek:
    case kExprLastWeek:
    case kExprNextWeek:
        WeekRange(today, expr == kExprLastWeek ? -1 : expr == kExprNextWeek ? 1 : 0, first, last);
        return true;
    case kExprThisMonth:
    case kExprLastMonth:
    case kExprNextMonth:
        MonthRange(today, expr == kExprLastMonth ? -1 : expr == kExprNextMonth ? 1 : 0, day, dayGiven, first, last);
        return true;
    case kExprThisYear:
    case kExprLastYear:
    case kExprNextYear:
        YearRange(today, expr == kExprLastYear ? -1 : expr == kExprNextYear ? 1 : 0, first, last);
        return true;
    default:
        return false;
    }
}

HDate GetDaySpanDate(int32_t count, int32_t unit, const HDate& base)
{
    // The unit must be checked before it is used as an index below; outside 0 to 5 it could point
    // past the array.
    if (count <= 0 || unit < kDaysAfter || unit > kYearsBefore)
        return base;
    int64_t span[3] = {0, 0, 0};
    // The array holds years, months, days in that order, and units come in pairs with the odd one
    // going back. A count of 3 with unit 3 ("MB") sets span[1] to 3 and subtracts three months.
    span[2 - unit / 2] = count;
    HDate target = base;
    const bool after = unit % 2 == 0;
    if (!(after ? AddDateSpanToDate(base, span, target) : SubtractDateSpanFromDate(base, span, target)))
        return base;
    return target;
}

bool IsDaySpanInRange(int32_t count, int32_t unit)
{
    // GetDaySpanDate answers today itself for such a count, and today's year would pass the test
    // below.
    if (count <= 0)
        return false;
    const int year = GetDaySpanDate(count, unit, GetRequestToday()).year;
    return year >= kFirstUsableYear && year <= kLastUsableYear;
}

HDate GetRequestToday()
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now.date;
}

// An empty value is ruled out first because PositionOf would still place it somewhere. Equals has
// no such check, so each PositionOf must cope with an empty value. For a range, 0 covers every day
// inside it: "ThisWeek" here accepts Sunday and all later days.
bool HDBDatePositionSearchCondition::OnOrAfter(HObject* record)
{
    const HValue& value = ValueOf(record);
    return !value.IsEmpty() && PositionOf(value) >= 0;
}

bool HDBDatePositionSearchCondition::OnOrBefore(HObject* record)
{
    const HValue& value = ValueOf(record);
    return !value.IsEmpty() && PositionOf(value) <= 0;
}

int HDBDateSearchCondition::PositionOf(const HValue& value)
{
    return value.GetDate()->Compare(m_date);
}

int HDBDateTimeSearchCondition::PositionOf(const HValue& value)
{
    const HDateTime& dateTime = *value.GetDateTime();
    const int byDate = dateTime.date.Compare(m_dateTime.date);
    // The time decides only when both dates are the same.
    return byDate != 0 ? byDate : CompareTimes(dateTime.time, m_dateTime.time, m_seconds);
}

int HDBTimeSearchCondition::PositionOf(const HValue& value)
{
    return CompareTimes(TimeOfValue(value), m_time, m_seconds);
}

int HDBDateExprSearchCondition::PositionOf(const HValue& value)
{
    HDate first{};
    HDate last{};
    // Without a range the value counts as before it, so "EQ" and "AE" fail. For the expressions
    // the factory accepts, this happens only when today is invalid.
    if (!GetDateExprRange(m_expr, GetRequestToday(), m_day, m_dayGiven, first, last))
        return -1;
    const HDate& date = *value.GetDate();
    if (date.Compare(first) < 0)
        return -1;
    return date.Compare(last) > 0 ? 1 : 0;
}

int HDBDateDaySpanSearchCondition::PositionOf(const HValue& value)
{
    return value.GetDate()->Compare(m_target);
}

HDBSearchCondition* CreateDateSearchCondition(const HDate& date, int32_t code, HDBValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBDateSearchCondition>(kDateCodes, code, date, code, getter);
}

HDBSearchCondition* CreateDateTimeSearchCondition(const HDateTime& dateTime, bool seconds, int32_t code,
                                                  HDBValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBDateTimeSearchCondition>(kDateCodes, code, dateTime, seconds, code,
                                                                     getter);
}

HDBSearchCondition* CreateTimeSearchCondition(const HTime& time, bool seconds, int32_t code, HDBValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBTimeSearchCondition>(kDateCodes, code, time, seconds, code, getter);
}

HDBSearchCondition* CreateDateExprSearchCondition(int32_t expr, int32_t code, HDBValueGetter* getter, int32_t day)
{
    // Relies on the range expressions being numbered without a gap from kExprToday to
    // kExprNextYear; a new one must stay within these bounds and get its case in GetDateExprRange.
    if (expr < kExprToday || expr > kExprNextYear)
        return nullptr;
    return MakeSearchConditionIfAccepted<HDBDateExprSearchCondition>(kDateCodes, code, expr, code, getter, day);
}

HDBSearchCondition* CreateDateDaySpanSearchCondition(int32_t count, int32_t unit, int32_t code,
                                                     HDBValueGetter* getter)
{
    return MakeSearchConditionIfAccepted<HDBDateDaySpanSearchCondition>(kDateCodes, code, count, unit, code,
                                                                        getter);
}
