// The failure status of the jobs "cleanup", "migrate" and "upgrade" as qv
// runs them on a data folder where they cannot do their work: a store that
// is no SQLite file, a store another process (Python's sqlite3 module) holds
// in an exclusive transaction past the wait, and no data folder. Each run
// exits with a failure status and its error line, and every file it would
// have changed is byte for byte as before.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "system/DataSystemFixture.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// Every entry below the folder: each regular file with its size and a hash
// of its bytes, each folder with a trailing "/".
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) {
            const std::string bytes = ReadWhole(entry.path());
            files[entry.path().string()] = std::to_string(bytes.size()) + " " +
                                           std::to_string(std::hash<std::string>()(bytes));
        }
        else if (entry.is_directory())
            files[entry.path().string() + "/"] = "";
    }
    return files;
}

// The snapshot without the maintenance files and the transaction folder.
std::map<std::string, std::string> WithoutWorkFiles(std::map<std::string, std::string> files)
{
    for (auto it = files.begin(); it != files.end();) {
        const bool work = it->first.find("/tx5/data/maint") != std::string::npos ||
                          it->first.find("/tx5/data/transaction") != std::string::npos;
        it = work ? files.erase(it) : std::next(it);
    }
    return files;
}

class JobFailureStatusRun : public DataSystemFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        fs::create_symlink(QV_EXECUTABLE, scratch / "qv.cgi");
        MakeMainStore({{"Ver", 10850}, {"SchemeVer", 12}}, {"kept", "gone"});
    }
    void TearDown() override
    {
        Release();
        DataSystemFixture::TearDown();
    }
    CgiResult Job(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back("-s");
        return RunCgiProcess(scratch / "qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 120);
    }
    std::string Log(const std::string& job) const
    {
        return ReadWhole(scratch / ("tx5/log/sched/dynamic/" + job + ".log"));
    }
    // A Python process holding the store in an exclusive transaction until
    // Release; waits until it holds it.
    void Hold(const std::string& path)
    {
        const std::string ready = scratch / "held";
        holder = fork();
        if (holder == 0) {
            const std::string script = "import sqlite3,sys,time\n"
                                       "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                       "c.execute('BEGIN EXCLUSIVE')\n"
                                       "open(sys.argv[2],'w').close()\n"
                                       "time.sleep(120)\n";
            execl("/usr/bin/python3", "python3", "-c", script.c_str(), path.c_str(), ready.c_str(), nullptr);
            _exit(127);
        }
        for (int round = 0; round < 1000 && !fs::exists(ready); ++round)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(ready)) << "the holder did not take the store";
    }
    void Release()
    {
        if (holder <= 0)
            return;
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        holder = 0;
    }

    pid_t holder = 0;
};

} // namespace

// A status folder of a message whose numbered store is no SQLite file: the
// message cannot be looked up, so its folder must stay.
TEST_F(JobFailureStatusRun, MigrateWithAnUnreadableMessageStoreFailsAndRemovesNothing)
{
    const std::string folder = scratch / "tx5/file/Message/Confirmed/4/78";
    fs::create_directories(folder);
    std::ofstream(folder + "/1") << "read";
    fs::create_directories(scratch / "tx5/data/message");
    std::ofstream(scratch / "tx5/data/message/message4.odbx") << std::string(5000, 'x');
    const auto before = Snapshot(scratch / "tx5/file");
    const std::string store = ReadWhole(scratch / "tx5/data/message/message4.odbx");

    const CgiResult run = Job({"migrate"});
    EXPECT_NE(run.exitCode, 0) << run.output;
    const std::string log = Log("migrate");
    EXPECT_NE(log.find("] Error : ServerException occurred"), std::string::npos) << log;
    EXPECT_NE(log.find("Code(401)\r\n"), std::string::npos) << log;
    EXPECT_EQ(Snapshot(scratch / "tx5/file"), before);
    EXPECT_EQ(ReadWhole(scratch / "tx5/data/message/message4.odbx"), store);
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint")) << "the job leaves maintenance whatever the end";
}

// The cabinet store is no SQLite file: the deleted users' step cannot
// start, and neither it nor any later step removes anything.
TEST_F(JobFailureStatusRun, CleanupWithAnUnreadableStoreFailsAndRemovesNothing)
{
    std::ofstream(scratch / "tx5/data/cabinet.odbx") << std::string(5000, 'x');
    // What the deleted users' and the session steps would remove.
    fs::create_directories(scratch / "tx5/file/TimeCard/999");
    std::ofstream(scratch / "tx5/file/TimeCard/999/status") << "in";
    fs::create_directories(scratch / "tx5/session");
    const std::string session = scratch / "tx5/session/old";
    std::ofstream(session) << "session";
    fs::last_write_time(session, fs::file_time_type::clock::now() - std::chrono::hours(72));
    const auto files = Snapshot(scratch / "tx5/file");
    const auto data = Snapshot(scratch / "tx5/data");
    const std::string sessions = ReadWhole(session);

    const CgiResult run = Job({"cleanup", "-exec"});
    EXPECT_NE(run.exitCode, 0) << run.output;
    const std::string log = ReadWhole(scratch / "cleanup.log");
    EXPECT_NE(log.find("] Error : Exception occured, close databases\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Code(401)\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Cleanup session"), std::string::npos) << "no later step ran\n" << log;
    EXPECT_EQ(Snapshot(scratch / "tx5/file"), files);
    EXPECT_TRUE(fs::exists(session));
    // The failed job keeps its maintenance window, as every job without
    // the rule to leave it does; the program's transaction folder is its
    // own.
    EXPECT_EQ(WithoutWorkFiles(Snapshot(scratch / "tx5/data")), WithoutWorkFiles(data));
}

// Another process holds the main store in an exclusive transaction for
// longer than the job waits for it.
TEST_F(JobFailureStatusRun, UpgradeWhileAnotherProcessHoldsTheMainStoreFailsAndChangesNothing)
{
    const std::string main = scratch / "tx5/data/quaden.odbx";
    const std::string bytes = ReadWhole(main);
    Hold(main);
    const auto started = std::chrono::steady_clock::now();
    const CgiResult run = Job({"upgrade"});
    const auto waited = std::chrono::steady_clock::now() - started;
    Release();
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_GE(waited, std::chrono::seconds(9)) << "the job waited for the store";
    const std::string log = Log("upgrade");
    EXPECT_NE(log.find("] Error : ServerException occurred"), std::string::npos) << log;
    EXPECT_EQ(log.find("Upgrading"), std::string::npos) << log;
    EXPECT_EQ(ReadWhole(main), bytes) << "the store is as it was";
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            HObject* config = store.GetObject("Config");
                            return std::string(config->GetProperty("Ver")->GetString()) +
                                   (config->GetProperty("SystemID")->IsEmpty() ? " no id" : " id");
                        }),
              "10850 no id");
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint")) << "the job leaves maintenance whatever the end";
}

// Without the data folder there is no configuration to bring up to date; no
// store is made in its place.
TEST_F(JobFailureStatusRun, UpgradeWithoutTheDataFolderFailsAndMakesNoStore)
{
    fs::remove_all(scratch / "tx5/data");
    const CgiResult run = Job({"upgrade"});
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Error : Failed to load the configuration\r\n"), std::string::npos) << run.output;
    EXPECT_NE(Log("upgrade").find("] Error : Failed to load the configuration\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/quaden.odbx"));
}
