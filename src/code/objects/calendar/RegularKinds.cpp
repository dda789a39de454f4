// Repetition kinds of regular events (see RegularKinds.h).
#include "objects/calendar/RegularKinds.h"

#include "TXTools/values/HDate.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr int32_t kNamedKinds = 10;
constexpr int kDaysInWeek = 7;

struct KindText {
    const char* name;
    const char* code;
};

constexpr KindText kKinds[kNamedKinds] = {
    {"day", "d"},     {"week", "w"},     {"twoweek", "t"}, {"1stweek", "1"},  {"2ndweek", "2"},
    {"3rdweek", "3"}, {"4thweek", "4"},  {"lastweek", "l"}, {"month", "m"},   {"weekday", "n"},
};

bool IsNamed(int32_t type)
{
    return type >= 0 && type < kNamedKinds;
}

// The n-th (0-based) seven-day band of the month holds the day.
bool InWeekOfMonth(int dayOfMonth, int band)
{
    return dayOfMonth > band * kDaysInWeek && dayOfMonth <= (band + 1) * kDaysInWeek;
}

// The date lies an even number of weeks from the first date, on its weekday.
bool InOtherWeek(const HDate& date, const HDate& first, int weekday)
{
    constexpr int kDaysInTwoWeeks = 2 * kDaysInWeek;
    return weekday >= 0 && first.IsValid() && (date.GetDayNumber() - first.GetDayNumber()) % kDaysInTwoWeeks == 0;
}

bool MatchesMonthDay(int32_t day, const HDate& date)
{
    return day == 0 ? date.day == date.GetDaysInMonth() : date.day == day;
}

} // namespace

int32_t RegularTypeFromName(const char* name)
{
    if (!name)
        return -1;
    for (int32_t type = 0; type < kNamedKinds; ++type) {
        if (StrICmp(name, kKinds[type].name) == 0)
            return type;
    }
    return -1;
}

const char* RegularTypeName(int32_t type)
{
    return IsNamed(type) ? kKinds[type].name : nullptr;
}

const char* RegularTypeCode(int32_t type)
{
    return IsNamed(type) ? kKinds[type].code : nullptr;
}

bool RegularKindMatches(int32_t type, int32_t day, const HDate& date, const HDate& first)
{
    const int weekday = date.GetDayOfWeek();
    const bool onWeekday = weekday >= 0 && weekday == day;
    switch (type) {
    case REGULAR_DAY:
        return true;
    case REGULAR_WEEK:
        return onWeekday;
    case REGULAR_TWOWEEK:
        return InOtherWeek(date, first, weekday);
    case REGULAR_1STWEEK:
    case REGULAR_2NDWEEK:
    case REGULAR_3RDWEEK:
    case REGULAR_4THWEEK:
        return onWeekday && InWeekOfMonth(date.day, type - REGULAR_1STWEEK);
    case REGULAR_LASTWEEK:
        return onWeekday && date.day > date.GetDaysInMonth() - kDaysInWeek;
    case REGULAR_MONTH:
        return MatchesMonthDay(day, date);
    case REGULAR_WEEKDAY:
        return weekday >= 1 && weekday <= 5;
    default:
        return false;
    }
}

bool RegularKindUsesWeekdays(int32_t type)
{
    return type != REGULAR_DAY && type != REGULAR_MONTH;
}
