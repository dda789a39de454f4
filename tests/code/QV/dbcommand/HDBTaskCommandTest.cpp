// The command object "Task": its method table, switching tasks on with the
// page's fields, finishing and resuming, the task field names, and the
// design right and form key every settings change needs.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "DBCommandTestSupport.h"
#include "QV/dbcommand/HDBTaskCommand.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "db/tasks/DBTaskTestSupport.h"
#include "objects/model/HVector.h"

class HDBTaskCommandTest : public DBCommandTestOf<DBTaskTest> {
protected:
    HObject& Command() override { return command; }
    // The form that switches tasks on with these fields.
    Parameters EnableForm(uint32_t starting, uint32_t deadline)
    {
        return Parameters({{"DID", IdValue(did)}, {"Worker", IdValue(ids.worker)}, {"Status", IdValue(ids.status)},
                    {"Subject", IdValue(ids.subject)}, {"Starting", IdValue(starting)}, {"Deadline", IdValue(deadline)},
                    {"UID", IdValue(member->GetID())}, {"StatusWorking", TextValue("open")}, {"StatusDone", TextValue("closed")}});
    }
    void EnableParameters(uint32_t starting, uint32_t deadline) { SetParameters(EnableForm(starting, deadline)); }
    std::vector<std::string> Items(uint32_t fid, const char* name)
    {
        std::vector<std::string> items;
        HVector* list = InterfaceOf<HVector>(Field(fid)->GetObject(name));
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            items.emplace_back(list->GetAt(i)->GetString());
        return items;
    }

    HDBTaskCommand command;
};

TEST_F(HDBTaskCommandTest, EveryNameReachesItsMethodInAnyCase)
{
    const std::vector<MethodRow> rows = {
        {"SetEnable", 0},         {"SetDisable", 0},         {"SetFinish", 0},
        {"SetResume", 0},         {"CreateTaskField", 3},    {"SetTaskDetail", 0},
        {"Handle", 0},            {"ModifyStatusDetail", 0}, {"SetStatusOptions", 0},
        {"SetStatusDefault", 0},  {"SetWorkerOptions", 0},   {"SetWorkerDefault", 0},
        {"GetTaskDatabases", 0},  {"GetTaskCount", 2},       {"GetTaskCountByDate", 3},
    };
    SetParameters({{"DID", IdValue(did)}});
    ExpectEveryNameInAnyCase(rows, {IdValue(did), IdValue(did), IdValue(did)});
    // A guest has no tasks to count.
    EXPECT_EQ(Call("gettaskcount", {IdValue(did), IdValue(second->GetID())}), "0");
}

TEST_F(HDBTaskCommandTest, SetEnableRefusesTheSameStartAndDeadlineBeforeAnything)
{
    RemoveTasks(did);
    CommitAll();
    EnableParameters(ids.starting, ids.starting);
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Call("SetEnable"), "code 10201");
    EXPECT_FALSE(AnyStoreChanged(before));
    EXPECT_EQ(Root(), nullptr);
}

TEST_F(HDBTaskCommandTest, SetEnableTakesTheFieldsWorkersAndStatusesOfTheForm)
{
    RemoveTasks(did);
    EnableParameters(ids.starting, ids.deadline);
    EXPECT_EQ(Call("SetEnable"), "(null)");
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(database->GetProperty("Task")->GetInt(), 1);
    EXPECT_EQ(Items(ids.worker, "UIDs"), (std::vector<std::string>{std::to_string(member->GetID())}));
    EXPECT_EQ(Items(ids.status, "Options"), (std::vector<std::string>{"open", "closed"}));
    EXPECT_EQ(Root()->GetProperty("NotifyWorkerNoValue")->GetInt(), 1);
    // The task lists find their records through these fields' indexes.
    for (uint32_t fid : {ids.worker, ids.status, ids.starting, ids.deadline})
        EXPECT_NE(Field(fid)->GetProperty("ValidIndex")->GetInt(), 0) << fid;
}

TEST_F(HDBTaskCommandTest, SetEnableKeepingTheListsLeavesThemAsTheyWere)
{
    const std::vector<std::string> workers = Items(ids.worker, "UIDs");
    const std::vector<std::string> statuses = Items(ids.status, "Options");
    EnableParameters(ids.starting, ids.deadline);
    EXPECT_EQ(Call("SetEnable", {HValue().SetInt(1)}), "(null)");
    EXPECT_EQ(Items(ids.worker, "UIDs"), workers);
    EXPECT_EQ(Items(ids.status, "Options"), statuses);
}

TEST_F(HDBTaskCommandTest, ResumingAfterFinishingRemovesTheFinishTime)
{
    SetParameters({{"DID", IdValue(did)}});
    system.requestTime = 1700000123;
    EXPECT_EQ(Call("SetFinish"), "(null)");
    EXPECT_EQ(Root()->GetProperty("FinishTime")->GetInt(), 1700000123);
    EXPECT_EQ(Call("SetResume"), "(null)");
    EXPECT_TRUE(Root()->GetProperty("FinishTime")->IsEmpty());
    EXPECT_EQ(Call("SetDisable"), "(null)");
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(database->GetProperty("Task")->IsEmpty());
}

TEST_F(HDBTaskCommandTest, ATaskFieldNameInUseGetsTheNextNumber)
{
    for (const char* name : {"Due", "Due - 1"})
        NewField("Date")->SetProperty("Name", name);
    const std::string id = Call("CreateTaskField", {IdValue(did), TextValue("Date"), TextValue("Due")});
    HDBField* made = FindField(inner, static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(made, nullptr) << id;
    EXPECT_EQ(std::string(made->GetProperty("Name")->GetString()), "Due - 2");
    EXPECT_EQ(made->GetType(), HDBFieldDefs::kDate);
    EXPECT_EQ(Call("CreateTaskField", {IdValue(did), TextValue("NoType"), TextValue("X")}), "code 13702");
}

TEST_F(HDBTaskCommandTest, SettingsChangesNeedTheDesignRightAndAFormPost)
{
    const auto form = [&](Parameters parameters) {
        parameters.insert(parameters.begin(), {"DID", IdValue(did)});
        return parameters;
    };
    ExpectRefusedThenAllowed(
        {
            {"SetTaskDetail", form({{"NotifyAll", TextValue("1")}}), {}},
            {"SetStatusOptions", form({{"StatusWorking", TextValue("a")}, {"StatusDone", TextValue("b")}}), {}},
            // The statuses are "a" and "b" from here on.
            {"SetStatusDefault", form({{"Default", TextValue("a")}}), {}},
            {"SetWorkerOptions", form({{"UID", IdValue(member->GetID())}}), {}},
            {"SetWorkerDefault", form({{"Default", TextValue("0")}}), {}},
            {"ModifyStatusDetail",
             form({{"Name", TextValue("a")},
                   {"NextStatus", TextValue("b")},
                   {"AID", IdValue(ids.status)},
                   {"AID", IdValue(ids.worker)}}),
             {}},
            {"CreateTaskField", form({}), {IdValue(did), TextValue("Date"), TextValue("New")}},
            {"SetFinish", form({}), {}},
            {"SetResume", form({}), {}},
            {"SetEnable", EnableForm(ids.starting, ids.deadline), {IntegerValue(1)}},
            {"SetDisable", form({}), {}},
        },
        "code 13776");
}
