// The csv job as qv runs it, on an installation with one database of four
// fields (text, number, date, memo): the import of 100,000 rows written by
// Python's csv module ("-d", so that every run starts from an empty
// database) beside the sqlite3 program's ".import" of the same file into a
// new table with the same indexes (one per indexed field, and those every
// database keeps: record number, modification time, creator), timed in
// turns; and the export of the 100,000 records through
// the installation's export page beside Python's csv module writing the
// same rows and columns, every cell quoted (csv_job.py).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "CgiProcess.h"
#include "PairedTiming.h"
#include "PythonBaseline.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr const char* kScript = "QV/batch/csv_job.py";

// The database's fields, in the file's column order after the record
// columns; the names are also the baseline table's column names.
struct CsvJobField {
    const char* name;
    const char* type;
    bool indexed;
};
constexpr CsvJobField kFields[] = {
    {"Name", "String", true}, {"Amount", "Number", true}, {"Due", "Date", false}, {"Memo", "Text", false}};

struct CsvJobInstallation {
    CsvJobInstallation()
    {
        RegisterStoredClasses();
        rows = BenchSize(100000, 300);
        const std::string command = std::string(QV_SOURCE_ROOT) + "/scripts/new-installation.sh '" + home + "' '" +
                                    QV_EXECUTABLE + "' >/dev/null 2>&1";
        ready = std::system(command.c_str()) == 0 && MakeCatalogue() &&
                RunPythonBaseline(kScript, "write " + csv + " " + std::to_string(rows)) == "ok\n";
    }
    // The catalogue with one database whose store has the four fields.
    bool MakeCatalogue()
    {
        std::filesystem::create_directories(home + "/tx5/data/db");
        HSQLiteDatabase catalogue;
        if (!catalogue.Create((home + "/tx5/data/db.odbx").c_str(), 3, nullptr))
            return false;
        HPersist* root = catalogue.CreateObject("Object");
        catalogue.SetObject("DB", root);
        auto* databases = dynamic_cast<HContainerList*>(catalogue.CreateObject("List"));
        root->SetObject("Databases", databases);
        auto* database = dynamic_cast<HDBDatabase*>(catalogue.CreateObject(HDBDatabase::kClassName));
        databases->Add(database);
        did = std::to_string(database->GetID());
        if (!catalogue.Commit(1) || !catalogue.Close(nullptr))
            return false;
        HSQLiteDatabase store;
        if (!store.Create((home + "/tx5/data/db/" + did + ".dbmx").c_str(), 3, nullptr))
            return false;
        HPersist* inner = store.CreateObject("Object");
        store.SetObject("Database", inner);
        auto* fields = dynamic_cast<HDBFields*>(store.CreateObject(HDBFields::kClassName));
        inner->SetObject("Fields", fields);
        for (const CsvJobField& one : kFields) {
            auto* field = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
            fields->AddTail(field);
            field->SetProperty("Name", one.name);
            field->SetProperty("Type", one.type);
            if (one.indexed) {
                field->SetProperty("ValidIndex", 1);
                field->SetObject("Index", store.CreateObject(HDBIndexMap::kClassName));
            }
        }
        return store.Commit(1) && store.Close(nullptr);
    }
    int Job(const std::vector<std::string>& options) const
    {
        std::vector<std::string> arguments = {"-csv", "-l", did};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(home + "/qv.cgi", arguments, {{"PATH", "/usr/bin:/bin"}, {"TZ", "Asia/Tokyo"}}, "", home,
                             3600)
            .exitCode;
    }
    int Import() const { return Job({"-d", "-i", csv, "-f", "-e", "UTF-8"}); }
    int Export() const { return Job({"-o", exported, "-f"}); }
    // The rows the export holds, header included, as Python's csv module
    // reads them; 0 when a record's cells are not those of its row.
    int ExportedRows() const { return std::atoi(RunPythonBaseline(kScript, "check " + exported).c_str()); }
    // The table made first with the database's indexes, then the rows
    // imported into it (the header row skipped).
    int SqliteImport() const
    {
        const std::string database = Folder().File("csvjob-plain.sqlite");
        std::remove(database.c_str());
        std::string schema = "CREATE TABLE t(No, CTime, Creator, MTime, Modifier";
        std::string indexes = "CREATE INDEX t_no ON t(No); CREATE INDEX t_mtime ON t(MTime); "
                              "CREATE INDEX t_creator ON t(Creator);";
        for (const CsvJobField& one : kFields) {
            schema += std::string(", ") + one.name;
            if (one.indexed)
                indexes += std::string(" CREATE INDEX t_") + one.name + " ON t(" + one.name + ");";
        }
        schema += "); " + indexes;
        return std::system(("sqlite3 '" + database + "' \"" + schema + "\" '.import --csv --skip 1 " + csv + " t'")
                               .c_str());
    }
    const std::string home = Folder().File("csvjob");
    const std::string csv = Folder().File("csvjob-rows.csv");
    const std::string exported = Folder().File("csvjob-export.csv");
    std::string did;
    int rows = 0;
    bool ready = false;
};

CsvJobInstallation& Installation()
{
    static CsvJobInstallation installation;
    return installation;
}

void BM_CsvJobImportVsSqliteImport(benchmark::State& state)
{
    const CsvJobInstallation& installation = Installation();
    if (!installation.ready || installation.Import() != 0 || installation.Export() != 0 ||
        installation.ExportedRows() != installation.rows + 1) {
        state.SkipWithError("the installation could not be made or the job failed");
        return;
    }
    ComparePaired(
        state, installation.rows, [&] { benchmark::DoNotOptimize(installation.Import()); },
        [&] { benchmark::DoNotOptimize(installation.SqliteImport()); });
}
BENCHMARK(BM_CsvJobImportVsSqliteImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CsvJobExportVsPythonCsv(benchmark::State& state)
{
    const CsvJobInstallation& installation = Installation();
    if (!installation.ready || installation.Import() != 0) {
        state.SkipWithError("the installation could not be made or the job failed");
        return;
    }
    ComparePythonPaired(
        state, [&] { return SecondsOf([&] { benchmark::DoNotOptimize(installation.Export()); }); }, kScript,
        "export " + Folder().File("csvjob-python.csv") + " " + std::to_string(installation.rows) + " 1");
    if (installation.ExportedRows() != installation.rows + 1)
        state.SkipWithError("the export did not write every record");
    state.SetItemsProcessed(state.iterations() * installation.rows);
}
BENCHMARK(BM_CsvJobExportVsPythonCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
