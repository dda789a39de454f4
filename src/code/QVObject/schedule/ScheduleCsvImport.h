// ScheduleCsvImport: the rows of the schedule's CSV imports (holidays,
// anniversaries, events), applied through ImportCsvRows (CsvRowImport.h). A
// refused row leaves nothing of itself behind. Each answers 0 for a row taken
// or skipped, else the row's error code.
#pragma once

#include "QVObject/common/CsvRowImport.h"
#include "TXTools/values/HDateTime.h"

// Column 1 the date ("yyyy-mm-dd", year/month/day, or month/day in the year
// of importDate), column 2 the name. An administrator's (10102, 10104
// thrown for others). 101 without a valid importDate, 10401
// for a bad date; an existing holiday is kept unless overwrite.
int ImportHolidayCSVRow(const HCsvRow& row, const HDate& importDate, bool overwrite);
// The same row for the timed holiday download, which the machine's operator
// runs without a login: no administrator check.
int ImportDownloadedHolidayRow(const HCsvRow& row, const HDate& importDate, bool overwrite);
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
