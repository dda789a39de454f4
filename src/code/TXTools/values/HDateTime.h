// HDateTime: an HDate followed by an HTime (8 bytes, the stored form of
// date-time values), with the conversions to and from 32-bit time stamps.
// Both conversions use local time under TZ (see LocalTime.h).
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HTime.h"

class HDateTime {
public:
    HDate date;
    HTime time;

    static constexpr HDateTime None() { return HDateTime{HDate::None(), HTime::None()}; }

    // Stores every field; returns validity.
    bool Set(int year, int month, int day, int hour, int minute, int second, int hundredths);
    bool Assign(const HDateTime& other);
    bool IsValid() const { return date.IsValid() && time.IsValid(); }
    bool IsDateValid() const { return date.IsValid(); }
    bool IsTimeValid() const { return time.IsValid(); }
    // The dates, then the times: -1, 0 or 1.
    int Compare(const HDateTime& other) const
    {
        const int byDate = date.Compare(other.date);
        return byDate != 0 ? byDate : time.Compare(other.time);
    }

    // The time stamp of this local date and time (hundredths ignored; an
    // ambiguous wall-clock time gives the earlier instant); -1 when it cannot
    // be converted or does not fit 32 bits.
    int32_t GetTimeT() const;
    // The local date and time of a time stamp, hundredths 0; false when the
    // conversion fails, else the validity of the result.
    bool SetTimeT(int32_t timeStamp);

    bool operator==(const HDateTime& other) const = default;

    // The stored form, the 8 bytes as they are (defined with the store
    // stream in the object model).
    void Read(HDatabaseBuffer& stream);
    void Write(HDatabaseBuffer& stream) const;
};

static_assert(sizeof(HDateTime) == 8, "HDateTime is an 8-byte stored form");
