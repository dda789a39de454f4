// Task lists and counts over a real database store: the counts per user
// against a table worked out by hand from the rules (working statuses,
// started tasks, due days), the filters a task list adds to a search draft,
// which request is a task list, and the databases a user works in.
#include <gtest/gtest.h>

#include "../../support/ArgumentsHost.h"
#include "db/tasks/DBTaskTestSupport.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/tasks/DBTaskLists.h"
#include "TXTools/values/HDate.h"
#include "objects/model/HRecord.h"

namespace {

// Builds a date in November 2023, the month of the fixture's request time. The check on Set is an
// EXPECT because a fatal ASSERT may only stand in a function returning void; a day the month
// lacks, such as 31, is reported there and the test runs on.
HDate Day(int day)
{
    HDate date = HDate::None();
    EXPECT_TRUE(date.Set(2023, 11, day));
    return date;
}

// The request time of the fixture is 2023-11-15 in Tokyo.
constexpr int kToday = 15;

class DBTaskListsTest : public DBTaskTest {
protected:
    // Creates a record and writes worker and status as plain text, the way the records hold them,
    // so a name without a user or a status without an entry can be stored too. A day of 0 leaves
    // that date field unset, which is how a task without a start or a deadline is made.
    void Task(const char* worker, const char* status, int startDay, int dueDay)
    {
        auto* values = InterfaceOf<HRecord>(NewRecordInDatabase(inner, 0));
        values->SetValue(ids.worker, HValue().SetString(worker));
        values->SetValue(ids.status, HValue().SetString(status));
        if (startDay)
            values->SetValue(ids.starting, HValue().SetDate(Day(startDay)));
        if (dueDay)
            values->SetValue(ids.deadline, HValue().SetDate(Day(dueDay)));
    }
    // Condition items of the draft's group as "field:text:expr".
    static std::vector<std::string> Group(HDBSearchDraft& draft, const char* name)
    {
        // A draft without an object of that name, or with one that is no collection, gives an
        // empty list, so it compares equal to a case that expects no conditions. The order of the
        // draft is kept and is part of the comparison.
        std::vector<std::string> items;
        auto* group = InterfaceOf<HCollection>(draft.GetObject(name));
        for (HIterator* walk = group ? group->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* item = walk->GetNext();
            auto text = [&](const char* name) {
                const HValue* value = item->GetProperty(name);
                // A number is printed through GetInt so that it matches what F() builds; other
                // values are read as text, with null taken as empty. A condition for "no value" on
                // field 7 therefore reads "7::EQ".
                if (value->GetTag() == HValue::kInteger)
                    return std::to_string(value->GetInt());
                const char* t = value->GetText();
                return std::string(t ? t : "");
            };
            items.push_back(text("FID") + ":" + text("Text") + ":" + text("Expr"));
        }
        return items;
    }
    std::string F(uint32_t id) { return std::to_string(id); }

    ArgumentsHost host;
};

// With today on the 15th, "second" has five records. The one that is done drops out, which leaves
// 4 in all; the one starting on the 16th drops out too, which leaves 3 started. That same record
// is the 1 counted for tomorrow, its deadline being the 16th.
TEST_F(DBTaskListsTest, CountsFollowWorkingStatusesStartsAndDeadlines)
{
    Task("second", "todo", 0, 14);    // started (no start), overdue
    Task("second", "doing", 15, 15);  // started today, due today
    Task("second", "todo", 16, 16);   // not started, due tomorrow
    Task("second", "done", 0, 15);    // finished
    Task("second", "unknown", 0, 0);  // a status without entry counts as working
    Task("member", "todo", 0, 16);
    // A worker name that belongs to none of the users asked about. The record must not show up in
    // their counts, which a lookup that ignores the worker would break.
    Task("nobody", "todo", 0, 15);
    struct Case {
        const char* who;
        uint32_t user;
        int32_t all;
        int32_t started;
        int32_t dueToday;
        int32_t dueTomorrow;
    } cases[] = {
        {"second", second->GetID(), 4, 3, 2, 1},
        {"member (a member of the listed group)", member->GetID(), 1, 1, 0, 1},
        {"owner, who is no task's worker", owner->GetID(), 0, 0, 0, 0},
        {"an unknown user", 999999, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // With false as the last argument the count covers working tasks whether started or not;
        // the default used in the next line leaves out those whose start is still to come.
        EXPECT_EQ(GetTaskCount(did, c.user, false), c.all) << c.who;
        EXPECT_EQ(GetTaskCount(did, c.user), c.started) << c.who;
        EXPECT_EQ(CountTasksByDate(did, c.user, Day(kToday)), c.dueToday) << c.who;
        EXPECT_EQ(CountTasksByDate(did, c.user, Day(kToday + 1)), c.dueTomorrow) << c.who;
    }
    // An empty date counts nothing, although "second" has a record without a deadline that a plain
    // comparison of the two empty values would find.
    EXPECT_EQ(CountTasksByDate(did, second->GetID(), HDate::None()), 0);
    As(nullptr);
    EXPECT_EQ(GetTaskCount(did, second->GetID(), false), 0) << "a guest counts nothing";
    As(member);
    // Base access 0 without an entry takes the worker field away from the acting member. The count
    // selects by that field, so it drops to 0 instead of revealing the 4 tasks found above.
    Grant(Field(ids.worker), 0);
    EXPECT_EQ(GetTaskCount(did, second->GetID(), false), 0) << "not through a field the user may not read";
}

TEST_F(DBTaskListsTest, FiltersBecomeDraftConditions)
{
    // The status filters are expanded from these lists. "a" becomes one NE condition per finished
    // status, so a status without an entry still passes as working; "d" becomes one EQ condition
    // per finished status.
    SetTaskStatuses(did, "todo\ndoing", "done\ncancelled");
    const std::string secondID = std::to_string(second->GetID());
    // NE conditions can all stand in the first group, but alternatives need an OR. Finished
    // statuses after a worker therefore go to the second group, and so does the start, which
    // passes when it is today or earlier or when it is empty. Two sets of alternatives do not fit
    // there, so with "d" after a worker the start is dropped.
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> filters;
        std::vector<std::string> group1;
        std::vector<std::string> group2;
        bool or2;
    } cases[] = {
        {"without a worker", {{"UID", "no"}}, {F(ids.worker) + "::EQ"}, {}, false},
        {"a worker by id", {{"UID", secondID.c_str()}}, {F(ids.worker) + ":second:EQ"}, {}, false},
        {"an unknown id adds nothing", {{"UID", "999999"}}, {}, {}, false},
        {"a worker by text", {{"UText", "some%20one"}}, {F(ids.worker) + ":some one:EQ"}, {}, false},
        {"working statuses",
         {{"Status", "a"}},
         {F(ids.status) + ":done:NE", F(ids.status) + ":cancelled:NE"},
         {},
         false},
        {"finished statuses after a worker go to an OR group, and the start is left out",
         {{"UID", "no"}, {"Status", "d"}, {"Starting", "1"}},
         {F(ids.worker) + "::EQ"},
         {F(ids.status) + ":done:EQ", F(ids.status) + ":cancelled:EQ"},
         true},
        {"the start in the next group",
         {{"Status", "no"}, {"Starting", "1"}},
         {F(ids.status) + "::EQ"},
         {F(ids.starting) + ":Today:BE", F(ids.starting) + "::EQ"},
         true},
        {"deadlines", {{"SDate", "2023/11/1"}, {"EDate", "bad"}}, {F(ids.deadline) + ":2023/11/1:AE"}, {}, false},
    };
    for (const Case& c : cases) {
        HProperties parameters;
        // The values go in still encoded: "some%20one" has to come out of the filter as "some
        // one".
        for (const auto& [name, value] : c.filters)
            parameters.Add(name)->GetValue().SetString(value);
        HDBSearchDraft draft;
        AddTaskFilterToDraft(did, draft, parameters);
        EXPECT_EQ(Group(draft, "Conditions"), c.group1) << c.what;
        EXPECT_EQ(Group(draft, "Conditions2"), c.group2) << c.what;
        // The third group stays empty even in the case that leaves the start out, so the start is
        // really dropped and not moved on.
        EXPECT_EQ(Group(draft, "Conditions3"), std::vector<std::string>{}) << c.what;
        // An unset OR2 and a 0 both mean that the group is not joined by OR.
        EXPECT_EQ(!draft.GetProperty("OR2")->IsEmpty() && draft.GetProperty("OR2")->GetInt() != 0, c.or2) << c.what;
    }
}

TEST_F(DBTaskListsTest, ATaskListIsARequestWithAQueryOfATaskDatabase)
{
    // A database without task set-up: the same QID values that make a task list in did must give
    // false for both questions here.
    HDBDatabase* plain = NewDatabase("Plain");
    // "all" is matched in either case and is not a task list of its own: no row expects both
    // answers to be true. An empty QID or a DID of 0 gives neither.
    struct Case {
        uint32_t did;
        const char* qid;
        bool list;
        bool all;  // every worker's task list
    } cases[] = {{did, "3", true, false},           {did, "ALL", false, true},  {did, "all", false, true},
                 {did, "", false, false},           {plain->GetID(), "3", false, false},
                 {plain->GetID(), "all", false, false}, {0, "all", false, false}};
    for (const Case& c : cases) {
        HProperties parameters;
        parameters.Add("DID")->GetValue().SetInt(static_cast<int32_t>(c.did));
        parameters.Add("QID")->GetValue().SetString(c.qid);
        EXPECT_EQ(IsTaskListQuery(parameters), c.list) << c.did << " " << c.qid;
        EXPECT_EQ(IsTaskQueryAll(parameters), c.all) << c.did << " " << c.qid;
    }
}

TEST_F(DBTaskListsTest, UsersWorkInTheDatabasesOfTheirWorkerObjectsAndGroups)
{
    EXPECT_EQ(GetTaskDatabases(second->GetID())->GetCount(), 1);
    EXPECT_NE(GetTaskDatabases(member->GetID())->GetByID(did), nullptr) << "through the group sales";
    EXPECT_EQ(GetTaskDatabases(owner->GetID())->GetCount(), 0);
    // An id of 0 stands for the acting user. Asking once before the switch means that the second
    // call must give the list of "second" and not repeat an earlier answer.
    HDBTaskDatabases* mine = GetTaskDatabases(0);
    As(second);
    mine = GetTaskDatabases(0);
    HIterator* walk = mine->GetIterator();
    ASSERT_TRUE(walk->HasNext());
    EXPECT_EQ(walk->GetNext()->GetID(), did);
    EXPECT_FALSE(walk->HasNext());
    // The DeleteInfo object is what marks the database as deleted; the worker links are not
    // touched, so the list itself has to leave the database out.
    database->SetObject("DeleteInfo", main.CreateObject("Object"));
    // The result is not used. Asking for another user in between keeps the next call from being a
    // mere repeat of the last question.
    GetTaskDatabases(owner->GetID());
    EXPECT_EQ(GetTaskDatabases(second->GetID())->GetCount(), 0) << "a deleted database is left out";
    As(nullptr);
    GetTaskDatabases(owner->GetID());
    EXPECT_EQ(GetTaskDatabases(second->GetID())->GetCount(), 0) << "nothing for a guest";
}

} // namespace

namespace {

// The page's simple task search fills a draft from its own texts and dates:
// the draft is emptied first, texts are taken as they are (no URL
// decoding), and an invalid date leaves the deadline open.
TEST_F(DBTaskListsTest, TheSimpleTaskSearchFillsAnEmptiedDraft)
{
    SetTaskStatuses(did, "todo\ndoing", "done\ncancelled");
    const std::string secondID = std::to_string(second->GetID());
    HDate bad = HDate::None();
    struct Case {
        const char* what;
        // Filled by position: worker id, worker name, status kind, status text, first and last
        // deadline, started only. A member added in the middle would shift the values in the cases
        // below.
        HDBTaskSearch search;
        std::vector<std::string> group1;
        std::vector<std::string> group2;
    } cases[] = {
        {"nothing asked", {}, {}, {}},
        {"a worker by id before a name", {secondID, "other", "", "", bad, bad, false}, {F(ids.worker) + ":second:EQ"}, {}},
        {"a worker's name as given", {"", "some%20one", "", "", bad, bad, false}, {F(ids.worker) + ":some%20one:EQ"}, {}},
        {"a status text", {"", "", "", "doing", bad, bad, false}, {F(ids.status) + ":doing:EQ"}, {}},
        {"the finished ones", {"", "", "d", "", bad, bad, false}, {F(ids.status) + ":done:EQ", F(ids.status) + ":cancelled:EQ"}, {}},
        {"a deadline range",
         {"", "", "", "", Day(1), Day(30), false},
         {F(ids.deadline) + ":2023/11/1:AE", F(ids.deadline) + ":2023/11/30:BE"},
         {}},
        {"started only",
         {"no", "", "", "", bad, Day(2), true},
         {F(ids.worker) + "::EQ", F(ids.deadline) + ":2023/11/2:BE"},
         {F(ids.starting) + ":Today:BE", F(ids.starting) + "::EQ"}},
    };
    for (const Case& c : cases) {
        HDBSearchDraft draft;
        // No case expects this condition, so each of them also fails if the draft is not emptied
        // before it is filled.
        draft.AddCondition(1, HValue().SetString("1"), HValue().SetString("left over"), "EQ");
        MakeTaskSimpleSearchDraft(inner, draft, c.search);
        EXPECT_EQ(Group(draft, "Conditions"), c.group1) << c.what;
        EXPECT_EQ(Group(draft, "Conditions2"), c.group2) << c.what;
    }
    // A database without tasks gives an empty draft.
    HDBSearchDraft draft;
    draft.AddCondition(1, HValue().SetString("1"), HValue().SetString("left over"), "EQ");
    // The search asks for a worker, a status kind, dates and started tasks, yet nothing may be
    // added. The left-over condition must go as well, so emptying does not depend on the database
    // having tasks.
    MakeTaskSimpleSearchDraft(InnerOf(NewDatabase("Plain")), draft, {secondID, "", "a", "", Day(1), Day(2), true});
    EXPECT_EQ(Group(draft, "Conditions"), std::vector<std::string>{});
}

} // namespace
