// The task totaling, directly and through the command "Totaling", over a
// real database store: workers counted by status, with finished statuses
// and, when asked, tasks that start after the
// request's day left out, a status the settings do not define counted, only
// records the user may read, and the fields' own read rights.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "db/tasks/DBTaskTestSupport.h"
#include "QV/dbcommand/HDBTotalingCommand.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/totals/DBTotalingRuns.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "objects/model/HRecord.h"

namespace {

class DBTaskTotalingTest : public DBTaskTest {
protected:
    void SetUp() override
    {
        DBTaskTest::SetUp();
        system.requestTime = 1699963200;  // 2023-11-14 in Tokyo, in UTC and in New York
        HDate yesterday{2023, 11, 13}, tomorrow{2023, 11, 15};
        Task(owner, "second", "todo", &yesterday);
        Task(owner, "second", "doing", nullptr);
        Task(owner, "second", "done", nullptr);
        Task(second, "member", "todo", nullptr);
        Task(second, "member", "waiting", nullptr);  // defined nowhere
        Task(second, "member", "todo", &tomorrow);
    }
    void Task(HObject* creator, const char* worker, const char* status, const HDate* starting)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        record->SetProperty("UID", creator->GetID());
        AddToCreatorIndex(inner, record);
        auto* values = InterfaceOf<HRecord>(record);
        values->SetValue(ids.worker, HValue().SetString(worker));
        values->SetValue(ids.status, HValue().SetString(status));
        if (starting)
            values->SetValue(ids.starting, HValue().SetDate(*starting));
    }
    // Records per worker, and per status in the cross table.
    static std::map<std::string, int32_t> Counts(HDBBaseTotalingTreeNode& node)
    {
        std::map<std::string, int32_t> counts;
        HIterator* walk = node.GetIterator();
        while (walk->HasNext()) {
            auto* each = dynamic_cast<HDBTotalingTreeNode*>(walk->GetNext());
            const HValue& key = each->GetKey();
            counts[key.IsEmpty() ? "" : key.GetString()] = each->GetRecordCount();
        }
        return counts;
    }
};

using Counted = std::map<std::string, int32_t>;

TEST_F(DBTaskTotalingTest, WorkersByActiveStatus)
{
    HDBTotalingTree* all = TaskTotaling(did, "c", true, false);
    EXPECT_EQ(all->GetRecordCount(), 5);
    EXPECT_EQ(Counts(*all), (Counted{{"member", 3}, {"second", 2}}));
    EXPECT_EQ(Counts(*all->GetCrossTable()), (Counted{{"doing", 1}, {"todo", 3}, {"waiting", 1}}));
    HDBTotalingTree* started = TaskTotaling(did, "m", true, true);
    // The command passes the database, the sort mode, order below 1 as the
    // ascending flag and the starting flag.
    HDBTotalingCommand command;
    HArgs args;
    for (const HValue& value : {HValue().SetInt(static_cast<int32_t>(did)), HValue().SetString("m"),
                                HValue().SetInt(0), HValue().SetInt(1)})
        args.Add(value);
    const HValue* answer = command.Call("TaskTotaling", args);
    auto* byCommand = dynamic_cast<HDBTotalingTree*>(answer->GetObject());
    ASSERT_NE(byCommand, nullptr);
    EXPECT_EQ(Counts(*byCommand), Counts(*started));
    EXPECT_EQ(started->GetRecordCount(), 4) << "the task starting tomorrow is left out";
    EXPECT_EQ(Counts(*started), (Counted{{"member", 2}, {"second", 2}}));
}

TEST_F(DBTaskTotalingTest, OnlyWhatTheUserMayRead)
{
    // Nobody but creators reads the records, and the member created none;
    // the owner administers the database and reads them all.
    HDBAccess* setting = Grant(inner, 0);
    setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    As(member);
    EXPECT_EQ(TaskTotaling(did, "c", true, false)->GetRecordCount(), 0);
    As(nullptr);
    EXPECT_EQ(TaskTotaling(did, "c", true, false)->GetRecordCount(), 0);
    As(owner);
    EXPECT_EQ(TaskTotaling(did, "c", true, false)->GetRecordCount(), 5);
}

TEST_F(DBTaskTotalingTest, FieldsTheUserMayNotReadRefuseTheRun)
{
    const struct {
        const char* name;
        uint32_t field;
        bool withStarting;
        int code;
    } cases[] = {
        {"worker", ids.worker, false, 13848},
        {"status", ids.status, false, 13848},
        {"starting, asked for", ids.starting, true, 13848},
        {"starting, not asked for", ids.starting, false, 0},
    };
    for (const auto& c : cases) {
        HDBAccess* closed = Grant(Field(c.field), 0);
        Entry(closed, owner, HDBBaseAccess::kAll);
        As(second);
        EXPECT_EQ(ThrownCode([&] { TaskTotaling(did, "c", true, c.withStarting); }), c.code) << c.name;
        As(owner);
        EXPECT_EQ(ThrownCode([&] { TaskTotaling(did, "c", true, c.withStarting); }), 0) << c.name;
        closed->SetAllBits(HDBBaseAccess::kAll);
    }
    // Tasks switched off.
    EXPECT_EQ(static_cast<HTarget*>(inner)->RemoveObject("TaskRoot"), 1);
    EXPECT_EQ(ThrownCode([&] { TaskTotaling(did, "c", true, false); }), 501);
}

} // namespace
