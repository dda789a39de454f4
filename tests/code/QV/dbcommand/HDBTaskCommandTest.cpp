// The command object "Task": its method table, switching tasks on with the
// page's fields, finishing and resuming, the task field names, and the
// design right and form key every settings change needs.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "QV/dbcommand/HDBTaskCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "db/tasks/DBTaskTestSupport.h"
#include "objects/model/HVector.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue ID(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

} // namespace

class HDBTaskCommandTest : public DBTaskTest {
protected:
    void TearDown() override
    {
        GetRequestArgs().RemoveAll();
        DBTaskTest::TearDown();
    }
    static void Parameters(std::initializer_list<std::pair<const char*, HValue>> values)
    {
        GetRequestArgs().RemoveAll();
        for (const auto& [name, value] : values)
            GetRequestArgs().Add(name)->GetValue() = value;
    }
    // The answer's text, "(null)", "(object)" or "code <n>" for a refusal.
    std::string Call(const char* method, const std::vector<HValue>& arguments = {})
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        std::string answer;
        const int code = ThrownCode([&] {
            const HValue* result = command.Call(method, args);
            if (result->GetTag() == HValue::kEmpty)
                answer = "(null)";
            else if (result->GetTag() == HValue::kObject)
                answer = "(object)";
            else
                answer = result->GetString();
        });
        return code ? "code " + std::to_string(code) : answer;
    }
    void EnableParameters(uint32_t starting, uint32_t deadline)
    {
        Parameters({{"DID", ID(did)}, {"Worker", ID(ids.worker)}, {"Status", ID(ids.status)},
                    {"Subject", ID(ids.subject)}, {"Starting", ID(starting)}, {"Deadline", ID(deadline)},
                    {"UID", ID(member->GetID())}, {"StatusWorking", Text("open")}, {"StatusDone", Text("closed")}});
    }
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
    const struct {
        const char* name;
        int minimum;
    } rows[] = {
        {"SetEnable", 0},         {"SetDisable", 0},         {"SetFinish", 0},
        {"SetResume", 0},         {"CreateTaskField", 3},    {"SetTaskDetail", 0},
        {"Handle", 0},            {"ModifyStatusDetail", 0}, {"SetStatusOptions", 0},
        {"SetStatusDefault", 0},  {"SetWorkerOptions", 0},   {"SetWorkerDefault", 0},
        {"GetTaskDatabases", 0},  {"GetTaskCount", 2},       {"GetTaskCountByDate", 3},
    };
    CommitAll();
    As(nullptr);
    Parameters({{"DID", ID(did)}});
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        std::string lower(row.name), upper(row.name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::vector<HValue> enough(static_cast<size_t>(row.minimum), ID(did));
        const std::string answer = Call(row.name, enough);
        EXPECT_EQ(Call(lower.c_str(), enough), answer) << row.name;
        EXPECT_EQ(Call(upper.c_str(), enough), answer) << row.name;
        if (row.minimum > 0) {
            EXPECT_EQ(Call(row.name, std::vector<HValue>(static_cast<size_t>(row.minimum - 1), ID(did))), "(null)")
                << row.name;
        }
    }
    // A guest has no tasks to count.
    EXPECT_EQ(Call("gettaskcount", {ID(did), ID(second->GetID())}), "0");
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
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
    Parameters({{"DID", ID(did)}});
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
    const std::string id = Call("CreateTaskField", {ID(did), Text("Date"), Text("Due")});
    HDBField* made = FindField(inner, static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(made, nullptr) << id;
    EXPECT_EQ(std::string(made->GetProperty("Name")->GetString()), "Due - 2");
    EXPECT_EQ(made->GetType(), HDBFieldDefs::kDate);
    EXPECT_EQ(Call("CreateTaskField", {ID(did), Text("NoType"), Text("X")}), "code 13702");
}

TEST_F(HDBTaskCommandTest, SettingsChangesNeedTheDesignRightAndAFormPost)
{
    const struct {
        const char* method;
        std::vector<std::pair<const char*, HValue>> parameters;
        std::vector<HValue> arguments;
    } edits[] = {
        {"SetTaskDetail", {{"NotifyAll", Text("1")}}, {}},
        {"SetStatusOptions", {{"StatusWorking", Text("a")}, {"StatusDone", Text("b")}}, {}},
        // The statuses are "a" and "b" from here on.
        {"SetStatusDefault", {{"Default", Text("a")}}, {}},
        {"SetWorkerOptions", {{"UID", ID(0)}}, {}},
        {"SetWorkerDefault", {{"Default", Text("0")}}, {}},
        {"ModifyStatusDetail",
         {{"Name", Text("a")}, {"NextStatus", Text("b")}, {"AID", ID(ids.status)}, {"AID", ID(ids.worker)}},
         {}},
        {"CreateTaskField", {}, {ID(0), Text("Date"), Text("New")}},
        {"SetFinish", {}, {}},
        {"SetResume", {}, {}},
        {"SetEnable", {}, {HValue().SetInt(1)}},
        {"SetDisable", {}, {}},
    };
    for (const auto& edit : edits) {
        CommitAll();
        struct Refusal {
            const char* who;
            HObject* user;
            bool formPost;
            const char* code;
        };
        for (const Refusal& refusal : {Refusal{"guest", nullptr, true, "code 10102"},
                                       Refusal{"second", second, true, "code 13776"},
                                       Refusal{"owner without the form key", owner, false, "code 14011"}}) {
            As(refusal.user);
            system.formPost = refusal.formPost;
            GetRequestArgs().RemoveAll();
            GetRequestArgs().Add("DID")->GetValue() = ID(did);
            for (const auto& [name, value] : edit.parameters)
                GetRequestArgs().Add(name)->GetValue() = value;
            if (std::string(edit.method) == "SetEnable") {
                EnableParameters(ids.starting, ids.deadline);
            }
            std::vector<HValue> arguments = edit.arguments;
            if (!arguments.empty() && std::string(edit.method) == "CreateTaskField")
                arguments[0] = ID(did);
            const std::vector<uint64_t> before = ChangeCounts();
            EXPECT_EQ(Call(edit.method, arguments), refusal.code) << edit.method << " as " << refusal.who;
            EXPECT_FALSE(AnyStoreChanged(before)) << edit.method << " as " << refusal.who;
        }
        As(owner);
        system.formPost = true;
        EXPECT_EQ(Call(edit.method, [&] {
                      std::vector<HValue> arguments = edit.arguments;
                      if (!arguments.empty() && std::string(edit.method) == "CreateTaskField")
                          arguments[0] = ID(did);
                      return arguments;
                  }()).rfind("code", 0),
                  std::string::npos)
            << edit.method;
    }
}
