// A writer killed with SIGKILL at a random moment of its commits: afterwards
// the store passes the integrity check and holds exactly one committed state,
// the last one the writer reported or the one it was committing. Each round
// a writer sets every test object to the round number and adds one object
// carrying it, so a state mixed from two rounds shows at once. With two
// stores attached to one transaction, both must hold the same round.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <thread>

#include "SQLiteTestSupport.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

constexpr int kRounds = 60;
// Enough rows of enough bytes that a commit writes many pages, so that kills
// land while the file itself is being written, not only around it.
constexpr int kObjects = 100;
constexpr int kPaddingBytes = 3000;
constexpr int kFirstObject = 2;
constexpr int kMessageBytes = 9;

// The rounds a store may hold: the last one committed, or the next one when
// the writer was killed while committing it; and how long the writer's last
// commit took.
struct RoundRange {
    int low = 0;
    int high = 0;
    int commitMicroseconds = 20000;
    bool Contains(int round) const { return round >= low && round <= high; }
};

class SQLiteCrashTest : public SQLiteStoreTest {
protected:
    // Reports, through the pipe, 'S' and the round it found (after SQLite's
    // own recovery of a killed predecessor), then 'B' before and 'C' after
    // each commit, each with the round and, for 'C', the commit's duration
    // in microseconds; writes until killed.
    static int WriteRounds(const std::vector<std::string>& paths, int reportFd)
    {
        SetFinalPhase();
        HSQLiteDatabase* parent = paths.size() > 1 ? GetTransactionStore() : nullptr;
        for (bool first = true;; first = false) {
            std::vector<std::unique_ptr<HSQLiteDatabase>> stores;
            int found = -1;
            for (const std::string& path : paths) {
                stores.push_back(std::make_unique<HSQLiteDatabase>());
                if (!stores.back()->Open(path.c_str(), 3, nullptr, 10, parent))
                    return 5;
                for (int i = 0; i < kObjects; ++i) {
                    const int value = ValueOf(LoadTarget(*stores.back(), kFirstObject + i));
                    if (found < 0)
                        found = value;
                    if (value != found)
                        return 6;
                }
            }
            if (first)
                Report(reportFd, 'S', found);
            const int round = found + 1;
            const std::string padding(kPaddingBytes, static_cast<char>('a' + round % 26));
            for (auto& store : stores) {
                for (int i = 0; i < kObjects; ++i) {
                    HTarget* object = LoadTarget(*store, kFirstObject + i);
                    object->SetProperty(kValueProperty, round);
                    object->SetProperty("Padding", padding.c_str());
                }
                AddObject(*store, round);
            }
            Report(reportFd, 'B', round);
            const auto start = std::chrono::steady_clock::now();
            for (auto& store : stores) {
                if (!store->Commit(1))
                    return 7;
            }
            for (auto& store : stores) {
                if (!store->Close(nullptr))
                    return 8;
            }
            const auto took = std::chrono::steady_clock::now() - start;
            Report(reportFd, 'C', round, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
        }
    }

    static void Report(int fd, char kind, int32_t round, int32_t microseconds = 0)
    {
        char message[kMessageBytes] = {kind};
        memcpy(message + 1, &round, 4);
        memcpy(message + 5, &microseconds, 4);
        if (write(fd, message, kMessageBytes) != kMessageBytes)
            _exit(9);
    }

    // Reads the killed writer's reports: checks the round it found against
    // what was possible before, and answers what is possible now.
    // Reads the reports until the pipe ends, or up to the first commit
    // begun after `stopAtCommit` others.
    static RoundRange ReadReports(int fd, RoundRange before, int stopAtCommit = -1)
    {
        RoundRange after = before;
        char message[kMessageBytes];
        while (read(fd, message, kMessageBytes) == kMessageBytes) {
            int32_t round = 0;
            memcpy(&round, message + 1, 4);
            if (message[0] == 'S') {
                EXPECT_TRUE(before.Contains(round))
                    << "recovered round " << round << ", possible " << before.low << " to " << before.high;
                after.low = after.high = round;
            } else if (message[0] == 'B') {
                after.high = round;
                if (stopAtCommit-- == 0)
                    break;
            } else {
                after.low = after.high = round;
                memcpy(&after.commitMicroseconds, message + 5, 4);
            }
        }
        return after;
    }

    // The round the store holds, checked for consistency; -1 when mixed.
    static int RoundOf(const std::string& path)
    {
        const StoreReading reading = ReadStoreInPython(path);
        EXPECT_TRUE(reading.ok) << path;
        EXPECT_EQ(reading.integrity, "ok") << path;
        if (!reading.ok || reading.values.size() < 1u + kObjects)
            return -1;
        const int round = reading.values[1];
        std::set<int> added;
        for (size_t i = 1; i < reading.values.size(); ++i) {
            if (i <= kObjects && reading.values[i] != round)
                return -1;
            if (i > kObjects)
                added.insert(reading.values[i]);
        }
        // Rounds 1 to round each added exactly one object.
        if (static_cast<int>(added.size()) != round || (round > 0 && *added.rbegin() != round))
            return -1;
        return reading.ids.size() == 1u + kObjects + round ? round : -1;
    }

    void RunRounds(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths) {
            CreateFilledStore(path, kObjects);
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Open(path.c_str(), 3, nullptr, 0, nullptr));
            for (int i = 0; i < kObjects; ++i)
                SetValue(store, kFirstObject + i, 0);
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> commits(0, 3);
        std::uniform_real_distribution<double> share(0.0, 1.2);
        RoundRange possible;
        for (int attempt = 0; attempt < kRounds; ++attempt) {
            SCOPED_TRACE("attempt " + std::to_string(attempt));
            int fds[2];
            ASSERT_EQ(pipe(fds), 0);
            const pid_t writer = StartChildProcess([&] {
                close(fds[0]);
                if (paths.size() > 1)
                    SetUpTransactionStore(TransactionFolder().c_str(), nullptr);
                return WriteRounds(paths, fds[1]);
            });
            close(fds[1]);
            // The kill falls into a commit or just after it, however slow
            // the machine is.
            possible = ReadReports(fds[0], possible, commits(random));
            const auto delay = static_cast<int64_t>(share(random) * possible.commitMicroseconds);
            std::this_thread::sleep_for(std::chrono::microseconds(delay));
            kill(writer, SIGKILL);
            const int status = WaitForChildProcess(writer);
            possible = ReadReports(fds[0], possible);
            close(fds[0]);
            ASSERT_EQ(status, -SIGKILL) << "the writer stopped by itself";
            // Every other round the next writer's store recovers the file
            // first; the other rounds Python's sqlite3 does.
            if (attempt % 2 == 1 && attempt + 1 < kRounds)
                continue;
            const int stored = RoundOf(paths.front());
            EXPECT_TRUE(possible.Contains(stored))
                << "store holds round " << stored << ", possible " << possible.low << " to " << possible.high;
            for (size_t i = 1; i < paths.size(); ++i)
                EXPECT_EQ(RoundOf(paths[i]), stored) << paths[i];
            if (HasFailure())
                return;
            possible.low = possible.high = stored;
        }
        EXPECT_GE(possible.low, kRounds / 2) << "the writers must get through commits between kills";
    }
};

TEST_F(SQLiteCrashTest, KilledWriterLeavesTheLastCommittedState)
{
    RunRounds({StorePath()});
}

TEST_F(SQLiteCrashTest, KilledWriterOfTwoAttachedStoresLeavesBothAtTheSameCommit)
{
    RunRounds({StorePath("a"), StorePath("b")});
}

}  // namespace
