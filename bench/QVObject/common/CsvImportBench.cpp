// The CSV import beside Python: a file of 10,000 rows in Shift_JIS written
// by Python's csv module (quoted commas, quotes and line breaks in every
// third and tenth row) read through the CSV draft reader and imported row
// by row, each row a new object in a list of a new store, whole rows kept
// by savepoints and unit commits, then committed; against Python's csv
// reading the same file and sqlite3 inserting the same rows into a new
// table in one transaction (csv_import.py). Both the best of a few runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "PythonBaseline.h"
#include "QVObject/common/CsvRowImport.h"
#include "QVObject/common/HDraftCSVFile.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr const char* kScript = "QVObject/common/csv_import.py";

class ImportServer : public HGeneralServer {};

struct CsvImportData {
    CsvImportData()
    {
        rows = BenchSize(10000, 200);
        written = std::atof(RunPythonBaseline(kScript, csv + " " + Folder().File("written.sqlite") + " 1 write " +
                                                           std::to_string(rows))
                                .c_str()) > 0;
    }

    // A new store, every row imported, the commit; the rows taken.
    int64_t Import()
    {
        const std::string path = Folder().File("import.odbx");
        std::remove(path.c_str());
        HSQLiteDatabase store;
        if (!store.Create(path.c_str(), 3, nullptr))
            return -1;
        static_cast<HTarget*>(store.GetRoot())->SetObject("Cards", store.CreateObject("List"));
        HDraftCSVFile file;
        file.SetEncoding("Shift_JIS");
        if (!file.Open(csv.c_str(), nullptr))
            return -1;
        HCsvImportReport report;
        ImportCsvRows(
            file, true,
            [&](const HCsvRow& row) {
                HPersist* card = store.CreateObject("Object");
                static const char* const kNames[] = {"Number", "Name", "Memo", "Date"};
                for (size_t i = 0; i < row.size() && i < 4; ++i)
                    card->SetProperty(kNames[i], row[i].c_str());
                InterfaceOf<HCollection>(store.GetRoot()->GetObject("Cards"))->Add(card);
                return 0;
            },
            &store, 100000, report);
        store.Commit(1);
        store.Close(nullptr);
        return report.taken;
    }

    const std::string csv = Folder().File("cards.csv");
    int rows = 0;
    bool written = false;
    ImportServer server;
};

void BM_CsvImportVsPythonCsvAndSqlite(benchmark::State& state)
{
    constexpr int kRuns = 3;
    static CsvImportData data;
    if (!data.written) {
        state.SkipWithError("the Python writer did not run");
        return;
    }
    SetServer(&data.server);
    const auto ourRun = [&] {
        double best = 0;
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = SecondsOf([&] {
                if (data.Import() != data.rows)
                    state.SkipWithError("the import did not take every row");
            });
            best = run == 0 ? seconds : std::min(best, seconds);
        }
        return best;
    };
    ComparePythonPaired(state, ourRun, kScript,
                        data.csv + " " + Folder().File("baseline.sqlite") + " " + std::to_string(kRuns));
    state.SetItemsProcessed(state.iterations() * data.rows);
    SetServer(nullptr);
}
BENCHMARK(BM_CsvImportVsPythonCsvAndSqlite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
