// The receive lock across processes: one holder at a time, the others
// refused at once or served in turn when they wait, and the lock gone with a
// holder that exits or is killed.
#include "QVObject/mail/MailReceiveLock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"

using namespace mailtest;

namespace {

// Exit codes by which a child reports one try at the lock. They stay clear of 0, which a child
// returns when its body ran through, and of the 128 and above that ExitCode gives for a signal.
constexpr int kRefused = 10;
constexpr int kTaken = 11;
constexpr int kOtherFailure = 12;

class MailReceiveLockTest : public ::testing::Test {
protected:
    MailReceiveLockTest()
    {
        EXPECT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        system.ActAs(kOwner);
    }
    ~MailReceiveLockTest() override
    {
        // The hooks are global to the process, so one test's lambdas would otherwise still run in
        // the next test.
        GetMailStoreHooks() = HMailStoreHooks();
        store.Close(nullptr);
    }

    // A child process running body; its pid.
    static pid_t Fork(const std::function<int()>& body)
    {
        // The child works on a copy of the fixture. _exit ends it without running the parent's
        // static destructors or exit handlers, while locals of the body, such as a lock, are
        // already destroyed when the body returns.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(body());
        return pid;
    }
    static int ExitCode(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return -1;
        // A child ended by a signal gives 128 plus its number, so SIGKILL (9) reads as 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // kTaken or kRefused, as one try of a process would end.
    static int TryOnce(uint32_t userID)
    {
        try {
            // The lock is a local, so a successful try lets go of it again on return and leaves
            // the next try unhindered.
            HReceiveLock lock = OpenReceiveLock("Personal", userID, 0);
            return kTaken;
        } catch (const HToolsException& e) {
            return e.GetCode() == 11301 ? kRefused : kOtherFailure;
        }
    }

    // The declaration order matters: system is built from store and scratch, and so must come
    // after them.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
};

}  // namespace

TEST_F(MailReceiveLockTest, OneProcessHoldsAndTheOthersAreRefusedUntilItIsKilledOrEnds)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = Fork([&] {
        // The byte is written only once the lock is held, so the parent's read returns no earlier
        // than that. pause then keeps the holder alive until the kill.
        HReceiveLock lock = OpenReceiveLock("Personal", kOwner, 0);
        (void)!write(ready[1], "h", 1);
        pause();
        return 0;
    });
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    std::vector<pid_t> others;
    for (int i = 0; i < 7; ++i)
        others.push_back(Fork([] { return TryOnce(kOwner); }));
    for (pid_t pid : others)
        EXPECT_EQ(ExitCode(pid), kRefused);
    EXPECT_EQ(TryOnce(kOwner), kRefused);  // this process too
    EXPECT_EQ(TryOnce(kSecondUser), kTaken);  // another user's lock is another

    kill(holder, SIGKILL);
    // Waiting for the holder first makes sure that it is gone before the next try.
    EXPECT_EQ(ExitCode(holder), 128 + SIGKILL);
    EXPECT_EQ(TryOnce(kOwner), kTaken);

    // A holder that ends without letting go of the lock.
    const pid_t leaver = Fork([&] {
        // Kept on the heap and never deleted, so no destructor frees the lock when the body
        // returns; only the end of the process can.
        static HReceiveLock* kept = new HReceiveLock(OpenReceiveLock("Personal", kOwner, 0));
        (void)kept;
        (void)!write(ready[1], "h", 1);
        return 0;
    });
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    EXPECT_EQ(ExitCode(leaver), 0);
    EXPECT_EQ(TryOnce(kOwner), kTaken);
    close(ready[0]);
    close(ready[1]);
    // The file outlives its holders, so its mere presence does not mean that the lock is taken.
    EXPECT_TRUE(std::ifstream(system.files + "/Personal/" + std::to_string(kOwner) + "/receive").good());
}

// Eight waiting processes get the lock in turn: the log shows every
// holder's enter and leave next to each other.
TEST_F(MailReceiveLockTest, WaitingProcessesHoldTheLockInTurn)
{
    const std::string log = scratch / "turns.log";
    std::vector<pid_t> children;
    for (int i = 0; i < 8; ++i) {
        children.push_back(Fork([&, i] {
            try {
                // Eight turns of 30 ms take about 0.24 s, well within the wait of 10, so no child
                // should be refused.
                HReceiveLock lock = OpenReceiveLock("Personal", kOwner, 10);
                std::ofstream(log, std::ios::app) << "+" << i << "\n" << std::flush;
                // Sleeping between the two lines gives a second holder time to write in between,
                // which would break the pairs checked below.
                usleep(30000);
                std::ofstream(log, std::ios::app) << "-" << i << "\n" << std::flush;
                return 0;
            } catch (const HToolsException& e) {
                return e.GetCode() == 11301 ? kRefused : kOtherFailure;
            }
        }));
    }
    for (pid_t pid : children)
        EXPECT_EQ(ExitCode(pid), 0);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Two lines for each of eight children. The loop reads lines[i + 1], so a wrong count has to
    // stop the test here.
    ASSERT_EQ(lines.size(), 16u);
    for (size_t i = 0; i < lines.size(); i += 2) {
        EXPECT_EQ(lines[i][0], '+') << i;
        EXPECT_EQ(lines[i + 1], "-" + lines[i].substr(1)) << i;
    }
}

TEST_F(MailReceiveLockTest, AWaitGivesUpTheStoresAndTakesThemBackAsTheUser)
{
    // Static, so that the hooks' lambdas can reach it without a capture.
    static std::vector<std::string> calls;
    calls.clear();
    GetMailStoreHooks().releaseStores = [] { calls.push_back("release"); };
    GetMailStoreHooks().reopenStores = [](uint32_t userID) { calls.push_back("reopen " + std::to_string(userID)); };
    {
        // Nobody holds the lock here, yet a call that is allowed to wait still gives up the stores
        // and reopens them.
        HReceiveLock first = OpenReceiveLock("Personal", kOwner, 1);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"release", "reopen 7"}));
    calls.clear();
    HReceiveLock held = OpenReceiveLock("Personal", kOwner, 0);
    EXPECT_TRUE(calls.empty());  // no wait, the stores stay
    const time_t start = time(nullptr);
    EXPECT_EQ(Outcome([] { OpenReceiveLock("Personal", kOwner, 1); }), 11301);
    // time() counts whole seconds, and a wait of a full second crosses at least one boundary, so
    // the difference is at least 1.
    EXPECT_GE(time(nullptr) - start, 1);
    // The stores come back after a refused wait as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"release", "reopen 7"}));
}

TEST_F(MailReceiveLockTest, APathThatCannotBeMadeIsAServerError)
{
    ASSERT_EQ(mkdir(system.files.c_str(), 0700), 0);
    // A plain file in the folder's place blocks its creation even for root, whom permission bits
    // would not stop.
    std::ofstream(system.files + "/Personal") << "a file where the folder belongs";
    EXPECT_EQ(Outcome([] { OpenReceiveLock("Personal", kOwner, 0); }), 101);
    EXPECT_EQ(Outcome([] { OpenReceiveLock("../x", kOwner, 0); }), 101);
}
