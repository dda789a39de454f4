// Stores shared between processes: a writer keeps every other process out
// from its open to its commit, an open that meets a held store retries for
// its budget and then fails as "busy" (server error 102), and writers that
// queue for a store lose none of each other's commits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "SQLiteTestSupport.h"
#include "objects/SQLiteTransactionStore.h"
#include "objects/StoreOpenError.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A child process holding a store open: until Release, or for holdMs when
// given. A writer first sets object 2's value to 77, which its close commits.
class StoreHolder {
public:
    StoreHolder(const std::string& path, int mode, int holdMs = 0)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_child = StartChildProcess([&] {
            close(ready[0]);
            close(release[1]);
            HSQLiteDatabase store;
            const bool open = store.Open(path.c_str(), mode, nullptr, 10, nullptr);
            if (open && mode != 1) {
                SetValue(store, 2, 77);
                store.Commit(1);
            }
            const char state = open ? '1' : '0';
            if (write(ready[1], &state, 1) != 1)
                return 3;
            if (holdMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            } else {
                char ignored;
                while (read(release[0], &ignored, 1) > 0) {}
            }
            return open && store.Close(nullptr) ? 0 : 1;
        });
        close(ready[1]);
        close(release[0]);
        m_ready = ready[0];
        m_release = release[1];
    }
    ~StoreHolder() { Finish(); }
    StoreHolder(const StoreHolder&) = delete;
    StoreHolder& operator=(const StoreHolder&) = delete;

    // Whether the child has the store open.
    bool WaitUntilOpen()
    {
        char state = 0;
        return read(m_ready, &state, 1) == 1 && state == '1';
    }
    // Lets the child close the store; its exit status.
    int Finish()
    {
        if (m_child <= 0)
            return -1;
        close(m_release);
        close(m_ready);
        const int status = WaitForChildProcess(m_child);
        m_child = 0;
        return status;
    }

private:
    pid_t m_child = 0;
    int m_ready = -1;
    int m_release = -1;
};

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
        StoreHolder holder(StorePath(), c.holderMode);
        ASSERT_TRUE(holder.WaitUntilOpen());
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
        EXPECT_EQ(holder.Finish(), 0);
    }
}

TEST_F(SQLiteLockTest, ReadersShareTheStore)
{
    CreateFilledStore(StorePath(), 1);
    StoreHolder holder(StorePath(), 1);
    ASSERT_TRUE(holder.WaitUntilOpen());
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Open(StorePath().c_str(), 1, nullptr, 0, nullptr)) << store.GetErrorText();
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 2);
    EXPECT_TRUE(store.Close(nullptr));
    EXPECT_EQ(holder.Finish(), 0);
}

TEST_F(SQLiteLockTest, WaitingWriterGetsTheStoreWithTheHoldersCommit)
{
    CreateFilledStore(StorePath(), 1);
    StoreHolder holder(StorePath(), 3, 300);
    ASSERT_TRUE(holder.WaitUntilOpen());
    HSQLiteDatabase store;
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 5, nullptr)) << store.GetErrorText();
    EXPECT_GE(SecondsSince(start), 0.2);
    EXPECT_EQ(ValueOf(LoadTarget(store, 2)), 77);
    EXPECT_TRUE(store.Close(nullptr));
    EXPECT_EQ(holder.Finish(), 0);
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
    const Case cases[] = {{8, 10, 40, true}, {12, 1, 250, false}};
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
