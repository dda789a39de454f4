// Benchmarks of the 32-bit key B-tree map at 100,000 entries in an SQLite
// store file, beside the same work done with plain SQLite statements on a
// table keyed by the same integer (INTEGER PRIMARY KEY, SQLite's own B-tree):
// building the index (open, insert every key, commit, close) and finding
// every key in a freshly opened file. Tree and plain runs alternate, so the
// "vs_plain" counter is what the object layer costs over SQLite's index.
// Keys arrive in ascending order (the maps' fast path) or shuffled.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "DWordTreeBuild.h"
#include "PairedTiming.h"
#include "objects/btree/HDWordMap.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

constexpr int kWriting = 3;
constexpr int kReading = 1;

HValue IntValue(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

}  // namespace

std::vector<int32_t> TreeKeys(bool shuffled)
{
    std::vector<int32_t> keys(kTreeEntries);
    std::iota(keys.begin(), keys.end(), 0);
    for (int32_t& key : keys)
        key *= 40503;
    if (shuffled)
        std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void BuildDWordTree(const std::string& path, const std::vector<int32_t>& keys)
{
    HSQLiteDatabase::RemoveStoreFiles(path.c_str());
    HSQLiteDatabase store;
    store.Create(path.c_str(), kWriting, nullptr);
    auto* root = static_cast<HTarget*>(store.GetRoot());
    auto* map = static_cast<HDWordMap*>(store.CreateObject(HDWordMap::kClassName));
    HPersist* target = store.CreateObject("Object");
    root->SetObject("Map", map);
    root->SetObject("Target", target);
    for (int32_t key : keys)
        map->Insert(IntValue(key), target);
    store.Commit(1);
    store.Close(nullptr);
}

namespace {

int FindInTree(const std::string& path, const std::vector<int32_t>& keys)
{
    HSQLiteDatabase store;
    store.Open(path.c_str(), kReading, nullptr, 0, nullptr);
    auto* map = static_cast<HDWordMap*>(store.GetObject("Map"));
    int found = 0;
    for (int32_t key : keys)
        found += map->FindKey(IntValue(key), nullptr) != nullptr;
    store.Close(nullptr);
    return found;
}

sqlite3* OpenPlain(const std::string& path)
{
    sqlite3* connection = nullptr;
    sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    sqlite3_exec(connection, "PRAGMA journal_mode = PERSIST", nullptr, nullptr, nullptr);
    return connection;
}

// The same index as plain rows: the key as the table's own integer key.
void BuildPlain(const std::string& path, const std::vector<int32_t>& keys)
{
    std::remove(path.c_str());
    sqlite3* connection = OpenPlain(path);
    sqlite3_exec(connection,
                 "CREATE TABLE entries( key INTEGER PRIMARY KEY, oid INTEGER );"
                 "BEGIN EXCLUSIVE TRANSACTION",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(connection, "INSERT INTO entries( key, oid ) VALUES( ?1, 3 )", -1, &insert, nullptr);
    for (int32_t key : keys) {
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, static_cast<uint32_t>(key));
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
}

int FindPlain(const std::string& path, const std::vector<int32_t>& keys)
{
    sqlite3* connection = OpenPlain(path);
    sqlite3_exec(connection, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(connection, "SELECT oid FROM entries WHERE key=?1", -1, &select, nullptr);
    int found = 0;
    for (int32_t key : keys) {
        sqlite3_reset(select);
        sqlite3_bind_int64(select, 1, static_cast<uint32_t>(key));
        found += sqlite3_step(select) == SQLITE_ROW;
    }
    sqlite3_finalize(select);
    sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(connection);
    return found;
}

void BM_BTreeInsert(benchmark::State& state)
{
    const std::vector<int32_t> keys = TreeKeys(state.range(0) != 0);
    const std::string tree = Folder().File("insert.odbx");
    const std::string plain = Folder().File("insert.plain");
    ComparePaired(state, kTreeEntries, [&] { BuildDWordTree(tree, keys); }, [&] { BuildPlain(plain, keys); });
}

void BM_BTreeSearch(benchmark::State& state)
{
    std::vector<int32_t> keys = TreeKeys(false);
    const std::string tree = Folder().File("search.odbx");
    const std::string plain = Folder().File("search.plain");
    BuildDWordTree(tree, keys);
    BuildPlain(plain, keys);
    if (state.range(0) != 0)
        std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    int found = 0;
    ComparePaired(state, kTreeEntries, [&] { found = FindInTree(tree, keys); },
                  [&] { benchmark::DoNotOptimize(FindPlain(plain, keys)); });
    if (found != kTreeEntries)
        state.SkipWithError("the tree lost keys");
}

// Argument: 0 keys in ascending order, 1 shuffled.
BENCHMARK(BM_BTreeInsert)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BTreeSearch)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
