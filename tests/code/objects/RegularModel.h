// Test model of the repetition kinds, written with the C++20 calendar types
// of <chrono> rather than our date arithmetic, so that the model tests check
// the calendar indexes against dates computed independently.
#pragma once

#include <chrono>
#include <cstdint>

#include "TXTools/values/HDate.h"

inline std::chrono::year_month_day ChronoDate(const HDate& date)
{
    return std::chrono::year{date.year} / date.month / date.day;
}

// Whether a series of the kind, day parameter and first date (none: open
// towards the past) has the date, before exceptions and period limits.
inline bool ModelKindGives(int32_t kind, int32_t day, const HDate& date, const HDate& first)
{
    using namespace std::chrono;
    const year_month_day ymd = ChronoDate(date);
    const sys_days days{ymd};
    const weekday wd{days};
    const year_month month = ymd.year() / ymd.month();
    const auto nth = [&](unsigned index) {
        return day >= 0 && day <= 6 && sys_days{month / weekday{static_cast<unsigned>(day)}[index]} == days;
    };
    switch (kind) {
    case 0:
        return true;
    case 1:
        return static_cast<int32_t>(wd.c_encoding()) == day;
    case 2:
        return first.IsValid() && (days - sys_days{ChronoDate(first)}).count() % 14 == 0;
    case 3:
    case 4:
    case 5:
    case 6:
        return nth(static_cast<unsigned>(kind - 2));
    case 7:
        return day >= 0 && day <= 6 && sys_days{month / weekday_last{weekday{static_cast<unsigned>(day)}}} == days;
    case 8:
        return day == 0 ? ymd.day() == (month / last).day() : ymd.day() == std::chrono::day{static_cast<unsigned>(day)};
    case 9:
        return wd != Saturday && wd != Sunday;
    default:
        return false;
    }
}
