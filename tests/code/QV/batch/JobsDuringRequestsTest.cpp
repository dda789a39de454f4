// Maintenance jobs while the server takes writes: eight clients enter
// schedule events through the entry form behind a real lighttpd while the
// jobs that write the same stores run one after another as qv's command
// line. Afterwards every store passes SQLite's integrity check (Python's
// sqlite3), every event whose page said it was entered is stored once,
// every refused one is not stored at all, and no answer was anything but
// one of the two.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../program/LoginBrowser.h"
#include "CgiProcess.h"
#include "ServerProcess.h"

namespace browser_tests {
namespace {

namespace fs = std::filesystem;

class JobsDuringRequests : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        fs::remove(CalendarPath());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CalendarPath().c_str(), 3, nullptr));
        // Old events stay until the job deletes them: a new event would
        // purge them otherwise.
        HPersist* root = store.CreateObject("Object");
        root->SetProperty("SaveMonths", 0);
        ASSERT_EQ(store.SetObject("Calendar", root), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    void TearDown() override
    {
        fs::remove(CalendarPath());
        if (!m_settings.empty())
            std::ofstream(Home() + "/qv.ini", std::ios::binary) << m_settings;
        fs::remove(Home() + "/tx5/res/calendar.ini");
        fs::remove(Home() + "/tx5/data/system/autoImportHoliday");
        fs::remove(Home() + "/tx5/data/sched/dynamic/backup.ini");
        fs::remove(Home() + "/tx5/page/sched/dynamic/backup");
        fs::remove_all(Backups());
    }

    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }
    static std::string Backups() { return Home() + "/backups"; }
    // The backup job's entry, which its template permits: its folder
    // outside the installation's data.
    static void ConfigureBackup()
    {
        fs::create_directories(Home() + "/tx5/page/sched/dynamic");
        std::ofstream(Home() + "/tx5/page/sched/dynamic/backup") << "";
        fs::create_directories(Home() + "/tx5/data/sched/dynamic");
        std::ofstream(Home() + "/tx5/data/sched/dynamic/backup.ini")
            << "; coding: utf-8\n[event:backup]\nminute=0\nhour=2\nday=*\nmonth=*\nweek=*\ntype=1\n"
            << "backupDir=\"" << Backups() << "\"\nmaxRotation=2\n";
    }

    // Cloud mode, whose timed tasks import holidays from a data service on
    // loopback into the schedule store; undone when the test ends, since
    // the suite shares the installation.
    bool StartTimedTasks()
    {
        const uint16_t port = FindFreePort();
        if (!m_holidays.Start({FindProgram("python3"), QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/holiday_server.py",
                               std::to_string(port)},
                              port, Home() + "/holiday-server.log"))
            return false;
        fs::create_directories(Home() + "/tx5/res");
        std::ofstream(Home() + "/tx5/res/calendar.ini", std::ios::binary)
            << "HolidayDataURL=http://127.0.0.1:" << port << "/holidays.csv\r\n";
        std::ifstream in(Home() + "/qv.ini", std::ios::binary);
        m_settings.assign(std::istreambuf_iterator<char>(in), {});
        std::string settings = m_settings;
        settings.insert(settings.find("[Server]") + 8, "\nCloud=1");
        std::ofstream(Home() + "/qv.ini", std::ios::binary) << settings;
        return true;
    }

    ServerProcess m_holidays;
    std::string m_settings;
};

TEST_F(JobsDuringRequests, NothingIsLostOrHalfWrittenAndEveryAnswerIsClear)
{
    // Events of 1999 for the deletion job to take while the clients write.
    std::vector<Step> old = {Login("taro", "secret1")};
    for (int day = 1; day <= 20; ++day)
        old.push_back(Posted("page=ScheduleEntry&Do=Entry&Event=old" + std::to_string(day) +
                                 "z&SetDate.Year=1999&SetDate.Month=3&SetDate.Day=" + std::to_string(day) +
                                 "&SetTime.Hour=10&SetTime.Minute=0&EndTime.Hour=11&EndTime.Minute=0&sUID=" +
                                 m_ids["taro"],
                             "?page=ScheduleEntry"));
    ASSERT_EQ(Browse(old).size(), old.size());

    std::string input = s_server->BaseURL() + "\n" + Home() + "/qv.cgi\n" + Home() + "\n";
    input += "taro secret1 " + m_ids["taro"] + "\nhanako hana-pw " + m_ids["hanako"] + "\n\n";
    ASSERT_TRUE(StartTimedTasks()) << m_holidays.Failure();
    ConfigureBackup();
    // init rebuilds the personal store of a user whose clients are writing;
    // the first task run imports holidays into the schedule store, the
    // second finds nothing due; cleanup walks the schedule's indexes; rmd
    // walks the personal stores of the writing users, convertdbx every
    // store of the installation.
    const std::vector<std::string> jobs = {"optimize",      "schedule -exec delete -e 2000",
                                           "task",          "migrate",
                                           "upgrade",       "init -exec -uid " + m_ids["hanako"],
                                           "rmd",           "convertdbx",
                                           "task",          "cleanup -exec",
                                           "backup",        "optimize"};
    for (const std::string& job : jobs)
        input += job + "\n";
    const std::string output = RunPythonReference("writes_during_jobs.py", input);
    picojson::value parsed;
    ASSERT_TRUE(picojson::parse(parsed, output).empty()) << output.substr(0, 2000);
    const picojson::object& result = parsed.get<picojson::object>();

    for (const picojson::value& job : result.at("jobs").get<picojson::array>()) {
        const picojson::object& run = job.get<picojson::object>();
        EXPECT_EQ(run.at("exit").get<double>(), 0) << run.at("job").to_str() << run.at("output").to_str();
    }
    std::vector<std::string> entered, refused;
    for (const picojson::value& write : result.at("writes").get<picojson::array>()) {
        const picojson::object& answer = write.get<picojson::object>();
        const std::string outcome = answer.at("outcome").to_str();
        const std::string title = answer.at("title").to_str();
        if (outcome == "entered")
            entered.push_back(title);
        else if (outcome == "refused")
            refused.push_back(title);
        else
            ADD_FAILURE() << title << " status " << answer.at("status").to_str() << ": " << answer.at("text").to_str();
    }
    EXPECT_GE(entered.size(), 8u) << "the clients hardly wrote; refused " << refused.size();

    std::string query = CalendarPath() + "\n";
    for (const std::string& title : entered)
        query += title + "\n";
    for (const std::string& title : refused)
        query += title + "\n";
    for (int day = 1; day <= 20; ++day)
        query += "old" + std::to_string(day) + "z\n";
    query += "元日\n建国記念の日\n";
    std::istringstream counts(RunPythonReference("store_texts.py", query));
    std::string check;
    counts >> check;
    EXPECT_EQ(check, "ok");
    for (size_t index = 0; index < entered.size() + refused.size(); ++index) {
        int count = -1;
        counts >> count;
        const bool wasEntered = index < entered.size();
        EXPECT_EQ(count, wasEntered ? 1 : 0) << (wasEntered ? entered[index] : refused[index - entered.size()]);
    }
    for (int day = 1; day <= 20; ++day) {
        int count = -1;
        counts >> count;
        EXPECT_EQ(count, 0) << "old" << day << " outlived the deletion";
    }
    for (const char* holiday : {"元日", "建国記念の日"}) {
        int count = -1;
        counts >> count;
        EXPECT_EQ(count, 1) << holiday << " was not imported by the timed tasks";
    }
    const auto expectSoundStores = [](const fs::path& data) {
        int stores = 0;
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".odbx" && extension != ".dbmx")
                continue;
            ++stores;
            std::istringstream integrity(RunPythonReference("store_texts.py", entry.path().string() + "\n"));
            std::string state;
            integrity >> state;
            EXPECT_EQ(state, "ok") << entry.path();
        }
        EXPECT_GT(stores, 3) << data;
    };
    expectSoundStores(Home() + "/tx5/data");

    // The backup taken while the clients wrote: one finished backup, its
    // owner's alone, every store of it sound, and its schedule store holds
    // each event at most once and none that was refused.
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(Backups()))
        backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0].filename().string().rfind("txbackup", 0), 0u) << backups[0];
    EXPECT_EQ(fs::status(backups[0]).permissions() & fs::perms::all, fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(backups[0])) {
        const auto permissions = entry.status().permissions() & fs::perms::all;
        EXPECT_EQ(permissions, entry.is_directory() ? fs::perms::owner_all
                                                    : fs::perms::owner_read | fs::perms::owner_write)
            << entry.path();
    }
    expectSoundStores(backups[0] / "data");
    std::string backedUp = (backups[0] / "data/calendar.odbx").string() + "\n";
    for (const std::string& title : entered)
        backedUp += title + "\n";
    for (const std::string& title : refused)
        backedUp += title + "\n";
    // Restored in place of the data and files of a copy of the
    // installation, it passes the database job's check of every store.
    const fs::path restored = Home() + "/restored";
    fs::remove_all(restored);
    fs::create_directories(restored / "tx5");
    for (const auto& entry : fs::directory_iterator(Home() + "/tx5")) {
        const std::string name = entry.path().filename().string();
        if (name != "data" && name != "file")
            fs::copy(entry.path(), restored / "tx5" / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    fs::copy(backups[0] / "data", restored / "tx5/data", fs::copy_options::recursive);
    fs::copy(backups[0] / "file", restored / "tx5/file", fs::copy_options::recursive);
    fs::copy(Home() + "/qv.ini", restored / "qv.ini");
    fs::copy_symlink(Home() + "/qv.cgi", restored / "qv.cgi");
    const CgiResult checked = RunCgiProcess((restored / "qv.cgi").string(), {"-x", "database", "-exec", "check"},
                                            {{"PATH", "/usr/bin:/bin"}}, "", restored.string(), 300);
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    std::ifstream logFile(restored / "tx5/log/sched/dynamic/database.log", std::ios::binary);
    const std::string log(std::istreambuf_iterator<char>(logFile), {});
    EXPECT_NE(log.find("] Test " + restored.string() + "/tx5/data/calendar.odbx\r\n"), std::string::npos) << log;
    fs::remove_all(restored);
    std::istringstream inBackup(RunPythonReference("store_texts.py", backedUp));
    inBackup >> check;
    EXPECT_EQ(check, "ok");
    for (size_t index = 0; index < entered.size() + refused.size(); ++index) {
        int count = -1;
        inBackup >> count;
        const bool wasEntered = index < entered.size();
        EXPECT_TRUE(wasEntered ? count == 0 || count == 1 : count == 0)
            << (wasEntered ? entered[index] : refused[index - entered.size()]) << " " << count;
    }
}

} // namespace
} // namespace browser_tests
