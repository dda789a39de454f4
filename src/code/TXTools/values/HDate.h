// HDate: the packed calendar date of the whole system (4 bytes: signed 16-bit
// year, month, day). The layout is the stored form of date values and index
// keys, so it stays plain data; year -32768 marks "no date". Calendar
// arithmetic steps a day or month at a time and reports validity rather than
// throwing.
#pragma once

#include <cstdint>

// Days of a month by the Gregorian rule (negative years use the same
// remainders); 0 for a month outside 1-12.
int GetDaysInMonth(int year, int month);

class HDatabaseBuffer;

class HDate {
public:
    static constexpr int16_t kNoYear = -32768;

    int16_t year;
    uint8_t month;
    uint8_t day;

    // The none date: year -32768, month and day 0xFF.
    static constexpr HDate None() { return HDate{kNoYear, 0xFF, 0xFF}; }

    // Year is cut to 16 bits, month and day to 8; returns validity.
    bool Set(int newYear, int newMonth, int newDay);
    bool Assign(const HDate& other);
    bool IsValid() const;
    // Year, then month, then day as signed numbers: -1, 0 or 1.
    int Compare(const HDate& other) const
    {
        const int64_t mine = OrderKey();
        const int64_t theirs = other.OrderKey();
        return (mine > theirs) - (mine < theirs);
    }
    // One number in the order of Compare, for walks that compare dates
    // often: month and day are signed bytes, so each field's range is
    // narrower than the factor that sets it apart from the next one.
    constexpr int64_t OrderKey() const
    {
        return int64_t{year} * 65536 + static_cast<int8_t>(month) * 256 + static_cast<int8_t>(day);
    }
    // 0 for the none date or a bad month.
    int GetDaysInMonth() const;
    // 0 (Sunday) to 6; -1 when invalid or outside the years 1970-2037.
    int GetDayOfWeek() const;
    // Days from 1970-01-01 in the proleptic Gregorian calendar (negative
    // before it), for counting the days between two valid dates.
    int GetDayNumber() const;
    // The local date of GetNow(); false when the clock cannot be converted.
    bool SetToday();

    // Each returns the validity of the date it leaves.
    bool NextDay();
    bool PrevDay();
    // The day is not clamped: Jan 31 with NextMonth(31) leaves Feb 31 (false).
    // NextMonth's day <= 0 means 1, PrevMonth's the new month's last day.
    bool NextMonth(int newDay);
    bool PrevMonth(int newDay);
    // Always moves at least one day, at most 7; weekday -1 (or a date whose
    // weekday is unknown) moves exactly 7 days.
    bool NextWeekday(int weekday);
    bool PrevWeekday(int weekday);
    // False and unchanged at the year limit (32767, -32767); otherwise true
    // without a validity test. February 29 becomes February 28.
    bool NextYear(int newMonth, int newDay);
    bool PrevYear(int newMonth, int newDay);

    bool operator==(const HDate& other) const = default;

    // The stored form, the 4 bytes as they are (defined with the store
    // stream in the object model).
    void Read(HDatabaseBuffer& stream);
    void Write(HDatabaseBuffer& stream) const;

private:
    bool MoveToWeekday(bool (HDate::*step)(), int weekday);
    bool MoveYear(int limit, int delta, int newMonth, int newDay, int monthFallback, int dayFallback);
};

static_assert(sizeof(HDate) == 4, "HDate is a 4-byte stored form");
