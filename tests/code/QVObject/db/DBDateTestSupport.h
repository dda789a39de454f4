// Helpers of the date and time tests: dates, times and moments made from
// their numbers (no checks, so that tables can hold invalid ones too), as the
// plain fields and as values, and the time stamps of local moments (local
// under the TZ the tests run with).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HTime.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"

inline HDate D(int year, int month, int day)
{
    return HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
}

inline HTime T(int hour, int minute, int second = 0, int hundredths = 0)
{
    return HTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(second),
                 static_cast<uint8_t>(hundredths)};
}

inline HDateTime DT(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return HDateTime{D(year, month, day), T(hour, minute, second)};
}

inline HValue DateValue(const HDate& date)
{
    return HValue().SetDate(date);
}

inline HValue TimeValue(const HTime& time)
{
    return HValue().SetTime(time);
}

inline HValue DateTimeValue(const HDate& date, const HTime& time)
{
    return HValue().SetDateTime(HDateTime{date, time});
}

inline HValue Date(int year, int month, int day)
{
    return DateValue(D(year, month, day));
}

inline HValue Time(int hour, int minute, int second = 0, int hundredths = 0)
{
    return TimeValue(T(hour, minute, second, hundredths));
}

inline HValue Moment(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return HValue().SetDateTime(DT(year, month, day, hour, minute, second));
}

inline HValue Stamp(int32_t seconds)
{
    return HValue().SetTimeStamp(seconds);
}

// The time stamp of a local date and time; one that cannot be converted
// fails the test.
inline int32_t LocalStamp(int year, int month, int day, int hour, int minute)
{
    int32_t stamp = 0;
    EXPECT_TRUE(LocalToTimeStamp({year, month, day, hour, minute, 0}, stamp))
        << year << "-" << month << "-" << day << " " << hour << ":" << minute;
    return stamp;
}
