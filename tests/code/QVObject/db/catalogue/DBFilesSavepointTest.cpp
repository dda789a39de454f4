// The savepoint that the database application's multi-step changes run in,
// on a real store file: work that throws leaves none of its rows, and a
// savepoint that went away beneath the work (so that nothing could be rolled
// back) is reported as failure instead of passing for success. Rows are
// counted by SQLite itself on the store's connection.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "QVObject/db/catalogue/DBFiles.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr int kWorkFailure = 555;

void Exec(HSQLiteDatabase& store, const char* sql)
{
    ASSERT_EQ(sqlite3_exec(store.GetConnection(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

int CountProbeRows(HSQLiteDatabase& store)
{
    sqlite3_stmt* statement = nullptr;
    int count = -1;
    if (sqlite3_prepare_v2(store.GetConnection(), "SELECT count(*) FROM probe", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

TEST(DBFilesSavepoint, WorkIsKeptRolledBackOrItsLostSavepointReported)
{
    const struct {
        const char* name;
        bool endSavepoint;  // the savepoint is released beneath the work
        bool workThrows;
        int expectedCode;  // -1: no exception
        int rowsAfter;
    } cases[] = {
        {"work done", false, false, -1, 1},
        {"work failed", false, true, kWorkFailure, 0},
        {"savepoint lost, work done", true, false, 101, 1},
        {"savepoint lost, work failed", true, true, 101, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        const std::string path = scratch / "store.odbx";
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
        Exec(store, "CREATE TABLE probe(x)");
        int code = -1;
        try {
            RunInStoreSavepoint(&store, "step", [&] {
                Exec(store, "INSERT INTO probe VALUES(1)");
                if (c.endSavepoint)
                    Exec(store, "RELEASE \"step\"");
                if (c.workThrows)
                    HTHROW(HServerException, kWorkFailure);
            });
        } catch (const HToolsException& error) {
            code = error.GetCode();
        }
        EXPECT_EQ(code, c.expectedCode);
        EXPECT_EQ(CountProbeRows(store), c.rowsAfter);
        store.Close(nullptr);
    }
}

TEST(DBFilesSavepoint, WithoutAStoreTheWorkRunsAndItsExceptionPasses)
{
    int runs = 0;
    RunInStoreSavepoint(nullptr, "step", [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    EXPECT_THROW(RunInStoreSavepoint(nullptr, "step", [] { HTHROW(HServerException, kWorkFailure); }),
                 HServerException);
}

}  // namespace
