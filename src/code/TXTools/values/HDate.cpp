// Calendar arithmetic of HDate. Weekdays are computed from the proleptic
// Gregorian calendar (a calendar date's weekday does not depend on the time
// zone), keeping the 1970-2037 window the rest of the system expects.
#include "TXTools/values/HDate.h"

#include "TXTools/values/HDateTime.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/LocalTime.h"

namespace {

constexpr int kLastYear = 32767;
constexpr int kFirstYear = -32767;
constexpr int kDaysInWeek = 7;

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int DaysFromEpoch(int year, int month, int day)
{
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int OrFallback(int value, int fallback)
{
    return value <= 0 ? fallback : value;
}

} // namespace

int GetDaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return kDays[month - 1];
}

bool HDate::Set(int newYear, int newMonth, int newDay)
{
    year = static_cast<int16_t>(newYear);
    month = static_cast<uint8_t>(newMonth);
    day = static_cast<uint8_t>(newDay);
    return IsValid();
}

bool HDate::Assign(const HDate& other)
{
    *this = other;
    return IsValid();
}

bool HDate::IsValid() const
{
    return year != kNoYear && day >= 1 && day <= ::GetDaysInMonth(year, month);
}

int HDate::GetDaysInMonth() const
{
    return year == kNoYear ? 0 : ::GetDaysInMonth(year, month);
}

int HDate::GetDayOfWeek() const
{
    if (!IsValid() || year < kFirstCalendarYear || year > kLastCalendarYear)
        return -1;
    // 1970-01-01 was a Thursday (4).
    return (GetDayNumber() + 4) % kDaysInWeek;
}

int HDate::GetDayNumber() const
{
    return DaysFromEpoch(year, month, day);
}

bool HDate::SetToday()
{
    HDateTime now;
    if (!now.SetTimeT(GetNow()))
        return false;
    *this = now.date;
    return true;
}

bool HDate::NextDay()
{
    if (day >= 30 || (month == 2 && day > 27)) {
        const int last = GetDaysInMonth();
        if (last == 0)
            return false;
        if (day == last)
            return NextMonth(0);
    }
    ++day;
    return IsValid();
}

bool HDate::PrevDay()
{
    if (day == 1)
        return PrevMonth(0);
    --day;
    return IsValid();
}

bool HDate::NextMonth(int newDay)
{
    if (month == 12) {
        year = static_cast<int16_t>(year + 1);
        month = 1;
    } else {
        ++month;
    }
    day = static_cast<uint8_t>(OrFallback(newDay, 1));
    return IsValid();
}

bool HDate::PrevMonth(int newDay)
{
    if (month == 1) {
        year = static_cast<int16_t>(year - 1);
        month = 12;
    } else {
        --month;
    }
    day = static_cast<uint8_t>(OrFallback(newDay, GetDaysInMonth()));
    return IsValid();
}

bool HDate::MoveToWeekday(bool (HDate::*step)(), int weekday)
{
    for (int count = 0; count < kDaysInWeek; ++count) {
        (this->*step)();
        if (weekday != -1 && GetDayOfWeek() == weekday)
            break;
    }
    return IsValid();
}

bool HDate::NextWeekday(int weekday)
{
    return MoveToWeekday(&HDate::NextDay, weekday);
}

bool HDate::PrevWeekday(int weekday)
{
    return MoveToWeekday(&HDate::PrevDay, weekday);
}

bool HDate::MoveYear(int limit, int delta, int newMonth, int newDay, int monthFallback, int dayFallback)
{
    if (year == limit)
        return false;
    year = static_cast<int16_t>(year + delta);
    month = static_cast<uint8_t>(OrFallback(newMonth, monthFallback));
    day = static_cast<uint8_t>(OrFallback(newDay, dayFallback));
    if (newMonth == 2 && day == 29)
        day = 28;
    return true;
}

bool HDate::NextYear(int newMonth, int newDay)
{
    return MoveYear(kLastYear, 1, newMonth, newDay, 1, 1);
}

bool HDate::PrevYear(int newMonth, int newDay)
{
    return MoveYear(kFirstYear, -1, newMonth, newDay, 12, 31);
}
