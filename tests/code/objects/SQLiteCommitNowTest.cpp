// A commit made at once in the middle of a writer's run: it survives the
// writer being killed (SIGKILL) later, what came after it is lost, the file
// passes Python's sqlite3 integrity check, and no other process gets the
// store between that commit and the writer's end. Standalone and with two
// stores attached to one transaction.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

#include "SQLiteTestSupport.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

using SQLiteCommitNowTest = SQLiteStoreTest;

TEST_F(SQLiteCommitNowTest, ACommitNowOutlivesAKillAndKeepsTheStoreLocked)
{
    for (const bool attached : {false, true}) {
        SCOPED_TRACE(attached ? "two stores on one transaction" : "one store");
        const std::vector<std::string> paths =
            attached ? std::vector<std::string>{StorePath("a"), StorePath("b")} : std::vector<std::string>{StorePath()};
        for (const std::string& path : paths)
            CreateFilledStore(path, 2);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t child = StartChildProcess([&] {
            close(report[0]);
            if (attached)
                SetUpTransactionStore(TransactionFolder().c_str(), nullptr);
            std::vector<std::unique_ptr<HSQLiteDatabase>> stores;
            for (const std::string& path : paths) {
                stores.push_back(std::make_unique<HSQLiteDatabase>());
                if (!stores.back()->Open(path.c_str(), 3, nullptr, 10, attached ? GetTransactionStore() : nullptr))
                    return 5;
                SetValue(*stores.back(), 2, 50);
            }
            if (!stores.front()->CommitNow())
                return 6;
            // Written into the next transaction, never committed.
            for (auto& store : stores) {
                SetValue(*store, 3, 60);
                store->Commit(1);
            }
            (void)!write(report[1], "C", 1);
            pause();
            return 0;
        });
        close(report[1]);
        char mark = 0;
        ASSERT_EQ(read(report[0], &mark, 1), 1);
        close(report[0]);
        for (const std::string& path : paths)
            EXPECT_FALSE(OpensInAnotherProcess(path, 3)) << path;
        kill(child, SIGKILL);
        EXPECT_EQ(WaitForChildProcess(child), -SIGKILL);
        for (const std::string& path : paths) {
            const StoreReading reading = ReadStoreInPython(path);
            ASSERT_TRUE(reading.ok) << path;
            EXPECT_EQ(reading.integrity, "ok");
            EXPECT_EQ(reading.ids, (std::vector<uint32_t>{1, 2, 3}));
            EXPECT_EQ(reading.values, (std::vector<int>{-1, 50, 3})) << path;
        }
    }
}

TEST_F(SQLiteCommitNowTest, AReadOnlyOrClosedStoreDoesNotCommit)
{
    CreateFilledStore(StorePath(), 1);
    HSQLiteDatabase closed;
    EXPECT_FALSE(closed.CommitNow());
    HSQLiteDatabase reader;
    ASSERT_TRUE(reader.Open(StorePath().c_str(), 1, nullptr, 10, nullptr));
    EXPECT_FALSE(reader.CommitNow());
}

} // namespace
