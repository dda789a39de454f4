// Benchmarks of the SQLite object store beside the same work done with plain
// SQLite statements on a table of the same record blobs, timed in turns so
// that the "vs_plain" ratio is the cost of the object layer: committing 1,
// 100 and 10,000 new small objects (open for writing, attach, commit, close)
// and loading them back by id (open for reading, load each, close; the
// "open_ms" and "close_ms" counters are the shares of opening, and of closing,
// which frees every loaded object). Both sides use the store's journal and
// locking settings; the files live in /tmp.
// The second argument 1 measures after a 100,000-entry shuffled B-tree build
// in the same process, which leaves the small-block pool's free lists
// scattered; run a filter on "/0/" alone for a process that has built none.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "DWordTreeBuild.h"
#include "PairedTiming.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

// A fresh store path per benchmark run, holding only its root.
std::string NewStore(const std::string& name)
{
    const std::string path = Folder().File(name);
    HSQLiteDatabase::RemoveStoreFiles(path.c_str());
    HSQLiteDatabase store;
    store.Create(path.c_str(), 3, nullptr);
    store.Close(nullptr);
    return path;
}

void AddObjects(HSQLiteDatabase& store, int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        auto* object = static_cast<HTarget*>(store.CreateObject("Object"));
        object->SetProperty("Value", static_cast<int>(i));
        object->Attach();
    }
}

// The records the store writes for the objects, read back from its file.
std::vector<std::string> RecordsOf(const std::string& path)
{
    std::vector<std::string> records;
    sqlite3* connection = nullptr;
    sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connection, "SELECT object_data FROM tx_main WHERE oid>1 ORDER BY oid", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        records.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                             sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return records;
}

// A plain table of blobs with the store's settings; open for writing.
sqlite3* OpenPlain(const std::string& path, bool write)
{
    sqlite3* connection = nullptr;
    sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(connection,
                 "PRAGMA journal_mode = PERSIST; PRAGMA journal_size_limit = 262144;"
                 "CREATE TABLE IF NOT EXISTS blobs( id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB );",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(connection, write ? "BEGIN EXCLUSIVE TRANSACTION; PRAGMA locking_mode = EXCLUSIVE;" : "BEGIN", nullptr,
                 nullptr, nullptr);
    return connection;
}

void ClosePlain(sqlite3* connection, bool write)
{
    if (write)
        sqlite3_exec(connection, "PRAGMA locking_mode = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(connection, write ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
}

void InsertPlain(sqlite3* connection, const std::vector<std::string>& records, int64_t firstID)
{
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(connection, "INSERT INTO blobs( id, data ) VALUES( ?1, ?2 )", -1, &insert, nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, firstID + static_cast<int64_t>(i));
        sqlite3_bind_blob(insert, 2, records[i].data(), static_cast<int>(records[i].size()), SQLITE_STATIC);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
}

std::string NewFilledStore(const std::string& name, int64_t count)
{
    const std::string path = NewStore(name);
    HSQLiteDatabase store;
    store.Open(path.c_str(), 3, nullptr, 0, nullptr);
    AddObjects(store, count);
    store.Commit(1);
    store.Close(nullptr);
    return path;
}

std::vector<std::string> SampleRecords(int64_t count)
{
    return RecordsOf(NewFilledStore("sample.odbx", count));
}

// Churns the small-block pool the way a large index update does, once.
void BuildLargeTreeOnce()
{
    static bool built = false;
    if (!built)
        BuildDWordTree(Folder().File("churn.odbx"), TreeKeys(true));
    built = true;
}

void CommitNewObjects(const std::string& path, int64_t count)
{
    HSQLiteDatabase store;
    store.Open(path.c_str(), 3, nullptr, 0, nullptr);
    AddObjects(store, count);
    store.Commit(1);
    store.Close(nullptr);
}

// Where a load run's time goes beside the loads themselves: opening the
// store, and closing it, which frees every loaded object.
struct LoadPhases {
    double openSeconds = 0;
    double closeSeconds = 0;
};

void LoadByID(const std::string& path, int64_t count, LoadPhases& phases)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    HSQLiteDatabase store;
    store.Open(path.c_str(), 1, nullptr, 0, nullptr);
    const Clock::time_point opened = Clock::now();
    for (uint32_t id = 2; id <= count + 1; ++id)
        benchmark::DoNotOptimize(store.LoadObject(id, nullptr, nullptr));
    const Clock::time_point loaded = Clock::now();
    store.Close(nullptr);
    phases.openSeconds += std::chrono::duration<double>(opened - start).count();
    phases.closeSeconds += std::chrono::duration<double>(Clock::now() - loaded).count();
}

void LoadPlainByID(const std::string& path, int64_t count)
{
    sqlite3* connection = OpenPlain(path, false);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(connection, "SELECT data FROM blobs WHERE id=?1", -1, &select, nullptr);
    for (int64_t id = 2; id <= count + 1; ++id) {
        sqlite3_reset(select);
        sqlite3_bind_int64(select, 1, id);
        if (sqlite3_step(select) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_blob(select, 0));
    }
    sqlite3_finalize(select);
    ClosePlain(connection, false);
}

// The same rows read as the store reads them: one blob handle moved from
// row to row.
void LoadPlainByHandle(const std::string& path, int64_t count)
{
    sqlite3* connection = OpenPlain(path, false);
    sqlite3_blob* blob = nullptr;
    std::vector<char> record;
    for (int64_t id = 2; id <= count + 1; ++id) {
        const int result = blob ? sqlite3_blob_reopen(blob, id)
                                : sqlite3_blob_open(connection, "main", "blobs", "data", id, 0, &blob);
        if (result != SQLITE_OK)
            continue;
        record.resize(static_cast<size_t>(sqlite3_blob_bytes(blob)));
        sqlite3_blob_read(blob, record.data(), static_cast<int>(record.size()), 0);
        benchmark::DoNotOptimize(record.data());
    }
    sqlite3_blob_close(blob);
    ClosePlain(connection, false);
}

void BM_StoreCommitNewObjects(benchmark::State& state)
{
    if (state.range(1) != 0)
        BuildLargeTreeOnce();
    const int64_t count = state.range(0);
    const std::vector<std::string> records = SampleRecords(count);
    const std::string storePath = NewStore("commit.odbx");
    const std::string plainPath = Folder().File("commit.plain");
    std::filesystem::remove(plainPath);
    int64_t nextID = 2;
    ComparePaired(state, count, [&] { CommitNewObjects(storePath, count); },
                  [&] {
                      sqlite3* connection = OpenPlain(plainPath, true);
                      InsertPlain(connection, records, nextID);
                      nextID += count;
                      ClosePlain(connection, true);
                  });
}

// Plain loading: by SELECT (the range's third argument 0), or by blob
// handle as the store reads (1).
void BM_StoreLoadByID(benchmark::State& state)
{
    if (state.range(1) != 0)
        BuildLargeTreeOnce();
    const int64_t count = state.range(0);
    const bool plainByHandle = state.range(2) != 0;
    const std::string storePath = NewFilledStore("load.odbx", count);
    const std::string plainPath = Folder().File("load.plain");
    std::filesystem::remove(plainPath);
    sqlite3* filling = OpenPlain(plainPath, true);
    InsertPlain(filling, RecordsOf(storePath), 2);
    ClosePlain(filling, true);
    LoadPhases phases;
    ComparePaired(state, count, [&] { LoadByID(storePath, count, phases); },
                  [&] { plainByHandle ? LoadPlainByHandle(plainPath, count) : LoadPlainByID(plainPath, count); });
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["open_ms"] = phases.openSeconds * 1000 / iterations;
    state.counters["close_ms"] = phases.closeSeconds * 1000 / iterations;
}

// Arguments: object count; 0 as the process is, 1 after a large tree build.
BENCHMARK(BM_StoreCommitNewObjects)
    ->ArgsProduct({{1, 100, 10000}, {0}})
    ->Args({10000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// Arguments: object count; 0 or 1 as above; plain by SELECT (0) or by blob
// handle (1).
BENCHMARK(BM_StoreLoadByID)
    ->ArgsProduct({{1, 100, 10000}, {0}, {0}})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 1})
    ->Args({10000, 1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
