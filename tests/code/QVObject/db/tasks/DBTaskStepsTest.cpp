// The task step through the record editor of the record form, with the
// comment, task and deletion hooks bound: adding, editing and deleting a
// record of a task database writes its comment, logs its activities, tells
// the new worker only when the step says so, keeps the handler's list, and
// takes comments, activities and files along when the record goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../../support/ArgumentsHost.h"
#include "db/tasks/DBTaskTestSupport.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskSteps.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"

namespace {

// One call of the added or edited hook, reduced to what the tests check: the record, whether its
// worker is to be told, and the comment written in the same step.
struct Told {
    int32_t number;
    bool taskNotify;
    uint32_t commentID;
};
std::vector<Told> s_told;
// Overwritten by each deletion, not appended to, so it holds the workers of the last deleted
// record only.
std::vector<uint32_t> s_deletedWorkers;

class DBTaskStepsTest : public DBTaskTest {
protected:
    void SetUp() override
    {
        DBTaskTest::SetUp();
        system.fileDirectory = scratch.Path();
        ToggleRecordComments(did);
        BindRecordCommentHooks();
        BindTaskHooks();
        s_told.clear();
        s_deletedWorkers.clear();
        // The recorders are set after the Bind calls, so they are what stays in these three
        // members. They capture nothing and write to the file's variables, which is why those are
        // cleared for each test.
        HDBRecordEditorHooks& hooks = GetDBRecordEditorHooks();
        hooks.notifyAdded = [](uint32_t, int32_t number, bool notify, uint32_t comment) {
            s_told.push_back({number, notify, comment});
        };
        hooks.notifyEdited = [](uint32_t, int32_t number, const std::vector<uint32_t>&, bool notify,
                                uint32_t comment) { s_told.push_back({number, notify, comment}); };
        hooks.notifyDeleted = [](uint32_t, int32_t, uint32_t, const std::string&, const HValue&,
                                 const std::vector<uint32_t>& workers) { s_deletedWorkers = workers; };
    }
    void TearDown() override
    {
        // The hooks are reached through global accessors and outlive the fixture. Without the
        // reset, a later test would run with the recorders of this one.
        GetDBRecordEditorHooks() = HDBRecordEditorHooks();
        GetDBRecordReplaceHooks() = HDBRecordReplaceHooks();
        DBTaskTest::TearDown();
    }
    // Fills the request the way the record form does, with one parameter per field, named by the
    // field's id. It empties the request first, so any other parameter a test needs has to be
    // added after this call.
    void Form(const char* worker, const char* status, const char* subject = "subject")
    {
        host.parameters.DeleteAll();
        const std::pair<uint32_t, const char*> inputs[] = {
            {ids.worker, worker}, {ids.status, status}, {ids.subject, subject}};
        for (const auto& [fid, text] : inputs)
            host.parameters.Add(std::to_string(fid).c_str())->GetValue().SetString(text);
    }
    int32_t Add(const char* worker, const char* status, const char* comment)
    {
        // Moves the request time on, so that no two steps share a time.
        ++system.requestTime;
        Form(worker, status);
        return HDBVantoRecordEditor(did, host.parameters).AddRecord(comment);
    }
    void Edit(int32_t number, const char* worker, const char* status, const char* comment)
    {
        ++system.requestTime;
        // The record is locked before the form goes to the editor; the ProceedTask tests take the
        // lock in the same way.
        FindRecordByNumber(inner, number)->Lock("");
        Form(worker, status);
        HDBVantoRecordEditor(did, host.parameters).EditRecordWithComment(number, comment);
    }
    HObject* Record(int32_t number) { return FindRecordByNumber(inner, number); }
    // The record's activities, oldest first, as "Type:prev worker/prev
    // status>worker/status".
    std::vector<std::string> Activities(int32_t number)
    {
        // Paired with the id so that sorting puts the activities in the order they were made,
        // whatever order the subset is walked in. For equal ids the text would decide, but ids
        // differ within the log.
        std::vector<std::pair<uint32_t, std::string>> byID;
        HObject* relation = InterfaceOf<HTarget>(Record(number))->GetRelation("ActivitiesSubset");
        auto* list = InterfaceOf<HMap>(relation);
        // The subset is walked only after CanIterate is set on the relation object, so this has to
        // come before Iterate.
        if (list)
            relation->SetProperty("CanIterate", HValue().SetInt(1));
        for (HIterator* walk = list ? list->Iterate() : nullptr; walk && walk->HasNext();) {
            HObject* a = walk->GetNext();
            byID.emplace_back(a->GetID(), PropertyText(a, "Type") + ":" + PropertyText(a, "PrevUser") + "/" +
                                              PropertyText(a, "PrevStatus") + ">" + PropertyText(a, "CurrUser") +
                                              "/" + PropertyText(a, "CurrStatus"));
        }
        std::sort(byID.begin(), byID.end());
        std::vector<std::string> all;
        for (const auto& [id, text] : byID)
            all.push_back(text);
        return all;
    }
    // Counts the log of the whole database, unlike Activities, which sees one record. This shows
    // whether activities of a deleted record are left behind.
    int32_t ActivityCount()
    {
        auto* all = InterfaceOf<HCollection>(Root()->GetObject("Activities"));
        return all ? all->GetCount() : 0;
    }

    ArgumentsHost host;
};

TEST_F(DBTaskStepsTest, AddEditAndDeleteCarryTheCommentActivitiesAndWorkers)
{
    const int32_t number = Add("second", "todo", "please");
    ASSERT_EQ(s_told.size(), 1u);
    EXPECT_TRUE(s_told[0].taskNotify) << "a new worker in a working status is told";
    // The hook hands over the id of the comment, which is enough to find it again on the record.
    HObject* comment = FindRecordComment(inner, number, s_told[0].commentID);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(PropertyText(comment, "Comment"), "please");
    EXPECT_EQ(Activities(number), std::vector<std::string>{"Task:/>second/todo"});
    EXPECT_EQ(InterfaceOf<HTarget>(comment)->GetRelation("Activity")->GetProperty("Type")->GetString(), std::string("Task"))
        << "the task activity carries the comment";
    EXPECT_EQ(GetTaskWorkersOf(inner, Record(number)), second->GetID());

    struct Step {
        const char* worker;
        const char* status;
        const char* comment;
        // The worker is told only when he is new, is a user, and the status is a working one.
        // "member/doing" meets all three; going back to "second" with "done" fails on the status,
        // and "nobody" is no user.
        bool notify;
        const char* activity;  // the newest, or null for none
    } steps[] = {
        {"second", "todo", "", false, nullptr},
        {"second", "todo", "just a note", false, "Comment:/>/"},
        {"second", "doing", "", false, "Task:/>second/doing"},
        {"member", "doing", "", true, "Task:/>member/doing"},
        {"second", "done", "", false, "Task:/>second/done"},
        {"nobody", "todo", "", false, "Task:/>nobody/todo"},
    };
    for (const Step& s : steps) {
        const size_t before = Activities(number).size();
        s_told.clear();
        Edit(number, s.worker, s.status, s.comment);
        ASSERT_EQ(s_told.size(), 1u);
        EXPECT_EQ(s_told[0].taskNotify, s.notify) << s.worker << "/" << s.status;
        const std::vector<std::string> now = Activities(number);
        EXPECT_EQ(now.size(), before + (s.activity ? 1 : 0)) << s.worker << "/" << s.status;
        if (s.activity && !now.empty()) {
            EXPECT_EQ(now.back(), s.activity);
        }
    }

    // Gives the record a worker who is a user again, so that the deletion below has somebody to
    // report.
    Edit(number, "member", "todo", "");
    const int32_t other = Add("second", "todo", "");
    CommitAll();
    // One activity from adding, five from the six steps, one from the edit to "member" and one
    // from adding the other record make 8. Deleting the first record takes its 7 away and leaves
    // 1.
    EXPECT_EQ(ActivityCount(), 8);
    const std::vector<std::string> kept = Activities(other);
    HDBVantoRecordEditor(did, host.parameters).DeleteRecord(number);
    EXPECT_EQ(s_deletedWorkers, std::vector<uint32_t>{member->GetID()});
    EXPECT_EQ(ActivityCount(), 1) << "the deleted record's activities leave with it";
    EXPECT_EQ(Activities(other), kept);
}

// A bulk edit takes each changed record through the task step: its
// activity from the worker and status before the change, none for a record
// the edit left alone, and no worker is told.
TEST_F(DBTaskStepsTest, ABulkEditStepsEachChangedTask)
{
    const int32_t first = Add("second", "todo", "");
    // A record number here, hiding the fixture's user of the same name for the rest of this test.
    const int32_t second = Add("member", "doing", "");
    const int32_t third = Add("second", "done", "");
    s_told.clear();
    const struct {
        uint32_t fid;
        const char* oldText;
        const char* newText;
        uint32_t changed;
        std::vector<std::string> newest;  // per record, its newest activity
    } cases[] = {
        {ids.status, "todo", "doing", 1, {"Task:/>second/doing", "Task:/>member/doing", "Task:/>second/done"}},
        {ids.worker, "second", "member", 2, {"Task:/>member/doing", "Task:/>member/doing", "Task:/>member/done"}},
        {ids.subject, "subject", "topic", 3, {"Task:/>member/doing", "Task:/>member/doing", "Task:/>member/done"}},
    };
    for (const auto& c : cases) {
        std::vector<size_t> before;
        for (int32_t number : {first, second, third})
            before.push_back(Activities(number).size());
        ++system.requestTime;
        // The same request object still holds the form of the last Add or the previous case, and
        // its parameters would mix with these.
        host.parameters.DeleteAll();
        host.parameters.Add("FID")->GetValue().SetInt(static_cast<int32_t>(c.fid));
        host.parameters.Add("ReplaceType")->GetValue().SetInt(0);
        host.parameters.Add("OldStr")->GetValue().SetString(c.oldText);
        host.parameters.Add("NewStr")->GetValue().SetString(c.newText);
        EXPECT_EQ(HDBVantoRecordReplacer(did, host.parameters).Run(), c.changed) << c.newText;
        size_t added = 0;
        int32_t at = 0;
        for (int32_t number : {first, second, third}) {
            const std::vector<std::string> now = Activities(number);
            ASSERT_FALSE(now.empty());
            EXPECT_EQ(now.back(), c.newest[at]) << c.newText << " record " << number;
            added += now.size() - before[at++];
        }
        // Only a new worker or status is a step of the task.
        EXPECT_EQ(added, c.fid == ids.subject ? 0u : c.changed) << c.newText;
    }
    EXPECT_TRUE(s_told.empty()) << "a bulk edit tells nobody through the record editor";
}

// The record keeps the text "second" while the user of that name is renamed and a newcomer takes
// the name over. Looking the worker up by name at deletion would find the newcomer; the id bound
// when the record was added still leads to the first user.
TEST_F(DBTaskStepsTest, ADeletedRecordTellsTheBoundWorkerEvenWhenRenamed)
{
    const int32_t number = Add("second", "todo", "");
    dynamic_cast<HTarget*>(second)->SetProperty("Name", "second-renamed");
    HTarget* newcomer = NewUser("second");
    // Both are listed as workers, so the list alone cannot decide which of the two is reported.
    SetTaskWorkers(did, {second->GetID(), newcomer->GetID()});
    HDBVantoRecordEditor(did, host.parameters).DeleteRecord(number);
    EXPECT_EQ(s_deletedWorkers, std::vector<uint32_t>{second->GetID()});
}

TEST_F(DBTaskStepsTest, HandlingKeepsTheLastHundredRecords)
{
    std::vector<int32_t> numbers;
    // Two more than the list keeps, so that the oldest two have to fall out.
    for (int i = 0; i < 102; ++i)
        numbers.push_back(Add("owner", "todo", ""));
    SetTaskWorkers(did, {owner->GetID()});
    for (int32_t number : numbers)
        UpdateTaskAfterEdit(did, number, 1, 0, HValue().SetString("second"), HValue().SetString("todo"));
    // This record is already in the list. Handling it again must move it to the end, neither
    // adding it twice nor pushing another one out.
    UpdateTaskAfterEdit(did, numbers[5], 1, 0, HValue().SetString("x"), HValue().SetString("todo"));
    CommitAll();
    HObject* user = InterfaceOf<HMap>(Root()->GetObject("Users"))->Lookup(HValue().SetInt(static_cast<int32_t>(owner->GetID())));
    ASSERT_NE(user, nullptr);
    auto* handled = InterfaceOf<HCollection>(InterfaceOf<HTarget>(user)->GetRelation("HandleRecords"));
    ASSERT_EQ(handled->GetCount(), 100);
    // Built by the same rule: numbers[0] and numbers[1] have fallen out, and numbers[5] leaves its
    // place and comes last, which again makes 100.
    std::vector<int32_t> expected(numbers.begin() + 2, numbers.end());
    expected.erase(std::find(expected.begin(), expected.end(), numbers[5]));
    expected.push_back(numbers[5]);
    std::vector<int32_t> found;
    for (HIterator* walk = handled->GetIterator(); walk->HasNext();)
        found.push_back(walk->GetNext()->GetProperty("RNumber")->GetInt());
    EXPECT_EQ(found, expected) << "oldest first, a record handled again at the end";
}

TEST_F(DBTaskStepsTest, ProceedTaskChangesOnlyTheStatusInputFields)
{
    const int32_t number = Add("second", "todo", "");
    As(second);
    FindRecordByNumber(inner, number)->Lock("");
    Form("member", "doing", "changed subject");
    // Added after Form, which empties the request. It names a user to mention, and the Mention
    // object on the comment is checked below.
    host.parameters.Add("TUID")->GetValue().SetInt(static_cast<int32_t>(owner->GetID()));
    ++system.requestTime;
    ProceedTask(did, number, "handing on", host.parameters);
    auto* values = InterfaceOf<HRecord>(Record(number));
    EXPECT_STREQ(values->GetValue(ids.worker)->GetString(), "member");
    EXPECT_STREQ(values->GetValue(ids.status)->GetString(), "doing");
    EXPECT_STREQ(values->GetValue(ids.subject)->GetString(), "subject") << "not an input field of todo";
    EXPECT_EQ(Activities(number).back(), "Task:second/todo>member/doing") << "a handled step keeps the old values";
    HDBRecordComments* comments = FindRecordComments(Record(number));
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(PropertyText(comments->GetLatestComment(), "Comment"), "handing on");
    EXPECT_NE(comments->GetLatestComment()->GetObject("Mention"), nullptr);
    EXPECT_EQ(ThrownCode([&] { ProceedTask(did, 999, "", host.parameters); }), 501);
}

TEST_F(DBTaskStepsTest, ARefusedStepOrCommentChangeWritesNothing)
{
    const int32_t number = Add("second", "todo", "first");
    const uint32_t comment = FindRecordComments(Record(number))->GetLatestComment()->GetID();
    // Everybody writes comments; only the owner and the member edit records.
    HDBAccess* records = Grant(inner, HDBBaseAccess::kRead);
    Entry(records, owner, HDBBaseAccess::kAll);
    Entry(records, member, HDBBaseAccess::kAll);
    // The lock and the form are set up once for all cases. The refused calls leave them unchanged,
    // so the owner's call at the end runs with the same input.
    FindRecordByNumber(inner, number)->Lock("");
    Form("member", "doing");
    struct Case {
        const char* what;
        int actor;  // an index into userIDs, -1 for a guest
        std::function<void()> run;
        int code;
    } cases[] = {
        {"a guest handles a task", -1, [&] { ProceedTask(did, number, "note", host.parameters); }, 13723},
        {"a reader handles a task", 1, [&] { ProceedTask(did, number, "note", host.parameters); }, 13723},
        {"a guest deletes a comment", -1, [&] { DeleteRecordComment(did, number, comment); }, 13738},
        {"another user deletes a comment", 2, [&] { DeleteRecordComment(did, number, comment); }, 13738},
    };
    for (const Case& c : cases) {
        CommitAll();
        // The user is switched before the counts are taken, so that only the refused call lies
        // between the two measurements.
        As(c.actor < 0 ? nullptr : users->GetByID(userIDs[c.actor]));
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(ThrownCode(c.run), c.code) << c.what;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
    }
    // The same calls now succeed for the owner, so the refusals above came from the rights and not
    // from the request.
    As(owner);
    ProceedTask(did, number, "note", host.parameters);
    EXPECT_STREQ(InterfaceOf<HRecord>(Record(number))->GetValue(ids.worker)->GetString(), "member");
    DeleteRecordComment(did, number, comment);
    EXPECT_EQ(FindRecordComment(inner, number, comment), nullptr);
}

// Removing the records must empty the log as well, or it would keep activities of records that no
// longer exist. The task set-up is not part of that and has to survive.
TEST_F(DBTaskStepsTest, EmptyingTheDatabaseEmptiesItsTaskLog)
{
    Add("second", "todo", "one");
    Add("member", "doing", "");
    ASSERT_EQ(ActivityCount(), 2);
    RemoveAllRecords(did, false);
    EXPECT_EQ(ActivityCount(), 0);
    EXPECT_NE(Root(), nullptr) << "the tasks stay on";
}

} // namespace
