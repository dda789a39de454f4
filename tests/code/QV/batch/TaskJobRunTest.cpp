// The job "task" as qv runs it on an installation made by the installation
// script in cloud mode: the holiday import downloads from Python's
// http.server on loopback and stores the holidays in the schedule store
// (read back, with SQLite's integrity check, by Python's sqlite3 module) and
// the pages' holiday list; its state file decides when it is due again; a
// failed task fails the job, keeps it due and is entered in the system log;
// outside cloud mode or without qv.ini the job does nothing; SIGKILL at any
// moment leaves the store whole and the next run completes the import; the
// README's cron line for the scheduler starts the job.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "TaskStateStamp.h"
#include "ServerProcess.h"
#include "TXTools/files/HFile.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// The start of the quarter the holiday import last fell due, from the
// rule's words: two hours back, then day 1 of the latest of March, June,
// September and December not after that month (December of the year before
// for January and February), at 02:00 local time.
time_t QuarterStart(time_t now)
{
    const time_t earlier = now - 2 * 3600;
    struct tm local {};
    localtime_r(&earlier, &local);
    int month = local.tm_mon + 1;
    int year = local.tm_year + 1900;
    static const int kQuarterMonth[] = {12, 12, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12};
    const int quarter = kQuarterMonth[month - 1];
    if (quarter > month)
        --year;
    struct tm start {};
    start.tm_year = year - 1900;
    start.tm_mon = quarter - 1;
    start.tm_mday = 1;
    start.tm_hour = 2;
    start.tm_isdst = -1;
    return std::mktime(&start);
}

class TaskJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        SetCloud(true);
        port = FindFreePort();
        if (!server.Start({FindProgram("python3"), QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/holiday_server.py",
                           std::to_string(port)},
                          port, scratch / "server.log"))
            GTEST_SKIP() << server.Failure();
        Serve("/holidays.csv");
        MakeCalendarStore(false);
        // The system log keeps the tasks' entries.
        fs::create_directories(scratch / "tx5/data/log");
        scratch.Write("tx5/data/log/logger.ini",
                      "[Global]\r\nStoreLimit=1d\r\n[Calendar]\r\nAutoImportHoliday=1\r\n");
        fs::create_directories(scratch / "tx5/res/logger");
        scratch.Write("tx5/res/logger/calendar.ini", "AutoImportHoliday=holiday-import-entry\r\n");
    }
    std::string Home() const { return scratch.Path(); }
    // The job reads local time in the zone the test computes in.
    static std::map<std::string, std::string> Environment()
    {
        std::map<std::string, std::string> variables = {{"PATH", "/usr/bin:/bin"}};
        if (const char* zone = std::getenv("TZ"))
            variables["TZ"] = zone;
        return variables;
    }
    void SetCloud(bool on)
    {
        std::string ini = ReadWhole(scratch / "qv.ini");
        const std::string line = "\nCloud=1";
        if (const size_t at = ini.find(line); at != std::string::npos)
            ini.erase(at, line.size());
        if (on)
            ini.insert(ini.find("[Server]") + 8, line);
        scratch.Write("qv.ini", ini);
    }
    void Serve(const std::string& path)
    {
        scratch.Write("tx5/res/calendar.ini",
                      "HolidayDataURL=http://127.0.0.1:" + std::to_string(port) + path + "\r\n");
    }
    // The schedule store as the schedule keeps it: its root object
    // "Calendar" holds the settings.
    void MakeCalendarStore(bool importDisabled)
    {
        // With its journal, which a killed run may leave.
        HSQLiteDatabase::RemoveStoreFiles(CalendarPath().c_str());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CalendarPath().c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        root->SetProperty("ShowHoliday", 1);
        if (importDisabled)
            root->SetProperty("DisableAutoImportHoliday", 1);
        ASSERT_EQ(store.SetObject("Calendar", root), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    std::string CalendarPath() const { return scratch / "tx5/data/calendar.odbx"; }
    std::string StatePath() const { return scratch / "tx5/data/system/autoImportHoliday"; }
    std::string Log() const { return ReadWhole(scratch / "tx5/log/task.log"); }
    // Every day file of the system log.
    std::string SystemLog() const
    {
        std::string all;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(scratch / "tx5/log/system", error))
            all += ReadWhole(entry.path());
        return all;
    }
    // As cron starts a job: a bare environment (the zone kept for the test).
    std::map<std::string, std::string> CronEnvironment() const
    {
        std::map<std::string, std::string> variables = Environment();
        variables["HOME"] = Home();
        variables["SHELL"] = "/bin/sh";
        return variables;
    }
    CgiResult Job()
    {
        return RunCgiProcess(Home() + "/qv.cgi", {"-x", "task"}, Environment(), "", Home(), 60);
    }
    // The integrity check, then how many stored objects hold each holiday
    // name the data service sends.
    std::string StoredHolidays() const
    {
        std::istringstream output(
            RunPythonReference("store_texts.py", CalendarPath() + "\n元日\n建国記念の日\n憲法記念日\n"));
        std::string result, word;
        while (output >> word)
            result += (result.empty() ? "" : " ") + word;
        return result;
    }
    // The pages' holiday list line of a year.
    std::string HolidayLine(int year) const
    {
        std::istringstream list(ReadWhole(scratch / "tx5/data/holidays.txt"));
        std::string line;
        std::vector<std::string> lines;
        while (std::getline(list, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(line);
        }
        // The written year, the show flag, then one line a year from 1997.
        const size_t at = 2 + static_cast<size_t>(year - 1997);
        return at < lines.size() ? lines[at] : "";
    }

    ScratchDirectory scratch;
    ServerProcess server;
    uint16_t port = 0;
};

} // namespace

TEST_F(TaskJobRun, TheHolidayImportRunsOncePerQuarter)
{
    const time_t before = std::time(nullptr);
    CgiResult run = Job();
    const time_t after = std::time(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    EXPECT_EQ(CountOf(Log(), "] Run AutoImportHoliday\r\n"), 1u) << Log();
    EXPECT_EQ(StoredHolidays(), "ok 1 1 1");
    EXPECT_NE(HolidayLine(2025).find(",1/1,"), std::string::npos) << HolidayLine(2025);
    EXPECT_NE(HolidayLine(2025).find(",2/11,"), std::string::npos) << HolidayLine(2025);
    struct tm local {};
    localtime_r(&before, &local);
    EXPECT_NE(HolidayLine(local.tm_year + 1900).find(",5/3,"), std::string::npos)
        << "a month and day takes this year";
    const std::string state = ReadWhole(StatePath());
    ASSERT_EQ(state.size(), 4u);
    EXPECT_GE(StampTime(state), before);
    EXPECT_LE(StampTime(state), after);
    EXPECT_EQ(SystemLog().find("holiday-import-entry"), std::string::npos) << "a success of this task is not logged";

    // When it runs again, and whether it is due, from the state file alone.
    const time_t now = std::time(nullptr);
    const time_t quarter = QuarterStart(now);
    struct Case {
        const char* what;
        time_t last;
        bool due;
    };
    const Case cases[] = {
        {"ran this quarter", quarter, false},
        {"ran just now", now, false},
        {"ran before the quarter began", quarter - 1, true},
        {"the clock was set back", now + 3600, true},
        {"never ran (empty file)", -1, true},
    };
    for (const Case& c : cases) {
        scratch.Write("tx5/data/system/autoImportHoliday", c.last == -1 ? std::string() : Stamp(c.last));
        fs::remove(scratch / "tx5/log/task.log");
        const time_t start = std::time(nullptr);
        run = Job();
        EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
        EXPECT_EQ(CountOf(Log(), "Run AutoImportHoliday"), c.due ? 1u : 0u) << c.what << Log();
        const time_t stored = StampTime(ReadWhole(StatePath()));
        if (c.due)
            EXPECT_GE(stored, start) << c.what;
        else
            EXPECT_EQ(stored, c.last) << c.what << ": a task not due leaves its file";
        EXPECT_EQ(StoredHolidays(), "ok 1 1 1") << c.what << ": a new import keeps existing holidays";
    }
}

TEST_F(TaskJobRun, AFailedImportFailsTheJobStaysDueAndIsLogged)
{
    for (const char* path : {"/missing", "/partial"}) {
        Serve(path);
        fs::remove(scratch / "tx5/log/task.log");
        const CgiResult run = Job();
        EXPECT_NE(run.exitCode, 0) << path;
        EXPECT_NE(Log().find("Code(14327)"), std::string::npos) << path << Log();
        EXPECT_EQ(StampTime(ReadWhole(StatePath())), 0) << path << ": the time is written only after an import";
        EXPECT_EQ(StoredHolidays(), "ok 0 0 0") << path;
    }
    EXPECT_NE(SystemLog().find("holiday-import-entry"), std::string::npos) << "the failed row is in the system log";
    EXPECT_NE(SystemLog().find("AutoImportHoliday"), std::string::npos);

    // The next run with the service back imports.
    Serve("/holidays.csv");
    const CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
    EXPECT_EQ(StoredHolidays(), "ok 1 1 1");
    EXPECT_NE(StampTime(ReadWhole(StatePath())), 0);
}

TEST_F(TaskJobRun, ADisabledImportIsNeverDue)
{
    MakeCalendarStore(true);
    const CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("] Start\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Exit\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Run AutoImportHoliday"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(StatePath()));
    EXPECT_EQ(StoredHolidays(), "ok 0 0 0");
    EXPECT_EQ(SystemLog().find("holiday-import-entry"), std::string::npos);
}

// With automatic receiving switched on (the "Mail" module and the system's
// switch), the mail application's own task receives once per interval: the
// first run takes the slot now lies in (hourly slots from 00:00 without an
// offset in the user folder's name) and a run in the same slot is not due.
TEST_F(TaskJobRun, AutomaticReceivingRunsOncePerSlot)
{
    fs::create_directories(scratch / "tx5/module");
    scratch.Write("tx5/module/Mail", "");
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr));
        HPersist* config = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Config", config), 1);
        ASSERT_EQ(store.SetObject("Users", store.CreateObject("Users")), 1);
        HObject* mail = GetChildObject(config, "Mail", IFACE_TARGET, "Object");
        ASSERT_NE(mail, nullptr);
        mail->SetProperty("EnableAutoReceive", 1);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // Nothing else is due.
    MakeCalendarStore(true);
    const time_t before = std::time(nullptr);
    CgiResult run = Job();
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    const std::string state = ReadWhole(scratch / "tx5/data/mail/autoReceive");
    ASSERT_EQ(state.size(), 4u) << Log();
    const time_t slot = StampTime(state);
    // An hour's start (offset 0), the one before now.
    struct tm local {};
    localtime_r(&before, &local);
    local.tm_min = 0;
    local.tm_sec = 0;
    const time_t hour = std::mktime(&local);
    const time_t after = std::time(nullptr);
    EXPECT_TRUE(slot == hour || (slot > hour && slot <= after)) << slot << " " << hour;
    EXPECT_EQ(slot % 60, 0);
    EXPECT_EQ(CountOf(Log(), "] Run AutoReceive\r\n"), 1u) << Log();

    run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountOf(Log(), "Run AutoReceive"), 1u) << "the same slot is not due again" << Log();
    EXPECT_EQ(StampTime(ReadWhole(scratch / "tx5/data/mail/autoReceive")), slot);
}

// Task runs never overlap: while another holds the job log, a run waits
// for it up to 10 seconds, then fails without running a task.
TEST_F(TaskJobRun, ARunWhileAnotherHoldsTheLogDoesNothing)
{
    fs::create_directories(scratch / "tx5/log");
    HFile held;
    HFileException error;
    ASSERT_TRUE(held.Open((scratch / "tx5/log/task.log").c_str(),
                          HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                              HFile::TypeBinary | HFile::ShareExclusive,
                          &error));
    const auto start = std::chrono::steady_clock::now();
    const CgiResult run = Job();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_FALSE(fs::exists(StatePath())) << "no task ran";
    EXPECT_EQ(StoredHolidays(), "ok 0 0 0");
    held.Close();
}

// Only cloud mode has timed tasks, and only an installation with its qv.ini.
TEST_F(TaskJobRun, OutsideCloudModeOrWithoutSettingsNothingRuns)
{
    struct Case {
        const char* what;
        bool cloud;
        bool settings;
        int exitCode;
    };
    for (const Case& c : {Case{"not cloud mode", false, true, 0}, Case{"no qv.ini", true, false, 1}}) {
        SetCloud(c.cloud);
        if (!c.settings)
            fs::rename(scratch / "qv.ini", scratch / "qv.ini.aside");
        const CgiResult run = Job();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << run.output;
        EXPECT_FALSE(fs::exists(scratch / "tx5/log/task.log")) << c.what;
        EXPECT_FALSE(fs::exists(StatePath())) << c.what;
        EXPECT_EQ(StoredHolidays(), "ok 0 0 0") << c.what;
        if (!c.settings)
            fs::rename(scratch / "qv.ini.aside", scratch / "qv.ini");
    }
}

TEST_F(TaskJobRun, KilledAtAnyMomentTheNextRunCompletesTheImport)
{
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, 120);
    for (int round = 0; round < 12; ++round) {
        fs::remove(StatePath());
        MakeCalendarStore(false);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<std::string> variables;
            for (const auto& [name, value] : Environment())
                variables.push_back(name + "=" + value);
            std::vector<char*> environment;
            for (std::string& variable : variables)
                environment.push_back(variable.data());
            environment.push_back(nullptr);
            const std::string program = Home() + "/qv.cgi";
            if (chdir(Home().c_str()) != 0)
                _exit(126);
            execle(program.c_str(), program.c_str(), "-x", "task", nullptr, environment.data());
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Opened for writing first, which rolls a killed transaction back as
        // the store's next opener does.
        EXPECT_EQ(RunPythonReference("store_rows_recovering.py", CalendarPath()).substr(0, 3), "ok ")
            << "round " << round;
        const std::string killed = StoredHolidays();
        EXPECT_TRUE(killed == "ok 0 0 0" || killed == "ok 1 1 1") << "round " << round << ": " << killed;
        if (killed == "ok 0 0 0") {
            EXPECT_EQ(StampTime(ReadWhole(StatePath())), 0) << "round " << round << ": marked done, not stored";
        }

        const CgiResult again = Job();
        EXPECT_EQ(again.exitCode, 0) << "round " << round << again.output << Log();
        EXPECT_EQ(StoredHolidays(), "ok 1 1 1") << "round " << round;
        EXPECT_NE(StampTime(ReadWhole(StatePath())), 0) << "round " << round;
    }
}

// The README's cron line, "* * * * * <installation>/qv.cgi -x scheduler -s",
// run as cron runs it: a bare environment, the home folder as working folder.
// No scheduler entry is needed for the timed tasks.
TEST_F(TaskJobRun, TheSchedulersCronLineRunsTheTasks)
{
    const CgiResult run = RunCgiProcess(Home() + "/qv.cgi", {"-x", "scheduler", "-s"},
                                        CronEnvironment(), "",
                                        Home(), 60);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("AutoImportHoliday"), std::string::npos) << "cron would mail this every minute";
    EXPECT_NE(ReadWhole(scratch / "tx5/log/sched/dynamic/scheduler.log").find("] Done -x task\r\n"),
              std::string::npos)
        << ReadWhole(scratch / "tx5/log/sched/dynamic/scheduler.log");
    EXPECT_EQ(CountOf(Log(), "] Run AutoImportHoliday\r\n"), 1u) << Log();
    EXPECT_EQ(StoredHolidays(), "ok 1 1 1");

    // Outside cloud mode the scheduler starts no task job.
    SetCloud(false);
    fs::remove(scratch / "tx5/log/task.log");
    const CgiResult plain = RunCgiProcess(Home() + "/qv.cgi", {"-x", "scheduler", "-s"},
                                          CronEnvironment(), "",
                                          Home(), 60);
    EXPECT_EQ(plain.exitCode, 0) << plain.output;
    EXPECT_FALSE(fs::exists(scratch / "tx5/log/task.log"));
}
