// The daily reminders of the job "task" as qv runs it in cloud mode on an
// installation made by the installation script, with the database
// catalogue and two database stores written through the object model: every
// database of the catalogue's reminder list is run in list order and gets
// its day mark; a database whose run fails is logged, does not stop the
// next one, fails the job and keeps the task due; the task's own state file
// decides whether it is due, with the day turning at 04:00 local time.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "ScratchDirectory.h"
#include "TaskStateStamp.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// 04:00 local time of the day of the moment, from the rule's words: before
// 04:00 the reminder day is still the day before.
time_t ReminderDay(time_t now)
{
    struct tm local {};
    localtime_r(&now, &local);
    if (local.tm_hour < 4)
        --local.tm_mday;
    local.tm_hour = 4;
    local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

class TaskJobRemind : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        std::string ini = ReadWhole(scratch / "qv.ini");
        ini.insert(ini.find("[Server]") + 8, "\nCloud=1");
        scratch.Write("qv.ini", ini);
        // The holiday import of the same job is switched off.
        {
            HSQLiteDatabase calendar;
            ASSERT_TRUE(calendar.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
            HPersist* root = calendar.CreateObject("Object");
            root->SetProperty("DisableAutoImportHoliday", 1);
            ASSERT_EQ(calendar.SetObject("Calendar", root), 1);
            ASSERT_TRUE(calendar.Commit(1));
            ASSERT_TRUE(calendar.Close(nullptr));
        }
        // The system log keeps the task's entries.
        fs::create_directories(scratch / "tx5/data/log");
        scratch.Write("tx5/data/log/logger.ini", "[Global]\r\nStoreLimit=1d\r\n[CustomApp]\r\nRemind=1\r\n");
        fs::create_directories(scratch / "tx5/res/logger");
        scratch.Write("tx5/res/logger/customapp.ini", "Remind=remind-entry\r\n");
    }
    std::string Home() const { return scratch.Path(); }
    // The catalogue "DB" with count databases, each with a store of its
    // own; with withList all of them are in the reminder list, in reverse
    // order of creation.
    void MakeCatalogue(int count, bool withList)
    {
        fs::create_directories(scratch / "tx5/data/db");
        HSQLiteDatabase catalogue;
        ASSERT_TRUE(catalogue.Create((scratch / "tx5/data/db.odbx").c_str(), 3, nullptr));
        HPersist* root = catalogue.CreateObject("Object");
        ASSERT_EQ(catalogue.SetObject("DB", root), 1);
        auto* databases = dynamic_cast<HContainerList*>(catalogue.CreateObject("List"));
        ASSERT_EQ(root->SetObject("Databases", databases), 1);
        dids.clear();
        for (int i = 0; i < count; ++i) {
            auto* database = dynamic_cast<HDBDatabase*>(catalogue.CreateObject(HDBDatabase::kClassName));
            ASSERT_EQ(databases->Add(database), 1);
            dids.push_back(database->GetID());
        }
        if (withList) {
            auto* remind = InterfaceOf<HCollection>(
                GetRelationObject(root, "RemindDBs", RELATION_LIST, "RemindDB", HRelationList::kClassName));
            ASSERT_NE(remind, nullptr);
            // Not the catalogue's order: the list's own order counts.
            for (auto at = dids.rbegin(); at != dids.rend(); ++at)
                ASSERT_EQ(remind->Add(databases->GetByID(*at)), 1);
        }
        ASSERT_TRUE(catalogue.Commit(1));
        ASSERT_TRUE(catalogue.Close(nullptr));
        for (uint32_t did : dids) {
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Create((scratch / ("tx5/data/db/" + std::to_string(did) + ".dbmx")).c_str(), 3,
                                     nullptr));
            ASSERT_EQ(store.SetObject("Database", store.CreateObject("Object")), 1);
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
    }
    static std::map<std::string, std::string> Environment()
    {
        std::map<std::string, std::string> variables = {{"PATH", "/usr/bin:/bin"}};
        if (const char* zone = std::getenv("TZ"))
            variables["TZ"] = zone;
        return variables;
    }
    CgiResult Job()
    {
        fs::remove(scratch / "tx5/log/task.log");
        return RunCgiProcess(Home() + "/qv.cgi", {"-x", "task"}, Environment(), "", Home(), 60);
    }
    std::string Log() const { return ReadWhole(scratch / "tx5/log/task.log"); }
    std::string SystemLog() const
    {
        std::string all;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(scratch / "tx5/log/system", error))
            all += ReadWhole(entry.path());
        return all;
    }
    fs::path StatePath() const { return scratch / "tx5/data/remind/qv"; }
    fs::path MarkPath(uint32_t did) const { return scratch / ("tx5/data/remind/db/" + std::to_string(did)); }
    std::string Started(uint32_t did) const { return "] App(" + std::to_string(did) + ") Remind ...\r\n"; }

    ScratchDirectory scratch;
    std::vector<uint32_t> dids;
};

} // namespace

TEST_F(TaskJobRemind, EveryListedDatabaseIsRemindedInListOrder)
{
    MakeCatalogue(3, true);
    const time_t before = std::time(nullptr);
    const CgiResult run = Job();
    const time_t after = std::time(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    const std::string log = Log();
    const size_t last = log.find(Started(dids[2])), middle = log.find(Started(dids[1])),
                 first = log.find(Started(dids[0]));
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_LT(last, middle) << "the list's order" << log;
    EXPECT_LT(middle, first) << log;
    EXPECT_EQ(log.find("FAULT"), std::string::npos) << log;
    for (uint32_t did : dids) {
        const time_t mark = StampTime(ReadWhole(MarkPath(did)));
        EXPECT_GE(mark, before) << did;
        EXPECT_LE(mark, after) << did;
    }
    const time_t state = StampTime(ReadWhole(StatePath()));
    EXPECT_GE(state, before);
    EXPECT_LE(state, after);
    EXPECT_NE(SystemLog().find("remind-entry"), std::string::npos) << "a success of this task is logged";

    // The same reminder day again: not due, nothing run, nothing written.
    const CgiResult again = Job();
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(CountOf(Log(), "Remind ..."), 0u) << Log();
    EXPECT_EQ(StampTime(ReadWhole(StatePath())), state);
}

TEST_F(TaskJobRemind, AFailingDatabaseDoesNotStopTheNextAndKeepsTheTaskDue)
{
    MakeCatalogue(2, true);
    // The first in the list cannot keep its mark.
    fs::create_directories(MarkPath(dids[1]));
    const std::string old = Stamp(ReminderDay(std::time(nullptr)) - 86400);
    fs::create_directories(StatePath().parent_path());
    scratch.Write("tx5/data/remind/qv", old);
    const time_t before = std::time(nullptr);
    CgiResult run = Job();
    EXPECT_EQ(run.exitCode, 1) << run.output << Log();
    std::string log = Log();
    const size_t failed = log.find(Started(dids[1]));
    ASSERT_NE(failed, std::string::npos) << log;
    EXPECT_LT(log.find("] FAULT\r\n", failed), log.find(Started(dids[0]))) << "FAULT right after the failed one";
    EXPECT_EQ(CountOf(log, "FAULT"), 1u) << log;
    EXPECT_GE(StampTime(ReadWhole(MarkPath(dids[0]))), before) << "the next database still ran";
    EXPECT_EQ(ReadWhole(StatePath()), old) << "the task stays due";
    EXPECT_NE(SystemLog().find("remind-entry"), std::string::npos) << "a failure is logged";

    // Once the database can be reminded again, the next run completes.
    fs::remove(MarkPath(dids[1]));
    run = Job();
    EXPECT_EQ(run.exitCode, 0) << run.output << Log();
    EXPECT_EQ(CountOf(Log(), "Remind ..."), 2u) << Log();
    EXPECT_GE(StampTime(ReadWhole(MarkPath(dids[1]))), before);
    EXPECT_GE(StampTime(ReadWhole(StatePath())), before);
}

TEST_F(TaskJobRemind, TheStateFileDecidesWhetherItIsDue)
{
    MakeCatalogue(1, true);
    const time_t now = std::time(nullptr);
    const time_t day = ReminderDay(now);
    struct Case {
        const char* what;
        time_t last;
        bool due;
    };
    const Case cases[] = {
        {"ran this reminder day", day, false},
        {"ran just before the day turned", day - 1, true},
        {"the clock was set back", now + 3600, true},
        {"never ran (empty file)", -1, true},
    };
    fs::create_directories(StatePath().parent_path());
    for (const Case& c : cases) {
        scratch.Write("tx5/data/remind/qv", c.last == -1 ? std::string() : Stamp(c.last));
        // The database's own mark must not hide whether the task ran.
        fs::remove(MarkPath(dids[0]));
        const CgiResult run = Job();
        EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
        EXPECT_EQ(CountOf(Log(), Started(dids[0])), c.due ? 1u : 0u) << c.what << Log();
        EXPECT_EQ(fs::exists(MarkPath(dids[0])), c.due) << c.what;
        const time_t stored = StampTime(ReadWhole(StatePath()));
        if (c.due)
            EXPECT_GE(stored, now) << c.what;
        else
            EXPECT_EQ(stored, c.last) << c.what;
    }
}

TEST_F(TaskJobRemind, WithoutDatabasesTheTaskRunsAndSucceeds)
{
    struct Case {
        const char* what;
        bool catalogue;
        bool list;
    };
    for (const Case c : {Case{"no catalogue", false, false}, Case{"no reminder list", true, false},
                         Case{"an empty reminder list", true, true}}) {
        fs::remove(scratch / "tx5/data/db.odbx");
        fs::remove_all(scratch / "tx5/data/remind");
        if (c.catalogue)
            MakeCatalogue(0, c.list);
        const CgiResult run = Job();
        EXPECT_EQ(run.exitCode, 0) << c.what << run.output << Log();
        EXPECT_EQ(CountOf(Log(), "Remind ..."), 0u) << c.what << Log();
    }
}
