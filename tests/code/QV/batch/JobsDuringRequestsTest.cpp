// Maintenance jobs while the server takes writes: eight clients enter
// schedule events through the entry form behind a real lighttpd while the
// jobs that write the same stores run one after another as qv's command
// line. Afterwards every store passes SQLite's integrity check (Python's
// sqlite3), every event whose page said it was entered is stored once,
// every refused one is not stored at all, and no answer was anything but
// one of the two. The jobs run one after another or two at once, with many
// short maintenance windows closing while requests wait to write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utime.h>

#include "../program/LoginBrowser.h"
#include "CgiProcess.h"
#include "CsvImportStores.h"
#include "QV/program/ProgramEntry.h"
#include "objects/store/HOdbDatabase.h"
#include "ServerProcess.h"

namespace browser_tests {
namespace {

namespace fs = std::filesystem;

class JobsDuringRequests : public LoginThroughLighttpd {
protected:
    // The database application's classes, for the import's catalogue.
    static void SetUpTestSuite()
    {
        RegisterStoredClasses();
        LoginThroughLighttpd::SetUpTestSuite();
    }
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
        fs::remove(Home() + "/Ravlet");
        fs::remove(LegacyPath());
        fs::remove(LegacyPath() + "x");
        for (const uint32_t did : m_databases)
            fs::remove(CsvDatabaseStore(Home(), did));
        if (!m_databases.empty())
            fs::remove(Home() + "/tx5/data/db.odbx");
        fs::remove(Home() + "/import.csv");
        if (!m_cabinet.empty())
            fs::remove(m_cabinet);
    }

    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }
    static std::string CabinetPath() { return Home() + "/tx5/data/cabinet.odbx"; }
    static std::string LegacyPath() { return Home() + "/tx5/data/legacy.odb"; }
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

    // An event of taro's on the day, through the entry form.
    Step OldEvent(const std::string& title, int year, int month, int day)
    {
        return Posted("page=ScheduleEntry&Do=Entry&Event=" + title + "&SetDate.Year=" + std::to_string(year) +
                          "&SetDate.Month=" + std::to_string(month) + "&SetDate.Day=" + std::to_string(day) +
                          "&SetTime.Hour=10&SetTime.Minute=0&EndTime.Hour=11&EndTime.Minute=0&sUID=" + m_ids["taro"],
                      "?page=ScheduleEntry");
    }

    struct Writes {
        std::vector<std::string> entered, refused;
    };
    // The eight clients write while the jobs run; every job must succeed
    // and every write must have been answered clearly.
    Writes WriteDuringJobs(const std::vector<std::string>& jobs)
    {
        std::string input = s_server->BaseURL() + "\n" + Home() + "/qv.cgi\n" + Home() + "\n";
        input += "taro secret1 " + m_ids["taro"] + "\nhanako hana-pw " + m_ids["hanako"] + "\n\n";
        for (const std::string& job : jobs)
            input += job + "\n";
        const std::string output = RunPythonReference("writes_during_jobs.py", input);
        picojson::value parsed;
        Writes writes;
        if (!picojson::parse(parsed, output).empty()) {
            ADD_FAILURE() << output.substr(0, 2000);
            return writes;
        }
        const picojson::object& result = parsed.get<picojson::object>();
        for (const picojson::value& job : result.at("jobs").get<picojson::array>()) {
            const picojson::object& run = job.get<picojson::object>();
            EXPECT_EQ(run.at("exit").get<double>(), 0) << run.at("job").to_str() << run.at("output").to_str();
        }
        for (const picojson::value& write : result.at("writes").get<picojson::array>()) {
            const picojson::object& answer = write.get<picojson::object>();
            const std::string outcome = answer.at("outcome").to_str();
            const std::string title = answer.at("title").to_str();
            if (outcome == "entered")
                writes.entered.push_back(title);
            else if (outcome == "refused")
                writes.refused.push_back(title);
            else
                ADD_FAILURE() << title << " status " << answer.at("status").to_str() << ": "
                              << answer.at("text").to_str();
        }
        EXPECT_GE(writes.entered.size(), 8u) << "the clients hardly wrote; refused " << writes.refused.size();
        return writes;
    }
    // Every entered write stored once in the store, every refused one not
    // at all, after SQLite's integrity check of the store.
    static void ExpectWritesKept(const Writes& writes, const std::string& store)
    {
        std::vector<std::string> titles = writes.entered;
        titles.insert(titles.end(), writes.refused.begin(), writes.refused.end());
        const std::vector<int> counts = Counts(store, titles);
        for (size_t index = 0; index < counts.size(); ++index)
            EXPECT_EQ(counts[index], index < writes.entered.size() ? 1 : 0) << titles[index];
    }
    // How many stored objects hold each text, after the store passed
    // SQLite's integrity check (Python's sqlite3).
    static std::vector<int> Counts(const std::string& store, const std::vector<std::string>& texts)
    {
        std::string query = store + "\n";
        for (const std::string& text : texts)
            query += text + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", query));
        std::string check;
        output >> check;
        EXPECT_EQ(check, "ok") << store;
        std::vector<int> counts;
        for (size_t index = 0; index < texts.size(); ++index) {
            int count = -1;
            output >> count;
            counts.push_back(count);
        }
        return counts;
    }
    // Every store below the folder passes SQLite's integrity check.
    static void ExpectSoundStores(const fs::path& data)
    {
        int stores = 0;
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".odbx" && extension != ".dbmx")
                continue;
            ++stores;
            EXPECT_EQ(Counts(entry.path().string(), {}).size(), 0u);
        }
        EXPECT_GT(stores, 3) << data;
    }

    ServerProcess m_holidays;
    std::string m_settings;
    // The cabinet store a test made, to go when it ends.
    std::string m_cabinet;
    // The databases a test made.
    std::vector<uint32_t> m_databases;
};

TEST_F(JobsDuringRequests, NothingIsLostOrHalfWrittenAndEveryAnswerIsClear)
{
    // Events of 1999 for the deletion job to take while the clients write.
    std::vector<Step> old = {Login("taro", "secret1")};
    for (int day = 1; day <= 20; ++day)
        old.push_back(OldEvent("old" + std::to_string(day) + "z", 1999, 3, day));
    ASSERT_EQ(Browse(old).size(), old.size());

    ASSERT_TRUE(StartTimedTasks()) << m_holidays.Failure();
    ConfigureBackup();
    // init rebuilds the personal store of a user whose clients are writing;
    // the first task run imports holidays into the schedule store, the
    // second finds nothing due; cleanup walks the schedule's indexes; rmd
    // walks the personal stores of the writing users, convertdbx every
    // store of the installation.
    const Writes writes = WriteDuringJobs({"optimize", "schedule -exec delete -e 2000", "task", "migrate", "upgrade",
                                           "init -exec -uid " + m_ids["hanako"], "rmd", "convertdbx", "task",
                                           "cleanup -exec", "backup", "optimize"});
    const std::vector<std::string>& entered = writes.entered;
    const std::vector<std::string>& refused = writes.refused;
    ExpectWritesKept(writes, CalendarPath());
    std::vector<std::string> gone;
    for (int day = 1; day <= 20; ++day)
        gone.push_back("old" + std::to_string(day) + "z");
    for (const int count : Counts(CalendarPath(), gone))
        EXPECT_EQ(count, 0) << "an old event outlived the deletion";
    const std::vector<int> holidays = Counts(CalendarPath(), {"元日", "建国記念の日"});
    EXPECT_EQ(holidays, (std::vector<int>{1, 1})) << "the timed tasks import each holiday once";
    ExpectSoundStores(Home() + "/tx5/data");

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
    ExpectSoundStores(backups[0] / "data");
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
    std::vector<std::string> titles = entered;
    titles.insert(titles.end(), refused.begin(), refused.end());
    const std::vector<int> backedUp = Counts((backups[0] / "data/calendar.odbx").string(), titles);
    for (size_t index = 0; index < titles.size(); ++index) {
        const bool wasEntered = index < entered.size();
        EXPECT_TRUE(wasEntered ? backedUp[index] == 0 || backedUp[index] == 1 : backedUp[index] == 0)
            << titles[index] << " " << backedUp[index];
    }
}

// The jobs that write stores or delete files, one after another and two at
// once, each as its command line, while the eight clients write: the store
// conversion, deleting one object of the schedule store by id, the cabinet
// file clean, saving mails, the mail deletion tool, a CSV import into a
// database of the database application, and many short
// maintenance windows that close while requests wait to write. A job that
// takes no window ("-nomaint") deletes from the schedule store while the
// schedule job's window closes.
TEST_F(JobsDuringRequests, StoreAndFileJobsAndClosingWindowsLoseNothing)
{
    const auto answers = Browse({Login("taro", "secret1"), OldEvent("old1z", 1999, 3, 1),
                                 OldEvent("old2z", 1999, 3, 2), OldEvent("byid2001z", 2001, 4, 1),
                                 OldEvent("alongside2001z", 2001, 4, 2), OldEvent("stays2001z", 2001, 4, 3)});
    ASSERT_EQ(answers.size(), 6u);
    const auto eventId = [](const std::string& page) {
        std::smatch match;
        return std::regex_search(page, match, std::regex("sEID=([0-9]+)")) ? match[1].str() : std::string();
    };
    const std::string byId = eventId(answers[3].body), alongside = eventId(answers[4].body);
    ASSERT_FALSE(byId.empty() || alongside.empty()) << answers[3].body;

    // The cabinet's file list with one file, its content and an orphan
    // written an hour ago.
    m_cabinet = fs::exists(CabinetPath()) ? "" : CabinetPath();
    uint32_t listed = 0;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(fs::exists(CabinetPath()) ? store.Open(CabinetPath().c_str(), 2, nullptr, 10, nullptr)
                                              : store.Create(CabinetPath().c_str(), 3, nullptr));
        HObject* cabinet = store.GetObject("Cabinet");
        if (!cabinet) {
            ASSERT_EQ(store.SetObject("Cabinet", store.CreateObject("Object")), 1);
            cabinet = store.GetObject("Cabinet");
        }
        HObject* files = cabinet->GetObject("Files");
        if (!files) {
            ASSERT_EQ(cabinet->SetObject("Files", store.CreateObject("TreeSet")), 1);
            files = cabinet->GetObject("Files");
        }
        HPersist* file = store.CreateObject("Object");
        InterfaceOf<HCollection>(files)->Add(file);
        listed = file->GetID();
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    const fs::path contents = Home() + "/tx5/file/Cabinet";
    fs::create_directories(contents);
    const std::string listedFile = (contents / std::to_string(listed)).string(),
                      orphan = (contents / "987654321").string();
    for (const std::string& path : {listedFile, orphan}) {
        std::ofstream(path) << "contents";
        const struct utimbuf old {std::time(nullptr) - 3600, std::time(nullptr) - 3600};
        utime(path.c_str(), &old);
    }
    fs::remove(Home() + "/Ravlet");
    fs::create_symlink(RAVLET_EXECUTABLE, Home() + "/Ravlet");
    // A store of the old block format for the conversion.
    {
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        ASSERT_TRUE(store.Create(LegacyPath().c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Legacy", root), 1);
        root->SetProperty("Title", "legacyz");
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close());
    }

    // A database of the database application and 200 rows to import.
    ASSERT_FALSE(fs::exists(Home() + "/tx5/data/db.odbx"));
    std::vector<uint32_t> fields;
    MakeCsvCatalogue(Home(), false, m_databases, fields);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(m_databases.size(), 2u);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> imported;
    for (int row = 0; row < 200; ++row) {
        imported.push_back("csvrow" + std::to_string(row) + "z");
        rows.push_back({"", "", "", "", "", imported.back(), std::to_string(row)});
    }
    const std::string csv = WriteImportCsv(Home() + "/import.csv", rows);

    const std::string saved = Home() + "/mailsaved";
    const Writes writes = WriteDuringJobs(
        {"convertdb", "migrate", "database -exec delete -odb calendar.odbx -oid " + byId + " -s", "migrate",
         "clncab -R -s", "migrate", "mailsave -date 2023/11/16 -path " + saved + " -s", "migrate",
         Home() + "/Ravlet -s", "migrate", "-csv -l " + std::to_string(m_databases[0]) + " -i " + csv + " -f -e UTF-8", "migrate", "migrate", "migrate",
         "schedule -exec delete -e 2000 & database -exec delete -odb calendar.odbx -oid " + alongside + " -nomaint -s",
         "migrate"});
    ExpectWritesKept(writes, CalendarPath());
    EXPECT_EQ(Counts(CalendarPath(), {"old1z", "old2z", "byid2001z", "alongside2001z", "stays2001z"}),
              (std::vector<int>{0, 0, 0, 0, 1}));
    EXPECT_EQ(Counts(LegacyPath() + "x", {"legacyz"}), std::vector<int>{1}) << "the old store was converted";
    for (const int count : Counts(CsvDatabaseStore(Home(), m_databases[0]), imported))
        EXPECT_EQ(count, 1) << "an imported row is missing or twice";
    EXPECT_TRUE(fs::exists(listedFile));
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << "every window closed";
    ExpectSoundStores(Home() + "/tx5/data");
    fs::remove(listedFile);
    fs::remove_all(saved);
}

} // namespace
} // namespace browser_tests
