// Card-day arithmetic of the time card and its status files.
#include "QVObject/schedule/CardDay.h"

#include <cstdio>
#include <cstring>

// Maps moments to card days that begin at dateHour and orders times and file names by them. With
// dateHour 5, 02:30 on 10 May belongs to 9 May and 05:00 to 10 May; an invalid time keeps its
// date.
HDate GetCardDate(const HDate& date, const HTime& time, int dateHour)
{
    return time.IsValid() && time.hour < dateHour ? AddDays(date, -1) : date;
}

HDate AddDays(HDate date, int days)
{
    for (; days > 0; --days)
        date.NextDay();
    for (; days < 0; ++days)
        date.PrevDay();
    return date;
}

std::string FormatCardDayBound(const HDate& date, int dateHour)
{
    char bound[32];
    snprintf(bound, sizeof bound, "%04d%02d%02d%02d", date.year, date.month, date.day, dateHour);
    return bound;
}

bool IsNamedBefore(const std::string& name, const std::string& bound)
{
    // A name that starts with the whole bound compares equal, so it is not before it.
    return strncmp(name.c_str(), bound.c_str(), bound.size()) < 0;
}

int CompareCardTimes(const HTime& first, const HTime& second, int dateHour)
{
    // With dateHour 5, 01:00 sorts after 23:00.
    const bool firstAfterMidnight = first.hour < dateHour;
    const bool secondAfterMidnight = second.hour < dateHour;
    if (firstAfterMidnight != secondAfterMidnight)
        return firstAfterMidnight ? 1 : -1;
    return first.Compare(second);
}
