// The jobs "schedule" and "migrate" as qv runs them on an installation
// behind a real lighttpd, where the events were made through the schedule's
// pages: which events "-exec delete -e <year>" removes and keeps (read back
// from the schedule store by Python's sqlite3 module, which also checks the
// file), the command words and options that change nothing, and the status
// folders that "migrate" clears.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../program/LoginBrowser.h"
#include "CgiProcess.h"

namespace browser_tests {
namespace {

namespace fs = std::filesystem;

class ScheduleMigrateJobRun : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        fs::remove(CalendarPath());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CalendarPath().c_str(), 3, nullptr));
        // Old events are kept: a new event purges those past the months to
        // keep otherwise.
        HPersist* root = store.CreateObject("Object");
        root->SetProperty("SaveMonths", 0);
        ASSERT_EQ(store.SetObject("Calendar", root), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    void TearDown() override
    {
        fs::remove(CalendarPath());
        fs::remove_all(Home() + "/tx5/file/Message");
    }

    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }

    static CgiResult Job(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> line = {"-x"};
        line.insert(line.end(), arguments.begin(), arguments.end());
        return RunCgiProcess(Home() + "/qv.cgi", line, {{"PATH", std::getenv("PATH")}}, "", Home(), 120);
    }

    // The integrity check of the schedule store, then how many stored
    // objects hold each title.
    static std::string Stored(const std::vector<std::string>& titles)
    {
        std::string input = CalendarPath() + "\n";
        for (const std::string& title : titles)
            input += title + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", input));
        std::string result, word;
        while (output >> word)
            result += (result.empty() ? "" : " ") + word;
        return result;
    }

    std::string Single(const std::string& title, const std::string& date)
    {
        std::istringstream parts(date);
        std::string year, month, day;
        std::getline(parts, year, '-');
        std::getline(parts, month, '-');
        std::getline(parts, day);
        return "page=ScheduleEntry&Do=Entry&Event=" + title + "&SetDate.Year=" + year + "&SetDate.Month=" + month +
               "&SetDate.Day=" + day + "&SetTime.Hour=10&SetTime.Minute=0&EndTime.Hour=11&EndTime.Minute=0&sUID=" +
               m_ids["taro"];
    }
    std::string Weekly(const std::string& title, const std::string& limit)
    {
        return "page=ScheduleEntry&Do=Entry&Event=" + title +
               "&RP=1&Type=week&Day=1&Date.Year=2014&Date.Month=1&Date.Day=6&SetTime.Hour=9&SetTime.Minute=0"
               "&EndTime.Hour=9&EndTime.Minute=30&sUID=" +
               m_ids["taro"] + limit;
    }
};

TEST_F(ScheduleMigrateJobRun, DeleteTakesWhatEndedBeforeTheYearAndKeepsTheRest)
{
    const auto answers = Browse(
        {Login("taro", "secret1"), Posted(Single("EndedIn2014", "2014-12-31"), "?page=ScheduleEntry"),
         Posted(Single("OnNewYear", "2015-1-1"), "?page=ScheduleEntry"),
         Posted("page=ScheduleEntry&Do=Entry&Event=Across&BN=1&SetDate.Year=2014&SetDate.Month=12&SetDate.Day=30"
                "&EndDate.Year=2015&EndDate.Month=1&EndDate.Day=2&sUID=" +
                    m_ids["taro"],
                "?page=ScheduleEntry"),
         Posted(Weekly("SeriesEnded", "&Limit=1&LimitDate.Year=2014&LimitDate.Month=6&LimitDate.Day=30"),
                "?page=ScheduleEntry"),
         Posted(Weekly("SeriesEndless", ""), "?page=ScheduleEntry")});
    ASSERT_EQ(answers.size(), 6u);
    const std::vector<std::string> titles = {"EndedIn2014", "OnNewYear", "Across", "SeriesEnded", "SeriesEndless"};
    ASSERT_EQ(Stored(titles), "ok 1 1 1 1 1");

    // Another command word, the right word in another case, and "delete"
    // without its year change nothing; only the last one fails.
    struct Case {
        std::vector<std::string> line;
        int exitCode;
    };
    for (const Case& run : {Case{{"schedule", "-exec", "list", "-e", "2015"}, 0},
                            Case{{"schedule", "-exec", "Delete", "-e", "2015"}, 0},
                            Case{{"schedule", "-exec", "delete"}, 1},
                            Case{{"schedule", "-exec", "delete", "-e", "20x5"}, 1},
                            Case{{"schedule", "-exec"}, 1}}) {
        const CgiResult result = Job(run.line);
        EXPECT_EQ(result.exitCode, run.exitCode) << run.line.back() << result.output;
        EXPECT_EQ(Stored(titles), "ok 1 1 1 1 1") << run.line.back();
    }

    const CgiResult result = Job({"schedule", "-exec", "delete", "-e", "2015", "-s"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(Stored(titles), "ok 0 1 1 0 1");
    std::ifstream log(Home() + "/tx5/log/sched/dynamic/schedule.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("Run Delete All Schedule: - 2015"), std::string::npos) << text;
    EXPECT_NE(text.find("Finish Delete All Schedule"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint"));
    // The remaining events still show on the pages.
    const auto after = Browse({Login("taro", "secret1"),
                               Get("ScheduleWeek&Date.Year=2015&Date.Month=1&Date.Day=1&Members=" + m_ids["taro"])});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(after[1].body.find("OnNewYear"), std::string::npos) << after[1].body;
}

TEST_F(ScheduleMigrateJobRun, MigrateClearsTheStatusFoldersOfMessagesThatAreGone)
{
    // Without any status folder the run ends at once.
    CgiResult result = Job({"migrate", "-s"});
    EXPECT_EQ(result.exitCode, 0) << result.output;

    const std::string root = Home() + "/tx5/file/Message";
    for (const char* folder : {"/Confirmed/3/77", "/55", "/notes"})
        fs::create_directories(root + folder);
    std::ofstream(root + "/55/1") << "read";
    result = Job({"migrate", "-s"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(fs::exists(root + "/Confirmed/3/77"));
    EXPECT_FALSE(fs::exists(root + "/55"));
    EXPECT_TRUE(fs::exists(root + "/notes")) << "a folder not named by a number is no status folder";
    std::ifstream log(Home() + "/tx5/log/sched/dynamic/migrate.log");
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("Run ConvertMessageStatusFiles"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint"));
}

} // namespace
} // namespace browser_tests
