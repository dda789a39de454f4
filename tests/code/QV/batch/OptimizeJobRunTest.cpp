// The job "optimize" as qv runs it on an installation made by the
// installation script, with stores written through the object model: every
// store below the data folder compacted and still holding its objects
// (read back with Python's sqlite3 module), one named store, the resumption
// of a stopped run through its status file, a stop request, and SIGKILL
// during the work followed by a run that completes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// The paths are relative to the scratch directory and cover the data folder itself, three folders
// below it and both store extensions. The stop test relies on a.odbx being the first store the job
// reaches.
const char* const kStores[] = {"tx5/data/a.odbx", "tx5/data/b.odbx", "tx5/data/message/m1.odbx",
                               "tx5/data/db/d1.dbmx", "tx5/data/personal/p1.odbx"};

// A test starts from a new installation whose stores have space to give back, runs the job as a
// separate process and then judges it by its exit code, its log, its status file and the rows left
// in the stores.
class OptimizeJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        // An ASSERT that fails inside the helper only leaves the helper, so this wrapper is what
        // ends SetUp when no installation was made.
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        for (const char* store : kStores)
            MakeStore(store, 400);
        // Not stores: never touched.
        scratch.Write("tx5/data/notes.odbx.txt", "text");
        // The extension is the store extension less its last letter, so a match on a mere
        // beginning of it would be noticed.
        scratch.Write("tx5/data/old.odb", "old");
    }
    std::string Home() const { return scratch.Path(); }
    // A store with many users of which every second one is removed again,
    // so that compacting has space to give back.
    void MakeStore(const std::string& relative, int count)
    {
        // Cuts the path at its last slash, so "tx5/data/message/m1.odbx" gives the folder
        // "tx5/data/message". A folder that is already there is no error.
        fs::create_directories((scratch / relative).substr(0, (scratch / relative).rfind('/')));
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / relative).c_str(), 3, nullptr));
        HPersist* users = store.CreateObject("Users");
        ASSERT_EQ(store.SetObject("Users", users), 1);
        std::vector<HPersist*> made;
        for (int index = 0; index < count; ++index) {
            HPersist* user = store.CreateObject("User");
            // An account is a little over 2000 characters long, so 400 users bring roughly 800 KB
            // into the store. The index at the end keeps the names distinct.
            user->SetProperty("Account", (std::string(2000, 'u') + std::to_string(index)).c_str());
            InterfaceOf<HCollection>(users)->Add(user);
            made.push_back(user);
        }
        // The users are committed before half of them are deleted, so the second commit frees
        // space that the file already takes up.
        ASSERT_TRUE(store.Commit(1));
        // Steps over the even indexes 0 to 398, which removes 200 of the 400 users.
        for (size_t index = 0; index < made.size(); index += 2)
            made[index]->Delete();
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    CgiResult Job(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "optimize"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), 120);
    }
    std::string Log() const { return ReadWhole(Home() + "/tx5/log/sched/dynamic/optimize.log"); }
    std::string Status() const { return Home() + "/tx5/log/sched/dynamic/optimize.status"; }
    // The script's output is kept as one text, so comparing two calls compares all it prints about
    // the store.
    std::string Rows(const char* store) { return RunPythonReference("store_rows_recovering.py", scratch / store); }

    ScratchDirectory scratch;
};

} // namespace

TEST_F(OptimizeJobRun, EveryStoreIsCompactedAndKeepsItsObjects)
{
    std::map<std::string, std::string> rows;
    std::map<std::string, uintmax_t> sizes;
    for (const char* store : kStores) {
        // Taken before the run, because the job rewrites the files in place.
        rows[store] = Rows(store);
        sizes[store] = fs::file_size(scratch / store);
    }
    const CgiResult run = Job({"-R", "-s"});
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
    const std::string log = Log();
    for (const char* store : kStores) {
        EXPECT_EQ(Rows(store), rows[store]) << store;
        // The comparison is strict: a store the job merely opened and left alone keeps its size
        // and fails here.
        EXPECT_LT(fs::file_size(scratch / store), sizes[store]) << store;
        // The bracket before and the line end after the path pin down a whole log entry, not part
        // of a longer path.
        EXPECT_NE(log.find("] Start : " + Home() + "/" + store + "\r\n"), std::string::npos) << store << log;
    }
    EXPECT_EQ(log.find("notes.odbx.txt"), std::string::npos);
    EXPECT_EQ(log.find("old.odb"), std::string::npos);
    EXPECT_EQ(ReadWhole(scratch / "tx5/data/old.odb"), "old");
    EXPECT_TRUE(std::regex_search(log, std::regex("\\] Optimized : [0-9]+ KB \\([0-9]+ KB\\)\r\n")));
    EXPECT_FALSE(fs::exists(Status())) << "a normal end removes the status file";
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint"));
}

TEST_F(OptimizeJobRun, AStoppedRunIsResumedWithoutTheStoresItDid)
{
    // A run stopped before its first store keeps its status file.
    fs::create_directories(Home() + "/tx5/log/sched/dynamic");
    // The empty file is the stop request. The temporary stream is closed at the end of this
    // statement, so the file exists before the job starts, and the folder had to be made first
    // because a stream creates none.
    std::ofstream(Home() + "/tx5/log/sched/dynamic/optimize.end") << "";
    CgiResult run = Job({"-s"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(Log().find("] Stop optimize at [" + Home() + "/tx5/data/a.odbx]\r\n"), std::string::npos) << Log();
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << "an early end leaves maintenance";

    // As a run stopped after two stores leaves it.
    std::ofstream(Status(), std::ios::binary) << Home() << "/tx5/data/a.odbx\r\n" << Home() << "/tx5/data/b.odbx\r\n";
    // The searches below must see the second run only, so the first run's log goes first.
    fs::remove(Home() + "/tx5/log/sched/dynamic/optimize.log");
    // The test does not take optimize.end away itself, so an exit code of 0 also requires that the
    // earlier stop request no longer holds.
    run = Job({"-s"});
    EXPECT_EQ(run.exitCode, 0) << Log();
    const std::string log = Log();
    EXPECT_EQ(log.find("Start : " + Home() + "/tx5/data/a.odbx"), std::string::npos);
    EXPECT_EQ(log.find("Start : " + Home() + "/tx5/data/b.odbx"), std::string::npos);
    EXPECT_NE(log.find("Start : " + Home() + "/tx5/data/message/m1.odbx"), std::string::npos);
    EXPECT_FALSE(fs::exists(Status()));

    // One named store alone.
    fs::remove(Home() + "/tx5/log/sched/dynamic/optimize.log");
    // This store was listed as done in the status file before. Its new start shows that the
    // finished run left nothing behind that would skip it.
    run = Job({Home() + "/tx5/data/b.odbx", "-s"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Log().find("Start : " + Home() + "/tx5/data/b.odbx"), std::string::npos);
    EXPECT_EQ(Log().find("Start : " + Home() + "/tx5/data/a.odbx"), std::string::npos);
}

TEST_F(OptimizeJobRun, KilledAtAnyMomentTheStoresStayWhole)
{
    // Read once for all rounds. The stores are not restored in between, so the same contents have
    // to survive five kills in a row.
    std::map<std::string, std::string> rows;
    for (const char* store : kStores)
        rows[store] = Rows(store);
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            // A writable array, because the environment list takes pointers to non-const
            // characters.
            char path[] = "PATH=/usr/bin:/bin";
            char* environment[] = {path, nullptr};
            const std::string program = Home() + "/qv.cgi";
            execle(program.c_str(), program.c_str(), "-x", "optimize", "-R", "-s", nullptr, environment);
            // Reached only if the program could not be started. It leaves without the exit
            // handlers and stream buffers copied from the test process.
            _exit(127);
        }
        // The kills come after 15, 40, 65, 90 and 115 milliseconds, to hit the work at different
        // points.
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 25 * round));
        // The signal cannot be caught, so the job gets no chance to tidy up. If it has already
        // ended, its process ID stays reserved until waitpid, so no other process can be hit.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        for (const char* store : kStores)
            EXPECT_EQ(Rows(store), rows[store]) << store << " after round " << round;
        // The killed job's window: cleared by "-kill" for the job.
        Job({"-kill"});
    }
    const CgiResult last = Job({"-s"});
    EXPECT_EQ(last.exitCode, 0) << last.output << Log();
    for (const char* store : kStores)
        EXPECT_EQ(Rows(store), rows[store]) << store;
}
