// HHolidays: the holiday list that the schedule pages consult, kept in the
// data folder's file "holidays.txt": the year it was written, the show flag,
// then one line per year from 1997 to seven years ahead, each "," followed
// by "month/day," for every holiday of that year (",1/1,1/9,"). A file of
// another year is stale and deleted when read, so that it is written anew;
// a file read successfully is not read again in the process.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HDate;
class HMap;

class HHolidays {
public:
    static constexpr int kFirstYear = 1997;
    static constexpr int kYearsAhead = 7;

    // The first and last year of the list for a current year.
    static int FirstYear(int currentYear) { return currentYear < kFirstYear ? currentYear : kFirstYear; }
    static int LastYear(int currentYear) { return currentYear + kYearsAhead; }

    // Loads the file at path once; whether the list holds any line. A file
    // that cannot be opened is tried again by the next call; a stale or
    // short one is deleted.
    bool Load(const char* path, int currentYear);
    // Replaces the file: the current year, the show flag, and for every
    // year of the range the days that holidays finds (none without it).
    // The list is emptied and read from the new file by the next Load;
    // false when the file cannot be written.
    bool Save(const char* path, int currentYear, bool show, HMap* holidays);

    // The loaded line of that year; null outside the list.
    const HBasicString<>* GetLine(int year) const;
    // The date is in the loaded list.
    bool IsHoliday(const HDate& date) const;
    bool IsLoaded() const { return !m_lines.empty(); }
    bool IsShown() const { return m_show != 0; }

private:
    void Forget();

    std::vector<HBasicString<>> m_lines;
    int m_firstYear = kFirstYear;
    int32_t m_show = 0;
    int32_t m_loaded = 0;
};
