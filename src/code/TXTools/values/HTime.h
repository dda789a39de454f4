// HTime: the time of day (hour, minute, second, hundredths; one byte each),
// the payload of time values. 24:00:00.00 is valid as the end of a day; the
// none time (all bytes 0xFF) is what a value without a time answers.
#pragma once

#include <cstdint>

class HTime {
public:
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t hundredths;

    static constexpr HTime None() { return HTime{0xFF, 0xFF, 0xFF, 0xFF}; }

    // Stores the four bytes; returns validity.
    bool Set(int newHour, int newMinute, int newSecond, int newHundredths);
    bool Assign(const HTime& other);
    bool IsValid() const;
    // Hour, minute, second, hundredths as signed bytes: -1, 0 or 1. The none
    // time therefore sorts below every real time.
    int Compare(const HTime& other) const
    {
        const int64_t mine = OrderKey();
        const int64_t theirs = other.OrderKey();
        return (mine > theirs) - (mine < theirs);
    }
    // One number in the order of Compare (each signed byte a digit of base
    // 256, whose range is narrower than the base).
    constexpr int64_t OrderKey() const
    {
        return ((int64_t{static_cast<int8_t>(hour)} * 256 + static_cast<int8_t>(minute)) * 256 +
                static_cast<int8_t>(second)) *
                   256 +
               static_cast<int8_t>(hundredths);
    }

    bool operator==(const HTime& other) const = default;
};

static_assert(sizeof(HTime) == 4, "HTime is a 4-byte stored form");
