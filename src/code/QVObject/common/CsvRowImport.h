// CsvRowImport: the reading of an import file whose records are applied one
// by one (the schedule's holidays, anniversaries, events and facilities, the
// bulletin threads, the command objects' imports), through the CSV draft
// reader (HDraftCSVFile). The file is read whole before the first row is
// applied, so a file that cannot be read or has too many rows changes
// nothing; each row is then applied on its own. Row handlers answer 0 for a
// row taken or skipped, else the row's error code. An import into a store
// keeps whole rows: a failed row leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using HCsvRow = std::vector<std::string>;

class HDraftCSVFile;
class HObject;
class HSQLiteDatabase;

// The fields of a row not read yet.
struct HImportCursor {
    const HCsvRow& row;
    size_t next = 0;
};

// With a field left: the field trimmed of blanks at both ends to text, and
// the cursor advances; false, text left alone, with none left.
bool TakeImportField(HImportCursor& cursor, std::string& text);
// The next field as TakeImportField reads it; empty with none left.
std::string NextImportField(HImportCursor& cursor);
// The entries of a list field: split at each ";", each trimmed of blanks,
// the empty ones left out.
std::vector<std::string> SplitImportList(const std::string& field);

struct HCsvRowFailure {
    int32_t row; // 1 for the file's first record, the header counted
    int code;
    std::string label = {}; // what the page shows beside the code, when anything
};

// What an import did, for the page that reports it. Rows are numbered as
// in HCsvRowFailure. Filled as the import goes, so that after an exception
// it still tells what was applied and committed before it.
struct HCsvImportReport {
    std::vector<HCsvRowFailure> failures;
    int32_t rows = 0;          // data rows in the file, the header not counted
    int32_t taken = 0;         // rows the handler took
    int32_t lastLine = 0;      // the last row handed to the handler; later rows were not applied
};

// Reads the file in the encoding (an ICU converter name such as
// "Shift_JIS"; empty for UTF-8), passes over the header row when asked, and
// applies each row. More than 100000 rows is HQVException 14013 before any
// row is applied; a file that cannot be read is its HFileException. The
// import ends after 100 failed rows. A row whose handler throws a server
// exception fails with that exception's code.
std::vector<HCsvRowFailure> ImportCsvRows(const char* path, const char* encoding, bool skipHeader,
                                          const std::function<int(const HCsvRow&)>& applyRow);
// The same for rows that write to the store (open for writing). Before
// each row the store's changes are written and a savepoint taken; a row
// that fails (or throws) is rolled back to it and the store reloaded, so
// that a commit only ever holds whole rows. The store is committed and
// reloaded before each row that follows IMPORT_UNIT applied rows
// (HGeneralServer::GetImportUnit; the default below 1). Every object
// pointer is void after a failed row and after a unit commit: the handler
// looks up what it needs for each row. A failed commit or rollback is
// HDatabaseException.
std::vector<HCsvRowFailure> ImportCsvRows(const char* path, const char* encoding, bool skipHeader,
                                          const std::function<int(const HCsvRow&)>& applyRow, HSQLiteDatabase& store);
// The same with a limit of maxRows data rows (HQVException 14013 above it)
// and, with a store, the commits of the store version; report is filled as
// the rows are applied.
void ImportCsvRows(const char* path, const char* encoding, bool skipHeader,
                   const std::function<int(const HCsvRow&)>& applyRow, HSQLiteDatabase* store, size_t maxRows,
                   HCsvImportReport& report);
// The same over a reader the caller has opened (HDraftCSVFile::GetIterator
// or Open), which may place the fields by a column map: a row with fields
// beyond the map is rejected (10201, those fields as the label) without
// reaching applyRow.
void ImportCsvRows(HDraftCSVFile& file, bool skipHeader, const std::function<int(const HCsvRow&)>& applyRow,
                   HSQLiteDatabase* store, size_t maxRows, HCsvImportReport& report);
// The SQLite store that holds the root, for the import above;
// HServerException 501 when there is none.
HSQLiteDatabase& GetImportStore(HObject* root);
