// Task set-up and settings on a real catalogue and database store: the
// task fields and their types, the workers and their database limit, the
// statuses with their entries, defaults and flow, and the design right of
// every setting (each refusal leaving the stores unchanged).
#include <gtest/gtest.h>

#include "db/tasks/DBTaskTestSupport.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace {

// Adds to the fixture a way to make further task databases, which the worker limit needs, since it
// counts the databases of one user.
class DBTaskSettingsTest : public DBTaskTest {
protected:
    // Another database with tasks on, designed by the owner.
    HDBDatabase* NewTaskDatabase(const char* name)
    {
        HDBDatabase* other = NewDatabase(name);
        // The owner's entry gives the design right that SetupTasks asks for below, so it has to be
        // in place first.
        Entry(Grant(other, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        auto* fields =
            dynamic_cast<HDBFields*>(GetChildObject(InnerOf(other), "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        uint32_t made[3] = {};
        // In the order of the field ids handed to SetupTasks: worker, status, subject. The types
        // are checked there, so swapping two of them would end in a refusal instead of a database.
        const char* types[] = {"User", "Select", "String"};
        for (int i = 0; i < 3; ++i) {
            auto* field = dynamic_cast<HDBField*>(stores.at(other->GetID())->CreateObject(HDBField::kClassName));
            EXPECT_EQ(fields->AddTail(field), 1);
            field->SetProperty("Type", types[i]);
            made[i] = field->GetID();
        }
        // The two zeros leave out the starting and the deadline field, which are optional; a zero
        // for the worker field would be refused.
        SetupTasks(other->GetID(), {made[0], made[1], made[2], 0, 0}, false);
        return other;
    }
};

// The options in stored order, since the tests compare the order too. A field without an option
// list gives an empty result.
std::vector<std::string> Options(HObject* field)
{
    std::vector<std::string> all;
    HVector* options = InterfaceOf<HVector>(field->GetObject("Options"));
    for (int32_t i = 0; options && i < options->GetCount(); ++i)
        all.push_back(options->GetAt(i)->GetString());
    return all;
}

// Reads the fields a status lets its handler fill in, in the order of the relation. A status
// without the relation gives an empty list.
std::vector<uint32_t> InputFieldIDs(HObject* entry)
{
    std::vector<uint32_t> found;
    auto* inputs = InterfaceOf<HCollection>(InterfaceOf<HTarget>(entry)->GetRelation("InputFields"));
    for (HIterator* walk = inputs ? inputs->GetIterator() : nullptr; walk && walk->HasNext();)
        found.push_back(walk->GetNext()->GetID());
    return found;
}

TEST_F(DBTaskSettingsTest, SetupLinksTheTaskFieldsAndKeepsThemFromDeletion)
{
    EXPECT_EQ(FindTaskField(Root(), "WorkerField")->GetID(), ids.worker);
    EXPECT_EQ(FindTaskField(Root(), "DeadlineField")->GetID(), ids.deadline);
    EXPECT_EQ(database->GetProperty("Task")->GetInt(), 1);
    HDBTaskFieldIDs other = ids;
    other.subject = memo;
    // Without replace, a set-up that exists is left as it is and no error is raised; only the call
    // with true below moves the subject to memo.
    SetupTasks(did, other, false);
    EXPECT_EQ(FindTaskField(Root(), "SubjectField")->GetID(), ids.subject) << "without replace nothing changes";
    SetupTasks(did, other, true);
    EXPECT_EQ(FindTaskField(Root(), "SubjectField")->GetID(), memo);
    // By now memo is the subject field. The deletion is refused without an exception, so the field
    // has to be looked up again to see that it stayed.
    DeleteField(did, memo);
    EXPECT_NE(Field(memo), nullptr) << "a task field stays";

    // A missing worker field gives 10204. An id that is given but has the wrong type, or that the
    // database does not know, gives 501, for the optional deadline as well.
    struct Case {
        const char* what;
        HDBTaskFieldIDs fields;
        int code;
    } cases[] = {
        {"no worker field", {0, ids.status, ids.subject, 0, 0}, 10204},
        {"a status field of the wrong type", {ids.worker, ids.subject, ids.subject, 0, 0}, 501},
        {"a deadline that is no date", {ids.worker, ids.status, ids.subject, 0, ids.subject}, 501},
        {"a field the database lacks", {ids.worker, ids.status, 999999, 0, 0}, 501},
    };
    for (const Case& c : cases) {
        // Committing first settles the changes of the earlier steps, so that a difference in the
        // counts can only come from the refused call.
        CommitAll();
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(ThrownCode([&] { SetupTasks(did, c.fields, true); }), c.code) << c.what;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
    }
    RemoveTasks(did);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(database->GetProperty("Task")->IsEmpty());
}

TEST_F(DBTaskSettingsTest, StatusesKeepEntriesDefaultsAndFlowInStep)
{
    EXPECT_EQ(Options(Field(ids.status)), (std::vector<std::string>{"todo", "doing", "done"}));
    // A new entry starts with the status and the worker as its input fields, and SetStatusFlow
    // accepts no list that lacks the worker.
    EXPECT_EQ(InputFieldIDs(Status("todo")), (std::vector<uint32_t>{ids.status, ids.worker}));
    EXPECT_EQ(Status("done")->GetProperty("Active")->GetInt(), 0);
    SetDefaultStatus(did, "doing");
    EXPECT_EQ(ThrownCode([&] { SetDefaultStatus(did, "nothing"); }), 13705);
    // The arguments are the status, the next status, the name of the next worker and the input
    // fields, whose order is kept.
    SetStatusFlow(did, "todo", "doing", "second", {ids.status, memo, ids.worker});
    EXPECT_EQ(InputFieldIDs(Status("todo")), (std::vector<uint32_t>{ids.status, memo, ids.worker}));
    // Three different refusals: 13950 for a list without the worker field, 501 for a status that
    // has no entry, and 501 for a field the database does not have.
    EXPECT_EQ(ThrownCode([&] { SetStatusFlow(did, "todo", "", "", {ids.status, memo}); }), 13950);
    EXPECT_EQ(ThrownCode([&] { SetStatusFlow(did, "none", "", "", {ids.status, ids.worker}); }), 501);
    EXPECT_EQ(ThrownCode([&] { SetStatusFlow(did, "todo", "", "", {ids.status, ids.worker, 999999}); }), 501);
    SetStatusFlow(did, "doing", "todo", "", {ids.status, ids.worker});

    // "doing" is renamed "busy", and "todo" becomes a finished status.
    SetTaskStatuses(did, "busy\n\n", "todo\ndone");
    // Working statuses come first, then the finished ones, and the blank line after "busy" adds no
    // option. Entries are found by their text, so a new name means a new entry: the one for
    // "doing" goes, and with it the default that named it.
    EXPECT_EQ(Options(Field(ids.status)), (std::vector<std::string>{"busy", "todo", "done"}));
    EXPECT_EQ(Status("doing"), nullptr);
    EXPECT_TRUE(Field(ids.status)->GetProperty("Default")->IsEmpty()) << "the default was the renamed status";
    HObject* todo = Status("todo");
    EXPECT_EQ(todo->GetProperty("Active")->GetInt(), 0);
    EXPECT_TRUE(todo->GetProperty("DefaultNextStatus")->IsEmpty());
    // "second" still works in this database, so the name is cleared because the status is now
    // finished. A finished status has no next step and no input fields.
    EXPECT_TRUE(todo->GetProperty("DefaultNextWorker")->IsEmpty());
    EXPECT_TRUE(InputFieldIDs(todo).empty());
    EXPECT_EQ(Status("busy")->GetProperty("Active")->GetInt(), 1);

    struct Case {
        const char* working;
        const char* finished;
    } refused[] = {{"", "done"}, {" \t\xE3\x80\x80", "done"}, {"busy", ""}, {"busy", "\n \n"}};
    // Both lists need at least one status. Blank lines alone, as in "\n \n", are refused like an
    // empty text.
    for (const Case& c : refused) {
        CommitAll();
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(ThrownCode([&] { SetTaskStatuses(did, c.working, c.finished); }), 10204) << c.working;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.working;
    }
}

TEST_F(DBTaskSettingsTest, WorkersLinkTheirDatabasesUpToTheLimit)
{
    HObject* workers = db->GetObject("TaskWorkers");
    // Looks the worker up by id on each call, so the result follows every change. A user or group
    // without an entry counts as 0.
    auto databasesOf = [&](HObject* who, const char* list) {
        HObject* worker = InterfaceOf<HMap>(db->GetObject("TaskWorkers"))->Lookup(IdValue(who->GetID()));
        auto* linked = worker ? InterfaceOf<HCollection>(InterfaceOf<HTarget>(worker)->GetRelation(list)) : nullptr;
        return linked ? linked->GetCount() : 0;
    };
    ASSERT_NE(workers, nullptr);
    EXPECT_EQ(databasesOf(second, "Databases"), 1);
    EXPECT_EQ(databasesOf(sales, "Databases"), 1);
    EXPECT_EQ(GetVectorIds(Field(ids.worker)->GetObject("UIDs")), (std::vector<uint32_t>{second->GetID(), sales->GetID()}));

    // Finishing moves the link from Databases to FinishDatabases, and reopening moves it back, so
    // a database stands in one of the two lists at a time.
    SetTasksFinished(did, true);
    EXPECT_EQ(databasesOf(second, "Databases"), 0);
    EXPECT_EQ(databasesOf(second, "FinishDatabases"), 1);
    SetTasksFinished(did, false);
    EXPECT_EQ(databasesOf(second, "Databases"), 1);
    EXPECT_EQ(databasesOf(second, "FinishDatabases"), 0);

    // With a limit of two, the second user works in this and one more.
    GetDBTaskHooks().taskDatabaseLimit = [] { return 2; };
    HDBDatabase* more = NewTaskDatabase("More");
    HDBDatabase* third = NewTaskDatabase("Third");
    SetTaskWorkers(more->GetID(), {second->GetID()});
    EXPECT_EQ(databasesOf(second, "Databases"), 2);
    // "second" already has did and "More", which makes two; "Third" would be the third and is
    // refused.
    EXPECT_EQ(ThrownCode([&] { SetTaskWorkers(third->GetID(), {second->GetID()}); }), 13995);
    EXPECT_EQ(ThrownCode([&] { AddTaskWorker(did, second->GetID()); }), 13995)
        << "also for a database he already works in";
    // Finishing "More" takes it out of the count, leaving only did, so "Third" now fits and brings
    // the count back to two.
    SetTasksFinished(more->GetID(), true);
    SetTaskWorkers(third->GetID(), {second->GetID()});
    EXPECT_EQ(databasesOf(second, "Databases"), 2) << "a finished database does not count";
}

TEST_F(DBTaskSettingsTest, WorkerDefaultsFollowTheWorkerList)
{
    SetDefaultWorker(did, second->GetID());
    SetStatusFlow(did, "todo", "doing", "second", {ids.status, ids.worker});
    SetStatusFlow(did, "doing", "todo", "member", {ids.status, ids.worker});
    // Only the group sales is left. "second" is no longer covered, so the defaults naming him are
    // cleared, while "member" still works here through the group.
    SetTaskWorkers(did, {sales->GetID()});
    EXPECT_TRUE(Field(ids.worker)->GetProperty("Default")->IsEmpty());
    EXPECT_TRUE(Status("todo")->GetProperty("DefaultNextWorker")->IsEmpty()) << "second works here no more";
    EXPECT_EQ(PropertyText(Status("doing"), "DefaultNextWorker"), "member") << "a member of sales";
    // The next worker is stored as text and need not be a user. Clearing looks for users who left
    // the list, so this name survives even an empty list.
    SetStatusFlow(did, "doing", "todo", "nobody at all", {ids.status, ids.worker});
    SetTaskWorkers(did, {});
    EXPECT_EQ(PropertyText(Status("doing"), "DefaultNextWorker"), "nobody at all") << "a name of no user stays";
}

TEST_F(DBTaskSettingsTest, TheRequestNamesWorkersAndStatuses)
{
    HProperties parameters;
    parameters.Add("UID")->GetValue().SetInt(static_cast<int32_t>(member->GetID()));
    // Add with a name already present appends another parameter, so one request can carry several
    // workers. Their order becomes the order of the list.
    parameters.Add("UID")->GetValue().SetInt(static_cast<int32_t>(owner->GetID()));
    // Lines may end in "\r\n", as form text does; the "\r" must not become part of "open".
    parameters.Add("StatusWorking")->GetValue().SetString("open\r\nreview");
    parameters.Add("StatusDone")->GetValue().SetString("closed");
    SetTaskWorkersFromRequest(did, parameters);
    SetTaskStatusesFromRequest(did, parameters);
    EXPECT_EQ(GetVectorIds(Field(ids.worker)->GetObject("UIDs")), (std::vector<uint32_t>{member->GetID(), owner->GetID()}));
    EXPECT_EQ(Options(Field(ids.status)), (std::vector<std::string>{"open", "review", "closed"}));
    EXPECT_EQ(Status("todo"), nullptr);
}

TEST_F(DBTaskSettingsTest, AddTaskFieldFindsAFreeName)
{
    // The elements of a braced list are evaluated from left to right, so the first call gets
    // "Note" and the later ones find it taken. The name alone counts: the date field also gets a
    // number, although the other two are strings.
    const uint32_t made[] = {AddTaskField(did, "String", "Note"), AddTaskField(did, "String", "Note"),
                             AddTaskField(did, "Date", "Note")};
    EXPECT_EQ(PropertyText(Field(made[0]), "Name"), "Note");
    EXPECT_EQ(PropertyText(Field(made[1]), "Name"), "Note - 1");
    EXPECT_EQ(PropertyText(Field(made[2]), "Name"), "Note - 2");
    EXPECT_EQ(Field(made[2])->GetType(), HDBFieldDefs::kDate);
    EXPECT_EQ(ThrownCode([&] { AddTaskField(did, "Nonsense", "x"); }), 13702);
}

TEST_F(DBTaskSettingsTest, EverySettingNeedsTheDesignRight)
{
    // The later entries build on the earlier ones: SetDefaultStatus and SetStatusFlow use the
    // statuses "a" and "b" that SetTaskStatuses makes. RemoveTasks stands last because it takes
    // away what the others work on.
    ExpectDesignRightTable({
        {"SetupTasks", [&] { SetupTasks(did, ids, true); }},
        {"SetTasksFinished", [&] { SetTasksFinished(did, true); }},
        {"AddTaskWorker", [&] { AddTaskWorker(did, member->GetID()); }},
        {"SetTaskWorkers", [&] { SetTaskWorkers(did, {member->GetID()}); }},
        {"SetTaskStatuses", [&] { SetTaskStatuses(did, "a\nb", "c"); }},
        {"SetDefaultStatus", [&] { SetDefaultStatus(did, "a"); }},
        {"SetDefaultWorker", [&] { SetDefaultWorker(did, member->GetID()); }},
        {"SetStatusFlow", [&] { SetStatusFlow(did, "a", "b", "", {ids.status, ids.worker}); }},
        {"SetTaskDisplayOptions", [&] { SetTaskDisplayOptions(did, 1, 0); }},
        {"AddTaskField", [&] { AddTaskField(did, "String", "Extra"); }},
        {"ResetTasksAfterImport", [&] { ResetTasksAfterImport(did); }},
        {"RemoveTasks", [&] { RemoveTasks(did); }},
    });
}

} // namespace
