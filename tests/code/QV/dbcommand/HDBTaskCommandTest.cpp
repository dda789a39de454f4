// The command object "Task": its method table, switching tasks on with the
// page's fields, finishing and resuming, the task field names, and the
// design right and form key every settings change needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "DBCommandTestSupport.h"
#include "QV/dbcommand/HDBTaskCommand.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "db/tasks/DBTaskTestSupport.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "objects/model/HRecord.h"
#include "objects/model/HSearch.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskActivities.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/HDBActivityRowSet.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

// Drives the task command the way a page does: a test fills the request's parameters, calls a
// method by name, and compares the answer text with the stored objects it then reads through Root,
// Field and Status. An answer of "(null)" means the call went through without a value, "code N" is
// a refusal, and other text is the value itself. The inherited fixture starts with tasks already
// switched on, so a test about enabling has to remove them first. As changes the user the next
// call runs for, and CommitAll comes before ChangeCounts wherever a test proves that a refused
// call wrote nothing.
class HDBTaskCommandTest : public DBCommandTestOf<DBTaskTest> {
protected:
    HObject& Command() override { return command; }
    // The form that switches tasks on with these fields.
    Parameters EnableForm(uint32_t starting, uint32_t deadline)
    {
        // The form is returned, not sent, so that the access test can keep it in its table of
        // calls. Start and deadline are arguments because one test passes the same field for both.
        // The other values are fixed: one worker, one working status "open" and one done status
        // "closed".
        return Parameters({{"DID", IdValue(did)}, {"Worker", IdValue(ids.worker)}, {"Status", IdValue(ids.status)},
                    {"Subject", IdValue(ids.subject)}, {"Starting", IdValue(starting)}, {"Deadline", IdValue(deadline)},
                    {"UID", IdValue(member->GetID())}, {"StatusWorking", TextValue("open")}, {"StatusDone", TextValue("closed")}});
    }
    void EnableParameters(uint32_t starting, uint32_t deadline) { SetParameters(EnableForm(starting, deadline)); }
    std::vector<std::string> Items(uint32_t fid, const char* name)
    {
        // Reads the named list of a field as strings, in stored order. A field without that list
        // gives an empty result, so a comparison fails with a readable difference instead of
        // crashing. The field itself must exist, since it is used unchecked.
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
        {"GetActivityRowSet", 0},
    };
    // Methods that take no arguments find their database through the request's "DID", so it has to
    // be there for the whole table. The three ids passed along cover the largest number in the
    // table, the 3 of CreateTaskField and GetTaskCountByDate.
    SetParameters({{"DID", IdValue(did)}});
    ExpectEveryNameInAnyCase(rows, {IdValue(did), IdValue(did), IdValue(did)});
    // A guest has no tasks to count.
    EXPECT_EQ(Call("gettaskcount", {IdValue(did), IdValue(second->GetID())}), "0");
}

TEST_F(HDBTaskCommandTest, SetEnableRefusesTheSameStartAndDeadlineBeforeAnything)
{
    // Removing the tasks is itself a change. It is committed before the counts are taken, so that
    // a difference found afterwards could come only from the refused call.
    RemoveTasks(did);
    CommitAll();
    EnableParameters(ids.starting, ids.starting);
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Call("SetEnable"), "code 10201");
    EXPECT_FALSE(AnyStoreChanged(before));
    // The tasks were removed above, so a root found here would mean the refusal came after the
    // enabling had begun.
    EXPECT_EQ(Root(), nullptr);
}

TEST_F(HDBTaskCommandTest, SetEnableTakesTheFieldsWorkersAndStatusesOfTheForm)
{
    RemoveTasks(did);
    EnableParameters(ids.starting, ids.deadline);
    // Called without an argument, SetEnable replaces the worker and status lists with those of the
    // form; the next test passes 1 and keeps them.
    EXPECT_EQ(Call("SetEnable"), "(null)");
    ASSERT_NE(Root(), nullptr);
    EXPECT_EQ(database->GetProperty("Task")->GetInt(), 1);
    // User ids are kept in the list as decimal text, hence the to_string on the expected side.
    EXPECT_EQ(Items(ids.worker, "UIDs"), (std::vector<std::string>{std::to_string(member->GetID())}));
    // The working statuses come first and the done ones after them, so "open" stands before
    // "closed".
    EXPECT_EQ(Items(ids.status, "Options"), (std::vector<std::string>{"open", "closed"}));
    // The form sends no "NotifyAll" and the root is a new one, so this 1 is what SetEnable gives a
    // fresh task setup.
    EXPECT_EQ(Root()->GetProperty("NotifyWorkerNoValue")->GetInt(), 1);
    // The task lists find their records through these fields' indexes.
    for (uint32_t fid : {ids.worker, ids.status, ids.starting, ids.deadline})
        EXPECT_NE(Field(fid)->GetProperty("ValidIndex")->GetInt(), 0) << fid;
}

TEST_F(HDBTaskCommandTest, SetEnableKeepingTheListsLeavesThemAsTheyWere)
{
    // Both lists are copied out before the call, because the comparison needs their old content
    // and the call works on the same fields.
    const std::vector<std::string> workers = Items(ids.worker, "UIDs");
    const std::vector<std::string> statuses = Items(ids.status, "Options");
    EnableParameters(ids.starting, ids.deadline);
    // The form still carries the member, "open" and "closed". The argument 1 is what stops them
    // from replacing the lists.
    EXPECT_EQ(Call("SetEnable", {HValue().SetInt(1)}), "(null)");
    EXPECT_EQ(Items(ids.worker, "UIDs"), workers);
    EXPECT_EQ(Items(ids.status, "Options"), statuses);
}

TEST_F(HDBTaskCommandTest, ResumingAfterFinishingRemovesTheFinishTime)
{
    SetParameters({{"DID", IdValue(did)}});
    // SetFinish stamps the root with the request's time, not the machine's clock, so a fixed value
    // here can be compared exactly.
    system.requestTime = 1700000123;
    EXPECT_EQ(Call("SetFinish"), "(null)");
    EXPECT_EQ(Root()->GetProperty("FinishTime")->GetInt(), 1700000123);
    EXPECT_EQ(Call("SetResume"), "(null)");
    // Resuming takes the property away altogether; a stored 0 would not satisfy IsEmpty.
    EXPECT_TRUE(Root()->GetProperty("FinishTime")->IsEmpty());
    EXPECT_EQ(Call("SetDisable"), "(null)");
    EXPECT_EQ(Root(), nullptr);
    // Disabling has to clear two places: the task root and the "Task" mark on the database, which
    // is 1 while tasks are on.
    EXPECT_TRUE(database->GetProperty("Task")->IsEmpty());
}

TEST_F(HDBTaskCommandTest, ATaskFieldNameInUseGetsTheNextNumber)
{
    // Two names are occupied so that the search for a free one has to go on past its first try:
    // "Due" is taken, "Due - 1" is taken, "Due - 2" is free.
    for (const char* name : {"Due", "Due - 1"})
        NewField("Date")->SetProperty("Name", name);
    // The answer is the new field's id as text. Were it a refusal such as "code 13702", stoul
    // would throw and the test would fail there.
    const std::string id = Call("CreateTaskField", {IdValue(did), TextValue("Date"), TextValue("Due")});
    HDBField* made = FindField(inner, static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(made, nullptr) << id;
    EXPECT_EQ(std::string(made->GetProperty("Name")->GetString()), "Due - 2");
    EXPECT_EQ(made->GetType(), HDBFieldDefs::kDate);
    // An unknown type name is refused with a code of its own; no default type is put in its place.
    EXPECT_EQ(Call("CreateTaskField", {IdValue(did), TextValue("NoType"), TextValue("X")}), "code 13702");
}

// Each settings form, as the page sends it, lands in the stored settings.
TEST_F(HDBTaskCommandTest, TheSettingsFormsReachTheStoredSettings)
{
    // Every form needs the database id, so it is put in front of the fields given. The parameters
    // are taken by value, and the insertion therefore changes only this copy.
    const auto call = [&](const char* method, Parameters parameters) {
        parameters.insert(parameters.begin(), {"DID", IdValue(did)});
        SetParameters(parameters);
        return Call(method);
    };
    // "FlowRow" 0 hides the flow row.
    const struct {
        // The four rows cover each combination of the two stored flags. "FlowRow" is stored
        // reversed: "1" gives HideFlowRow 0. Empty texts count as 0 for both, which yields notify
        // 0 but hide 1. Neighbouring rows differ in at least one flag, so a call that stored
        // nothing would be noticed.
        const char* notifyAll;
        const char* flowRow;
        int32_t notify;
        int32_t hide;
    } details[] = {{"1", "0", 1, 1}, {"0", "1", 0, 0}, {"1", "1", 1, 0}, {"", "", 0, 1}};
    for (const auto& d : details) {
        EXPECT_EQ(call("SetTaskDetail", {{"NotifyAll", TextValue(d.notifyAll)}, {"FlowRow", TextValue(d.flowRow)}}),
                  "(null)");
        EXPECT_EQ(Root()->GetProperty("NotifyWorkerNoValue")->GetInt(), d.notify) << d.notifyAll << d.flowRow;
        EXPECT_EQ(Root()->GetProperty("HideFlowRow")->GetInt(), d.hide) << d.notifyAll << d.flowRow;
    }

    // A line break separates the statuses within one form field: "new\nbusy" becomes two entries,
    // and "done" from the other field follows them.
    EXPECT_EQ(call("SetStatusOptions", {{"StatusWorking", TextValue("new\nbusy")}, {"StatusDone", TextValue("done")}}),
              "(null)");
    EXPECT_EQ(Items(ids.status, "Options"), (std::vector<std::string>{"new", "busy", "done"}));
    ASSERT_NE(Status("busy"), nullptr);
    // Active tells the two kinds apart after they are merged into one list: "busy" came through
    // StatusWorking and has 1, "done" came through StatusDone and has 0.
    EXPECT_EQ(Status("busy")->GetProperty("Active")->GetInt(), 1);
    EXPECT_EQ(Status("done")->GetProperty("Active")->GetInt(), 0);
    EXPECT_EQ(Status("todo"), nullptr) << "a status no longer offered keeps no entry";

    EXPECT_EQ(call("SetStatusDefault", {{"Default", TextValue("busy")}}), "(null)");
    EXPECT_STREQ(Field(ids.status)->GetProperty("Default")->GetString(), "busy");
    EXPECT_EQ(call("SetStatusDefault", {{"Default", TextValue("todo")}}), "code 13705");
    EXPECT_STREQ(Field(ids.status)->GetProperty("Default")->GetString(), "busy");

    // "AID" is sent three times, once for each input field. The parameters must therefore keep
    // repeated names, and their order, because the fields are expected back in the order they were
    // sent. Status and next status both have to be names from the options set above.
    EXPECT_EQ(call("ModifyStatusDetail", {{"Name", TextValue("new")},
                                          {"NextStatus", TextValue("busy")},
                                          {"NextWorker", TextValue("")},
                                          {"AID", IdValue(ids.status)},
                                          {"AID", IdValue(memo)},
                                          {"AID", IdValue(ids.worker)}}),
              "(null)");
    EXPECT_STREQ(Status("new")->GetProperty("DefaultNextStatus")->GetString(), "busy");
    std::vector<uint32_t> inputs;
    // The input fields are a relation of the status to field objects, not a list of numbers, so
    // they are walked and their ids collected. If the relation is absent the walk is skipped and
    // the comparison with three ids fails.
    auto* related = InterfaceOf<HCollection>(InterfaceOf<HTarget>(Status("new"))->GetRelation("InputFields"));
    for (HIterator* walk = related ? related->GetIterator() : nullptr; walk && walk->HasNext();)
        inputs.push_back(walk->GetNext()->GetID());
    EXPECT_EQ(inputs, (std::vector<uint32_t>{ids.status, memo, ids.worker}));

    EXPECT_EQ(call("SetWorkerOptions", {{"UID", IdValue(member->GetID())}}), "(null)");
    EXPECT_EQ(Items(ids.worker, "UIDs"), (std::vector<std::string>{std::to_string(member->GetID())}));
    // The default names the member, whom the call before has just put on the worker list. It is
    // stored as a number, unlike the list's entries, which are text.
    EXPECT_EQ(call("SetWorkerDefault", {{"Default", IdValue(member->GetID())}}), "(null)");
    EXPECT_EQ(Field(ids.worker)->GetProperty("Default")->GetDWord(), member->GetID());
}

// "Handle" takes the request's input fields of the record's status and its
// comment, for the holder of the record's lock; a guest may not, and a
// missing record is not found.
TEST_F(HDBTaskCommandTest, HandleStepsTheRecordFromTheRequest)
{
    // The number is not fixed by the test here, so it is read back from the record and used for
    // the form and for later lookups.
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    const int32_t number = record->GetProperty("RNumber")->GetInt();
    auto* values = InterfaceOf<HRecord>(record);
    values->SetValue(ids.worker, HValue().SetString("second"));
    values->SetValue(ids.status, HValue().SetString("todo"));
    values->SetValue(ids.subject, HValue().SetString("subject"));
    // The form that handles a task holds the record's edit lock.
    As(owner);
    // The lock belongs to the user who is current when it is taken, so the owner has to be set
    // first. The guest's call below is refused because of it.
    record->Lock("");
    ToggleRecordComments(did);
    const auto form = [&](int32_t record) {
        return Parameters{{"DID", IdValue(did)},
                          {"RID", IntegerValue(record)},
                          {"NewComment", TextValue("handing on")},
                          {std::to_string(ids.worker), TextValue("member")},
                          {std::to_string(ids.status), TextValue("doing")},
                          {std::to_string(ids.subject), TextValue("changed")}};
    };
    // The record, its lock and the comment setting are committed before the counts are taken;
    // otherwise this preparation could be mistaken for a write by the refused call.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    As(nullptr);
    SetParameters(form(number));
    EXPECT_EQ(Call("Handle"), "code 13720") << "the lock is another's";
    EXPECT_FALSE(AnyStoreChanged(before));
    As(owner);
    SetParameters(form(number));
    EXPECT_EQ(Call("Handle"), "(null)");
    // The record is looked up by number again. A commit can reload the store, so the pointer
    // obtained when the record was made is not used after it.
    auto* handled = InterfaceOf<HRecord>(FindRecordByNumber(inner, number));
    EXPECT_STREQ(handled->GetValue(ids.worker)->GetString(), "member");
    EXPECT_STREQ(handled->GetValue(ids.status)->GetString(), "doing");
    EXPECT_STREQ(handled->GetValue(ids.subject)->GetString(), "subject") << "not an input field of todo";
    HDBRecordComments* comments = FindRecordComments(FindRecordByNumber(inner, number));
    ASSERT_NE(comments, nullptr);
    EXPECT_STREQ(comments->GetLatestComment()->GetProperty("Comment")->GetString(), "handing on");
    // User and form are the same as in the call that succeeded; 999 is the one difference, so code
    // 501 is about the record.
    SetParameters(form(999));
    EXPECT_EQ(Call("Handle"), "code 501");
}

// The counts a portal shows: without a kind (or a non-zero one) the started
// tasks, with kind 0 all; by date the tasks due that day.
TEST_F(HDBTaskCommandTest, TaskCountsByKindAndDueDate)
{
    // The expectation sits inside the helper, so a day the date type rejects is reported where it
    // is built and not as a wrong count later.
    const auto day = [](int number) {
        HDate date = HDate::None();
        EXPECT_TRUE(date.Set(2023, 11, number));
        return date;
    };
    // Noon of 2023-11-15 in the zone the test runs in, so that the request's
    // day is the 15th in every zone the suite is run under.
    std::tm noon{};
    // std::tm counts years from 1900 and months from 0, so 10 is November. The -1 leaves it to
    // mktime to work out whether daylight saving time applies.
    noon.tm_year = 2023 - 1900;
    noon.tm_mon = 10;
    noon.tm_mday = 15;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    system.requestTime = static_cast<int32_t>(std::mktime(&noon));
    // A start day of 0 leaves the starting field without a value, which is a case of its own for
    // the count of started tasks.
    const auto task = [&](int startDay, int dueDay) {
        auto* values = InterfaceOf<HRecord>(NewRecordInDatabase(inner, 0));
        values->SetValue(ids.worker, HValue().SetString("second"));
        values->SetValue(ids.status, HValue().SetString("todo"));
        if (startDay)
            values->SetValue(ids.starting, HValue().SetDate(day(startDay)));
        values->SetValue(ids.deadline, HValue().SetDate(day(dueDay)));
    };
    // With the 15th as today, the first task has no start and counts as started, the second starts
    // today and counts too, and the third starts tomorrow and does not. That gives 2 started tasks
    // out of 3. By due date, the 14th has one task and the 16th has two, the one not yet started
    // included.
    task(0, 14);
    task(15, 16);
    task(16, 16);
    // The tasks belong to "second" while the owner asks, so the counts also show that they follow
    // the user in the argument and not the one who calls.
    As(owner);
    SetParameters({{"DID", IdValue(did)}});
    const HValue user = IdValue(second->GetID());
    EXPECT_EQ(Call("GetTaskCount", {IdValue(did), user}), "2");
    EXPECT_EQ(Call("GetTaskCount", {IdValue(did), user, IntegerValue(1)}), "2");
    EXPECT_EQ(Call("GetTaskCount", {IdValue(did), user, IntegerValue(0)}), "3");
    EXPECT_EQ(Call("GetTaskCountByDate", {IdValue(did), user, HValue().SetDate(day(16))}), "2");
    EXPECT_EQ(Call("GetTaskCountByDate", {IdValue(did), user, HValue().SetDate(day(14))}), "1");
    // A value that is no date gives the count 0, not a refusal.
    EXPECT_EQ(Call("GetTaskCountByDate", {IdValue(did), user, TextValue("no date")}), "0");
    // The same questions that gave 3 and 2 to the owner give 0 to a guest, again as a count and
    // not as a code.
    As(nullptr);
    EXPECT_EQ(Call("GetTaskCount", {IdValue(did), user, IntegerValue(0)}), "0");
    EXPECT_EQ(Call("GetTaskCountByDate", {IdValue(did), user, HValue().SetDate(day(16))}), "0");
}

TEST_F(HDBTaskCommandTest, SettingsChangesNeedTheDesignRightAndAFormPost)
{
    const auto form = [&](Parameters parameters) {
        parameters.insert(parameters.begin(), {"DID", IdValue(did)});
        return parameters;
    };
    // The order of the rows matters, because each allowed call changes what the next one finds.
    // "a" and "b" must exist before a default or a next status can name them, SetResume needs the
    // finished state SetFinish leaves, and SetDisable stands last because the rows before it work
    // on the task settings. SetEnable passes 1 and so keeps the lists.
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

namespace {

// The activities a row set lists, as "<record number>:<type>", in the
// set's order.
std::vector<std::string> ListedActivities(HObject* rows)
{
    std::vector<std::string> listed;
    // The tests below add at most four activities, so 100 rows leave room for all of them and an
    // absent entry means it was filtered out.
    rows->SetProperty("Rows", HValue().SetInt(100));
    auto* view = InterfaceOf<HCollection>(rows);
    for (HIterator* walk = view ? view->GetIterator() : nullptr; walk && walk->HasNext();) {
        auto* activity = dynamic_cast<HTarget*>(walk->GetNext());
        // The activity leads to its record through a relation. An activity without a record is
        // listed under number 0, so it shows up in the comparison instead of disappearing.
        HObject* record = activity ? activity->GetRelation("ActivityRecord") : nullptr;
        listed.push_back(std::to_string(record ? record->GetProperty("RNumber")->GetInt() : 0) + ":" +
                         activity->GetProperty("Type")->GetString());
    }
    // The strings are sorted as text before they are returned. Expected lists must be written in
    // that order, "3:Comment" before "3:Task", and a test cannot judge the row set's own order
    // from them.
    std::sort(listed.begin(), listed.end());
    return listed;
}

// A saved query's conditions: the records whose memo holds the query's
// "Match"; a query with "Denied" is not the user's.
class ActivityMemoConditions : public HDBConditionSet {
public:
    ActivityMemoConditions(uint32_t memoField, std::string text) : m_memo(memoField), m_text(std::move(text)) {}
    bool Matches(HObject* record) override
    {
        // A record whose memo has no text does not match. Otherwise a plain substring decides:
        // "beta" finds both "beta" and "alpha beta", and an empty search text would find each
        // record that has a memo text.
        const char* value = InterfaceOf<HRecord>(record)->GetValue(m_memo)->GetString();
        return value && std::string(value).find(m_text) != std::string::npos;
    }

private:
    uint32_t m_memo;
    std::string m_text;
};

class ActivityQueryFactory : public HDBConditionFactory {
public:
    explicit ActivityQueryFactory(uint32_t memoField) : m_memo(memoField) {}
    // Conditions given as texts play no part in this test, so this method and CreateFromText
    // return none. The saved queries arrive through CreateFromSearchDraft.
    std::unique_ptr<HDBConditionSet> CreateFromTexts(const HStringList&, uint32_t, int) override { return nullptr; }
    std::unique_ptr<HDBConditionSet> CreateFromSearchDraft(HObject* query, uint32_t, int) override
    {
        // "Match" is read when the conditions are built, and a std::string is made from it. A
        // query added to the test therefore needs its "Match" set before the row set is asked for.
        return std::make_unique<ActivityMemoConditions>(m_memo, query->GetProperty("Match")->GetString());
    }
    std::unique_ptr<HDBConditionSet> CreateFromText(const char*, uint32_t, int) override { return nullptr; }
    // The property is read at each question, which lets the test switch a query off and on between
    // calls. A query that never had "Denied" set counts as usable.
    bool IsQueryDenied(HObject* query) override { return query->GetProperty("Denied")->GetInt() != 0; }

private:
    uint32_t m_memo;
};

} // namespace

// A user whose reading the query setting limits to his saved queries sees
// the activities of the records those queries find, none without a usable
// query; the administrator sees all.
TEST_F(HDBTaskCommandTest, GetActivityRowSetFollowsTheQueriesAUserMayUse)
{
    ActivityQueryFactory factory(memo);
    // The program keeps a plain pointer to this local factory, so it must be taken back before the
    // test ends. The checks in between are EXPECT and not ASSERT for that reason: an ASSERT would
    // return early and leave the pointer to a destroyed object.
    SetDBConditionFactory(&factory);
    const char* memos[] = {"alpha", "beta", "alpha beta"};
    for (int32_t number = 1; number <= 3; ++number) {
        HDBRecord* record = NewRecordInDatabase(inner, number);
        InterfaceOf<HRecord>(record)->SetValue(memo, HValue().SetString(memos[number - 1]));
        AddTaskActivity(did, number, "Comment", 0, "", "", "", "");
    }
    Grant(GetOrCreateAllAccess(inner), 0, "Query");
    HDBQueries* queries = GetOrCreateQueries(inner);
    HDBQuery* open = queries->NewQuery();
    // "beta" finds records 2 and 3, while "alpha" below finds 1 and 3. Record 3 is in both, so
    // with both queries usable the expected list also proves that its activity is not listed
    // twice.
    open->SetProperty("Match", "beta");
    HDBQuery* denied = queries->NewQuery();
    denied->SetProperty("Match", "alpha");
    denied->SetProperty("Denied", 1);
    // The command is called directly because the object itself is needed here, not the text form
    // of the answer that Call gives.
    const auto listed = [&](HObject* user) {
        As(user);
        HArgs args;
        args.Add(IdValue(did));
        return ListedActivities(command.Call("GetActivityRowSet", args)->GetObject());
    };
    EXPECT_EQ(listed(second), (std::vector<std::string>{"2:Comment", "3:Comment"}));
    denied->SetProperty("Denied", 0);
    EXPECT_EQ(listed(second), (std::vector<std::string>{"1:Comment", "2:Comment", "3:Comment"}));
    denied->SetProperty("Denied", 1);
    open->SetProperty("Denied", 1);
    // Being limited to queries and having none that is usable means seeing nothing; it does not
    // fall back to seeing everything.
    EXPECT_EQ(listed(second), (std::vector<std::string>{})) << "no usable query";
    EXPECT_EQ(listed(owner).size(), 3u) << "the administrator";
    SetDBConditionFactory(nullptr);
}

// The activity row set hides the activities of records the user may not
// read: with reading kept for creators, a user sees the activities of his
// own records only, a guest none; the database's administrator sees all.
TEST_F(HDBTaskCommandTest, GetActivityRowSetListsOnlyActivitiesOfReadableRecords)
{
    for (int32_t number : {1, 2, 3}) {
        HDBRecord* record = NewRecordInDatabase(inner, number);
        // Record 2 belongs to the owner, 1 and 3 to "second". The creator rule is thus tested with
        // a foreign record lying between two of the user's own.
        record->SetProperty("UID", HValue().SetInt(static_cast<int32_t>((number == 2 ? owner : second)->GetID())));
    }
    // Record 3 gets two activities, so reading must be decided by the record and applied to each
    // of its activities. The last text is the status the search below compares: "doing" for record
    // 1 and "done" for record 3.
    AddTaskActivity(did, 1, "Task", 0, "a", "todo", "b", "doing");
    AddTaskActivity(did, 2, "Comment", 0, "", "", "", "");
    AddTaskActivity(did, 3, "Comment", 0, "", "", "", "");
    AddTaskActivity(did, 3, "Task", 0, "b", "doing", "c", "done");
    Grant(inner, 0)->SetProperty("Creator", HValue().SetInt(HDBBaseAccess::kRead));
    CommitAll();

    const struct {
        const char* who;
        HObject* user;
        std::vector<std::string> expected;
    } cases[] = {
        {"the creator of 1 and 3", second, {"1:Task", "3:Comment", "3:Task"}},
        {"a user who created nothing", member, {}},
        {"a guest", nullptr, {}},
        {"the administrator", owner, {"1:Task", "2:Comment", "3:Comment", "3:Task"}},
    };
    for (const auto& one : cases) {
        As(one.user ? users->GetByID(one.user->GetID()) : nullptr);
        HArgs args;
        args.Add(IdValue(did));
        const HValue* answer = command.Call("GetActivityRowSet", args);
        // Checked before GetObject is used, and with ASSERT, because the listing needs an object
        // to work on. A user who may read nothing still gets a row set, an empty one, and not a
        // null answer.
        ASSERT_EQ(answer->GetTag(), 0x1001) << one.who;
        EXPECT_EQ(ListedActivities(answer->GetObject()), one.expected) << one.who;
    }
    // A search finds only readable activities too.
    const auto searched = [&](HObject* user, const char* text) {
        As(user);
        HArgs args;
        args.Add(IdValue(did));
        HObject* rows = command.Call("GetActivityRowSet", args)->GetObject();
        // The search is narrowed to "CurrStatus" and its text set before the rows are listed,
        // since both must be known when the set is walked.
        static_cast<HSearchItems*>(rows->GetObject("SearchItems"))->Add(HValue().SetString("CurrStatus"));
        rows->SetProperty("SearchText", HValue().SetString(text));
        return ListedActivities(rows);
    };
    // "do" is part of both "doing" and "done", so it finds the task activities of records 1 and 3,
    // while the comments have an empty status.
    EXPECT_EQ(searched(second, "do"), (std::vector<std::string>{"1:Task", "3:Task"}));
    EXPECT_EQ(searched(second, "done"), (std::vector<std::string>{"3:Task"}));
    EXPECT_EQ(searched(member, "do"), (std::vector<std::string>{}));
    // Record 3 also carries "doing", but as the status it came from. Only record 1 has it as the
    // current one, so even the administrator gets a single entry.
    EXPECT_EQ(searched(owner, "doing"), (std::vector<std::string>{"1:Task"}));
    // Everybody sees all once the records are open to all (the access
    // object is found again: the commit reloaded the store).
    GetOrCreateAccessChild(inner, "Access")->SetAllBits(HDBBaseAccess::kAll);
    As(member);
    HArgs args;
    args.Add(IdValue(did));
    // The member, who saw nothing before, now gets all four activities added above, the two of
    // record 3 included.
    EXPECT_EQ(ListedActivities(command.Call("GetActivityRowSet", args)->GetObject()).size(), 4u);
}

TEST_F(HDBTaskCommandTest, GetActivityRowSetIsNullWithoutActivities)
{
    EXPECT_EQ(Call("GetActivityRowSet", {IdValue(did)}), "(null)") << "tasks without an activity yet";
    NewRecordInDatabase(inner, 1);
    AddTaskActivity(did, 1, "Comment", 0, "", "", "", "");
    EXPECT_EQ(Call("GetActivityRowSet", {IdValue(did)}), "(object)");
    // The record itself stays. Without tasks the answer goes back to null, although an activity
    // was listed a moment ago.
    RemoveTasks(did);
    EXPECT_EQ(Call("GetActivityRowSet", {IdValue(did)}), "(null)") << "no tasks";
    // A rfind that starts at 0 succeeds only at the very beginning, so this accepts any refusal
    // code and does not pin its number.
    EXPECT_EQ(Call("GetActivityRowSet", {IdValue(99999)}).rfind("code", 0), 0u) << "no such database";
}
