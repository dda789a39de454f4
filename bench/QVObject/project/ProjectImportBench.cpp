// The project CSV import beside SQLite: files of 10,000 and 100,000 rows (the
// project row, an item form, a theme with a leader for every 100 rows and
// about 99 tasks below each, every task with an item value) imported as a new project and
// committed, against the same rows INSERTed in one transaction into a new
// table (kind, name, parent, start, end, memo, value, member) with an index
// on (parent, name), the lookup the import makes for each row. The tasks
// have no members: a member's task list is kept in date order by a linear
// insert, so 100,000 tasks of one member would time that list, not the
// import.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/project/ProjectCsvImport.h"
#include "project/ProjectTestSupport.h"

namespace {

struct PlanRow {
    std::string kind;
    std::string name;
    std::string parent;
    std::string start;
    std::string end;
    std::string memo;
    std::string value;
    std::string member;
};

// One of the csv module's quoting rules is enough here: no field holds a
// comma, a quote or a line end.
std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + fields[i];
    return line + "\r\n";
}

class ProjectImportData : public FixtureStores<ProjectTest> {
public:
    explicit ProjectImportData(int rowCount)
        : rowCount(rowCount), planFile(Folder().File("plan" + std::to_string(rowCount) + ".csv"))
    {
        Prepare([this] { Build(); });
    }

    bool Install()
    {
        As(creator);
        system.fileDirectory = files;
        return FixtureStores::Install();
    }

    // Writes the file where the import takes it; the import queues its
    // removal, which the recorded queue never runs.
    int64_t Import()
    {
        std::filesystem::create_directories(std::filesystem::path(importFile).parent_path());
        std::filesystem::copy_file(planFile, importFile, std::filesystem::copy_options::overwrite_existing);
        std::vector<HCsvRowFailure> failures;
        HProperties request;
        int64_t pid = 0;
        try {
            pid = HProjectLogic::ImportCSV(request, failures);
        } catch (const HToolsException&) {
            pid = -1;
        }
        store.Commit(0);
        main.Commit(0);
        system.actions.actions.clear();
        return pid;
    }

    int64_t Insert()
    {
        const std::string path = Folder().File("plain" + std::to_string(rowCount) + ".sqlite");
        std::remove(path.c_str());
        sqlite3* table = nullptr;
        sqlite3_open(path.c_str(), &table);
        sqlite3_exec(table,
                     "CREATE TABLE plan (id INTEGER PRIMARY KEY, kind TEXT, name TEXT, parent TEXT, start TEXT, "
                     "end TEXT, memo TEXT, value TEXT, member TEXT);"
                     "CREATE INDEX plan_parent ON plan (parent, name); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO plan (kind, name, parent, start, end, memo, value, member) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (const PlanRow& row : rows) {
            int column = 0;
            for (const std::string* text :
                 {&row.kind, &row.name, &row.parent, &row.start, &row.end, &row.memo, &row.value, &row.member})
                sqlite3_bind_text(insert, ++column, text->c_str(), static_cast<int>(text->size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        const int64_t last = sqlite3_last_insert_rowid(table);
        sqlite3_close(table);
        return last;
    }

    std::vector<PlanRow> rows;

private:
    void Build()
    {
        files = Folder().File("files" + std::to_string(rowCount));
        importFile = files + "/Project/" + std::to_string(creator->GetID()) + "/Project";
        // The file's rows: the project row, the item row, then the themes
        // with their tasks (100,000 is the import's limit).
        const int themes = std::max(1, rowCount / 100);
        int tasksLeft = rowCount - 2 - themes;
        rows.push_back({"Project", "計画", "", "2024/1/1", "2024/12/31", "", "", "Member"});
        for (int theme = 0; theme < themes; ++theme) {
            const std::string themeName = "テーマ" + std::to_string(theme);
            rows.push_back({"Theme", themeName, "計画", "2024/1/1", "2024/12/31", "theme memo", "", "Member"});
            const int tasks = std::min(tasksLeft, (tasksLeft + themes - theme - 1) / (themes - theme));
            tasksLeft -= tasks;
            for (int task = 0; task < tasks; ++task)
                rows.push_back({"Task", "作業" + std::to_string(task), "計画\\" + themeName, "2024/2/1", "2024/3/31",
                                "task memo", "v" + std::to_string(task), ""});
        }
        std::ofstream out(planFile, std::ios::binary);
        const std::string memberId = std::to_string(member->GetID());
        out << CsvLine({"Project", "計画", "2024/1/1", "2024/12/31", "", "", "", "Leader", std::to_string(leader->GetID()),
                        "2", "Member", memberId, "Leader", ""});
        out << CsvLine({"Item", "値", "Text", "10"});
        for (size_t i = 1; i < rows.size(); ++i) {
            const PlanRow& row = rows[i];
            if (row.kind == "Theme")
                out << CsvLine({"Theme", row.name, row.parent, row.start, row.end, "Member", memberId, row.memo});
            else
                out << CsvLine({"Task", row.name, row.parent, row.start, row.end, "", "", row.memo, row.value});
        }
    }

    const int rowCount;
    std::string files;
    std::string importFile;
    const std::string planFile;
};

ProjectImportData& Data(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<ProjectImportData>> made;
    const int full = static_cast<int>(state.range(0));
    const int rows = BenchSize(full, full / 200);
    auto& data = made[rows];
    if (!data)
        data = std::make_unique<ProjectImportData>(rows);
    return *data;
}

void BM_ProjectCsvImport(benchmark::State& state)
{
    ProjectImportData& data = Data(state);
    if (!data.Install()) {
        state.SkipWithError("the stores could not be made");
        return;
    }
    ComparePaired(
        state, static_cast<int64_t>(data.rows.size() + 1),
        [&] {
            if (data.Import() <= 0)
                state.SkipWithError("the import failed");
        },
        [&] { benchmark::DoNotOptimize(data.Insert()); });
    SetSystem(nullptr);
    SetServer(nullptr);
}
BENCHMARK(BM_ProjectCsvImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
