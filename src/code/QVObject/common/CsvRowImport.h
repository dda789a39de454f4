// CsvRowImport: the reading of an import file whose records are applied one
// by one (the schedule's holidays, anniversaries, events and facilities, the
// bulletin threads). The file is read whole before the first row is
// applied, so a file that cannot be read or has too many rows changes
// nothing; each row is then applied on its own. Row handlers answer 0 for a
// row taken or skipped, else the row's error code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using HCsvRow = std::vector<std::string>;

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
std::vector<HCsvRowFailure> ImportCsvRows(const char* path, const char* encoding, bool skipHeader,
                                          const std::function<int(const HCsvRow&)>& applyRow);
