// ScheduleCsvImport: the rows of the schedule's CSV imports (holidays,
// anniversaries, events) and the reading of such a file. The file is read
// whole before the first row is applied, so a file that cannot be read or
// has too many rows changes nothing; each row is then applied on its own and
// a refused row leaves nothing of itself behind. Row handlers answer 0 for a
// row taken or skipped, else the row's error code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TXTools/HDateTime.h"

using HCsvRow = std::vector<std::string>;

// Column 1 the date ("yyyy-mm-dd", year/month/day, or month/day in the year
// of importDate), column 2 the name. An administrator's (10102, 10104
// thrown for others). 101 without a valid importDate, 10401
// for a bad date; an existing holiday is kept unless overwrite.
int ImportHolidayCSVRow(const HCsvRow& row, const HDate& importDate, bool overwrite);
// Column 1 year/month/day (the year is dropped) or month/day, column 2 the
// name; the row replaces the month and day's anniversary. 10401 for a bad
// date.
int ImportAnniversaryCSVRow(const HCsvRow& row);
// Columns 2-5 start date, start time, end date, end time (times may be
// empty), 6 menu name, 7 title, 8 memo, 9 the name of the user (else group)
// whose event it is and who makes it; a row naming nobody is skipped, one
// whose schedule the logged-in user may not enter fails with 14302. 10401
// for a bad date, 10404 for a bad time.
int ImportEventCSVRow(const HCsvRow& row);

struct HCsvRowFailure {
    int32_t row; // 1 for the file's first record, the header counted
    int code;
};

// Reads the file in the encoding (an ICU converter name such as
// "Shift_JIS"; empty for UTF-8), passes over the header row when asked, and
// applies each row. More than 100000 rows is HQVException 14013 before any
// row is applied; a file that cannot be read is its HFileException. The
// import ends after 100 failed rows. A row whose handler throws a server
// exception fails with that exception's code.
std::vector<HCsvRowFailure> ImportScheduleCsv(const char* path, const char* encoding, bool skipHeader,
                                              const std::function<int(const HCsvRow&)>& applyRow);
