// Dates and times of the schedule benchmarks, made from std::chrono's
// calendar so that the generated events need no date code of our own.
#pragma once

#include <chrono>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HTime.h"

inline HDate DateOf(std::chrono::sys_days days)
{
    const std::chrono::year_month_day ymd{days};
    HDate date = HDate::None();
    date.Set(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return date;
}

inline HTime Clock(int hour)
{
    HTime time = HTime::None();
    time.Set(hour, 0, 0, 0);
    return time;
}
