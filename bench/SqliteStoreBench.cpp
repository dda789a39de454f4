// Benchmarks of the SQLite object store beside the same work done with plain
// SQLite statements on a table of the same record blobs, so that the ratio
// of each pair is the cost of the object layer: committing 1, 100 and 10,000
// new small objects (open for writing, attach, commit, close) and loading
// them back by id (open for reading, load each, close). Both sides use the
// store's journal and locking settings; the files live in /tmp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "objects/HSQLiteDatabase.h"
#include "objects/HTarget.h"

namespace {

// A fresh store path per benchmark run, holding only its root.
std::string NewStore(const std::string& name)
{
    const std::string path = Folder().File(name);
    // Files left by an earlier run under this name would keep their objects, and the ids counted
    // on below would no longer start at 2, right after the root.
    HSQLiteDatabase::RemoveStoreFiles(path.c_str());
    HSQLiteDatabase store;
    store.Create(path.c_str(), 3, nullptr);
    store.Close(nullptr);
    return path;
}

// Needs a store open for writing. The objects are only attached here; the caller's Commit writes
// them. Each gets its own Value, 0 to count - 1.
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
    // Leaves out the root at oid 1. The order by oid puts the record of object 2 at index 0,
    // object 3 at index 1 and so on, which is how InsertPlain numbers them again.
    sqlite3_prepare_v2(connection, "SELECT object_data FROM tx_main WHERE oid>1 ORDER BY oid", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // The blob pointer is good only until the next step, so the bytes are copied out with
        // their length; a record may hold zero bytes.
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
    // Opened read-write even for a reading pass, because the CREATE TABLE IF NOT EXISTS below runs
    // on each open.
    sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The journal mode comes before BEGIN because SQLite does not change it inside a transaction.
    sqlite3_exec(connection,
                 "PRAGMA journal_mode = PERSIST; PRAGMA journal_size_limit = 262144;"
                 "CREATE TABLE IF NOT EXISTS blobs( id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB );",
                 nullptr, nullptr, nullptr);
    // A writer takes its exclusive lock at once. A plain BEGIN is deferred and takes a shared lock
    // only at the first SELECT.
    sqlite3_exec(connection, write ? "BEGIN EXCLUSIVE TRANSACTION; PRAGMA locking_mode = EXCLUSIVE;" : "BEGIN", nullptr,
                 nullptr, nullptr);
    return connection;
}

// Ends the transaction OpenPlain began, so write must be the same in both calls. Statements have
// to be finalized first, since sqlite3_close refuses a connection that still has one.
void ClosePlain(sqlite3* connection, bool write)
{
    // Set back before the COMMIT, so that the commit can give up the file lock; in exclusive mode
    // the connection would keep it.
    if (write)
        sqlite3_exec(connection, "PRAGMA locking_mode = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(connection, write ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
}

// Gives the records consecutive ids from firstID. The ids are primary keys, so the range must not
// meet rows already in the table. Runs inside the transaction of OpenPlain, which makes all the
// rows one commit.
void InsertPlain(sqlite3* connection, const std::vector<std::string>& records, int64_t firstID)
{
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(connection, "INSERT INTO blobs( id, data ) VALUES( ?1, ?2 )", -1, &insert, nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        // A statement that has been stepped must be reset before it takes new values; on the first
        // turn this does nothing.
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, firstID + static_cast<int64_t>(i));
        // SQLITE_STATIC makes SQLite read the bytes where they lie, so records must stay unchanged
        // until the statement is finished with them.
        sqlite3_bind_blob(insert, 2, records[i].data(), static_cast<int>(records[i].size()), SQLITE_STATIC);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
}

// Leaves a closed store whose objects have the ids 2 to count + 1, all written by one commit.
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

// Takes the blobs from a real store, so that the plain table holds the same bytes as the object
// side.
std::vector<std::string> SampleRecords(int64_t count)
{
    return RecordsOf(NewFilledStore("sample.odbx", count));
}

void BM_StoreCommitNewObjects(benchmark::State& state)
{
    const std::string path = NewStore("commit.odbx");
    // The store is not emptied between passes: at 100 objects it holds 300 after the third, and
    // the plain table grows in step.
    for (auto _ : state) {
        HSQLiteDatabase store;
        store.Open(path.c_str(), 3, nullptr, 0, nullptr);
        AddObjects(store, state.range(0));
        store.Commit(1);
        store.Close(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainCommitNewBlobs(benchmark::State& state)
{
    const std::vector<std::string> records = SampleRecords(state.range(0));
    const std::string path = Folder().File("commit.plain");
    // OpenPlain keeps an existing table, and rows from an earlier call would clash with the ids
    // that start at 2 again.
    std::filesystem::remove(path);
    int64_t nextID = 2;
    for (auto _ : state) {
        sqlite3* connection = OpenPlain(path, true);
        InsertPlain(connection, records, nextID);
        // Moves past the rows just written: with 100 records the first pass fills 2 to 101 and the
        // second starts at 102.
        nextID += state.range(0);
        ClosePlain(connection, true);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StoreLoadByID(benchmark::State& state)
{
    const std::string path = NewFilledStore("load.odbx", state.range(0));
    // Ids start at 2, so 100 objects end at 101.
    const uint32_t last = static_cast<uint32_t>(state.range(0)) + 1;
    for (auto _ : state) {
        // A new store object for each pass, so objects loaded in the last pass are not at hand in
        // this one.
        HSQLiteDatabase store;
        store.Open(path.c_str(), 1, nullptr, 0, nullptr);
        for (uint32_t id = 2; id <= last; ++id)
            benchmark::DoNotOptimize(store.LoadObject(id, nullptr, nullptr));
        store.Close(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainLoadByID(benchmark::State& state)
{
    const std::vector<std::string> records = SampleRecords(state.range(0));
    const std::string path = Folder().File("load.plain");
    std::filesystem::remove(path);
    // Filled and closed before the loop, so only opening, reading and closing are timed.
    sqlite3* filling = OpenPlain(path, true);
    InsertPlain(filling, records, 2);
    ClosePlain(filling, true);
    const int64_t last = state.range(0) + 1;
    for (auto _ : state) {
        sqlite3* connection = OpenPlain(path, false);
        sqlite3_stmt* select = nullptr;
        // Prepared once per pass and reused for each id, so its cost is spread over the count and
        // weighs most at 1.
        sqlite3_prepare_v2(connection, "SELECT data FROM blobs WHERE id=?1", -1, &select, nullptr);
        for (int64_t id = 2; id <= last; ++id) {
            sqlite3_reset(select);
            sqlite3_bind_int64(select, 1, id);
            // Only the blob's address is fetched; nothing is decoded or built from it, which is
            // the work the object side adds.
            if (sqlite3_step(select) == SQLITE_ROW)
                benchmark::DoNotOptimize(sqlite3_column_blob(select, 0));
        }
        sqlite3_finalize(select);
        ClosePlain(connection, false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each pair runs at the same three counts, so its results can be set side by side.
BENCHMARK(BM_StoreCommitNewObjects)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCommitNewBlobs)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreLoadByID)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoadByID)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
