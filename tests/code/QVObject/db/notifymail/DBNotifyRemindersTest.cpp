// The daily reminder run: every record due on the setting's day is
// reminded to the targets who may read it, also far past 500 records; a
// second run of the same reminder day does nothing; the day turns at 04:00.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "ScopedTimeZone.h"
#include "db/DesignRightTestSupport.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/notifymail/DBNotifyReminders.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/HAlertManager.h"
#include "QVObject/notify/QueueFolderListing.h"
#include "TXTools/values/HDateTime.h"

namespace {

struct Queued {
    int kind;
    std::string oid;
    std::vector<uint32_t> users;
    std::string data;
};
std::vector<Queued> s_queued;
int s_flushes = 0;

time_t Local(int year, int month, int day, int hour, int minute)
{
    HDateTime moment = HDateTime::None();
    moment.Set(year, month, day, hour, minute, 0, 0);
    return moment.GetTimeT();
}

class DBNotifyRemindersTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        s_queued.clear();
        s_flushes = 0;
        GetAlertQueueHooks().queueAlertEvent = [](int kind, int, const HInternalAlertData& alert,
                                                  const std::vector<uint32_t>& users) {
            s_queued.push_back({kind, alert.OID, users, alert.Data});
            return static_cast<int>(users.size());
        };
        GetAlertQueueHooks().flushAlertQueue = [](bool) { ++s_flushes; };
        due = NewField("Date");
        due->SetProperty("Name", "期日");
        // The member reads every record, the second user none.
        HDBAccess* records = Grant(inner, 0);
        Entry(records, owner, HDBBaseAccess::kAll);
        Entry(records, member, HDBBaseAccess::kRead);
        setting = GetOrCreateRemindSettings(inner)->NewCondition();
        setting->SetName("due soon");
        setting->SetType(12);
        setting->SetFIDText(std::to_string(due->GetID()).c_str());
        setting->SetProperty("DaySpanExpr", "DB");
        setting->SetProperty("DaySpanValue", 3);
        setting->AddInternalUID(HValue().SetInt(static_cast<int32_t>(member->GetID())));
        setting->AddInternalUID(HValue().SetInt(static_cast<int32_t>(second->GetID())));
        // the batch job runs on the command line, without a login
        As(nullptr);
        GetDBShellHooks().isCommandLine = [] { return true; };
    }
    void TearDown() override
    {
        // what a test left in the process's queue goes
        GetAlertManager().RestoreClaims();
        GetAlertManager().Flush(true);
        GetAlertQueueHooks() = HAlertQueueHooks();
        DBDesignRightTest::TearDown();
    }
    void AddRecords(int count, HDate day)
    {
        const uint32_t fid = due->GetID();
        // the records are made by the owner; the run itself has no login
        As(owner);
        for (int i = 0; i < count; ++i) {
            HDBRecord* record = NewRecordInDatabase(inner, 0);
            record->SetValue(fid, HValue().SetDate(day));
        }
        // the run walks the stored records
        CommitAll();
        due = FindField(inner, fid);
        As(nullptr);
    }
    HDBField* due = nullptr;
    HDBNotificationCondition* setting = nullptr;
};

TEST_F(DBNotifyRemindersTest, EveryDueRecordIsRemindedPast500)
{
    ScopedTimeZone zone("Asia/Tokyo");
    system.requestTime = static_cast<int32_t>(Local(2026, 7, 15, 9, 0));
    AddRecords(620, HDate{2026, 7, 18});
    AddRecords(5, HDate{2026, 7, 17});
    AddRecords(5, HDate{2026, 7, 19});
    ASSERT_TRUE(RunAppReminders(did));
    std::set<std::string> reminded;
    for (const Queued& q : s_queued) {
        EXPECT_EQ(18, q.kind);
        EXPECT_EQ(std::vector<uint32_t>{member->GetID()}, q.users) << "the second user may not read the records";
        EXPECT_EQ("期日の3日前です", q.data);
        reminded.insert(q.oid);
    }
    EXPECT_EQ(620u, s_queued.size());
    EXPECT_EQ(620u, reminded.size()) << "each due record once";
    EXPECT_GE(s_flushes, 2) << "written out in slices";

    // The same reminder day again: nothing.
    s_queued.clear();
    system.requestTime = static_cast<int32_t>(Local(2026, 7, 16, 3, 30));
    ASSERT_TRUE(RunAppReminders(did));
    EXPECT_TRUE(s_queued.empty());
    // 04:05 the next morning is a new day.
    system.requestTime = static_cast<int32_t>(Local(2026, 7, 16, 4, 5));
    ASSERT_TRUE(RunAppReminders(did));
    EXPECT_EQ(5u, s_queued.size()) << "the records due on the 19th";
}

// The queue files of a user as Python reads them (fixtures/
// read_queued_reminders.py).
std::string QueuedReminders(uint32_t user)
{
    std::string folder;
    if (!GetUserQueueFolder(user, folder))
        return "(no folder)";
    return RunPythonScript(QV_TEST_SOURCE_DIR "/fixtures/read_queued_reminders.py' '" + folder, "");
}

// The reminder run through the notification queue's own writer: every
// record due, far past 500, lies in the reader's queue as a reminder of
// its own, queued once; the user who may not read the records gets none.
TEST_F(DBNotifyRemindersTest, EveryDueRecordReachesTheReadersQueueOnce)
{
    ScopedTimeZone zone("Asia/Tokyo");
    static std::map<std::string, int> s_queuedTimes;
    s_queuedTimes.clear();
    GetAlertManager().Flush(true);
    GetAlertQueueHooks().queueAlertEvent = [](int kind, int subtype, const HInternalAlertData& alert,
                                              const std::vector<uint32_t>& users) {
        ++s_queuedTimes[alert.OID];
        return HAlertLogic::QueueAlertEvent(kind, subtype, alert, users) ? static_cast<int>(users.size()) : 0;
    };
    GetAlertQueueHooks().flushAlertQueue = &FlushAlertQueue;
    system.requestTime = static_cast<int32_t>(Local(2026, 7, 15, 9, 0));
    constexpr int kDue = 620;
    AddRecords(kDue, HDate{2026, 7, 18});
    AddRecords(5, HDate{2026, 7, 19});
    ASSERT_TRUE(RunAppReminders(did));
    GetAlertManager().Flush(true);

    std::string expected;
    std::vector<std::string> lines;
    for (int n = 1; n <= kDue; ++n)
        lines.push_back("remind Library " + std::to_string(did) + " " + std::to_string(n) + " 運用管理者 期日の3日前です");
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines)
        expected += line + "\n";
    EXPECT_EQ(QueuedReminders(member->GetID()), expected);
    std::vector<std::string> none;
    std::string secondFolder;
    if (GetUserQueueFolder(second->GetID(), secondFolder))
        ListQueueFolder(secondFolder, none);
    EXPECT_TRUE(none.empty()) << "the second user may not read the records";
    EXPECT_EQ(s_queuedTimes.size(), static_cast<size_t>(kDue));
    for (const auto& [oid, times] : s_queuedTimes)
        EXPECT_EQ(times, 1) << oid;
}

TEST_F(DBNotifyRemindersTest, TheReminderDayTurnsAtFour)
{
    struct Case {
        const char* zone;
        time_t now;
        time_t start;
    };
    for (const char* zone : {"Asia/Tokyo", "America/New_York", "UTC"}) {
        ScopedTimeZone pinned(zone);
        const Case cases[] = {
            {zone, Local(2026, 7, 15, 3, 30), Local(2026, 7, 14, 4, 0)},
            {zone, Local(2026, 7, 15, 4, 0), Local(2026, 7, 15, 4, 0)},
            {zone, Local(2026, 7, 15, 23, 59), Local(2026, 7, 15, 4, 0)},
            {zone, Local(2026, 3, 1, 0, 10), Local(2026, 2, 28, 4, 0)},
        };
        for (const Case& c : cases)
            EXPECT_EQ(c.start, ReminderDayStart(c.now)) << c.zone << " " << c.now;
    }
}

TEST_F(DBNotifyRemindersTest, AClockSetBackRunsAgain)
{
    ScopedTimeZone zone("Asia/Tokyo");
    AddRecords(2, HDate{2026, 7, 18});
    system.requestTime = static_cast<int32_t>(Local(2026, 7, 15, 12, 0));
    ASSERT_TRUE(RunAppReminders(did));
    EXPECT_EQ(2u, s_queued.size());
    // A mark later than now (the clock went back) does not stop the run.
    system.requestTime = static_cast<int32_t>(Local(2026, 7, 15, 11, 0));
    ASSERT_TRUE(RunAppReminders(did));
    EXPECT_EQ(4u, s_queued.size());
}

TEST_F(DBNotifyRemindersTest, TheRemindFieldIsCheckedAndIndexed)
{
    GetDBShellHooks().isCommandLine = nullptr;
    As(owner);
    HDBField* text = NewField("String");
    HDBField* moment = NewField("DateTime");
    struct Case {
        std::string fid;
        bool remindable;
        HObject* indexed;  // the field whose "Index" must then exist
    };
    const Case cases[] = {
        {"CTime", true, nullptr},
        {"MTime", true, nullptr},
        {"ctime", false, nullptr},
        {"Name", false, nullptr},
        {"", false, nullptr},
        {std::to_string(text->GetID()), false, nullptr},
        {"99999", false, nullptr},
        {"12x", false, nullptr},
        {std::to_string(due->GetID()), true, due},
        {std::to_string(moment->GetID()), true, moment},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckRemindField(did, c.fid.c_str()), c.remindable) << c.fid;
        if (c.indexed) {
            EXPECT_NE(FindField(GetDatabaseInner(did, 1), c.indexed->GetID())->GetObject("Index"), nullptr) << c.fid;
        }
    }
    EXPECT_NE(GetDatabaseInner(did, 1)->GetObject("CreateTimeIndex"), nullptr);
    EXPECT_EQ(FindField(GetDatabaseInner(did, 1), text->GetID())->GetObject("Index"), nullptr);
}

}  // namespace
