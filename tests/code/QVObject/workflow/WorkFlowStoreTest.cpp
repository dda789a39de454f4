// The request side's store tree: who reads a request, the current type,
// the lookups that make what they return, and the request count limit.
#include <functional>

#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "QVObject/workflow/HWorkFlowCollection.h"
#include "objects/btree/HTreeSet.h"
#include "objects/model/SharedValues.h"

namespace {

// Fixture for the whole document. A test sets the viewer with As, and a later As replaces it, so
// each expectation holds for the user set last before it.
class WorkFlowStore : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        // Six, because the table below reaches up to people[5].
        MakePeople(6);
    }
    // Leaves the viewer set after it returns; a null viewer stands for a guest. The answer is
    // whether the property is empty, so its value plays no part.
    bool Readable(HObject* work, HObject* viewer)
    {
        As(viewer);
        return !work->GetProperty("Readable")->IsEmpty();
    }
};

// One row of the table. The request is built by a function because people and the store exist only
// once SetUp has run; the row itself is made long before that.
struct ReadCase {
    const char* name;
    // Builds the request and names the viewer (a place in people, 0: guest).
    std::function<HWorkFlowWork*(WorkFlowStore&, int& viewer)> build;
    bool readable;
};

// Each row runs as a test of its own with its own SetUp, so managers and folders are set afresh in
// each builder.
class ReadableCases : public WorkFlowStore, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadableCases, FollowsTheFiveTestsInOrder)
{
    int viewer = 0;
    // Must stay a statement of its own: build also writes viewer, which the next line reads, and
    // the order in which call arguments are evaluated is not fixed.
    HWorkFlowWork* work = GetParam().build(*this, viewer);
    // Viewer numbers start at 1, so 5 means people[4]; 0 must be caught before the subtraction.
    // The row's name is printed because the generated test names carry only an index.
    EXPECT_EQ(Readable(work, viewer == 0 ? nullptr : people[viewer - 1]), GetParam().readable) << GetParam().name;
}

// U1 applies; U2 and U3 handle; U4 is a manager in the restricted cases;
// U5 is a stranger.
const ReadCase kReadCases[] = {
    {"the applicant outside the route",
     [](WorkFlowStore& t, int& v) { v = 1; t.SetRootManagers({}); return t.NewWork(t.people[0], "S:2"); }, true},
    {"a member of a later step",
     [](WorkFlowStore& t, int& v) { v = 3; t.SetRootManagers({}); return t.NewWork(t.people[0], "S:2 | D*P:0,3"); },
     true},
    {"the one handler of an older step",
     [](WorkFlowStore& t, int& v) {
         v = 2;
         t.SetRootManagers({});
         // The route names user 3 on purpose. Once the step is rewritten below, user 2 can be
         // found only through the step's UID.
         HWorkFlowWork* work = t.NewWork(t.people[0], "S:3");
         auto* step = InterfaceOf<HTarget>(InterfaceOf<HCollection>(work->GetObject("Titles"))->GetHead());
         // With Members gone, the single UID is the only thing left in the step that names a
         // handler.
         step->RemoveObject("Members");
         step->SetProperty("UID", WorkFlowTest::Id(t.people[1]));
         return work;
     },
     true},
    {"a replaced handler",
     [](WorkFlowStore& t, int& v) {
         v = 5;
         t.SetRootManagers({});
         HWorkFlowWork* work = t.NewWork(t.people[0], "S:2");
         // User 5 is not in the route "S:2"; the change record alone makes the request readable.
         t.AddChange(work, t.people[4], 1700000000);
         return work;
     },
     true},
    {"a stranger in the restricted mode",
     [](WorkFlowStore& t, int& v) { v = 5; t.SetRootManagers({t.people[3]}); return t.NewWork(t.people[0], "S:2"); },
     false},
    {"a guest", [](WorkFlowStore& t, int& v) { v = 0; return t.NewWork(t.people[0], "S:2"); }, false},
    // The open mode makes everybody a manager of the definitions, not of
    // other users' requests.
    {"a stranger in the open mode, request without form",
     [](WorkFlowStore& t, int& v) { v = 5; return t.NewWork(t.people[0], "S:2"); }, false},
    {"a stranger in the open mode, form in no folder",
     [](WorkFlowStore& t, int& v) { v = 5; return t.NewWork(t.people[0], "S:2", t.NewForm("F", nullptr)); }, false},
    {"a manager named in the open mode, form in no folder",
     [](WorkFlowStore& t, int& v) {
         v = 5;
         // Writes the Managers set directly instead of calling SetRootManagers, so the open mode
         // stays on while user 5 is named.
         t.SetIds(GetRoot(), "Managers", {t.people[4]});
         return t.NewWork(t.people[0], "S:2", t.NewForm("F", nullptr));
     },
     true},
    {"open mode, form in a folder the viewer does not manage",
     [](WorkFlowStore& t, int& v) {
         v = 5;
         // Folder D is managed by user 4, while the viewer is user 5.
         return t.NewWork(t.people[0], "S:2", t.NewForm("F", t.NewFolder("D", {t.people[3]})));
     },
     false},
    {"a manager of the form's folder",
     [](WorkFlowStore& t, int& v) {
         v = 4;
         // User 4 is named both at the root and in folder D. The next two rows take away one of
         // these each, and either loss makes the request unreadable.
         t.SetRootManagers({t.people[3]});
         return t.NewWork(t.people[0], "S:2", t.NewForm("F", t.NewFolder("D", {t.people[3]})));
     },
     true},
    {"a folder manager who is no workflow manager",
     [](WorkFlowStore& t, int& v) {
         v = 4;
         t.SetRootManagers({t.people[5]});
         return t.NewWork(t.people[0], "S:2", t.NewForm("F", t.NewFolder("D", {t.people[3]})));
     },
     false},
    {"a manager of another folder",
     [](WorkFlowStore& t, int& v) {
         v = 4;
         t.SetRootManagers({t.people[3]});
         // Managing some folder is not enough; the form lies in D, which user 6 manages.
         t.NewFolder("Other", {t.people[3]});
         return t.NewWork(t.people[0], "S:2", t.NewForm("F", t.NewFolder("D", {t.people[5]})));
     },
     false},
    {"a manager of another folder holding a current type",
     [](WorkFlowStore& t, int& v) {
         v = 4;
         t.SetRootManagers({t.people[3]});
         HWorkFlowWork* work = t.NewWork(t.people[0], "S:2", t.NewForm("F", t.NewFolder("D", {t.people[5]})));
         // Same setup as the row before, which is unreadable; the stored type alone turns the
         // result. Type 0 counts as held.
         t.SetType(work, t.people[3], 0);
         return work;
     },
     true},
    {"a stranger holding a current type",
     [](WorkFlowStore& t, int& v) {
         v = 5;
         t.SetRootManagers({});
         HWorkFlowWork* work = t.NewWork(t.people[0], "S:2");
         t.SetType(work, t.people[4], 2);
         return work;
     },
     true},
    {"a stranger whose current type is another user's",
     [](WorkFlowStore& t, int& v) {
         v = 5;
         t.SetRootManagers({});
         HWorkFlowWork* work = t.NewWork(t.people[0], "S:2");
         // The type is stored for user 2, so it gives user 5 nothing.
         t.SetType(work, t.people[1], 0);
         return work;
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Viewers, ReadableCases, ::testing::ValuesIn(kReadCases));

TEST_F(WorkFlowStore, CurrentTypeIsTheStoredValueOrMinusOne)
{
    HWorkFlowWork* work = NewWork(people[0], "S:2 | D*S:3");
    As(people[1]);
    // User 2 handles the first step and still gets -1, as only a stored type counts. The
    // lower-case name also shows that property lookup ignores case.
    EXPECT_EQ(work->GetProperty("currenttype")->GetInt(), -1);
    SetType(work, people[1], 0);
    // 0 is a real type and must stay distinct from -1, the answer for none.
    EXPECT_EQ(work->GetProperty("CurrentType")->GetInt(), 0);
    SetType(work, people[1], 3);
    EXPECT_EQ(work->GetProperty("CurrentType")->GetInt(), 3);
    As(people[2]);
    EXPECT_EQ(work->GetProperty("CurrentType")->GetInt(), -1);
    As(nullptr);
    EXPECT_EQ(work->GetProperty("CurrentType")->GetInt(), -1);
}

TEST_F(WorkFlowStore, StoredPropertiesReadThrough)
{
    HWorkFlowWork* work = NewWork(people[0], "S:2");
    work->SetProperty("Subject", "経費精算");
    EXPECT_STREQ(work->GetProperty("Subject")->GetString(), "経費精算");
    // An unknown name gives an empty value, not a null pointer.
    EXPECT_TRUE(work->GetProperty("Missing")->IsEmpty());
    As(people[0]);
    EXPECT_FALSE(work->GetProperty("READABLE")->IsEmpty());
    EXPECT_TRUE(work->GetProperty("")->IsEmpty());
}

TEST_F(WorkFlowStore, RequestsAndTheSetComeBackFromTheStore)
{
    HWorkFlowWork* work = NewWork(people[0], "S:2 | D*P:3,4");
    // Taken before the close, since the request has to be looked up anew in the reopened store.
    const uint32_t id = work->GetID();
    ASSERT_TRUE(workflow.Commit(0));
    ASSERT_TRUE(workflow.Close(nullptr));
    HDatabaseException error(0);
    ASSERT_TRUE(workflow.Open((scratch / "workflow.odbx").c_str(), 3, &error, 0, nullptr));
    // The cast checks that the set comes back as its own class and not as a plain collection.
    EXPECT_NE(dynamic_cast<HWorkFlowCollection*>(FindCollection()), nullptr);
    HWorkFlowWork* again = GetWork(id);
    // User 4 appears only in the second step, so the stored route must have survived the
    // reopening.
    As(people[3]);
    EXPECT_FALSE(again->GetProperty("Readable")->IsEmpty());
}

TEST_F(WorkFlowStore, LookupFailuresHaveTheirCodes)
{
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetWork(999); }), 501);
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetPersonalWorkFlow(); }), 10102);
    system.storeHidden = true;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetCollection(); }), 405);
    // Restored so that the next failure comes from the missing draft and not from the hidden
    // store.
    system.storeHidden = false;
    system.hasDraft = false;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetEditingWork(); }), 501);
    EXPECT_FALSE(HasWorkDraft());
}

TEST_F(WorkFlowStore, FindCollectionNeverCreates)
{
    EXPECT_EQ(FindCollection(), nullptr);
    // The lookup must leave the store unchanged; GetCollection below is what creates the set.
    EXPECT_FALSE(workflow.HasChanges());
    EXPECT_NE(GetCollection(), nullptr);
    EXPECT_EQ(FindCollection(), GetCollection());
}

TEST_F(WorkFlowStore, UserEntriesAreMadeOnceWithTheirUID)
{
    const uint32_t user = people[1]->GetID();
    HTarget* entry = GetWorkFlowUser(user);
    EXPECT_EQ(entry->GetProperty("UID")->GetDWord(), user);
    EXPECT_EQ(GetWorkFlowUser(user), entry);
    HTarget* boxes = GetWorkBoxes(user);
    EXPECT_NE(boxes, entry);
    EXPECT_EQ(GetWorkBoxes(user), boxes);
    EXPECT_NE(GetWorkFlowUser(people[2]->GetID()), entry);
    const uint32_t entryID = entry->GetID();
    ASSERT_TRUE(workflow.Commit(0));
    // Compares IDs rather than pointers, so the check is about the stored entry.
    EXPECT_EQ(GetWorkFlowUser(user)->GetID(), entryID);
}

TEST_F(WorkFlowStore, PersonalAndEditingDraftsBelongToTheirOwners)
{
    As(people[0]);
    HObject* drafts = GetDraftWorks();
    EXPECT_NE(dynamic_cast<HTreeSet*>(drafts), nullptr);
    EXPECT_EQ(GetPersonalWorkFlow()->GetObject("DraftWorks"), drafts);
    As(people[1]);
    EXPECT_NE(GetDraftWorks(), drafts);
    // User 2 has no draft until GetEditingWork makes one; asking does not create it.
    EXPECT_FALSE(HasWorkDraft());
    HTarget* editing = GetEditingWork();
    EXPECT_EQ(GetWorkDraftRoot()->GetObject("Work"), editing);
    EXPECT_TRUE(HasWorkDraft());
}

TEST_F(WorkFlowStore, RouteChangeSwitch)
{
    EXPECT_FALSE(IsRouteChangeAllowed());
    GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(1));
    EXPECT_TRUE(IsRouteChangeAllowed());
}

TEST_F(WorkFlowStore, CountLimitStopsAtTheLimit)
{
    // The check fails once the count reaches the limit: with a limit of 2 it passes at 0 and 1
    // requests and throws at 2. Raising the limit to 3 lets the same 2 requests pass.
    system.workFlowCount = 2;
    CheckWorkCount();
    NewWork(people[0], "S:2");
    CheckWorkCount();
    NewWork(people[0], "S:2");
    const int code = ThrownCode<HWorkFlowException>([] { CheckWorkCount(); });
    EXPECT_EQ(code, 16332);
    system.workFlowCount = 3;
    CheckWorkCount();
}

TEST_F(WorkFlowStore, WorkFlowExceptionNamesItself)
{
    try {
        CheckWorkCount();
        // A limit of 0 does not mean unlimited: it throws even with no requests.
        system.workFlowCount = 0;
        CheckWorkCount();
        FAIL();
    } catch (const HServerException& e) {
        EXPECT_STREQ(e.GetName(), "WorkFlowException");
        EXPECT_EQ(e.GetCode(), 16332);
    }
}

} // namespace
