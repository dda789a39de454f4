// A totaling over the 100,000 records of the database benchmarks (DBBenchStores.h)
// beside SQLite's GROUP BY over the same rows: the sum, the count and the
// cross table of a number field grouped by two selections and crossed by a
// third, every record walked in number order into a fresh tree, beside the
// GROUP BY of the database's own twin table ("edit0", which the edit
// benchmark keeps in step). Both sides must find the same number of groups
// and cells before they are timed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DBBenchStores.h"
#include "PairedTiming.h"
#include "QVObject/db/totals/HDBTotalingTree.h"

namespace {

using namespace dbbench;

// Selections of the bench rows: fields 3, 7 and 11 (KindOf).
constexpr int kGroup1 = 3;
constexpr int kGroup2 = 7;
constexpr int kCross = 11;
constexpr int kValue = kEqField;

HValue FieldID(const Database& database, int field)
{
    return HValue().SetInt(static_cast<int32_t>(database.fields[field]->GetID()));
}

// Groups of the second level plus the cells with records.
int64_t TotalInTree()
{
    const Database& database = Data().unindexed;
    HDBTotalingTree tree(database.fields[kValue]->GetID(), 0, true);
    tree.SetSubFieldID(1, FieldID(database, kGroup1));
    tree.SetSubFieldID(2, FieldID(database, kGroup2));
    tree.GetCrossTable()->SetSubFieldID(1, FieldID(database, kCross));
    HObject* inner = database.Inner();
    std::vector<HValue> items(1);
    EveryRecord(database, [&](HDBRecord* record) {
        items[0] = *static_cast<HRecord*>(record)->GetValue(database.fields[kValue]->GetID());
        HDBTotalingHTreeNode* column = nullptr;
        tree.GetCrossTable()->AddRecord(inner, record, items, column);
        tree.AddRecord(inner, record, items, column);
    });
    int64_t found = 0;
    HDBTotalingCrossTable& cross = *tree.GetCrossTable();
    for (int32_t i = 0; i < tree.GetChildCount(); ++i) {
        HDBTotalingTreeNode& row = *tree.GetChild(i);
        found += row.GetChildCount();
        for (int32_t c = 0; c < cross.GetChildCount(); ++c)
            found += cross.GetCellCount(cross.GetChild(c)->GetGridIndex(), row.GetGridIndex()) > 0;
    }
    return found;
}

int64_t Rows(sqlite3_stmt* statement)
{
    int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++rows;
    sqlite3_reset(statement);
    return rows;
}

void BM_DBTotalingHundredThousandRecords(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::string f1 = "f" + std::to_string(kGroup1);
    const std::string f2 = "f" + std::to_string(kGroup2);
    const std::string c = "f" + std::to_string(kCross);
    const std::string v = "f" + std::to_string(kValue);
    sqlite3_stmt* groups = Data().plain->Prepare("SELECT " + f1 + ", " + f2 + ", SUM(" + v + "), COUNT(*) FROM edit0 GROUP BY " +
                                                 f1 + ", " + f2);
    sqlite3_stmt* cells = Data().plain->Prepare("SELECT " + f1 + ", " + c + ", SUM(" + v + "), COUNT(*) FROM edit0 GROUP BY " +
                                                f1 + ", " + c);
    CompareChecked(state, RecordCount(), "the tree's groups and cells and the GROUP BY rows differ", TotalInTree,
                   [&] { return Rows(groups) + Rows(cells); });
    sqlite3_finalize(groups);
    sqlite3_finalize(cells);
}

}  // namespace

BENCHMARK(BM_DBTotalingHundredThousandRecords)->UseManualTime()->Unit(benchmark::kMillisecond);
