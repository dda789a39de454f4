// ReportCsvImport: reports from an uploaded CSV file, one report per row,
// made through the same draft, check and creation steps as the pages. A
// row is read and checked whole (writer, companies, members, date and
// times, required items, the report limit) before anything of its report
// is written, and the store keeps whole rows only.
#pragma once

#include <vector>

#include "QVObject/common/CsvRowImport.h"

// The row's report, written in the working draft and created from it: 0,
// or the row's error code. Columns, each trimmed, a missing one empty:
// subject, writer, group, written time ("y/m/d h:m[:s]"), companies
// (";"-separated "sign", "sign/name" or "/name"), partner (while the fixed
// item is on), members (";"-separated names), date, start and end time
// (while "Time" is on), one per form item that is no file item, private
// (non-empty), users to notify (";"-separated names).
// The writer is "#<user id>" or a name that one user has (10201 when
// several have it); an unknown writer is id 0. "Creator" and "Modifier"
// are the field's text, or the user's name for an id. A writer other than
// the acting user needs the administrator or a listed manager (10103).
// Members and notified users are the first user of each name; unknown
// names are left out, an empty members field is 10204. A sign must be a
// company the acting user may read (16712), which is then listed under its
// own name; an entry without name is 10204. A bad date is 10401, a bad
// time 10404; the draft's checks follow. The report limit is thrown
// (HQVException 16723).
int ImportReportRow(const HCsvRow& row);

// Reads the file (encoding as ImportCsvRows takes it) and imports each row
// into the report store; the failed rows by line, the header counted. For
// report managers (16701; 10102 for a guest), checked before the file is
// read. The report limit ends the import at once with HQVException 16723.
std::vector<HCsvRowFailure> ImportReportCsv(const char* path, const char* encoding, bool skipHeader);
