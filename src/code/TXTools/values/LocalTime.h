// Conversions between local wall-clock fields and 32-bit time stamps under
// the TZ of the process. The C library's mktime resolves an ambiguous
// wall-clock time by whatever offset it saw last, so the conversion here
// resolves it itself: the earlier instant in an overlap, the offset before
// the change in a gap (the rule of Python's zoneinfo with fold=0).
#pragma once

#include <cstdint>

// The years that signed 32-bit time stamps cover in whole.
constexpr int kFirstCalendarYear = 1970;
constexpr int kLastCalendarYear = 2037;

struct LocalFields {
    int year;
    int month;  // 1-12
    int day;
    int hour;
    int minute;
    int second;
};

// Fields outside their ranges roll over as in mktime (24:00 is the next
// day). False when the instant does not fit a signed 32-bit time stamp or
// the C library cannot convert it.
bool LocalToTimeStamp(const LocalFields& fields, int32_t& timeStamp);
// The same without the 32-bit limit: seconds since 1970 (UTC) for any year
// of a 16-bit date; false when the C library cannot convert it.
bool LocalToInstant(const LocalFields& fields, int64_t& instant);

// False when the C library cannot convert the time stamp.
bool TimeStampToLocal(int32_t timeStamp, LocalFields& fields);

// Days of a month for the years 1970-2037 only; 0 outside them or for a
// month outside 1-12.
int DaysInMonth(int year, int month);

// The time stamp of a local date and time within 1970-2037. 24:00:00 means
// 0:00:00 of the next day, which must still be within the years. Returns 0
// for a bad month, day, hour (above 23), minute or second (above 59), or a
// failed conversion; else 1.
int MakeTimeT(int32_t& timeStamp, int year, int month, int day, int hour, int minute, int second);
