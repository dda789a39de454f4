// The managers' paging over every request through the "WorkFlow" command
// object, beside the same logic call and beside SQLite: 10,000 sent
// requests, the last page of 20 asked for, so that every request is
// counted. The command side goes through Call by name and writes "Prev"
// and "Next" into the request's parameters; the logic side answers the same
// two starts; SQLite counts the same rows (id, applicant, status) as a
// LIMIT query over the table.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QV/command/HWorkFlowCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/workflow/WorkFlowSearches.h"
#include "objects/model/HArgs.h"
#include "workflow/WorkFlowTestSupport.h"

namespace {

constexpr int32_t kRows = 20;

int RequestCount()
{
    return BenchSize(10000, 200);
}

class ListData : public FixtureStores<WorkFlowTest> {
public:
    ListData()
    {
        Prepare([this] { Build(); });
    }
    // The administrator pages: every request is his to list.
    bool Install()
    {
        As(people[0], true);
        return FixtureStores::Install() && workflow.IsOpen();
    }

    sqlite3* table = nullptr;

private:
    void Build()
    {
        MakePeople(3);
        ASSERT_TRUE(main.Commit(0));
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table, "CREATE TABLE requests (id INTEGER PRIMARY KEY, uid INTEGER, status TEXT); BEGIN", nullptr,
                     nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO requests VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < RequestCount(); ++i) {
            HTarget* applicant = people[i % 3];
            HWorkFlowWork* work = NewWork(applicant, "S:" + std::to_string((i + 1) % 3 + 1));
            sqlite3_bind_int64(insert, 1, work->GetID());
            sqlite3_bind_int64(insert, 2, applicant->GetID());
            sqlite3_bind_text(insert, 3, "WorkSend", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        const std::string path = scratch / "workflow.odbx";
        ASSERT_TRUE(workflow.Commit(0) && workflow.Close(nullptr) && workflow.Open(path.c_str(), 3, nullptr, 0, nullptr));
    }
};

ListData& Data()
{
    static ListData data;
    return data;
}

// The previous and next starts folded into one number.
int64_t Fold(int32_t previous, int32_t next)
{
    return int64_t{previous} * 1000003 + next;
}

int64_t ThroughCommand(HWorkFlowCommand& command, int32_t start)
{
    HArgs args;
    args.Add(HValue().SetInt(start));
    args.Add(HValue().SetInt(kRows));
    if (command.Call("GetListIndex", args)->GetInt() != 1)
        return -1;
    return Fold(GetRequestArgs().Find("Prev")->GetValue().GetInt(), GetRequestArgs().Find("Next")->GetValue().GetInt());
}

int64_t ThroughLogic(int32_t start)
{
    int32_t previous = 0;
    int32_t next = 0;
    return GetListIndex(start, kRows, previous, next) ? Fold(previous, next) : -1;
}

// The same starts from a count of the listed rows, up to the first past the
// page.
int64_t ThroughSqlite(sqlite3_stmt* count, int32_t start)
{
    sqlite3_bind_int64(count, 1, int64_t{start} + kRows + 1);
    sqlite3_step(count);
    const int64_t total = sqlite3_column_int64(count, 0);
    sqlite3_reset(count);
    const int32_t previous = start < kRows ? (start > 0 ? 0 : -1)
                             : total <= start - kRows ? static_cast<int32_t>(kRows <= total ? total - kRows : 0)
                                                      : start - kRows;
    const int32_t next = start + kRows < total ? start + kRows : -1;
    return Fold(previous, next);
}

bool Ready(benchmark::State& state)
{
    if (Data().Install())
        return true;
    state.SkipWithError("the request store could not be made");
    return false;
}

void BM_WorkFlowCommandListIndexVsLogic(benchmark::State& state)
{
    if (!Ready(state))
        return;
    HWorkFlowCommand command;
    const int32_t start = RequestCount() - kRows;
    int64_t ours = 0;
    int64_t plain = 0;
    ComparePaired(
        state, RequestCount(), [&] { ours = ThroughCommand(command, start); }, [&] { plain = ThroughLogic(start); });
    if (ours != plain || ours != Fold(start - kRows, -1))
        state.SkipWithError("the pages differ");
}

void BM_WorkFlowCommandListIndexVsSqlite(benchmark::State& state)
{
    if (!Ready(state))
        return;
    HWorkFlowCommand command;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(Data().table,
                       "SELECT count(*) FROM (SELECT 1 FROM requests WHERE status <> '' ORDER BY id LIMIT ?)", -1,
                       &count, nullptr);
    const int32_t start = RequestCount() - kRows;
    int64_t ours = 0;
    int64_t plain = 0;
    ComparePaired(
        state, RequestCount(), [&] { ours = ThroughCommand(command, start); },
        [&] { plain = ThroughSqlite(count, start); });
    sqlite3_finalize(count);
    if (ours != plain)
        state.SkipWithError("the pages differ");
}

} // namespace

BENCHMARK(BM_WorkFlowCommandListIndexVsLogic)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkFlowCommandListIndexVsSqlite)->UseManualTime()->Unit(benchmark::kMillisecond);
