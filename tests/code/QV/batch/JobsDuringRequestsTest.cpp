// Maintenance jobs while the server takes writes: eight clients enter
// schedule events through the entry form (or records of a database through
// the record form, files into a cabinet folder, mail drafts, attachments on
// the mail form) behind a real lighttpd while the jobs that write the same
// stores run one after another as qv's command line. Afterwards every store
// passes SQLite's integrity check (Python's sqlite3), every event or record
// whose page said it was entered is stored once, every refused one is not
// stored at all, and no answer was anything but one of the two. The jobs run
// one after another or two at once, with many short maintenance windows
// closing while requests wait to write. The backup taken meanwhile, restored
// into a fresh installation, passes every check the program has and serves
// a login and a read.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <utime.h>

#include "../dbcommand/DBRecordPagesInstallation.h"
#include "../program/LoginBrowser.h"
#include "CgiProcess.h"
#include "CsvImportStores.h"
#include "LighttpdServer.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HMap.h"
#include "objects/store/HOdbDatabase.h"
#include "ServerProcess.h"

namespace browser_tests {
namespace {

namespace fs = std::filesystem;

struct Writes {
    std::vector<std::string> entered, refused;
    // The id of the file or draft that the page named, by title.
    std::map<std::string, std::string> ids;
    // When each write was sent and answered, by title, and when each job
    // began and ended, in the order given (seconds of the epoch).
    std::map<std::string, std::pair<double, double>> times;
    std::vector<std::pair<double, double>> jobTimes;
};
// The eight clients write while the jobs run (writes_during_jobs.py, as
// taro and hanako of the installation at home; with kind set, its line of
// the driver, "records <database id> <field id>" and the like, what the
// line names instead of events); every job must succeed and every write
// must have been answered clearly.
Writes WriteWhileJobsRun(const std::string& baseURL, const std::string& home,
                         std::map<std::string, std::string>& ids, const std::vector<std::string>& jobs,
                         const std::string& kind = "")
{
    std::string input = baseURL + "\n" + home + "/qv.cgi\n" + home + "\n";
    if (!kind.empty())
        input += kind + "\n";
    input += "taro secret1 " + ids["taro"] + "\nhanako hana-pw " + ids["hanako"] + "\n\n";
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
        writes.jobTimes.emplace_back(run.at("began").get<double>(), run.at("ended").get<double>());
    }
    for (const picojson::value& write : result.at("writes").get<picojson::array>()) {
        const picojson::object& answer = write.get<picojson::object>();
        const std::string outcome = answer.at("outcome").to_str();
        const std::string title = answer.at("title").to_str();
        writes.times[title] = {answer.at("began").get<double>(), answer.at("ended").get<double>()};
        if (outcome == "entered") {
            writes.entered.push_back(title);
            writes.ids[title] = answer.at("id").to_str();
        }
        else if (outcome == "refused")
            writes.refused.push_back(title);
        else
            ADD_FAILURE() << title << " status " << answer.at("status").to_str() << ": " << answer.at("text").to_str();
    }
    EXPECT_GE(writes.entered.size(), 8u) << "the clients hardly wrote; refused " << writes.refused.size();
    return writes;
}
// How many stored objects hold each text, after the store passed SQLite's
// integrity check (Python's sqlite3).
std::vector<int> Counts(const std::string& store, const std::vector<std::string>& texts)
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
// Every entered write stored once in the store (as that many objects where
// the store keeps more than one for it), every refused one not at all,
// after SQLite's integrity check of the store.
void ExpectWritesKept(const Writes& writes, const std::string& store, int objects = 1)
{
    std::vector<std::string> titles = writes.entered;
    titles.insert(titles.end(), writes.refused.begin(), writes.refused.end());
    const std::vector<int> counts = Counts(store, titles);
    for (size_t index = 0; index < counts.size(); ++index)
        EXPECT_EQ(counts[index], index < writes.entered.size() ? objects : 0) << titles[index];
}
// Every store below the folder passes SQLite's integrity check; there are
// more than fewest.
void ExpectSoundStores(const fs::path& data, int fewest = 3)
{
    int stores = 0;
    for (const auto& entry : fs::recursive_directory_iterator(data)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".odbx" && extension != ".dbmx")
            continue;
        ++stores;
        EXPECT_EQ(Counts(entry.path().string(), {}).size(), 0u);
    }
    EXPECT_GT(stores, fewest) << data;
}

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
        for (const char* tool : {"/Quillon", "/Quillon.log", "/tx5/res/quillon.ini"})
            fs::remove(Home() + tool);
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

    // The backup restored into a fresh installation (the installation
    // script's, served by a lighttpd of its own) in place of its data and
    // file folders, as an administrator restores one: it keeps its
    // owner-only modes, every store passes SQLite's integrity check and the
    // store's own, the database job's check of every object, its check of
    // every map and the index repair, which finds nothing to repair; and the
    // installation serves taro's login and the event kept.
    void ExpectRestoredBackupPassesEveryCheck(const fs::path& backup, const std::string& kept)
    {
        LighttpdServer fresh(QV_SOURCE_ROOT, QV_EXECUTABLE);
        const fs::path restored = fresh.Home();
        std::vector<fs::path> copied;
        for (const char* folder : {"data", "file"}) {
            fs::remove_all(restored / "tx5" / folder);
            fs::copy(backup / folder, restored / "tx5" / folder, fs::copy_options::recursive);
            for (const auto& entry : fs::recursive_directory_iterator(restored / "tx5" / folder))
                copied.push_back(entry.path());
        }
        EXPECT_GT(copied.size(), 10u);
        EXPECT_FALSE(fs::exists(restored / "tx5/data/maint")) << "a restored backup is never in maintenance";
        ExpectSoundStores(restored / "tx5/data");
        // The stores' own check, as the store conversion makes it.
        for (const fs::path& path : copied) {
            if (path.extension() != ".odbx" && path.extension() != ".dbmx")
                continue;
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Open(path.c_str(), 1, nullptr, 10, nullptr)) << path;
            EXPECT_TRUE(store.CheckIntegrity()) << path;
            store.Close(nullptr);
        }
        const fs::path log = restored / "tx5/log/sched/dynamic/database.log";
        const struct {
            std::vector<std::string> options;
            const char* expected;
        } checks[] = {
            {{"-exec", "check"}, "] VALID\r\n"},
            {{"-exec", "check", "-integrity"}, "] VALID\r\n"},
            {{"-exec", "repairdb"}, "] Repair Database End\r\n"},
        };
        for (const auto& check : checks) {
            fs::remove(log);
            std::vector<std::string> arguments = {"-x", "database"};
            arguments.insert(arguments.end(), check.options.begin(), check.options.end());
            const CgiResult run =
                RunCgiProcess((restored / "qv.cgi").string(), arguments, {{"PATH", "/usr/bin:/bin"}}, "",
                              restored.string(), 300);
            std::ifstream logFile(log, std::ios::binary);
            const std::string text(std::istreambuf_iterator<char>(logFile), {});
            EXPECT_EQ(run.exitCode, 0) << check.options.back() << run.output << text;
            EXPECT_NE(text.find(check.expected), std::string::npos) << check.options.back() << text;
            const bool walked = text.find("] Test " + restored.string() + "/tx5/data/calendar.odbx\r\n") != std::string::npos;
            EXPECT_EQ(walked, check.options.back() != "repairdb") << "the checks walk every store\n" << text;
            EXPECT_EQ(text.find(" Index"), std::string::npos) << "a repair of a sound backup\n" << text;
            EXPECT_EQ(text.find("Error"), std::string::npos) << text;
        }
        ExpectDataCheckAsOnTheOriginal(restored);
        // The browser steps go to the server that s_server names.
        LighttpdServer* const served = s_server;
        s_server = &fresh;
        const std::vector<BrowserAnswer> answers =
            Browse({Login("taro", "secret1"),
                    Get("ScheduleEvent&sEID=" + kept + "&Date.Year=2031&Date.Month=1&Date.Day=10")});
        s_server = served;
        ASSERT_EQ(answers.size(), 2u);
        EXPECT_TRUE(Shows(answers[1], "kept2031z")) << answers[1].body;
        for (const fs::path& path : copied) {
            if (!fs::exists(path))
                continue;
            const auto permissions = fs::status(path).permissions() & fs::perms::all;
            EXPECT_EQ(permissions, fs::is_directory(path) ? fs::perms::owner_all
                                                          : fs::perms::owner_read | fs::perms::owner_write)
                << path;
        }
    }

    // The data check before a move to the hosted edition, run as its
    // operator runs it: the tool beside qv.cgi, started from anywhere, with
    // the installation's texts of its findings, in both of its modes. On
    // the restored copy it reads every store and finds what it finds on the
    // installation that the backup was taken of (which no request changed
    // in what the check reads), in the groupware's mode each failure with
    // its finding, so none of its stores failed to open; and it changes no
    // store.
    static void ExpectDataCheckAsOnTheOriginal(const fs::path& restored)
    {
        static const char* const findings[] = {
            "EmptyAccount", "TrimSpace", "TooLongAccount", "InvalidAccount", "DuplicatedAccount",
            "InvalidUserName", "InvalidUserYomi", "InvalidUserMail", "InvalidUserTel", "InvalidUserURL",
            "InvalidOrganizationName", "InvalidOrganizationYomi", "InvalidOrganizationMail",
            "InvalidOrganizationURL", "InvalidOrganizationTel", "InvalidOrganizationFax", "InvalidLoginMethod",
            "PopBeforeSmtpEnabled", "IsConnectQuaden"};
        const auto stores = [&] {
            std::map<std::string, std::string> bytes;
            for (const auto& entry : fs::recursive_directory_iterator(restored / "tx5/data")) {
                if (entry.path().extension() == ".odbx" || entry.path().extension() == ".dbmx") {
                    std::ifstream file(entry.path(), std::ios::binary);
                    bytes[entry.path().string()].assign(std::istreambuf_iterator<char>(file), {});
                }
            }
            return bytes;
        };
        // The exit status, then each finding printed, one a line.
        const auto check = [&](const fs::path& home, const std::vector<std::string>& options) {
            fs::remove(home / "Quillon");
            fs::create_symlink(QUILLON_EXECUTABLE, home / "Quillon");
            fs::create_directories(home / "tx5/res");
            {
                std::ofstream texts(home / "tx5/res/quillon.ini", std::ios::binary);
                texts << "; coding: utf-8\n";
                for (const char* key : findings)
                    texts << key << " = " << key << "(%s)\n";
            }
            const CgiResult run =
                RunCgiProcess((home / "Quillon").string(), options, {{"PATH", "/usr/bin:/bin"}}, "", "/", 120);
            std::string text = std::to_string(run.exitCode) + "\n";
            std::istringstream lines(run.output);
            for (std::string line; std::getline(lines, line);) {
                for (const char* key : findings) {
                    if (line.rfind(std::string(key) + "(", 0) == 0)
                        text += line + "\n";
                }
            }
            return text;
        };
        const std::map<std::string, std::string> before = stores();
        // The stores that the check reads are there as on the original (the
        // database application's own users only after a conversion).
        for (const char* store : {"quaden", "db", "dbuser"}) {
            const std::string file = std::string("tx5/data/") + store + ".odbx";
            EXPECT_EQ(fs::exists(restored / file), fs::exists(fs::path(Home()) / file)) << file;
        }
        const struct {
            std::vector<std::string> options;
            // Only a store that does not open fails the groupware's checks
            // without a finding.
            bool everyFailureFound;
        } modes[] = {{{"-s"}, true}, {{"-d", "-s"}, false}};
        for (const auto& mode : modes) {
            const std::string copy = check(restored, mode.options);
            EXPECT_EQ(copy, check(Home(), mode.options)) << mode.options.front();
            if (mode.everyFailureFound) {
                EXPECT_TRUE(copy.rfind("0\n", 0) == 0 || copy.find('(') != std::string::npos)
                    << "a failure without a finding is a store that did not open\n" << copy;
            }
        }
        EXPECT_TRUE(stores() == before) << "the data check changes no store";
    }

    Writes WriteDuringJobs(const std::vector<std::string>& jobs, const std::string& kind = "")
    {
        return WriteWhileJobsRun(s_server->BaseURL(), Home(), m_ids, jobs, kind);
    }

    // The cabinet's store with its file list and one more file in it, whose
    // id it answers (0 when the store could not be written); a store that
    // this makes goes when the test ends.
    uint32_t ListOneCabinetFile()
    {
        if (!fs::exists(CabinetPath()))
            m_cabinet = CabinetPath();
        HSQLiteDatabase store;
        if (!(fs::exists(CabinetPath()) ? store.Open(CabinetPath().c_str(), 2, nullptr, 10, nullptr)
                                        : store.Create(CabinetPath().c_str(), 3, nullptr)))
            return 0;
        HObject* cabinet = store.GetObject("Cabinet");
        if (!cabinet && store.SetObject("Cabinet", store.CreateObject("Object")) == 1)
            cabinet = store.GetObject("Cabinet");
        HObject* files = cabinet ? cabinet->GetObject("Files") : nullptr;
        if (cabinet && !files && cabinet->SetObject("Files", store.CreateObject("TreeSet")) == 1)
            files = cabinet->GetObject("Files");
        uint32_t listed = 0;
        if (files) {
            HPersist* file = store.CreateObject("Object");
            InterfaceOf<HCollection>(files)->Add(file);
            listed = file->GetID();
        }
        const bool committed = listed && store.Commit(1);
        store.Close(nullptr);
        return committed ? listed : 0;
    }
    // A content file of the cabinet written an hour ago, long settled for
    // the clean; its path.
    static std::string OldCabinetFile(const std::string& name)
    {
        const fs::path contents = Home() + "/tx5/file/Cabinet";
        fs::create_directories(contents);
        const std::string path = (contents / name).string();
        std::ofstream(path) << "contents";
        const struct utimbuf old {std::time(nullptr) - 3600, std::time(nullptr) - 3600};
        utime(path.c_str(), &old);
        return path;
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
    // One event that every job keeps, for the restored backup to show.
    old.push_back(OldEvent("kept2031z", 2031, 1, 10));
    const std::vector<BrowserAnswer> answers = Browse(old);
    ASSERT_EQ(answers.size(), old.size());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(answers.back().body, match, std::regex("sEID=([0-9]+)"))) << answers.back().body;
    const std::string kept = match[1].str();
    // The database application's catalogue and stores, for the backup to
    // hold and its checks to walk.
    std::vector<uint32_t> fields;
    MakeCsvCatalogue(Home(), true, m_databases, fields);
    ASSERT_FALSE(HasFatalFailure());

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
    ExpectRestoredBackupPassesEveryCheck(backups[0], kept);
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
// database of the database application with the repair of its indexes at
// the same time and after it, and many short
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
    const uint32_t listed = ListOneCabinetFile();
    ASSERT_NE(listed, 0u);
    const std::string listedFile = OldCabinetFile(std::to_string(listed)), orphan = OldCabinetFile("987654321");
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
         Home() + "/Ravlet -s", "migrate",
         "-csv -l " + std::to_string(m_databases[0]) + " -i " + csv + " -f -e UTF-8 & database -exec repairdb -s",
         "migrate", "database -exec repairdb -s", "migrate", "migrate",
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

// The cabinet clean that deletes, run again and again as its command line
// while the eight clients upload files into a cabinet folder through the
// folder page: every file the page named is listed once and its content is
// on disk as uploaded, no refused upload left a listing or a content file,
// the orphan written an hour ago is gone and the old listed file stays.
TEST_F(JobsDuringRequests, CabinetCleanKeepsEveryFileUploadedDuringItsRun)
{
    const uint32_t listed = ListOneCabinetFile();
    ASSERT_NE(listed, 0u);
    const std::string listedFile = OldCabinetFile(std::to_string(listed)), orphan = OldCabinetFile("987654320");
    const auto made = Browse({Login("taro", "secret1"),
                              Posted("page=CabinetFolders&Do=AddFolder&Name=Uploads", "?page=CabinetFolders")});
    ASSERT_EQ(made.size(), 2u);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(made[1].body, match, std::regex("<p id=\"done\">\\[AddFolder\\] \\[([0-9]+)\\]")))
        << made[1].body;
    const std::string folder = match[1].str();

    const Writes writes = WriteDuringJobs({"clncab -R -s", "clncab -R -s"}, "cabinet " + folder);
    // The file and the log entry of its upload.
    ExpectWritesKept(writes, CabinetPath(), 2);
    const fs::path contents = Home() + "/tx5/file/Cabinet";
    std::map<std::string, int> stored;
    for (const auto& entry : fs::directory_iterator(contents))
        ++stored[FileBytes(entry.path().string())];
    for (const std::string& title : writes.entered) {
        const std::string id = writes.ids.at(title);
        EXPECT_EQ(FileBytes((contents / id).string()), title) << "the content of file " << id << " is gone";
        EXPECT_EQ(stored[title], 1) << title;
    }
    for (const std::string& title : writes.refused)
        EXPECT_EQ(stored.count(title), 0u) << title << " was refused but its content stayed";
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_TRUE(fs::exists(listedFile));
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << "every window closed";
    ExpectSoundStores(Home() + "/tx5/data");
    fs::remove(listedFile);
    for (const auto& [title, id] : writes.ids)
        fs::remove(contents / id);
}

// The mail save and the mail deletion tool, each as its command line, while
// the eight clients save mail drafts into taro's and hanako's personal
// stores, the stores both jobs walk. The mails taro imported before are
// saved to files and leave his store; every draft whose page named it is
// stored once, unless the deletion tool ran after it was answered (then it
// is gone) or while it was written (then it is there at most once); no
// refused draft is stored, and every store is sound.
TEST_F(JobsDuringRequests, MailJobsKeepEveryDraftSavedDuringTheirRun)
{
    WritePage("MailTestDraft", "'$login = $System.Access \"Login\"\n'if $Do == \"Save\"\n'$id = $Command.Mail.Save\n"
                               "'endif\n<form method=\"post\"><input type=\"hidden\" name=\"csrf_ticket\" "
                               "value=\"$System.FormKey\"></form>\n'if $id\n"
                               "<p id=\"done\">Saved draft <span id=\"id\">$id</span></p>\n'endif\n");
    std::string mbox;
    for (int mail = 1; mail <= 3; ++mail)
        mbox += "From boss@example.com Mon Jul  1 09:00:00 2024\nFrom: Boss <boss@example.com>\nSubject: seed" +
                std::to_string(mail) + "z\nDate: Mon, 1 Jul 2024 09:00:00 +0900\nMessage-ID: <seed" +
                std::to_string(mail) + "@example.com>\n\nThe figures.\n\n";
    Step upload = Posted("page=MailMbox&Do=Upload", "?page=MailMbox");
    upload.files["File"] = {"seed.mbox", mbox};
    const auto seeded = Browse({Login("taro", "secret1"), upload,
                                Posted("rw=1&page=MailMbox&Do=Import&FID=Inbox", "?page=MailMbox")});
    ASSERT_EQ(seeded.size(), 3u);
    ASSERT_EQ(seeded[2].error, "") << seeded[2].body;
    const std::vector<std::string> seeds = {"seed1z", "seed2z", "seed3z"};
    const std::string taro = Home() + "/tx5/data/personal/" + m_ids["taro"] + ".odbx",
                      hanako = Home() + "/tx5/data/personal/" + m_ids["hanako"] + ".odbx";
    ASSERT_EQ(Counts(taro, seeds), (std::vector<int>{1, 1, 1}));

    fs::remove(Home() + "/Ravlet");
    fs::create_symlink(RAVLET_EXECUTABLE, Home() + "/Ravlet");
    const std::string saved = Home() + "/mailsaved";
    fs::remove_all(saved);
    // The cut-off is today's start: the imported mails are older, every
    // draft newer.
    char today[16];
    const time_t now = std::time(nullptr);
    struct tm local {};
    std::strftime(today, sizeof today, "%Y/%m/%d", localtime_r(&now, &local));
    const std::string save = "mailsave -date " + std::string(today) + " -path " + saved + " -s";
    const Writes writes =
        WriteDuringJobs({save, save, Home() + "/Ravlet -s", save}, "drafts MailTestDraft");
    ASSERT_EQ(writes.jobTimes.size(), 4u);
    const auto [deletionBegan, deletionEnded] = writes.jobTimes[2];
    std::vector<std::string> titles = writes.entered;
    titles.insert(titles.end(), writes.refused.begin(), writes.refused.end());
    const std::vector<int> ofTaro = Counts(taro, titles), ofHanako = Counts(hanako, titles);
    size_t before = 0, after = 0;
    for (size_t index = 0; index < titles.size(); ++index) {
        const int count = ofTaro[index] + ofHanako[index];
        const auto [began, ended] = writes.times.at(titles[index]);
        if (index >= writes.entered.size()) {
            EXPECT_EQ(count, 0) << titles[index] << " was refused";
        } else if (ended < deletionBegan) {
            EXPECT_EQ(count, 0) << titles[index] << " outlived the deletion tool";
            ++before;
        } else if (began > deletionEnded) {
            EXPECT_EQ(count, 1) << titles[index] << " was saved after the deletion tool";
            ++after;
        } else {
            EXPECT_LE(count, 1) << titles[index];
        }
    }
    EXPECT_GT(before, 0u) << "no draft was saved before the deletion tool";
    EXPECT_GT(after, 0u) << "no draft was saved after the deletion tool";
    EXPECT_EQ(Counts(taro, seeds), (std::vector<int>{0, 0, 0}));
    // Each imported mail saved to a file of its own below the folder given.
    std::map<std::string, int> savedSeeds;
    for (const auto& entry : fs::recursive_directory_iterator(saved)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = FileBytes(entry.path().string());
        for (const std::string& seed : seeds)
            savedSeeds[seed] += bytes.find("Subject: " + seed) != std::string::npos;
    }
    EXPECT_EQ(savedSeeds, (std::map<std::string, int>{{"seed1z", 1}, {"seed2z", 1}, {"seed3z", 1}}));
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << "every window closed";
    ExpectSoundStores(Home() + "/tx5/data");
    fs::remove_all(saved);
}

// The draft removal and the personal data reset, each as its command line,
// while the eight clients attach files on the mail form, drafts of taro's
// and hanako's personal stores. The removal with no grace ("-e 0") takes
// every draft answered before it began and none attached later; the reset
// of hanako's store takes hanako's drafts answered before it began and no
// draft of taro's. Every other draft whose page named it is listed once
// with its content on disk as sent, a draft written while a job ran is
// there at most once and never listed without its content, no refused
// draft is stored, and every store is sound.
TEST_F(JobsDuringRequests, PersonalJobsKeepEveryFileAttachedDuringTheirRun)
{
    // Both personal stores exist before the clients come, as in a running
    // installation: one attachment each.
    for (const auto& [account, password] : {std::pair{"taro", "secret1"}, std::pair{"hanako", "hana-pw"}}) {
        Step attach = Posted("page=MailCompose&Do=Attach&rw=1", "?page=MailCompose");
        attach.files["File"] = {"first.txt", "first"};
        const auto attached = Browse({Login(account, password), attach});
        ASSERT_EQ(attached.size(), 2u);
        ASSERT_TRUE(Shows(attached[1], "Attached file <span id=\"file\">")) << attached[1].body;
    }
    // The pause first gives slow logins time to attach before the removal.
    const Writes writes = WriteDuringJobs({"/bin/sleep 2", "rmd -e 0", "init -exec -uid " + m_ids["hanako"], "rmd"},
                                          "attachments");
    ASSERT_EQ(writes.jobTimes.size(), 4u);
    // The jobs that take a draft answered before they began, for each of
    // the two users (the clients of even number write as taro).
    const std::vector<std::pair<double, double>> ofTaro = {writes.jobTimes[1]},
                                                 ofHanako = {writes.jobTimes[1], writes.jobTimes[2]};
    const std::string stores = Home() + "/tx5/data/personal/";
    std::vector<std::string> titles = writes.entered;
    titles.insert(titles.end(), writes.refused.begin(), writes.refused.end());
    const std::vector<int> inTaro = Counts(stores + m_ids["taro"] + ".odbx", titles),
                           inHanako = Counts(stores + m_ids["hanako"] + ".odbx", titles);
    size_t gone = 0, kept = 0;
    for (size_t index = 0; index < titles.size(); ++index) {
        const std::string& title = titles[index];
        const bool asTaro = std::stoi(title.substr(2)) % 2 == 0;
        const int own = asTaro ? inTaro[index] : inHanako[index], other = asTaro ? inHanako[index] : inTaro[index];
        EXPECT_EQ(other, 0) << title << " in the other user's store";
        if (index >= writes.entered.size()) {
            EXPECT_EQ(own, 0) << title << " was refused";
            continue;
        }
        const auto [began, ended] = writes.times.at(title);
        bool taken = false, during = false;
        for (const auto& [jobBegan, jobEnded] : asTaro ? ofTaro : ofHanako) {
            // Draft times are whole seconds; the job counts from its start.
            taken = taken || ended < std::floor(jobBegan);
            during = during || began <= jobEnded;
        }
        const std::string content =
            Home() + "/tx5/file/Personal/" + m_ids[asTaro ? "taro" : "hanako"] + "/" + writes.ids.at(title);
        if (taken) {
            EXPECT_EQ(own, 0) << title << " outlived the job that takes it";
            ++gone;
        } else if (!during) {
            EXPECT_EQ(own, 1) << title << " was attached after the jobs that take it";
            ++kept;
        } else {
            EXPECT_LE(own, 1) << title;
        }
        if (own == 1) {
            EXPECT_EQ(FileBytes(content), title) << title << " is listed without its content";
        }
    }
    EXPECT_GT(gone, 0u) << "no draft was attached before the jobs";
    EXPECT_GT(kept, 0u) << "no draft was attached after the jobs";
    ExpectSoundStores(Home() + "/tx5/data");
}

// The repair of the database application's indexes as its command line,
// while the eight clients add records to the database whose indexes it
// repairs. The repair takes no maintenance window, so the clients write
// all along: its rebuild of the broken what's-new index holds the store
// against them until it commits. Afterwards every record the form saved is
// stored once, none it refused is stored, every store is sound, and the
// indexes are whole: the check of the maps passes and a further repair
// finds nothing to do.
class RepairDuringRecordWrites : public dbrecord_pages::DBRecordPagesInstallation {
protected:
    void SetUp() override
    {
        DBRecordPagesInstallation::SetUp();
        std::ifstream in(Home() + "/debug.ini", std::ios::binary);
        m_debugSettings.assign(std::istreambuf_iterator<char>(in), {});
        // Rebuilds commit every four records: the repair's batches commit
        // while requests wait for the store.
        std::ofstream(Home() + "/debug.ini", std::ios::binary | std::ios::app) << "[Limit]\nMAKE_INDEX_UNIT=4\n";
    }
    void TearDown() override
    {
        std::ofstream(Home() + "/debug.ini", std::ios::binary) << m_debugSettings;
        fs::remove_all(Home() + "/tx5/data/db");
        fs::remove(Home() + "/tx5/data/db.odbx");
        fs::remove_all(Home() + "/tx5/file/DB");
        fs::remove(Home() + "/tx5/log/sched/dynamic/database.log");
    }
    // The titles of the stored records, each as often as stored.
    std::map<std::string, int> StoredTitles()
    {
        std::map<std::string, int> titles;
        std::istringstream lines(Records(did, {"Title"}));
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(" Title=");
            if (at != std::string::npos)
                ++titles[line.substr(at + 7)];
        }
        return titles;
    }
    CgiResult Database(const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", "database"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", "/usr/bin:/bin"}}, "", Home(), 120);
    }
    static std::string DatabaseLog()
    {
        std::ifstream file(Home() + "/tx5/log/sched/dynamic/database.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::string m_debugSettings;
};

TEST_F(RepairDuringRecordWrites, RepairsOfTheStoreBeingWrittenLoseNothing)
{
    WritePage("DBTestAccess", "'$x = $Command.Database.SetAccess $DID $Who\n<p id=\"set\">set</p>\n");
    std::vector<Step> steps = {Posted("page=DBTestAccess&rw=in&" + D() + "&Who=" + m_ids["hanako"] +
                                          "&Read=1&Write=1&Create=1&Delete=1",
                                      "?page=Form")};
    std::vector<std::string> earlier;
    for (int index = 0; index < 60; ++index) {
        earlier.push_back("pre" + std::to_string(index) + "z");
        steps.push_back(AddStep(earlier.back(), std::to_string(index), "S"));
    }
    const auto answers = AsTaro(steps);
    ASSERT_EQ(answers.size(), steps.size());
    ASSERT_TRUE(Shows(answers[0], "<p id=\"set\">")) << answers[0].body;
    ASSERT_TRUE(Shows(answers.back(), "id=\"saved\"")) << answers.back().body;

    // The what's-new index lists the first record a second time, which its
    // map check finds.
    const std::string store = StorePath(did);
    ASSERT_TRUE(RunInChildProcess([&] {
        RegisterStoredClasses();
        HSQLiteDatabase database;
        if (!database.Open(store.c_str(), 3, nullptr, 10, nullptr))
            return false;
        HObject* inner = database.GetObject("Database");
        HObject* first = InterfaceOf<HMap>(inner->GetObject("Records"))->Lookup(HValue().SetInt(1));
        HMap* whatsNew = InterfaceOf<HMap>(inner->GetObject("WhatsNew"));
        if (!first || !whatsNew || whatsNew->Add(HValue().SetTimeStamp(1700000000), first) != 1)
            return false;
        return database.Commit(1) && database.Close(nullptr);
    }));
    EXPECT_EQ(Database({"-exec", "check", "-integrity", "-odb", store, "-s"}).exitCode, 1) << "the damage shows";
    fs::remove(Home() + "/tx5/log/sched/dynamic/database.log");

    const Writes writes = WriteWhileJobsRun(
        s_server->BaseURL(), Home(), m_ids,
        {"database -exec repairdb -s", "database -exec repairdb -odb db/" + std::to_string(did) + ".dbmx -s",
         "database -exec repairdb -s"},
        "records " + std::to_string(did) + " " + F("Title"));
    const std::string log = DatabaseLog();
    EXPECT_NE(log.find("] Repair WhatsNew Index\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Repair Failed."), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to"), std::string::npos) << log;

    const std::map<std::string, int> titles = StoredTitles();
    for (const std::string& title : earlier)
        EXPECT_EQ(titles.count(title) ? titles.at(title) : 0, 1) << title;
    for (const std::string& title : writes.entered)
        EXPECT_EQ(titles.count(title) ? titles.at(title) : 0, 1) << title << " was saved";
    for (const std::string& title : writes.refused)
        EXPECT_EQ(titles.count(title), 0u) << title << " was refused";
    EXPECT_EQ(titles.size(), earlier.size() + writes.entered.size()) << "no record of no client";
    ExpectSoundStores(Home() + "/tx5/data", 2);
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint")) << "the repair takes no window";

    // The indexes took every record the clients added meanwhile.
    const CgiResult checked = Database({"-exec", "check", "-integrity", "-odb", store, "-s"});
    EXPECT_EQ(checked.exitCode, 0) << checked.output << DatabaseLog();
    fs::remove(Home() + "/tx5/log/sched/dynamic/database.log");
    const CgiResult again = Database({"-exec", "repairdb", "-s"});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    const std::string last = DatabaseLog();
    EXPECT_NE(last.find("] Repair Database " + store + "\r\n"), std::string::npos) << last;
    EXPECT_EQ(last.find(" Index"), std::string::npos) << "nothing left to repair\n" << last;
}

// The CSV import job into the database the eight clients add records to
// through the record form, twice: every row of the file and every record a
// client was told was saved is stored once, no refused one, and the stores
// are sound.
TEST_F(RepairDuringRecordWrites, ACsvImportIntoTheDatabaseBeingWrittenLosesNothing)
{
    WritePage("DBTestAccess", "'$x = $Command.Database.SetAccess $DID $Who\n<p id=\"set\">set</p>\n");
    const auto granted = AsTaro({Posted("page=DBTestAccess&rw=in&" + D() + "&Who=" + m_ids["hanako"] +
                                            "&Read=1&Write=1&Create=1&Delete=1",
                                        "?page=Form")});
    ASSERT_EQ(granted.size(), 1u);
    ASSERT_TRUE(Shows(granted[0], "<p id=\"set\">")) << granted[0].body;
    std::vector<std::string> imported;
    const std::string csv = Home() + "/orders.csv";
    {
        std::ofstream file(csv, std::ios::binary);
        file << "No,CTime,Creator,MTime,Modifier,Title\r\n";
        for (int row = 0; row < 300; ++row) {
            imported.push_back("csvorder" + std::to_string(row) + "z");
            file << ",,,,," << imported.back() << "\r\n";
        }
    }
    const std::string job = "-csv -l " + std::to_string(did) + " -i " + csv + " -f -e UTF-8";
    const Writes writes = WriteWhileJobsRun(s_server->BaseURL(), Home(), m_ids, {job, job},
                                            "records " + std::to_string(did) + " " + F("Title"));
    const std::map<std::string, int> titles = StoredTitles();
    for (const std::string& title : imported)
        EXPECT_EQ(titles.count(title) ? titles.at(title) : 0, 2) << title << ": once a run";
    for (const std::string& title : writes.entered)
        EXPECT_EQ(titles.count(title) ? titles.at(title) : 0, 1) << title << " was saved";
    for (const std::string& title : writes.refused)
        EXPECT_EQ(titles.count(title), 0u) << title << " was refused";
    EXPECT_EQ(titles.size(), imported.size() + writes.entered.size()) << "no record of no client";
    ExpectSoundStores(Home() + "/tx5/data", 2);
    const CgiResult checked = Database({"-exec", "check", "-integrity", "-odb", StorePath(did), "-s"});
    EXPECT_EQ(checked.exitCode, 0) << checked.output << DatabaseLog();
    fs::remove(csv);
}

} // namespace
} // namespace browser_tests
