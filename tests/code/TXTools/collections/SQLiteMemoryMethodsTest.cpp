// SQLite running on the small-block pool: a database with rows of many sizes
// is written and read back with the pool as SQLite's only allocator, and the
// pool's blocks in use grow while it does (whether the pool needs a new chunk
// for them depends on what earlier tests left free). SQLite is shut down and given its own allocator
// back afterwards, so other tests see it as before.
#include "TXTools/collections/SQLiteMemoryMethods.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <cstring>
#include <string>

#include "TXTools/collections/SmallBlockAlloc.h"

namespace {

#if QV_SYSTEM_ALLOCATOR
constexpr bool kPooled = false;  // blocks come straight from malloc, sizes unrounded
#else
constexpr bool kPooled = true;
#endif

size_t PoolBytesInUse()
{
    return GetSmallBlockTotalBytes() - GetSmallBlockFreeBytes();
}

class SQLiteMemoryMethodsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_shutdown(), SQLITE_OK);
        ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_GETMALLOC, &saved), SQLITE_OK);
        ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_MALLOC, GetSQLiteMemoryMethods()), SQLITE_OK);
        ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    }
    void TearDown() override
    {
        sqlite3_shutdown();
        sqlite3_config(SQLITE_CONFIG_MALLOC, &saved);
        sqlite3_initialize();
    }

    sqlite3_mem_methods saved{};
};

TEST_F(SQLiteMemoryMethodsTest, DatabaseWorksOnThePool)
{
    const size_t inUseBefore = PoolBytesInUse();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(id INTEGER PRIMARY KEY, body BLOB)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t(id, body) VALUES(?, zeroblob(?))", -1, &insert, nullptr),
              SQLITE_OK);
    for (int id = 1; id <= 400; ++id) {
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_int(insert, 2, (id * 37) % 3000);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    sqlite3_stmt* query = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(length(body)) FROM t", -1, &query, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    long long expectedSum = 0;
    for (int id = 1; id <= 400; ++id)
        expectedSum += (id * 37) % 3000;
    EXPECT_EQ(sqlite3_column_int(query, 0), 400);
    EXPECT_EQ(sqlite3_column_int64(query, 1), expectedSum);
    sqlite3_finalize(query);
    if (kPooled) {
        EXPECT_GT(PoolBytesInUse(), inUseBefore);
    }
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

TEST(SQLiteMemoryMethodsTableTest, SizesAreThePoolsRoundedSizes)
{
    const sqlite3_mem_methods* methods = GetSQLiteMemoryMethods();
    struct Case {
        int request, rounded;
    } const cases[] = {{1, 16}, {16, 16}, {17, 32}, {512, 512}, {513, 528}, {5000, 5008}};
    for (const Case& c : cases) {
        EXPECT_EQ(methods->xRoundup(c.request), c.rounded);
        void* block = methods->xMalloc(c.request);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(methods->xSize(block), c.request);
        if (kPooled) {
            EXPECT_EQ(methods->xSize(block), c.rounded);
        }
        methods->xFree(block);
    }
    EXPECT_EQ(methods->xSize(nullptr), 0);
}

TEST(SQLiteMemoryMethodsTableTest, ReallocationKeepsTheContents)
{
    const sqlite3_mem_methods* methods = GetSQLiteMemoryMethods();
    auto* block = static_cast<char*>(methods->xMalloc(10));
    std::memcpy(block, "123456789", 10);
    void* grown = methods->xRealloc(block, 12);
    if (kPooled) {
        EXPECT_EQ(grown, block);
    }
    block = static_cast<char*>(grown);
    block = static_cast<char*>(methods->xRealloc(block, 700));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "123456789");
    EXPECT_GE(methods->xSize(block), 700);
    methods->xFree(block);
}

}  // namespace
