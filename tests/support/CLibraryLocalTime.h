// The C library's mktime as the reference for local time stamps: the
// seconds since 1970 of a wall-clock time in the process's zone.
#pragma once

#include <cstdint>
#include <ctime>

inline int32_t CLibraryLocalStamp(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&local));
}
