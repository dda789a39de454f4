// Test helpers: dates and date-times for the calendar tests, and the
// YYYYMMDD text by which failures name a date.
#pragma once

#include <cstdio>
#include <string>

#include "TXTools/values/HDateTime.h"

inline HDate MakeDate(int year, int month, int day)
{
    HDate date;
    date.Set(year, month, day);
    return date;
}

// A date-time; hour -1 leaves the none time (an event without a time).
inline HDateTime At(int year, int month, int day, int hour = -1, int minute = 0)
{
    HDateTime moment = HDateTime::None();
    moment.date = MakeDate(year, month, day);
    if (hour >= 0)
        moment.time.Set(hour, minute, 0, 0);
    return moment;
}

// The date days after the given one.
inline HDate DaysLater(HDate date, int days)
{
    while (days-- > 0)
        date.NextDay();
    return date;
}

inline HTime TimeOfDay(int hour, int minute = 0)
{
    HTime time;
    time.Set(hour, minute, 0, 0);
    return time;
}

inline std::string DateText(const HDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", date.year, date.month, date.day);
    return text;
}
