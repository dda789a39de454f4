// A project with 5,000 tasks (50 themes of 100 tasks each) listed through
// the "Project" command object as the project page lists its tree: the
// option lines of every theme and task with its path (GetPathSelect).
// Beside it, the same lines from the logic call the command makes, and an
// SQLite query over a table of the same rows (themes and tasks by parent)
// writing the same lines. The stores are the project tests' fixture: a
// real SQLite project store and main store, committed before the runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QV/command/HProjectCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/project/ProjectPaths.h"
#include "objects/model/HArgs.h"
#include "project/ProjectTestSupport.h"

namespace {

const int kTasks = BenchSize(5000, 250);
constexpr int kThemes = 50;

class ProjectTasks : public FixtureStores<ProjectTest> {
public:
    ProjectTasks()
    {
        Prepare([this] { Build(); });
    }
    ~ProjectTasks() override
    {
        sqlite3_finalize(query);
        sqlite3_close(table);
    }

    uint32_t pid = 0;
    sqlite3* table = nullptr;
    sqlite3_stmt* query = nullptr;

private:
    void Build()
    {
        As(creator);
        pid = Pid(plan);
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE nodes (id INTEGER PRIMARY KEY, parent INTEGER, position INTEGER, name TEXT);"
                     "CREATE INDEX by_parent ON nodes (parent, position); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO nodes VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        const auto row = [&](uint32_t id, uint32_t parent, int position, const std::string& name) {
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_int64(insert, 2, parent);
            sqlite3_bind_int(insert, 3, position);
            sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        for (int t = 0; t < kThemes; ++t) {
            const std::string themeName = "設計 " + std::to_string(t);
            HProjectTheme* theme = NewTheme(plan, plan, themeName.c_str());
            row(theme->GetID(), 0, t, themeName);
            for (int k = t; k < kTasks; k += kThemes) {
                const std::string taskName = "画面の作業 " + std::to_string(k);
                HProjectTask* task = NewTask(plan, theme, taskName.c_str());
                row(task->GetID(), theme->GetID(), k, taskName);
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        // The page's order: each theme, then its tasks.
        sqlite3_prepare_v2(table,
                           "SELECT n.id, n.name, p.name FROM nodes n LEFT JOIN nodes p ON p.id = n.parent "
                           "ORDER BY CASE n.parent WHEN 0 THEN n.id ELSE n.parent END, n.parent <> 0, n.position",
                           -1, &query, nullptr);
        ASSERT_TRUE(main.Commit(0));
        ASSERT_TRUE(store.Commit(0));
    }
};

ProjectTasks& Shared()
{
    static ProjectTasks tasks;
    return tasks;
}

size_t Lines(const std::string& text)
{
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The page's call: the project named by the request, every theme and task.
size_t ThroughCommand(HProjectCommand& command)
{
    HArgs args;
    args.Add(HValue().SetInt(1));
    args.Add(HValue().SetInt(0));
    args.Add(HValue().SetInt(0));
    const char* text = command.Call("GetPathSelect", args)->GetString();
    return text ? Lines(text) : 0;
}

size_t ThroughLogic(uint32_t pid)
{
    size_t longest = 0;
    return Lines(HProjectLogic::PathOptions(pid, true, 0, 0, longest));
}

// The same lines from the table: "<option value=id>" and the path.
size_t ThroughSQLite(sqlite3_stmt* query)
{
    std::string text;
    char head[48];
    while (sqlite3_step(query) == SQLITE_ROW) {
        std::snprintf(head, sizeof head, "<option value=\"%lld\">", static_cast<long long>(sqlite3_column_int64(query, 0)));
        text += head;
        if (const unsigned char* parent = sqlite3_column_text(query, 2)) {
            text += reinterpret_cast<const char*>(parent);
            text += " &gt; ";
        }
        text += reinterpret_cast<const char*>(sqlite3_column_text(query, 1));
        text += '\n';
    }
    sqlite3_reset(query);
    return Lines(text);
}

void Prepared(benchmark::State& state, ProjectTasks& tasks)
{
    if (!tasks.Install())
        state.SkipWithError("the stores could not be made");
    GetRequestArgs().FindOrAdd("PID")->GetValue().SetInt(static_cast<int32_t>(tasks.pid));
}

void BM_ProjectCommandTasksAgainstTheLogic(benchmark::State& state)
{
    ProjectTasks& tasks = Shared();
    Prepared(state, tasks);
    HProjectCommand command;
    size_t ours = 0;
    size_t plain = 0;
    ComparePaired(state, kTasks, [&] { ours = ThroughCommand(command); }, [&] { plain = ThroughLogic(tasks.pid); });
    if (ours != plain || ours != static_cast<size_t>(kTasks + kThemes))
        state.SkipWithError(("the lists differ: " + std::to_string(ours) + " " + std::to_string(plain)).c_str());
    state.counters["listed"] = double(ours);
    SetSystem(nullptr);
    SetServer(nullptr);
}
BENCHMARK(BM_ProjectCommandTasksAgainstTheLogic)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ProjectCommandTasksAgainstSQLite(benchmark::State& state)
{
    ProjectTasks& tasks = Shared();
    Prepared(state, tasks);
    HProjectCommand command;
    size_t ours = 0;
    size_t plain = 0;
    ComparePaired(state, kTasks, [&] { ours = ThroughCommand(command); }, [&] { plain = ThroughSQLite(tasks.query); });
    if (ours != plain || ours != static_cast<size_t>(kTasks + kThemes))
        state.SkipWithError(("the lists differ: " + std::to_string(ours) + " " + std::to_string(plain)).c_str());
    state.counters["listed"] = double(ours);
    SetSystem(nullptr);
    SetServer(nullptr);
}
BENCHMARK(BM_ProjectCommandTasksAgainstSQLite)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
