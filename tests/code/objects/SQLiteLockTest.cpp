// Stores shared between processes: a writer keeps every other process out
// from its open to its commit, an open that meets a held store retries for
// its budget and then fails as "busy" (server error 102), and writers that
// queue for a store lose none of each other's commits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "HeldStores.h"
#include "SQLiteTestSupport.h"
#include "objects/store/SQLiteTransactionStore.h"
#include "objects/store/StoreOpenError.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A writer that holds the store sets object 2's value to 77 first, which
// its close commits.
void SetTo77(HSQLiteDatabase& store)
{
    SetValue(store, 2, 77);
    store.Commit(1);
}

using SQLiteLockTest = SQLiteStoreTest;

TEST_F(SQLiteLockTest, HeldStoreFailsAsBusyAfterTheRetryBudget)
{
    struct Case {
        int holderMode;
        int mode;
        int budget;
        double atLeast;
        double atMost;
    };
    const Case cases[] = {
        {3, 3, 1, 0.9, 3.0},  // writer against writer
        {3, 3, 0, 0.0, 0.5},  // no budget: at once
        {3, 1, 1, 0.9, 3.0},  // reader against writer
        {3, 1, 0, 0.0, 0.5},  // reader, no budget
        {1, 3, 1, 0.9, 3.0},  // writer against reader
    };
    CreateFilledStore(StorePath(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE("held in mode " + std::to_string(c.holderMode) + ", opened in mode " + std::to_string(c.mode) +
                     " with budget " + std::to_string(c.budget));
        HeldStores holder({StorePath()}, c.holderMode, false, c.holderMode == 1 ? nullptr : SetTo77);
        ASSERT_TRUE(holder.Holding());
        HSQLiteDatabase store;
        HDatabaseException error(0);
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(store.Open(StorePath().c_str(), c.mode, &error, c.budget, nullptr));
        const double elapsed = SecondsSince(start);
        EXPECT_GE(elapsed, c.atLeast);
        EXPECT_LE(elapsed, c.atMost);
        EXPECT_EQ(error.GetCause(), HFileException::lockViolation) << store.GetErrorText();
        EXPECT_EQ(GetStoreOpenError(error), 102);
        EXPECT_EQ(store.GetErrorCode(), 5);
        EXPECT_FALSE(store.IsOpen());
        EXPECT_EQ(holder.Release(), 0);
    }
}

TEST_F(SQLiteLockTest, ReadersShareTheStore)
{
    CreateFilledStore(StorePath(), 1);
    HeldStores holder({StorePath()}, 1);
    ASSERT_TRUE(holder.Holding());
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr)) << store.GetErrorText();
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 2);
    EXPECT_TRUE(store.Close(nullptr));
    EXPECT_EQ(holder.Release(), 0);
}

TEST_F(SQLiteLockTest, WaitingWriterGetsTheStoreWithTheHoldersCommit)
{
    CreateFilledStore(StorePath(), 1);
    HeldStores holder({StorePath()}, 3, false, SetTo77);
    ASSERT_TRUE(holder.Holding());
    // The holder lets go only once this open has met the held store and
    // waits to retry.
    holder.ReleaseWhenWaitedFor();
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 60, nullptr)) << store.GetErrorText();
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 77);
    EXPECT_TRUE(store.Close(nullptr));
    EXPECT_EQ(holder.Release(), 0);
}

TEST_F(SQLiteLockTest, ConcurrentWritersLoseNoCommittedWrite)
{
    struct Case {
        int processes;
        int budget;
        int holdMs;
        bool allSucceed;
    };
    // Budgets that cover the whole queue, and ones that make some give up.
    const Case cases[] = {{8, 60, 40, true}, {12, 1, 250, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.processes) + " writers, budget " + std::to_string(c.budget));
        const std::string path = StorePath("store" + std::to_string(c.processes));
        CreateFilledStore(path, 1);
        std::vector<pid_t> children;
        for (int i = 0; i < c.processes; ++i) {
            children.push_back(StartChildProcess([&] {
                HSQLiteDatabase store;
                HDatabaseException error(0);
                if (!store.Open(path.c_str(), 3, &error, c.budget, nullptr))
                    return GetStoreOpenError(error) == 102 ? 102 : 4;
                HTarget* counter = LoadTarget(store, 2);
                counter->SetProperty(kValueProperty, ValueOf(counter) + 1);
                AddObject(store, getpid());
                std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
                SetFinalPhase();
                return store.Commit(1) && store.Close(nullptr) ? 0 : 3;
            }));
        }
        int succeeded = 0;
        for (pid_t child : children) {
            const int status = WaitForChildProcess(child);
            EXPECT_TRUE(status == 0 || status == 102) << "exit status " << status;
            succeeded += status == 0;
        }
        if (c.allSucceed) {
            EXPECT_EQ(succeeded, c.processes);
        }
        EXPECT_GE(succeeded, 1);
        const StoreReading reading = ReadStoreInPython(path);
        ASSERT_TRUE(reading.ok);
        EXPECT_EQ(reading.integrity, "ok");
        ASSERT_GE(reading.values.size(), 2u);
        EXPECT_EQ(reading.values[1], 2 + succeeded);
        EXPECT_EQ(reading.ids.size(), 2u + succeeded);
    }
}

}  // namespace
