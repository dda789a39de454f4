// Task workers are users found by id: a table of stored users where names
// are shared, changed and freed again, each read back after a reload.
#include <gtest/gtest.h>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

// The fixture builds a small task setup by hand: one User field, and a root object stored as
// "TaskRoot" whose "WorkerField" relation points at that field. Tests list candidates, write a
// name into a record, bind it and ask which user works on it. Records are held by number and
// looked up on each call, so a test can go on after a reload.
class DBTaskWorkersTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        worker = NewField("User");
        workerID = worker->GetID();
        auto* root = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        ASSERT_EQ(static_cast<HTarget*>(inner)->SetObject("TaskRoot", root), 1);
        ASSERT_EQ(root->AddRelation("WorkerField", worker, "TaskRoot", RELATION_PEER), 1);
    }
    // Users and groups share one vector of IDs, so listing `sales` is enough for its member to be
    // found by name.
    void List(HObject* userOrGroup)
    {
        HVector* uids = InterfaceOf<HVector>(GetChildObject(worker, "UIDs", IFACE_VECTOR, "Items"));
        uids->Add(HValue().SetInt(static_cast<int32_t>(userOrGroup->GetID())));
    }
    // Writes the name only; nothing is bound until `Bind` is called. The number is returned
    // because a record pointer would not outlive a reload.
    int32_t Task(const char* workerName)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        InterfaceOf<HRecord>(record)->SetValue(workerID, HValue().SetString(workerName));
        return record->GetProperty("RNumber")->GetInt();
    }
    HObject* Record(int32_t number) { return FindRecordByNumber(inner, number); }
    void SetWorker(int32_t number, const char* name)
    {
        InterfaceOf<HRecord>(Record(number))->SetValue(workerID, HValue().SetString(name));
    }
    uint32_t WorkerOf(int32_t number) { return GetTaskWorkersOf(inner, Record(number)); }
    void Bind(int32_t number) { BindTaskWorker(FindTaskRoot(inner), Record(number)); }
    void Rebind() override
    {
        // The base must run first: the root is looked up through `inner`, which has to be current
        // by then. `workerID` is a plain number and needs no renewal.
        DBDesignRightTest::Rebind();
        worker = dynamic_cast<HDBField*>(FindTaskField(FindTaskRoot(inner), "WorkerField"));
    }

    HDBField* worker = nullptr;
    uint32_t workerID = 0;
};

TEST_F(DBTaskWorkersTest, WorkersAreTheUsersTheirValueWasBoundTo)
{
    HTarget* alice = NewUser("alice");
    HTarget* twinA = NewUser("twin");
    HTarget* twinB = NewUser("twin");
    HTarget* bob = NewUser("bob");
    for (HObject* user : {static_cast<HObject*>(alice), static_cast<HObject*>(twinA), static_cast<HObject*>(twinB),
                          static_cast<HObject*>(bob)})
        List(user);
    List(sales);
    const uint32_t aliceID = alice->GetID();
    const uint32_t bobID = bob->GetID();
    // The blanks and the capital are deliberate: the lookup has to trim and ignore case to reach
    // "alice".
    const int32_t byAlice = Task(" Alice ");
    const int32_t byTwin = Task("twin");
    const int32_t byBob = Task("bob");
    const int32_t byMember = Task("member");
    const int32_t byNobody = Task("nobody");
    const int32_t empty = Task("");
    for (int32_t number : {byAlice, byTwin, byBob, byMember, byNobody, empty})
        Bind(number);
    CommitAll();

    // Alice is renamed and a newcomer takes her old name; Bob leaves and a
    // newcomer takes his.
    dynamic_cast<HTarget*>(users->GetByID(aliceID))->SetProperty("Name", "alicia");
    // The newcomer is listed too, so a lookup by name alone would give her ID for `byAlice`.
    // Getting `aliceID` shows that the binding is asked first.
    List(NewUser("alice"));
    users->RemoveByID(bobID);
    List(NewUser("bob"));
    CommitAll();

    struct Case {
        const char* what;
        int32_t number;
        uint32_t expected;
    } cases[] = {
        {"a renamed user stays the worker", byAlice, aliceID},
        {"two users sharing a name: nobody", byTwin, 0},
        {"a deleted user is nobody, though another took the name", byBob, 0},
        {"a member of a listed group", byMember, member->GetID()},
        {"a name of nobody", byNobody, 0},
        {"no worker", empty, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkerOf(c.number), c.expected) << c.what;
    EXPECT_EQ(TaskWorkersOf(inner, Record(byAlice)), std::vector<uint32_t>{aliceID});
    EXPECT_TRUE(TaskWorkersOf(inner, Record(byTwin)).empty());
}

TEST_F(DBTaskWorkersTest, AValueChangedElsewhereIsResolvedAgainByName)
{
    HTarget* alice = NewUser("alice");
    HTarget* carol = NewUser("carol");
    List(alice);
    List(carol);
    const int32_t number = Task("alice");
    Bind(number);
    // No `Bind` follows, so the record still carries the binding made for "alice" while its value
    // says "carol".
    SetWorker(number, "carol");
    EXPECT_EQ(WorkerOf(number), carol->GetID()) << "the binding holds only for the value it was made from";
    // Carol was only found by name, never bound, so renaming her leaves the value "carol" without
    // a match.
    dynamic_cast<HTarget*>(carol)->SetProperty("Name", "caroline");
    EXPECT_EQ(WorkerOf(number), 0u);
    Bind(number);
    EXPECT_EQ(Record(number)->GetProperty("TaskWorkerUID")->IsEmpty(), true) << "an unresolved value unbinds";
}

TEST_F(DBTaskWorkersTest, UsersOutsideTheWorkerListAreNotFoundByName)
{
    HTarget* alice = NewUser("alice");
    const int32_t number = Task("alice");
    EXPECT_EQ(WorkerOf(number), 0u);
    List(alice);
    // The same unbound record now resolves: the list is read at the time of the question.
    EXPECT_EQ(WorkerOf(number), alice->GetID());
    EXPECT_EQ(FindWorkerUserByName(FindTaskRoot(inner), HValue().SetString("ALICE")), alice->GetID());
    static_cast<HTarget*>(inner)->RemoveObject("TaskRoot");
    EXPECT_EQ(WorkerOf(number), 0u) << "without tasks nobody works";
}

} // namespace
