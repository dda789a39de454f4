// The custom database application beside SQLite: 100,000 records of 20
// fields (texts, numbers, dates, a selection), made once and kept in the
// build folder, in three databases that differ only in how many fields keep an index (5
// with a composite sort of two fields, none, all 20), and the same rows in
// SQLite tables with the same indexes. The first and the last page of 20
// rows by an indexed field, by an unindexed one (a sort of every record,
// against ORDER BY ... LIMIT) and by the composite sort; records equal to
// a number through its index and by walking every record; one record
// edited field by field through the value editors and committed, with 0, 5
// and 20 indexed fields, against one UPDATE; and the rebuild of the
// creator index against REINDEX of the same per-creator indexes. Every
// record is loaded before the benchmarks run: the figures are those of a
// warm process, beside SQLite's warm page cache.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DBBenchStores.h"
#include "PairedTiming.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexKeys.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/records/HDBRecord.h"
#include "objects/model/HArgs.h"
#include "objects/model/HValues.h"

namespace {

using namespace dbbench;

// The edits cycle over this many records, so that one record is not
// edited again and again.
constexpr int64_t kEditedRecords = 997;

void StartAtFirstPage(HObject* rowSet)
{
    rowSet->SetProperty("Rows", HValue().SetInt(kPage));
    rowSet->SetProperty("Seek", HValue().SetInt(0));
    rowSet->SetProperty("Head", HValue());
    rowSet->SetProperty("HID", HValue().SetInt(0));
}

// The first page, or the last: "Last" names its first record by number,
// which is found to start the page at its place, as a script pages there.
template <class StartAt>
int64_t IndexPage(HObject* rowSet, bool last, StartAt startAt)
{
    StartAtFirstPage(rowSet);
    if (last) {
        const int32_t number = rowSet->GetProperty("Last")->GetInt();
        const uint32_t id = rowSet->GetProperty("LID")->GetDWord();
        startAt(FindRecordByNumber(Data().indexed.Inner(), number));
        rowSet->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(id)));
    }
    return PageIds(rowSet);
}

int64_t FieldPage(int field, bool last)
{
    HObject* rowSet = Data().indexed.IndexOf(field)->GetRowSet();
    const uint32_t fid = Data().indexed.fields[field]->GetID();
    return IndexPage(rowSet, last, [&](HDBRecord* record) {
        rowSet->SetProperty("Seek", HValue().SetInt(1));
        rowSet->SetProperty("Head", *record->GetValue(fid));
    });
}

int64_t CompositePage(bool last)
{
    HObject* rowSet = Data().indexed.composite->GetRowSet();
    return IndexPage(rowSet, last, [&](HDBRecord* record) {
        HArgs args;
        args.Add(HValue().SetObject(record));
        args.Add(HValue().SetObject(Data().indexed.compositeParts));
        rowSet->Call("SetHead", args);
    });
}

// The first or the last page by a text field without an index: every
// record's value is taken and the page's 20 sorted out.
int64_t SortedPage(int field, bool last)
{
    const Database& database = Data().indexed;
    const uint32_t fid = database.fields[field]->GetID();
    std::vector<std::pair<HValue, uint32_t>> rows;
    rows.reserve(database.ids.size());
    EveryRecord(database, [&](HDBRecord* record) { rows.emplace_back(*record->GetValue(fid), record->GetID()); });
    // As a row set over an index of the field would show them: the text
    // order, equal values the later record first.
    auto before = [last](const std::pair<HValue, uint32_t>& a, const std::pair<HValue, uint32_t>& b) {
        const int32_t order = CompareIndexTexts(a.first.GetString(), b.first.GetString(), 2);
        const bool shownFirst = order != 0 ? order < 0 : a.second > b.second;
        const bool shownLater = order != 0 ? order > 0 : a.second < b.second;
        return last ? shownLater : shownFirst;
    };
    const size_t shown = std::min<size_t>(kPage, rows.size());
    std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown), rows.end(), before);
    rows.resize(shown);
    if (last)
        std::reverse(rows.begin(), rows.end());
    std::vector<int64_t> ids;
    for (const auto& row : rows)
        ids.push_back(row.second);
    return FoldIds(ids);
}

int64_t SortedIds(std::vector<int64_t> ids)
{
    std::sort(ids.begin(), ids.end());
    return FoldIds(ids);
}

int64_t EqualThroughIndex(const Database& database)
{
    HDBIndexMap* index = database.IndexOf(kEqField);
    const HValue probe = HValue().SetReal(kEqValue);
    std::vector<int64_t> ids;
    HBTreeFlagsScope<HDBIndexItem> flags(index);
    index->SetReverse(0);
    index->SetEmptyKeyStarts(0);
    if (index->Seek(probe, 0)) {
        while (index->HasNextEntry()) {
            HDBIndexItem* item = index->GetRoot()->Next(nullptr);
            HValue key;
            item->GetKeyValue(key);
            if (CompareIndexKeys(key, probe, 2) != 0)
                break;
            ids.push_back(item->GetID());
        }
    }
    return SortedIds(std::move(ids));
}

int64_t EqualByWalking(const Database& database)
{
    const uint32_t fid = database.fields[kEqField]->GetID();
    const HValue probe = HValue().SetReal(kEqValue);
    std::vector<int64_t> ids;
    EveryRecord(database, [&](HDBRecord* record) {
        if (CompareIndexKeys(*record->GetValue(fid), probe, 2) == 0)
            ids.push_back(record->GetID());
    });
    return SortedIds(std::move(ids));
}

// The ids of a query's rows in any order, folded sorted.
int64_t QuerySortedIds(sqlite3_stmt* statement)
{
    std::vector<int64_t> ids;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_reset(statement);
    return SortedIds(std::move(ids));
}

// The page's query reads what a page shows: the id and every value, read
// as stored, since our page does not format its values either.
std::string PageQuery(const std::string& order)
{
    return "SELECT " + ShownColumns() + " FROM records ORDER BY " + order + " LIMIT " + std::to_string(kPage);
}

template <class Ours>
void ComparePage(benchmark::State& state, const std::string& order, bool last, Ours ours)
{
    sqlite3_stmt* statement = Data().plain->Prepare(PageQuery(order));
    CompareChecked(state, kPage, "the page and the query differ", ours,
                   [&] { return QueryIds(statement, last, true); });
    sqlite3_finalize(statement);
}

// Each pair: the order of the first page and that of the last, read back.
// Row sets walk their index back, as they do by default: texts show in
// their order, and so does the composite sort's date, whose reverse flag
// turns its key order round; equal keys list the later record first.
void BM_DBIndexedFieldFirstPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f0, id DESC", false, [] { return FieldPage(0, false); });
}

void BM_DBIndexedFieldLastPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f0 DESC, id", true, [] { return FieldPage(0, true); });
}

void BM_DBUnindexedFieldFirstPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f8, id DESC", false, [] { return SortedPage(kUnindexedText, false); });
}

void BM_DBUnindexedFieldLastPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f8 DESC, id", true, [] { return SortedPage(kUnindexedText, true); });
}

void BM_DBCompositeSortFirstPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f3, f2, id DESC", false, [] { return CompositePage(false); });
}

void BM_DBCompositeSortLastPage(benchmark::State& state)
{
    if (Ready(state))
        ComparePage(state, "f3 DESC, f2 DESC, id", true, [] { return CompositePage(true); });
}

// The query for the rows of the table equal to the searched number.
sqlite3_stmt* PrepareEqual(const std::string& from)
{
    sqlite3_stmt* statement = Data().plain->Prepare("SELECT id FROM " + from + " WHERE f1 = ?");
    sqlite3_bind_double(statement, 1, kEqValue);
    return statement;
}

template <class Ours>
void CompareEqual(benchmark::State& state, const std::string& from, Ours ours)
{
    sqlite3_stmt* statement = PrepareEqual(from);
    CompareChecked(state, 1, "the records found and the query's differ", ours,
                   [&] { return QuerySortedIds(statement); });
    sqlite3_finalize(statement);
}

void BM_DBEqualThroughIndex(benchmark::State& state)
{
    if (Ready(state))
        CompareEqual(state, "records", [] { return EqualThroughIndex(Data().indexed); });
}

// NOT INDEXED keeps SQLite from the index: every row is tested.
void BM_DBEqualByWalking(benchmark::State& state)
{
    if (Ready(state))
        CompareEqual(state, "records NOT INDEXED", [] { return EqualByWalking(Data().indexed); });
}

// The next record of the cycle, edited in every field to the values of a
// new generation and committed: the store writes it into its open
// transaction, which the request's end makes durable.
void EditRecord(Database& database, int64_t turn)
{
    const int64_t row = (turn * 7919) % std::min<int64_t>(kEditedRecords, RecordCount());
    HObject* record = database.Record(database.ids[static_cast<size_t>(row)]);
    const int generation = ++database.generation;
    database.rowGenerations.resize(database.ids.size());
    database.rowGenerations[static_cast<size_t>(row)] = generation;
    GetRecordChangeSet().Reset(record);
    for (int field = 0; field < kFieldCount; ++field) {
        database.editors[field]->input = FieldValue(row, field, generation);
        database.editors[field]->EditValue(record, true);
    }
    record->SetProperty("MTime", Stamp(ModifiedAt(row, generation)));
    GetRecordChangeSet().ApplyToCompositeIndexes(database.Inner(), record);
    if (!database.store->Commit(0))
        throw std::runtime_error(database.store->GetErrorText());
}

// The same edit of the record's row, within the open transaction.
void EditRow(sqlite3_stmt* update, Database& database, int64_t turn)
{
    const int64_t row = (turn * 7919) % std::min<int64_t>(kEditedRecords, RecordCount());
    const int generation = ++database.plainGeneration;
    sqlite3_bind_int64(update, 1, ModifiedAt(row, generation));
    PlainRecords::BindValues(update, 2, row, generation);
    sqlite3_bind_int64(update, kFieldCount + 2, database.ids[static_cast<size_t>(row)]);
    sqlite3_step(update);
    sqlite3_reset(update);
}

bool EditsKept(Database& database);

void CompareEdit(benchmark::State& state, Database& database, const std::string& table)
{
    std::string sql = "UPDATE " + table + " SET mtime = ?";
    for (int field = 0; field < kFieldCount; ++field)
        sql += ", " + PlainRecords::Column(field) + " = ?";
    sql += " WHERE id = ?";
    sqlite3_stmt* update = Data().plain->Prepare(sql);
    int64_t turn = 0;
    int64_t plainTurn = 0;
    Data().plain->Exec("BEGIN");
    ComparePaired(
        state, 1, [&] { EditRecord(database, turn++); },
        [&] { EditRow(update, database, plainTurn++); });
    Data().plain->Exec("COMMIT");
    sqlite3_finalize(update);
    if (!EditsKept(database))
        state.SkipWithError("the records or their indexes lost an edit");
}

// Every record holds the values of its last edit, and every index lists
// each record once under its value.
bool EditsKept(Database& database)
{
    database.rowGenerations.resize(database.ids.size());
    for (size_t row = 0; row < database.ids.size(); ++row) {
        auto* record = dynamic_cast<HDBRecord*>(database.Record(database.ids[row]));
        for (int field = 0; field < kFieldCount; ++field) {
            const HValue expected = FieldValue(static_cast<int64_t>(row), field, database.rowGenerations[row]);
            if (CompareIndexKeys(*record->GetValue(database.fields[field]->GetID()), expected, 2) != 0)
                return false;
        }
    }
    for (int field = 0; field < kFieldCount; ++field) {
        HDBIndexMap* index = database.IndexOf(field);
        if (!index)
            continue;
        HBTreeFlagsScope<HDBIndexItem> flags(index);
        index->SetEmptyKeyStarts(1);
        std::vector<uint32_t> listed;
        if (index->Seek(HValue::GetNullValue(), 0)) {
            while (index->HasNextEntry()) {
                HDBIndexItem* item = index->GetRoot()->Next(nullptr);
                HValue key;
                item->GetKeyValue(key);
                auto* record = dynamic_cast<HDBRecord*>(database.Record(item->GetID()));
                if (!record || CompareIndexKeys(key, *record->GetValue(database.fields[field]->GetID()), 2) != 0)
                    return false;
                listed.push_back(item->GetID());
            }
        }
        std::sort(listed.begin(), listed.end());
        std::vector<uint32_t> ids = database.ids;
        std::sort(ids.begin(), ids.end());
        if (listed != ids)
            return false;
    }
    return true;
}

void BM_DBEditNoIndexedField(benchmark::State& state)
{
    if (Ready(state))
        CompareEdit(state, Data().unindexed, "edit0");
}

void BM_DBEditFiveIndexedFields(benchmark::State& state)
{
    if (Ready(state))
        CompareEdit(state, Data().indexed, "edit5");
}

void BM_DBEditTwentyIndexedFields(benchmark::State& state)
{
    if (Ready(state))
        CompareEdit(state, Data().allIndexed, "edit20");
}

// The whole creator index made again and committed into the store's
// transaction, against the same per-creator indexes rebuilt by SQLite in
// an open transaction.
void BM_DBRebuildCreatorIndex(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Database& database = Data().indexed;
    ComparePaired(
        state, RecordCount(),
        [&] {
            RebuildCreatorIndex(database.did, 0);
            if (!database.store->Commit(0))
                throw std::runtime_error(database.store->GetErrorText());
        },
        [] {
            Data().plain->Exec("BEGIN");
            for (const char* index : {"number", "mtime", "ctime", "f0", "f1", "f2", "f3", "f4", "sort"})
                Data().plain->Exec(std::string("REINDEX records_c_") + index);
            Data().plain->Exec("COMMIT");
        });
}

BENCHMARK(BM_DBIndexedFieldFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBIndexedFieldLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBUnindexedFieldFirstPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBUnindexedFieldLastPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBCompositeSortFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBCompositeSortLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEqualThroughIndex)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEqualByWalking)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBEditNoIndexedField)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEditFiveIndexedFields)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBEditTwentyIndexedFields)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBRebuildCreatorIndex)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
