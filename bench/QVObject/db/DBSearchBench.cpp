// Searches of the database application beside SQLite, on the main database
// of the shared benchmark stores (100,000 records, five indexed fields):
// a CO search on a text field, which no index can serve, walked through
// the record row set as a script lists it, for the first page of 20 hits
// and for every hit, against LIKE '%...%'; and the hit count of a search:
// an EQ on an indexed number and on an indexed text, which the field index
// answers into a result list, and the CO search, which the row set walks,
// against SELECT count(*) with the same index. Both sides' counts are
// checked once before any figure is taken.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSize.h"
#include "DBBenchStores.h"
#include "PairedTiming.h"
#include "QVObject/db/search/DBConditionBinding.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"

namespace {

using namespace dbbench;

// Digits only, as the record texts are: the CO test and LIKE agree on
// them whatever each folds. "12" is in about one text of sixteen; the
// few rows of a smoke run need a shorter text for a page and a next one.
const char* Contained()
{
    return BenchSize("12", "1");
}

// The row whose number and first text the EQ searches look for.
constexpr int64_t kEqualRow = 4711;

// The table that takes the main database's edits too: both sides hold the
// same rows whichever benchmarks ran before.
const std::string kTable = "edit5";

// A search draft of one item, kept in the store as a draft is.
HObject* OneItemDraft(const Database& database, const char* name, int field, const char* text, const char* expr)
{
    HObject* draft = database.store->CreateObject("Object");
    database.store->GetRoot()->SetObject(name, draft);
    auto* items = InterfaceOf<HCollection>(GetChildObject(draft, "Conditions", IFACE_COLLECTION, "List"));
    HObject* item = database.store->CreateObject("Object");
    items->AddTail(item);
    item->SetProperty("FID", HValue().SetInt(static_cast<int32_t>(database.fields[field]->GetID())));
    item->SetProperty("Text", HValue().SetString(text));
    item->SetProperty("Expr", HValue().SetString(expr));
    return draft;
}

int64_t CountOf(const std::string& where)
{
    sqlite3_stmt* statement = Data().plain->Prepare("SELECT count(*) FROM " + kTable + " WHERE " + where);
    const int64_t count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
}

// The row's number and first text as they stand now (edits change them);
// the values are whole numbers, written as a user types them.
std::pair<std::string, std::string> EqualValues(const Database& database)
{
    sqlite3_stmt* statement = Data().plain->Prepare("SELECT " + PlainRecords::Column(kEqField) + ", " +
                                                    PlainRecords::Column(0) + " FROM " + kTable + " WHERE id = ?");
    sqlite3_bind_int64(statement, 1, database.ids[static_cast<size_t>(kEqualRow % RecordCount())]);
    std::pair<std::string, std::string> values;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        values.first = std::to_string(sqlite3_column_int64(statement, 0));
        values.second = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    }
    sqlite3_finalize(statement);
    return values;
}

// The searches' drafts and SQLite's conditions, made once; set-up fails
// unless SQLite finds enough rows for a first page with a next one.
struct Searches {
    HObject* contains = nullptr;
    HObject* equalNumber = nullptr;
    HObject* equalText = nullptr;
    std::string containsWhere;
    std::string equalNumberWhere;
    std::string equalTextWhere;
    const char* failure = nullptr;
};

Searches MakeSearches()
{
    Searches made;
    const Database& database = Data().indexed;
    const auto [number, text] = EqualValues(database);
    made.contains = OneItemDraft(database, "BenchContains", kUnindexedText, Contained(), "CO");
    made.equalNumber = OneItemDraft(database, "BenchEqualNumber", kEqField, number.c_str(), "EQ");
    made.equalText = OneItemDraft(database, "BenchEqualText", 0, text.c_str(), "EQ");
    made.containsWhere = PlainRecords::Column(kUnindexedText) + " LIKE '%" + Contained() + "%'";
    made.equalNumberWhere = PlainRecords::Column(kEqField) + " = " + number;
    made.equalTextWhere = PlainRecords::Column(0) + " = '" + text + "'";
    if (CountOf(made.containsWhere) <= kPage || CountOf(made.equalNumberWhere) <= 0 ||
        CountOf(made.equalTextWhere) <= 0)
        made.failure = "the searched values are missing from the rows";
    return made;
}

const Searches* SearchesReady(benchmark::State& state)
{
    if (!Ready(state))
        return nullptr;
    static const Searches searches = MakeSearches();
    if (searches.failure) {
        state.SkipWithError(searches.failure);
        return nullptr;
    }
    return &searches;
}

// The row set a script lists the search with: by record number, the
// newest first, as the logged-in user may read them.
HObject* SearchRowSet(HObject* draft)
{
    return MakeRecordRowSet(Data().indexed.did, "", false, 0, 0, draft, nullptr, kListRead, false, false);
}

// rows 0: every hit on one page.
int64_t ContainsPage(HObject* draft, int32_t rows)
{
    HObject* rowSet = SearchRowSet(draft);
    rowSet->SetProperty("Rows", HValue().SetInt(rows));
    return PageIds(rowSet);
}

int32_t HitCount(HObject* draft)
{
    return SearchRowSet(draft)->GetProperty("HitCount")->GetInt();
}

// The same rows in the same order: the id orders the rows as their
// numbers do, and the primary key walk stops at the limit as ours does.
template <class Ours>
void CompareContains(benchmark::State& state, const std::string& where, const std::string& limit, Ours ours)
{
    sqlite3_stmt* statement = Data().plain->Prepare("SELECT " + ShownColumns() + " FROM " + kTable + " WHERE " + where +
                                                    " ORDER BY id DESC" + limit);
    CompareChecked(state, 1, "the hits and the query's rows differ", ours,
                   [&] { return QueryIds(statement, false, true); });
    sqlite3_finalize(statement);
}

void BM_DBContainsFirstPage(benchmark::State& state)
{
    BindConditionFactory();
    if (const Searches* searches = SearchesReady(state))
        CompareContains(state, searches->containsWhere, " LIMIT " + std::to_string(kPage),
                        [&] { return ContainsPage(searches->contains, kPage); });
}

void BM_DBContainsEveryHit(benchmark::State& state)
{
    BindConditionFactory();
    if (const Searches* searches = SearchesReady(state))
        CompareContains(state, searches->containsWhere, "", [&] { return ContainsPage(searches->contains, 0); });
}

void CompareCount(benchmark::State& state, const std::string& where, HObject* draft)
{
    sqlite3_stmt* statement = Data().plain->Prepare("SELECT count(*) FROM " + kTable + " WHERE " + where);
    CompareChecked(state, 1, "the hit count and the query's differ", [&] { return int64_t{HitCount(draft)}; },
                   [&] {
                       sqlite3_step(statement);
                       const int64_t count = sqlite3_column_int64(statement, 0);
                       sqlite3_reset(statement);
                       return count;
                   });
    sqlite3_finalize(statement);
}

// The number's integer and real keys are looked up and the texts and time
// values beside them tested; SQLite counts the index range.
void BM_DBHitCountEqualNumber(benchmark::State& state)
{
    BindConditionFactory();
    if (const Searches* searches = SearchesReady(state))
        CompareCount(state, searches->equalNumberWhere, searches->equalNumber);
}

// A text without ASCII letters is looked up under its key.
void BM_DBHitCountEqualText(benchmark::State& state)
{
    BindConditionFactory();
    if (const Searches* searches = SearchesReady(state))
        CompareCount(state, searches->equalTextWhere, searches->equalText);
}

void BM_DBHitCountContains(benchmark::State& state)
{
    BindConditionFactory();
    if (const Searches* searches = SearchesReady(state))
        CompareCount(state, searches->containsWhere, searches->contains);
}

BENCHMARK(BM_DBContainsFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBContainsEveryHit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBHitCountEqualNumber)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBHitCountEqualText)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DBHitCountContains)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
