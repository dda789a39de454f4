// Sixteen writer processes and four reader processes (each reader running
// one forked request after another) on one real data root: every event
// reaches each recipient exactly once, files a handler cannot take and
// damaged files end in the damaged folders, and the queue folders end empty.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QueueTestFolder.h"

namespace {

// Runs separate worker processes as writers and readers against one data root while the test
// itself drops damaged files into the same queue folders. Once all writers have exited, a stop
// file is written, the readers are waited for, and their output files are merged into one count
// per line. The final checks need every worker to be gone, because they compare whole folders and
// exact counts.
constexpr int kWriters = 16;
constexpr int kReaders = 4;
constexpr int kEvents = 60;
constexpr uint32_t kUsers = 8;
constexpr int kDamagedPerUser = 3;

// A failed fork returns -1, which Wait turns into a failure value.
pid_t Exec(const std::vector<std::string>& arguments)
{
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(QV_ALERTQUEUE_WORKER, argv.data());
        // Reached only when execv fails. _exit ends the child without running the exit handlers
        // and stream flushes inherited from the test process.
        _exit(127);
    }
    return child;
}

// Folds every outcome into one number: an exit code stays 0 to 255, death by signal 9 gives -9,
// and a failed fork or waitpid gives -1000.
int Wait(pid_t child)
{
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child)
        return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool Throws(int writer, int event)
{
    // With 60 events this picks events 7, 32 and 57 of writer 0, so three files per user must end
    // in the damaged folder.
    return writer == 0 && event % 25 == 7;
}

using AlertQueueConcurrencyTest = QueueTestFolder;

TEST_F(AlertQueueConcurrencyTest, EveryEventReachesEachRecipientExactlyOnce)
{
    const std::string root = scratch.Path() + "/";
    const std::string stop = scratch / "stop";
    std::vector<pid_t> readers;
    for (int reader = 0; reader < kReaders; ++reader)
        readers.push_back(Exec({"worker", "read", root, std::to_string(kUsers), stop,
                                scratch / ("out" + std::to_string(reader))}));
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer)
        writers.push_back(
            Exec({"worker", "write", root, std::to_string(writer), std::to_string(kEvents), std::to_string(kUsers)}));
    for (uint32_t user = 1; user <= kUsers; ++user)
        for (int damaged = 0; damaged < kDamagedPerUser; ++damaged) {
            // The folder may not exist yet or may already have been made by a running writer; both
            // cases are fine here.
            std::filesystem::create_directories(QueueFolder(user));
            scratch.Write("tx5/data/notify/" + std::to_string(user) + "/m-Message-bad" + std::to_string(damaged) +
                              ".msg",
                          "# coding: utf-8\r\nmodify\r\nMessage\r\n");
        }
    for (pid_t writer : writers)
        ASSERT_EQ(Wait(writer), 0);
    // Written only after every writer has exited and all damaged files are in place, so nothing
    // new can arrive after the stop signal.
    scratch.Write("stop", "");
    for (pid_t reader : readers)
        ASSERT_EQ(Wait(reader), 0);

    std::map<std::string, int> received;
    for (int reader = 0; reader < kReaders; ++reader) {
        std::istringstream lines(ScratchDirectory::Read(scratch / ("out" + std::to_string(reader))));
        for (std::string line; std::getline(lines, line);)
            ++received[line];
    }
    size_t expected = 0;
    for (uint32_t user = 1; user <= kUsers; ++user)
        for (int writer = 0; writer < kWriters; ++writer)
            for (int event = 0; event < kEvents; ++event) {
                // The factor keeps numbers of different writers apart: writer 3, event 12 for user
                // 5 gives "5 300012".
                const std::string line = std::to_string(user) + " " + std::to_string(writer * 100000 + event);
                if (Throws(writer, event)) {
                    // Uses count because operator[] would insert the line and upset the size check
                    // below.
                    EXPECT_EQ(received.count(line), 0U) << line;
                    continue;
                }
                ++expected;
                EXPECT_EQ(received[line], 1) << line;
            }
    // Expects 8 * (16 * 60 - 3) = 7656 distinct lines; a larger size means a reader reported an
    // event nobody wrote.
    EXPECT_EQ(received.size(), expected);

    int throwing = 0;
    for (int event = 0; event < kEvents; ++event)
        throwing += Throws(0, event);
    for (uint32_t user = 1; user <= kUsers; ++user) {
        EXPECT_TRUE(Names(QueueFolder(user)).empty()) << user;
        const std::vector<std::string> aside = Names(DamagedFolder(user));
        EXPECT_EQ(aside.size(), static_cast<size_t>(throwing + kDamagedPerUser)) << user;
        for (const std::string& name : aside)
            EXPECT_TRUE(name.rfind("m-Message-bad", 0) == 0 || name.rfind("c-Message-", 0) == 0) << name;
    }
    const std::string log = ScratchDirectory::Read(scratch / "quaden.log");
    EXPECT_NE(log.find("damaged; moved to"), std::string::npos);
    EXPECT_NE(log.find("its handler failed; moved to"), std::string::npos);
}

} // namespace
