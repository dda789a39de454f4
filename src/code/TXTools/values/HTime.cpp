// Validity and ordering of HTime.
#include "TXTools/values/HTime.h"

// Stores the four bytes, then judges what was stored, so an invalid time stays in place.
bool HTime::Set(int newHour, int newMinute, int newSecond, int newHundredths)
{
    hour = static_cast<uint8_t>(newHour);
    minute = static_cast<uint8_t>(newMinute);
    second = static_cast<uint8_t>(newSecond);
    hundredths = static_cast<uint8_t>(newHundredths);
    return IsValid();
}

bool HTime::Assign(const HTime& other)
{
    *this = other;
    return IsValid();
}

bool HTime::IsValid() const
{
    // 24:00:00.00 passes and 24:00:01.00 fails; the none time's 0xFF bytes fail the range test
    // below.
    if (hour == 24)
        return minute == 0 && second == 0 && hundredths == 0;
    return hour < 24 && minute < 60 && second < 60 && hundredths < 100;
}

