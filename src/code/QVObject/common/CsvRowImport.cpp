// Reading and applying the rows of an import file (see CsvRowImport.h).
#include "QVObject/common/CsvRowImport.h"

#include <algorithm>
#include <utility>

#include "QVObject/common/HDraftCSVFile.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/Words.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Reads a whole import file into memory, then hands its data rows one by one to the caller's
// handler and gathers failures and counts in a report. The overloads lead into the one that takes
// an open reader, which applies rows directly or, given a store, each inside its own savepoint.
// With a store, commits happen only between rows, when a unit is full; no commit call follows the
// last row, so finishing that unit is left to the caller.
constexpr int kNotFound = 501;
constexpr int kBadInput = 10204;
constexpr int kTooManyColumns = 10201;
constexpr int kTooManyRows = 14013;
constexpr size_t kMaxRows = 100000;
constexpr size_t kMaxFailures = 100;
constexpr const char* kRowSavepoint = "csv_row";

// A record as read: its cells and the fields beyond the column map.
struct ReadRecord {
    HCsvRow cells;
    std::string extra;
};

// Every record of the open file, at most limit of them (HQVException 14013
// for more); a syntax error ends the list and sets syntaxError.
std::vector<ReadRecord> ReadRows(HDraftCSVFile& file, size_t limit, bool& syntaxError)
{
    std::vector<ReadRecord> rows;
    while (file.ReadRow()) {
        // The check follows the push, so exactly limit records pass and one more throws.
        rows.push_back({file.GetRow().GetCells(), file.GetRow().GetExtraText()});
        if (rows.size() > limit)
            HTHROW(HQVException, kTooManyRows);
    }
    syntaxError = file.HasSyntaxError();
    return rows;
}

// Turns a server exception into the row's result, so the import goes on with the next row; other
// exception types pass through and end it.
int ApplyRow(const std::function<int(const HCsvRow&)>& applyRow, const HCsvRow& row)
{
    try {
        return applyRow(row);
    } catch (const HServerException& e) {
        return e.GetCode();
    }
}

// Reads the file whole and hands each data row to apply, which answers the
// row's result; failures carry the record number, the header counted.
void ImportRows(HDraftCSVFile& file, bool skipHeader, size_t maxRows, const std::function<int(const HCsvRow&)>& apply,
                HCsvImportReport& report)
{
    const size_t header = skipHeader ? 1 : 0;
    bool syntaxError = false;
    // The header is a record to the reader too: with a header and maxRows 100000, 100001 records
    // are accepted.
    const std::vector<ReadRecord> rows = ReadRows(file, maxRows + header, syntaxError);
    // Compared first because the sizes are unsigned; an empty file with a header expected would
    // otherwise wrap around.
    report.rows = static_cast<int32_t>(rows.size() > header ? rows.size() - header : 0);
    std::vector<HCsvRowFailure>& failures = report.failures;
    for (size_t i = header; i < rows.size() && failures.size() < kMaxFailures; ++i) {
        const auto line = static_cast<int32_t>(i + 1);
        // Set before the row is applied, so after an exception it names the row that was in
        // progress.
        report.lastLine = line;
        // Such a row never reaches apply, so it takes no savepoint and does not count towards the
        // commit unit.
        if (!rows[i].extra.empty())
            failures.push_back({line, kTooManyColumns, rows[i].extra});
        else if (const int code = apply(rows[i].cells))
            failures.push_back({line, code});
        else
            ++report.taken;
    }
    // The rows before the broken record have been applied by now. With 5 records read, header
    // included, the error is reported for row 6, unless the failure list is already full.
    if (syntaxError && failures.size() < kMaxFailures)
        failures.push_back({static_cast<int32_t>(rows.size() + 1), kBadInput});
}

void RollBackRow(HSQLiteDatabase& store)
{
    if (!store.RollBackToSavepoint(kRowSavepoint))
        HTHROW(HDatabaseException, HFileException::genericException);
}

// The row between a savepoint and its release, or its rollback when it
// fails or throws.
int ApplyRowKeepingWhole(const std::function<int(const HCsvRow&)>& applyRow, const HCsvRow& row,
                         HSQLiteDatabase& store)
{
    // One name serves all rows, so each path below has to end in a release or a rollback before
    // the next row.
    store.SetSavepoint(kRowSavepoint);
    int code = 0;
    try {
        code = ApplyRow(applyRow, row);
    } catch (...) {
        // Reached by exceptions that ApplyRow does not turn into a code; the row is undone before
        // the import is abandoned.
        RollBackRow(store);
        throw;
    }
    if (code != 0)
        RollBackRow(store);
    else if (!store.ReleaseSavepoint(kRowSavepoint))
        HTHROW(HDatabaseException, HFileException::genericException);
    return code;
}

std::string Trimmed(const std::string& text)
{
    HBasicString<> trimmed(text.c_str());
    TrimSpaces(trimmed, false);
    return std::string(trimmed.GetText(), static_cast<size_t>(trimmed.GetLength()));
}

} // namespace

bool TakeImportField(HImportCursor& cursor, std::string& text)
{
    if (cursor.next >= cursor.row.size())
        return false;
    // A blank field still answers true and moves the cursor, which tells it from a missing column.
    text = Trimmed(cursor.row[cursor.next++]);
    return true;
}

std::string NextImportField(HImportCursor& cursor)
{
    std::string text;
    TakeImportField(cursor, text);
    return text;
}

std::vector<std::string> SplitImportList(const std::string& field)
{
    std::vector<std::string> entries;
    // With "a; b;;" the pieces are "a", " b" and two empty ones, giving "a" and "b". The last
    // piece ends at the text's size, which puts start past it and ends the loop.
    for (size_t start = 0; start <= field.size();) {
        const size_t end = std::min(field.find(';', start), field.size());
        std::string entry = Trimmed(field.substr(start, end - start));
        start = end + 1;
        if (!entry.empty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<HCsvRowFailure> ImportCsvRows(const char* path, const char* encoding, bool skipHeader,
                                          const std::function<int(const HCsvRow&)>& applyRow)
{
    HCsvImportReport report;
    ImportCsvRows(path, encoding, skipHeader, applyRow, nullptr, kMaxRows, report);
    return std::move(report.failures);
}

std::vector<HCsvRowFailure> ImportCsvRows(const char* path, const char* encoding, bool skipHeader,
                                          const std::function<int(const HCsvRow&)>& applyRow, HSQLiteDatabase& store)
{
    HCsvImportReport report;
    ImportCsvRows(path, encoding, skipHeader, applyRow, &store, kMaxRows, report);
    return std::move(report.failures);
}

void ImportCsvRows(const char* path, const char* encoding, bool skipHeader,
                   const std::function<int(const HCsvRow&)>& applyRow, HSQLiteDatabase* store, size_t maxRows,
                   HCsvImportReport& report)
{
    HDraftCSVFile file;
    file.SetEncoding(encoding);
    file.KeepLineEnds();
    HFileException error;
    if (!file.Open(path, &error))
        throw error;
    ImportCsvRows(file, skipHeader, applyRow, store, maxRows, report);
}

void ImportCsvRows(HDraftCSVFile& file, bool skipHeader, const std::function<int(const HCsvRow&)>& applyRow,
                   HSQLiteDatabase* store, size_t maxRows, HCsvImportReport& report)
{
    report = HCsvImportReport();
    if (!store) {
        ImportRows(file, skipHeader, maxRows, [&](const HCsvRow& row) { return ApplyRow(applyRow, row); }, report);
        return;
    }
    const int32_t configured = GetGeneralServer()->GetImportUnit();
    const int32_t unit = configured > 0 ? configured : HGeneralServer::kDefaultImportUnit;
    int32_t applied = 0;
    ImportRows(file, skipHeader, maxRows, [&](const HCsvRow& row) {
        // Checked before a row, not after it: with a unit of 100 and 250 rows, commits come before
        // rows 101 and 201, and the last 50 stay pending. Failed rows count too, since applied
        // grows before the handler runs.
        if (applied == unit) {
            if (!store->CommitAndReload(0))
                HTHROW(HDatabaseException, HFileException::genericException);
            applied = 0;
        }
        ++applied;
        return ApplyRowKeepingWhole(applyRow, row, *store);
    }, report);
}

HSQLiteDatabase& GetImportStore(HObject* root)
{
    // A null root passes through both casts as null and ends in the same exception as a root
    // without such a store.
    auto* persist = dynamic_cast<HPersist*>(root);
    auto* store = persist ? dynamic_cast<HSQLiteDatabase*>(persist->GetStore()) : nullptr;
    if (!store)
        HTHROW(HServerException, kNotFound);
    return *store;
}
