// HCrontabSchedule: the five time fields of a scheduler entry (minute, hour,
// day of month, month, weekday 0-6 from Sunday) as crontab writes them:
// lists of numbers, "*", ranges "a-b" and steps "base/n". A field is refused
// when a number is out of its range, a range runs backwards, a step is 0 or
// a piece holds anything but digits where a number belongs; the error names
// the field and the piece.
#pragma once

#include <bitset>
#include <ctime>
#include <string>

class HCrontabSchedule {
public:
    enum Field { kMinute, kHour, kDay, kMonth, kWeek, kFieldCount };

    // The field names of the entry files, in order.
    static const char* GetFieldName(int field);

    // One field's text; false with error set when it is refused.
    bool ParseField(int field, const std::string& text, std::string& error);
    // The five fields separated by single blanks (a trailing blank allowed).
    bool Parse(const std::string& text, std::string& error);
    // Whether the local time's minute is one of the schedule's. As in cron,
    // when both day fields are restricted either of them matching is enough.
    bool Matches(const struct tm& local) const;

private:
    std::bitset<64> m_allowed[kFieldCount];
    bool m_any[kFieldCount] = {};
};
