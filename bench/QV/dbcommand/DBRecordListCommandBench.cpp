// A record list page through the command objects a list page calls: the
// "Record" command's row set of 100 records out of 100,000 (by number,
// newest first as a list shows them by default, from the middle of the
// database) and its columns of every field, each cell written to a page
// output that only counts; beside SQLite reading the same 100 rows of the
// same table and escaping every value for HTML text. Both sides must list
// the same records in the same order.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../QVObject/db/DBBenchStores.h"
#include "../script/ScriptTestHost.h"
#include "CountingPageOutput.h"
#include "PairedTiming.h"
#include "QV/dbcommand/HDBRecordCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/viewers/HDBRecordTagViewers.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "script/TextEscapes.h"

namespace {

using namespace dbbench;

constexpr int32_t kListRows = 100;

// The first record of the page: the middle one by number.
int32_t HeadNumber()
{
    return static_cast<int32_t>(RecordCount() / 2) + 1;
}

// The list page as its template calls the commands: the row set from the
// head record back, the columns of all fields, every cell of every row.
int64_t CommandPage(HDBRecordCommand& command)
{
    const Database& database = Data().indexed;
    GetRequestArgs().FindOrAdd("DID")->GetValue().SetInt(static_cast<int32_t>(database.did));
    HArgs rowSetArgs;
    rowSetArgs.Add(HValue().SetInt(static_cast<int32_t>(database.did)));
    rowSetArgs.Add(HValue().SetString(""));
    rowSetArgs.Add(HValue().SetInt(1));
    rowSetArgs.Add(HValue().SetInt(HeadNumber()));
    HObject* rowSet = command.Call("GetRowSet", rowSetArgs)->GetObject();
    HArgs columnArgs;
    columnArgs.Add(HValue().SetString("all"));
    auto* columns = dynamic_cast<HDBRecordTagViewers*>(command.Call("GetRecordTagViewers", columnArgs)->GetObject());
    auto* rows = InterfaceOf<HCollection>(rowSet);
    if (!rows || !columns)
        return -1;
    std::vector<int64_t> ids;
    for (HIterator* row = rows->GetIterator(); row->HasNext();) {
        HObject* record = row->GetNext();
        for (HIterator* column = columns->GetIterator(); column->HasNext();)
            static_cast<HDBRecordTagViewer*>(column->GetNext())->WriteCell(record);
        ids.push_back(record->GetID());
    }
    return FoldIds(ids);
}

// The same rows as SQLite reads them, every value escaped for HTML text.
int64_t PlainPage(sqlite3_stmt* statement, HBasicString<>& escaped, int64_t& bytes)
{
    std::vector<int64_t> ids;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 1; column < sqlite3_column_count(statement); ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            EscapeHtmlText(text ? text : "", sqlite3_column_bytes(statement, column), kEscapeAmp, escaped);
            bytes += escaped.GetLength();
        }
        ids.push_back(sqlite3_column_int64(statement, 0));
    }
    sqlite3_reset(statement);
    return FoldIds(ids);
}

void BM_DBRecordListPageThroughCommands(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const Database& database = Data().indexed;
    // The user's list length: the longest a list page shows.
    HObject* user = GetGeneralSystem()->GetLoginUser();
    HObject* config = user ? GetChildObject(user, "Config", IFACE_TARGET, "Object") : nullptr;
    if (!config) {
        state.SkipWithError("the user has no settings");
        return;
    }
    // Put back afterwards: the other benchmarks' lists keep their length.
    const HValue listRows = *config->GetProperty("ListRows");
    config->SetProperty("ListRows", kListRows);
    ScriptTestHost host;
    HCountingPageOutput page;
    SetPageOutput(&page);
    HDBRecordCommand command;
    // Records are numbered in the order made, as their ids grow.
    const uint32_t headID = database.ids.at(static_cast<size_t>(HeadNumber() - 1));
    sqlite3_stmt* statement = Data().plain->Prepare("SELECT " + ShownColumns() + " FROM records WHERE id <= " +
                                                    std::to_string(headID) + " ORDER BY id DESC LIMIT " +
                                                    std::to_string(kListRows));
    HBasicString<> escaped;
    int64_t plainBytes = 0;
    CompareChecked(state, kListRows, "the command's page and the query differ",
                   [&] { return CommandPage(command); },
                   [&] { return PlainPage(statement, escaped, plainBytes); });
    benchmark::DoNotOptimize(page.bytes);
    benchmark::DoNotOptimize(plainBytes);
    sqlite3_finalize(statement);
    SetPageOutput(nullptr);
    GetRequestArgs().DeleteAll();
    GetDBRecordTagViewers().Clear();
    if (listRows.IsEmpty())
        config->RemoveProperty("ListRows");
    else
        config->SetProperty("ListRows", listRows);
}

}  // namespace

BENCHMARK(BM_DBRecordListPageThroughCommands)->UseManualTime()->Unit(benchmark::kMicrosecond);
