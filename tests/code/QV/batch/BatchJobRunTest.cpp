// The batch job base as qv runs it: real processes of qv with a few test
// jobs (tests/support/programs/BatchTestJobs.cpp) on an installation made by
// the installation script. Exit status, log and result log, option errors,
// the maintenance window of a run and what a failed run leaves, a second
// instance, "-E" and the stop file, the "-e" deadline, "-kill" (which
// signals only the job's own process), an interrupt, and the scheduler run
// the way the README's cron line runs it, also from the account's home;
// and an installation that leaves the crontab alone.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "ScratchDirectory.h"

namespace {

using BatchTestFiles::ReadWhole;

int CountLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class BatchJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_installation = new ScratchDirectory;
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(s_installation->Path(), QV_BATCH_TEST_JOBS));
    }
    static void TearDownTestSuite()
    {
        delete s_installation;
        s_installation = nullptr;
    }
    void SetUp() override
    {
        for (const char* name : {"tx5/log/sched", "tx5/data/maint", "tx5/data/maint.bak", "loop.txt", "loop.pid",
                                 "tx5/data/sched", "tx5/page/sched"})
            std::filesystem::remove_all(Home() + "/" + name);
    }
    void TearDown() override
    {
        for (const pid_t child : m_children) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }

    static std::string Home() { return s_installation->Path(); }
    static std::string Log(const std::string& job) { return Home() + "/tx5/log/sched/dynamic/" + job + ".log"; }
    static std::string Maint() { return Home() + "/tx5/data/maint"; }

    CgiResult Run(const std::vector<std::string>& arguments, int seconds = 30)
    {
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), seconds);
    }
    // A job started in the background; its console goes to <home>/<name>.out.
    pid_t Start(const std::vector<std::string>& arguments, const std::string& name)
    {
        const pid_t child = fork();
        if (child == 0) {
            const int out = open((Home() + "/" + name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            if (chdir(Home().c_str()) != 0)
                _exit(126);
            std::vector<std::string> texts = {"qv.cgi"};
            texts.insert(texts.end(), arguments.begin(), arguments.end());
            std::vector<char*> argv;
            for (std::string& text : texts)
                argv.push_back(text.data());
            argv.push_back(nullptr);
            char path[] = "PATH=/usr/bin:/bin";
            char* environment[] = {path, nullptr};
            execve((Home() + "/qv.cgi").c_str(), argv.data(), environment);
            _exit(127);
        }
        m_children.push_back(child);
        return child;
    }
    int Wait(pid_t child)
    {
        int status = 0;
        waitpid(child, &status, 0);
        m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    // Waits until the loop job has written lines (it holds its log then).
    static bool WaitForLoop(int lines = 2)
    {
        for (int round = 0; round < 500; ++round) {
            if (CountLines(ReadWhole(Home() + "/loop.txt")) >= lines)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // The loop job's template and its entry file: "now" due at this minute
    // (with arguments that a shell would take apart), "later" half an hour
    // away. The path of the entry file.
    static std::string LoopEntries()
    {
        std::filesystem::create_directories(Home() + "/tx5/page/sched/dynamic");
        std::filesystem::create_directories(Home() + "/tx5/data/sched/dynamic");
        std::ofstream(Home() + "/tx5/page/sched/dynamic/loop") << "";
        const time_t now = std::time(nullptr);
        struct tm local {};
        localtime_r(&now, &local);
        // Clear of a minute's turn, so that "now" is the scheduler's minute too.
        if (local.tm_sec > 55) {
            std::this_thread::sleep_for(std::chrono::seconds(61 - local.tm_sec));
            const time_t later = std::time(nullptr);
            localtime_r(&later, &local);
        }
        const int other = (local.tm_min + 30) % 60;
        const std::string entries = Home() + "/tx5/data/sched/dynamic/loop.ini";
        std::ofstream(entries) << "[event:now]\nminute=" << local.tm_min << "\nhour=*\nday=*\nmonth=*\nweek=*\ntype=1\n"
                               << "arguments=\"rounds=2 -s -e 60 x=';touch INJECTED' y=$(touch INJECTED)\"\nexecution=0\n"
                               << "[event:later]\nminute=" << other
                               << "\nhour=*\nday=*\nmonth=*\nweek=*\ntype=1\narguments=rounds=50\n";
        return entries;
    }

    static ScratchDirectory* s_installation;
    std::vector<pid_t> m_children;
};

ScratchDirectory* BatchJobRun::s_installation = nullptr;

const std::string kStamp = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";

} // namespace

TEST_F(BatchJobRun, ACompletedJobExitsWithZeroAndLeavesNoMaintenance)
{
    const CgiResult run = Run({"-x", "loop", "rounds=3"});
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    EXPECT_EQ(run.output, "Start\r\nSet maintenance\r\nEnd\r\nExit maintenance\r\nExit\r\n");
    EXPECT_EQ(CountLines(ReadWhole(Home() + "/loop.txt")), 3);
    EXPECT_FALSE(std::filesystem::exists(Maint()));
    EXPECT_FALSE(std::filesystem::exists(Home() + "/loop.pid"));
    const std::string log = ReadWhole(Log("loop"));
    EXPECT_TRUE(std::regex_match(log, std::regex("(\\[loop " + kStamp + "\\] [A-Za-z ]+\r\n){5}"))) << log;
    const std::string result = ReadWhole(Home() + "/tx5/log/sched/dynamic/loop_result.log");
    EXPECT_NE(result.find("] Start\r\n"), std::string::npos);
    EXPECT_EQ(result.substr(result.size() - 5), "End\r\n") << "the result log ends with the run";

    // The next run's result log holds that run alone; the log holds both.
    ASSERT_EQ(Run({"-x", "loop", "rounds=1", "-s"}).exitCode, 0);
    EXPECT_EQ(CountLines(ReadWhole(Log("loop"))), 10);
    EXPECT_EQ(CountLines(ReadWhole(Home() + "/tx5/log/sched/dynamic/loop_result.log")), 3)
        << "Start, Set maintenance, End";
}

TEST_F(BatchJobRun, EveryOtherEndIsAFailureStatus)
{
    const struct {
        const char* job;
        int exitCode;          // an exception reaches the server's handler, which gives 2
        bool maintenanceLeft;  // a failure without the early end keeps the window
        const char* logged;
    } cases[] = {
        {"fail", 1, true, "] End\r\n"},
        {"throw", 2, true, "] Error : QVException occurred"},
        {"quit", 1, false, "] Nothing to do\r\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(Maint());
        const CgiResult run = Run({"-x", c.job, "-s"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.job << run.output;
        EXPECT_NE(ReadWhole(Log(c.job)).find(c.logged), std::string::npos) << c.job << ReadWhole(Log(c.job));
        EXPECT_EQ(std::filesystem::exists(Maint()), c.maintenanceLeft) << c.job;
    }
    // The failed job's window is cleared by "-kill" for it, which fails as
    // nothing runs; and by its next successful run.
    std::filesystem::remove(Maint());
    ASSERT_EQ(Run({"-x", "fail"}).exitCode, 1);
    ASSERT_TRUE(std::filesystem::exists(Maint()));
    const CgiResult kill = Run({"-x", "fail", "-kill"});
    EXPECT_EQ(kill.exitCode, 1);
    EXPECT_EQ(kill.output, "Error : Failed to kill process, command is not executing\r\nExit maintenance\r\n");
    EXPECT_FALSE(std::filesystem::exists(Maint()));
}

TEST_F(BatchJobRun, BadDeadlinesAreRefusedBeforeAnythingRuns)
{
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"-e"}, "Error : Invalid parameter: -e ()\r\n"},
        {{"-e", "-5"}, "Error : Invalid parameter: -e (-5)\r\n"},
        {{"-e", "abc"}, "Error : Invalid parameter: -e (abc)\r\n"},
        {{"-e", "012"}, "Error : Invalid parameter: -e (012)\r\n"},
        {{"-e", "x=5"}, "Error : Invalid parameter: -e (x)\r\n"},
        {{"-e", "5=x"}, "Error : Invalid parameter: -e (5)\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"-x", "loop"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CgiResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_EQ(run.output, c.message);
        EXPECT_FALSE(std::filesystem::exists(Log("loop"))) << "no log was opened";
        EXPECT_FALSE(std::filesystem::exists(Home() + "/loop.txt"));
    }
    EXPECT_EQ(Run({"-x", "loop", "-e", "0", "rounds=1"}).exitCode, 0) << "0 is no deadline";
}

TEST_F(BatchJobRun, ADeadlineEndsTheJobAtItsNextCheck)
{
    const auto start = std::chrono::steady_clock::now();
    const CgiResult run = Run({"-x", "loop", "-e", "1", "-s"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_LT(took, std::chrono::seconds(5)) << "500 rounds would take 10 seconds";
    EXPECT_GT(CountLines(ReadWhole(Home() + "/loop.txt")), 10);
    EXPECT_TRUE(std::filesystem::exists(Maint())) << "a stopped job keeps its window";
}

TEST_F(BatchJobRun, WhileAJobRunsItHoldsTheWindowAndASecondInstanceCannotStart)
{
    const pid_t first = Start({"-x", "loop", "rounds=5000"}, "first");
    ASSERT_TRUE(WaitForLoop());
    const std::string maint = ReadWhole(Maint());
    EXPECT_NE(maint.find("\r\ncommand=systemtask:" + Log("loop") + "\r\n"), std::string::npos) << maint;

    // A page request is refused while the window holds.
    const CgiResult page = RunCgiProcess(Home() + "/qv.cgi", {}, {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "page=QVIndex"}},
                                         "", Home());
    EXPECT_NE(page.output.find("10105"), std::string::npos) << page.output;

    const auto start = std::chrono::steady_clock::now();
    const CgiResult second = Run({"-x", "loop", "rounds=1"}, 40);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9)) << "ten seconds of tries";
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.output, "Error : Failed to open " + Log("loop") + "\r\n");
    EXPECT_EQ(ReadWhole(Maint()), maint) << "the refused instance changed nothing";

    // "-E" asks the running job to stop and waits for it.
    const CgiResult stop = Run({"-x", "loop", "-E"});
    EXPECT_EQ(stop.exitCode, 0);
    EXPECT_EQ(stop.output, "Terminate successfully\r\n");
    EXPECT_EQ(Wait(first), 1) << "stopped, not complete";
    EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/log/sched/dynamic/loop.end"));
    EXPECT_NE(ReadWhole(Log("loop")).find("] Remove " + Home() + "/tx5/log/sched/dynamic/loop.end\r\n"),
              std::string::npos);

    const CgiResult idle = Run({"-x", "loop", "-E"});
    EXPECT_EQ(idle.exitCode, 1);
    EXPECT_EQ(idle.output, "Error : Failed to terminate\r\n");
}

TEST_F(BatchJobRun, KillSignalsOnlyTheJobsOwnProcess)
{
    const pid_t job = Start({"-x", "loop", "rounds=5000"}, "job");
    ASSERT_TRUE(WaitForLoop());
    const std::string pidFile = Home() + "/loop.pid";
    const std::string recorded = ReadWhole(pidFile);
    ASSERT_TRUE(std::regex_match(recorded, std::regex(std::to_string(job) + " [0-9]+"))) << recorded;

    // A pid file that names another program's process (or this job's id
    // with another start time) is not obeyed.
    const pid_t stranger = fork();
    if (stranger == 0) {
        execl("/bin/sleep", "sleep", "30", nullptr);
        _exit(127);
    }
    m_children.push_back(stranger);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string strangerStart;
    {
        std::ifstream stat("/proc/" + std::to_string(stranger) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        for (int number = 3; number <= 22 && fields >> field; ++number)
            strangerStart = field;
    }
    for (const std::string& forged : {std::to_string(stranger) + " " + strangerStart, std::to_string(job) + " 1"}) {
        std::ofstream(pidFile, std::ios::trunc) << forged;
        const CgiResult refused = Run({"-x", "loop", "-kill"});
        EXPECT_EQ(refused.exitCode, 1) << forged;
        EXPECT_EQ(refused.output, "Error : Failed to kill process\r\n") << forged;
        EXPECT_EQ(kill(stranger, 0), 0) << "the stranger lives";
        EXPECT_EQ(kill(job, 0), 0) << "so does the job";
        EXPECT_TRUE(std::filesystem::exists(Maint())) << "and keeps its window";
    }

    std::ofstream(pidFile, std::ios::trunc) << recorded;
    const CgiResult killed = Run({"-x", "loop", "-kill"});
    EXPECT_EQ(killed.exitCode, 0) << killed.output;
    EXPECT_EQ(killed.output, "Kill process successfully\r\nExit maintenance\r\n");
    EXPECT_EQ(Wait(job), -SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(pidFile));
    EXPECT_FALSE(std::filesystem::exists(Maint()));
    EXPECT_EQ(kill(stranger, 0), 0);
}

TEST_F(BatchJobRun, AnInterruptEndsTheJobsWindowAndPutsTheOldOneBack)
{
    std::filesystem::create_directories(Home() + "/tx5/data");
    const std::string admin = "Maintenance : File\r\nsh=03sm=00eh=03em=01\r\nlater\r\n";
    std::ofstream(Maint(), std::ios::binary) << admin;
    for (const int signal : {SIGINT, SIGTERM}) {
        std::filesystem::remove(Home() + "/loop.txt");
        const pid_t job = Start({"-x", "loop"}, "job");
        ASSERT_TRUE(WaitForLoop());
        ASSERT_NE(ReadWhole(Maint()), admin);
        kill(job, signal);
        EXPECT_EQ(Wait(job), -signal);
        EXPECT_EQ(ReadWhole(Maint()), admin) << signal;
        EXPECT_FALSE(std::filesystem::exists(Maint() + ".bak"));
    }
}

TEST_F(BatchJobRun, WithoutMaintenanceNoWindowIsSet)
{
    const pid_t job = Start({"-x", "loop", "rounds=30", "-nomaint"}, "job");
    ASSERT_TRUE(WaitForLoop());
    EXPECT_FALSE(std::filesystem::exists(Maint()));
    EXPECT_EQ(Wait(job), 0);
    EXPECT_EQ(ReadWhole(Home() + "/job.out"), "Start\r\nEnd\r\nExit\r\n");
}

// The README's cron line, "* * * * * <installation>/qv.cgi -x scheduler -s",
// run as cron runs it: a bare environment, the home folder as working folder.
TEST_F(BatchJobRun, TheSchedulerStartsTheDueEntriesAsArgumentVectors)
{
    std::ofstream(LoopEntries(), std::ios::app)
        << "[event:bad]\nminute=*/0\nhour=*\nday=*\nmonth=*\nweek=*\ntype=1\narguments=rounds=50\n";
    // No template: never run.
    std::ofstream(Home() + "/tx5/data/sched/dynamic/fail.ini")
        << "[event:x]\nminute=*\nhour=*\nday=*\nmonth=*\nweek=*\ntype=1\narguments=\n";

    const CgiResult run = RunCgiProcess(Home() + "/qv.cgi", {"-x", "scheduler", "-s"},
                                        {{"PATH", "/usr/bin:/bin"}, {"HOME", Home()}, {"SHELL", "/bin/sh"}}, "",
                                        Home(), 60);
    EXPECT_EQ(run.exitCode, 1) << "an entry was refused";
    EXPECT_EQ(CountLines(ReadWhole(Home() + "/loop.txt")), 2) << "the due entry ran once, the later one not";
    const std::string log = ReadWhole(Log("scheduler"));
    EXPECT_NE(log.find("Invalid entry [event:bad] in " + Home() + "/tx5/data/sched/dynamic/loop.ini: minute"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Refused entry file " + Home() + "/tx5/data/sched/dynamic/fail.ini"), std::string::npos);
    EXPECT_NE(log.find("] Done -x loop rounds=2 -s -e 60 x=';touch INJECTED' y=$(touch INJECTED)\r\n"), std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(Log("fail")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home()))
        EXPECT_NE(entry.path().filename(), "INJECTED");
    EXPECT_FALSE(std::filesystem::exists(Maint())) << "the scheduler holds no window, the job ended its own";
}

// The README's line exactly as cron runs it: through /bin/sh, with cron's
// few variables, from the account's home folder, which is not the
// installation; the due entry runs once and writes into the installation.
TEST_F(BatchJobRun, TheReadmeTimerLineRunsTheSchedulerFromTheAccountsHome)
{
    LoopEntries();
    const ScratchDirectory account;
    const std::string line = Home() + "/qv.cgi -x scheduler -s";
    const CgiResult run = RunCgiProcess("/bin/sh", {"-c", line},
                                        {{"PATH", "/usr/bin:/bin"}, {"HOME", account.Path()}, {"SHELL", "/bin/sh"},
                                         {"LOGNAME", "qv"}},
                                        "", account.Path(), 60);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    EXPECT_EQ(CountLines(ReadWhole(Home() + "/loop.txt")), 2) << "the due entry ran once, the later one not";
    EXPECT_NE(ReadWhole(Log("scheduler")).find("] Done -x loop rounds=2 "), std::string::npos) << ReadWhole(Log("scheduler"));
    EXPECT_TRUE(std::filesystem::is_empty(account.Path())) << "nothing lands in the working folder";
    EXPECT_FALSE(std::filesystem::exists(Maint()));
}

// The README's first command makes the installation with the installation
// script and the first stores; neither calls crontab (a recording stand-in
// first on PATH) nor writes into the account's home folder.
TEST(BatchJobInstallation, TheInstallationAddsNothingToTheCrontab)
{
    const ScratchDirectory scratch;
    const std::string bin = scratch / "bin", home = scratch / "home", calls = scratch / "crontab-calls";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(home);
    std::ofstream(bin + "/crontab") << "#!/bin/sh\necho \"$@\" >> " << calls << "\n";
    std::filesystem::permissions(bin + "/crontab", std::filesystem::perms::owner_all);
    const std::map<std::string, std::string> environment = {{"PATH", bin + ":" + std::getenv("PATH")}, {"HOME", home}};
    const std::string folder = scratch / "qv-home";
    const CgiResult made =
        RunCgiProcess(QV_SOURCE_ROOT "/scripts/new-installation.sh", {folder, QV_EXECUTABLE}, environment, "", home, 60);
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    const CgiResult stores = RunCgiProcess(folder + "/qv.cgi", {"-x", "InitialStores"}, environment, "", folder, 60);
    ASSERT_EQ(stores.exitCode, 0) << stores.output << stores.errorOutput;
    EXPECT_TRUE(std::filesystem::exists(folder + "/tx5/data/quaden.odbx"));
    EXPECT_FALSE(std::filesystem::exists(calls)) << ReadWhole(calls);
    EXPECT_TRUE(std::filesystem::is_empty(home));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("cron"), std::string::npos) << entry.path();
}
