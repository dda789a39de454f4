// The time and date-time of an event view's "SetTime" or "EndTime": a time
// value for a repeating entry, a date-time value for a one-off one. Both
// give the none value for anything else, so callers test validity only.
#pragma once

#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"

inline HTime EventTimeOf(const HValue& value)
{
    if (const HTime* time = value.GetTime(); time && time->IsValid())
        return *time;
    const HDateTime* dateTime = value.GetDateTime();
    return dateTime && dateTime->IsDateValid() ? dateTime->time : HTime::None();
}

inline HDateTime EventDateTimeOf(const HValue& value)
{
    const HDateTime* dateTime = value.GetDateTime();
    return dateTime ? *dateTime : HDateTime::None();
}
