// The batch jobs' heavy walks beside what the same bytes cost without them:
// the two store loaders over 100,000 records (baselines: one sequential
// read of the block file; one SELECT of every row through the SQLite
// library), and the backup job of a 1 GB data root as qv runs it (beside
// sqlite3's own ".backup" of each store plus cp of the other files, and a
// plain cp -r of the same folders). The stores and the data root are made
// once per process in the benchmarks' temporary folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "CgiProcess.h"
#include "PairedTiming.h"
#include "QV/batch/HOdbDatabaseLoader.h"
#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HPersist.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

// The fill of the stores and the item count given to ComparePaired both take their number from
// here, so the items per second stay true when it changes.
int RecordCount() { return BenchSize(100000, 200); }

// Returns the path of a store with RecordCount() users, or an empty string on failure, which
// CompareLoader turns into a skipped benchmark. The library may call a benchmark function several
// times while it settles the iteration count; the test for an existing file keeps later calls from
// building the store again.
template <class Store>
std::string MakeLoaderStore(const char* name)
{
    RegisterStoredClasses();
    const std::string path = Folder().File(name);
    if (fs::exists(path))
        return path;
    Store store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    if (!store.Create(path.c_str(), 3, nullptr))
        return "";
    for (int index = 0; index < RecordCount(); ++index) {
        HPersist* user = store.CreateObject("User");
        user->SetProperty("Account", ("user" + std::to_string(index)).c_str());
        user->Attach();
        // Commits after records 9999, 19999 and so on, so that no more than 10,000 new objects
        // wait at once. With 100,000 records the last of these falls on the final record; with 200
        // none happens and the commit after the loop writes them all.
        if (index % 10000 == 9999 && !store.Commit(0))
            return "";
    }
    store.Commit(0);
    store.Close(nullptr);
    return path;
}

// The SQLite store has no growth settings: a constructor that takes them.
class SQLiteStore : public HSQLiteDatabase {
public:
    // Both arguments are ignored; they let MakeLoaderStore construct either kind of store with the
    // same call.
    SQLiteStore(int32_t, int32_t) {}
};

// Returns the number of bytes read, 0 for a file that can't be opened.
int64_t ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(1 << 20);
    int64_t total = 0;
    // A last block shorter than the buffer makes read() fail though its bytes have arrived, so
    // gcount() decides too. A file of 2.5 MiB gives two full blocks, then a failed read with 0.5
    // MiB that still counts, then one with 0 that ends the loop.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
        total += in.gcount();
    return total;
}

// Steps through the rows in id order and sums the sizes of their object data, without building
// objects from them.
int64_t SelectEveryRow(const std::string& path)
{
    sqlite3* db = nullptr;
    int64_t total = 0;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT oid, object_data FROM tx_main ORDER BY oid", -1, &statement, nullptr);
        // The statement stays null when the query can't be prepared; the loop is then passed over,
        // and finalizing null does nothing.
        while (statement && sqlite3_step(statement) == SQLITE_ROW)
            total += sqlite3_column_bytes(statement, 1);
        sqlite3_finalize(statement);
    }
    // Stands outside the branch because SQLite can hand back a connection even when opening fails,
    // and that one must be closed too.
    sqlite3_close(db);
    return total;
}

// One loader's walk of every record (each object loaded) beside the plain read.
template <class Store, class Loader>
void CompareLoader(benchmark::State& state, const char* name, int64_t (*plain)(const std::string&))
{
    const std::string path = MakeLoaderStore<Store>(name);
    if (path.empty()) {
        state.SkipWithError("the store could not be made");
        return;
    }
    ComparePaired(
        state, RecordCount(),
        [&] {
            // A new loader for each run, so nothing held by one walk can shorten the next; making
            // and destroying it is part of the time.
            Loader loader;
            benchmark::DoNotOptimize(loader.Load(path.c_str(), HDatabaseLoader::kLoadObjects));
        },
        [&] { benchmark::DoNotOptimize(plain(path)); });
}

void BM_OdbLoaderLoadsEveryRecord(benchmark::State& state)
{
    CompareLoader<HOdbDatabase, HOdbDatabaseLoader>(state, "loader.odb", ReadWholeFile);
}
// Manual time is needed because each iteration also runs the baseline; the library's own clock
// would count both.
BENCHMARK(BM_OdbLoaderLoadsEveryRecord)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SQLiteLoaderLoadsEveryRecord(benchmark::State& state)
{
    CompareLoader<SQLiteStore, HSQLiteDatabaseLoader>(state, "loader.odbx", SelectEveryRow);
}
BENCHMARK(BM_SQLiteLoaderLoadsEveryRecord)->Unit(benchmark::kMillisecond)->UseManualTime();

// An installation whose data folder holds eight stores of random rows and
// whose file folder holds files of the same total, 1 GB in all.
std::string MakeBackupHome()
{
    const std::string home = Folder().File("backup-home");
    // The folder tested is made only after the script has succeeded, so a home left by a failed
    // script isn't taken for a finished one.
    if (fs::exists(home + "/tx5/data/bulk"))
        return home;
    const std::string command =
        std::string(QV_SOURCE_ROOT) + "/scripts/new-installation.sh '" + home + "' '" + QV_EXECUTABLE + "' >/dev/null";
    if (std::system(command.c_str()) != 0)
        return "";
    // Bytes per store and per file: 8 stores and 8 files of 64 MiB make 1 GiB, or 16 MiB at 1 MiB
    // each. The byte count at the end of BM_BackupOfADataRoot repeats these totals and must change
    // with them.
    const int64_t part = BenchSize<int64_t>(int64_t{64} << 20, int64_t{1} << 20);
    // The fixed seed gives the same bytes in each process.
    std::mt19937_64 random(7);
    std::string row(64 * 1024, '\0');
    const auto fill = [&] {
        for (auto& byte : row)
            byte = static_cast<char>(random());
    };
    fs::create_directories(home + "/tx5/data/bulk");
    fs::create_directories(home + "/tx5/file/bulk");
    for (int index = 0; index < 8; ++index) {
        sqlite3* db = nullptr;
        const std::string store = home + "/tx5/data/bulk/s" + std::to_string(index) + ".odbx";
        sqlite3_open(store.c_str(), &db);
        // The open transaction takes in all the inserts up to COMMIT; without it each row would be
        // a transaction of its own.
        sqlite3_exec(db, "CREATE TABLE tx_main(oid INTEGER PRIMARY KEY AUTOINCREMENT, object_data BLOB); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tx_main(object_data) VALUES(?)", -1, &insert, nullptr);
        for (int64_t done = 0; done < part; done += static_cast<int64_t>(row.size())) {
            fill();
            // SQLITE_STATIC makes no copy, so the row must stay unchanged until the step is done;
            // fill() runs again only after the reset.
            sqlite3_bind_blob(insert, 1, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        std::ofstream file(home + "/tx5/file/bulk/f" + std::to_string(index) + ".bin", std::ios::binary);
        for (int64_t done = 0; done < part; done += static_cast<int64_t>(row.size())) {
            fill();
            file.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
    }
    fs::create_directories(home + "/tx5/page/sched/dynamic");
    std::ofstream(home + "/tx5/page/sched/dynamic/backup") << "";
    fs::create_directories(home + "/tx5/data/sched/dynamic");
    // The backupDir is the folder that the benchmark deletes around each run, so the two paths
    // must stay the same.
    std::ofstream(home + "/tx5/data/sched/dynamic/backup.ini")
        << "[event:backup]\nminute=0\nhour=2\nday=*\nmonth=*\nweek=*\ntype=1\nbackupDir=\"" << home
        << "/backups\"\nmaxRotation=1\n";
    return home;
}

// Wall-clock time, so the work of child processes that the call waits for is included.
double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Shell(const std::string& command)
{
    return std::system(command.c_str());
}

// Each iteration times three copies of the same data in turn: the job, sqlite3 with cp, and cp
// alone. Only the job's time becomes the iteration time; the others are summed into counters. Each
// copy is deleted, outside the timed parts, before the next is made, so they don't pile up on the
// disk.
void BM_BackupOfADataRoot(benchmark::State& state)
{
    const std::string home = MakeBackupHome();
    if (home.empty()) {
        state.SkipWithError("the installation could not be made");
        return;
    }
    const std::string plain = home + "/plain";
    double sqliteSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        fs::remove_all(home + "/backups");
        fs::remove_all(plain);
        const double ours = Seconds([&] {
            const CgiResult run = RunCgiProcess(home + "/qv.cgi", {"-x", "backup"}, {{"PATH", "/usr/bin:/bin"}}, "",
                                                home, 3600);
            if (run.exitCode != 0)
                state.SkipWithError("the backup job failed");
        });
        state.SetIterationTime(ours);
        fs::remove_all(home + "/backups");
        // sqlite3's own backup of every store, cp of every other file.
        sqliteSeconds += Seconds([&] {
            // Paths are relative to tx5, so data/bulk/s0.odbx lands at plain/data/bulk/s0.odbx.
            // The folders come first, since neither cp nor .backup makes missing parents. The
            // target lies beside tx5, so find doesn't walk its own output.
            Shell("mkdir -p '" + plain + "' && cd '" + home + "/tx5' && find data file -type d -exec mkdir -p '" +
                  plain + "/{}' \\; && find data file -type f ! -name '*.odbx' -exec cp '{}' '" + plain +
                  "/{}' \\; && find data -type f -name '*.odbx' -exec sqlite3 '{}' \".backup '" + plain +
                  "/{}'\" \\;");
        });
        fs::remove_all(plain);
        copySeconds += Seconds([&] {
            Shell("mkdir -p '" + home + "/plain-cp' && cp -r '" + home + "/tx5/data' '" + home + "/tx5/file' '" + home +
                  "/plain-cp/'");
        });
        fs::remove_all(home + "/plain-cp");
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["sqlite3_backup_ms"] = sqliteSeconds * 1000 / iterations;
    state.counters["cp_ms"] = copySeconds * 1000 / iterations;
    state.SetBytesProcessed(state.iterations() * BenchSize<int64_t>(int64_t{1} << 30, int64_t{16} << 20));
}
// The count is fixed at two, as the library would otherwise choose it from the measured time,
// which leaves out the baselines and deletions.
BENCHMARK(BM_BackupOfADataRoot)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace
