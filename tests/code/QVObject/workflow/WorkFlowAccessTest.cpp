// Who may change the workflow definitions and manager settings: each
// operation as a guest, a user who manages nothing, a manager of another
// folder, then as the folder's manager or the administrator, who succeed.
// Every refusal leaves the store as it was.
#include <functional>

#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowDelete.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowHandle.h"
#include "QVObject/workflow/WorkFlowSend.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "TXTools/values/HDate.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "common/StoreSnapshot.h"

namespace {

// Runs permission-sensitive workflow calls under different logins and compares the code each one
// throws with the expected one. The fixture builds two folders with different managers, then
// forms, an item, titles and a request, and commits them. Most tests go through Code, which
// commits, takes a snapshot, switches the login, runs the call and checks that a refusal changed
// nothing. The login, the post flag and the parameter list are shared state, and a call that
// succeeds keeps its effect for the rest of the test. Refused actors are therefore tried before
// the one whose success would alter what they are refused.
enum Actor { kGuest, kSecond, kOtherManager, kFolderManager, kAdmin };

class WorkFlowAccess : public WorkFlowTest {
public:
    void SetUp() override
    {
        // The base fixture must be ready before any of the stores or people are touched.
        WorkFlowTest::SetUp();
        MakePeople(4);  // U1 applies, U2 manages nothing, U3 manages Other, U4 manages Mine
        ASSERT_TRUE(main.Commit(0));
        SetRootManagers({people[2], people[3]});
        mine = NewFolder("Mine", {people[3]});
        other = NewFolder("Other", {people[2]});
        form = NewForm("Form", mine);
        second = NewForm("Second", mine);
        used = NewForm("Used", mine);
        work = NewWork(people[0], "S:2", used)->GetID();
        // The item and the titles go through the same checked calls the tests exercise, so they
        // need a login with rights. The administrator is used here, and As(nullptr) below drops
        // him again so that no test starts with his rights by accident.
        As(people[0], true);
        item = AddItem(form->GetID(), "File", Named());
        InterfaceOf<HVector>(GetTitleNames())->Add(HValue().SetString("課長"));
        // Keeps the id of the first of two titles. ModifyTitle, DeleteTitle and MoveTitle in the
        // table address this one, while the second stays unnamed beside it.
        title = AddTitle(form->GetID(), "Other", 0, 0, {}, 0);
        AddTitle(form->GetID(), "Other", 0, 0, {}, 0);
        As(nullptr);
        ASSERT_TRUE(workflow.Commit(0));
    }
    void ActAs(Actor actor)
    {
        // Indexed by Actor, so the order must follow the enum: kOtherManager is 2 and gives
        // people[2], kAdmin is 4 and gives people[0] with the administrator flag. The -1 of the
        // guest is never used as an index, because the conditional below picks nullptr first.
        static const int kPlaces[] = {-1, 1, 2, 3, 0};
        As(actor == kGuest ? nullptr : people[kPlaces[actor]], actor == kAdmin);
    }
    // The code the call throws as the actor (-1: none); a refusal must
    // leave the store unchanged.
    int Code(Actor actor, const std::function<void()>& call)
    {
        // Committing first puts the work of earlier steps behind the snapshot, so that only what
        // this call does can count as a change.
        EXPECT_TRUE(workflow.Commit(0));
        const StoreSnapshot before(workflow);
        ActAs(actor);
        // The login stays on this actor after the return; code that follows and needs another user
        // has to call As itself.
        const int code = ThrownCode<HToolsException>(call);
        if (code != -1) {
            EXPECT_TRUE(before.Unchanged()) << "actor " << actor << " refused with " << code;
        }
        return code;
    }

    // The parameters of an item named "x".
    HProperties& Named()
    {
        // The list belongs to the shared host, so it is emptied and refilled on each use. The
        // returned reference is that same list: a later call of Named or another DeleteAll changes
        // what an earlier caller still holds.
        host.parameters.DeleteAll();
        host.parameters.Add("Name")->GetValue().SetString("x");
        return host.parameters;
    }

    HTarget* mine = nullptr;
    uint32_t item = 0;
    uint32_t title = 0;
    HTarget* other = nullptr;
    HTarget* form = nullptr;
    HTarget* second = nullptr;
    HTarget* used = nullptr;
    uint32_t work = 0;
    HWorkFlowWork* sent = nullptr;
};

struct Operation {
    const char* name;
    // Takes the fixture as an argument because the table is built before any test object exists.
    // Ids such as t.form->GetID() are read when the call runs, so they belong to the fixture of
    // the running test.
    std::function<void(WorkFlowAccess&)> call;
    // The code of a manager of another folder: he passes what needs only a
    // workflow manager.
    int otherManager;
};

// Each entry is called four times in one test, by three refused actors and then by the permitted
// one, so it must set up its own arguments every time. An entry may destroy its target, as
// DeleteForm does, because the success comes last and the next test builds a new fixture.
const Operation kOperations[] = {
    {"AddFolder with a form of Mine", [](WorkFlowAccess& t) { AddFolder("New", {t.form->GetID()}, {}); }, 16308},
    {"ModifyFolder", [](WorkFlowAccess& t) { ModifyFolder(t.mine->GetID(), "Renamed", {}, {}); }, 16308},
    {"DeleteFolder", [](WorkFlowAccess& t) { DeleteFolder(t.mine->GetID()); }, 16308},
    {"AddForm into Mine", [](WorkFlowAccess& t) { AddForm("New", t.mine->GetID(), ""); }, 16308},
    {"ModifyForm", [](WorkFlowAccess& t) { ModifyForm(t.form->GetID(), "Renamed", t.mine->GetID(), "x"); }, 16308},
    {"CopyForm", [](WorkFlowAccess& t) { CopyForm(t.form->GetID(), "Copy", t.mine->GetID(), ""); }, 16308},
    {"SetFormDetail", [](WorkFlowAccess& t) { SetFormDetail(t.form->GetID(), "memo"); }, 16308},
    {"SetFormSubject",
     [](WorkFlowAccess& t) { SetFormSubject(t.form->GetID(), "件名", "", HValue().SetInt(1)); }, 16308},
    {"DeleteForm", [](WorkFlowAccess& t) { DeleteForm(t.form->GetID()); }, 16308},
    {"DeleteForm in use", [](WorkFlowAccess& t) { DeleteForm(t.used->GetID()); }, 16308},
    {"MoveForm", [](WorkFlowAccess& t) { MoveForm(false, t.form->GetID(), t.mine->GetID()); }, 16308},
    {"AddTitle", [](WorkFlowAccess& t) { AddTitle(t.form->GetID(), "Decision", 0, 0, {}, 0); }, 16308},
    {"ModifyTitle", [](WorkFlowAccess& t) { ModifyTitle(t.form->GetID(), t.title, 0, 1, {}, 0); }, 16308},
    {"DeleteTitle", [](WorkFlowAccess& t) { DeleteTitle(t.form->GetID(), t.title); }, 16308},
    {"MoveTitle", [](WorkFlowAccess& t) { MoveTitle(false, t.form->GetID(), t.title); }, 16308},
    {"ReorderTitles", [](WorkFlowAccess& t) { ReorderTitles({}, 0, {}, t.form->GetID()); }, 16308},
    {"AddItem", [](WorkFlowAccess& t) { AddItem(t.form->GetID(), "Text", t.Named()); }, 16308},
    {"ModifyItem", [](WorkFlowAccess& t) { ModifyItem(t.form->GetID(), t.item, "Text", t.Named()); }, 16308},
    {"CopyItems",
     [](WorkFlowAccess& t) {
         // Passes the item's id under "IID" in the shared list. It is rebuilt inside the call,
         // since other entries and Named use the same list for "Name".
         t.host.parameters.DeleteAll();
         t.host.parameters.Add("IID")->GetValue().SetInt(static_cast<int32_t>(t.item));
         CopyItems(t.form->GetID(), "2", t.host.parameters);
     },
     16308},
    {"MoveItems", [](WorkFlowAccess& t) { MoveItems(true, t.form->GetID(), t.Named()); }, 16308},
    {"WorkDelete", [](WorkFlowAccess& t) { WorkDelete(t.work, true, true, true); }, 16308},
    {"DeleteOldWorks of Used",
     [](WorkFlowAccess& t) {
         int32_t more = 0;
         // The deadlines outlive a single call, and this entry runs four times in a row; resetting
         // them lets each actor's call start from the same state. The date in 2100 lies after the
         // request made in SetUp, so the request counts as old.
         ResetDeleteOldWorksDeadlines();
         DeleteOldWorks(static_cast<int32_t>(t.used->GetID()), HDate{2100, 1, 1}, more);
     },
     16308},
};

// Combines each table entry with both permitted actors, so the 22 entries give 44 tests. The
// success of the folder's manager and that of the administrator are thus each checked on an
// untouched fixture.
class DefinitionRights : public WorkFlowAccess,
                         public ::testing::WithParamInterface<std::tuple<Operation, Actor>> {};

TEST_P(DefinitionRights, OnlyManagersOfTheFolderChangeIt)
{
    const auto& [operation, allowed] = GetParam();
    SCOPED_TRACE(operation.name);
    auto call = [&] { operation.call(*this); };
    // Guests get 10102, the missing login, while a logged-in user without the right gets 16308.
    // The permitted actor comes last, because his call really changes or deletes the target.
    EXPECT_EQ(Code(kGuest, call), 10102);
    EXPECT_EQ(Code(kSecond, call), 16308);
    EXPECT_EQ(Code(kOtherManager, call), operation.otherManager);
    EXPECT_EQ(Code(allowed, call), -1);
}

INSTANTIATE_TEST_SUITE_P(Operations, DefinitionRights,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::Values(kFolderManager, kAdmin)));

TEST_F(WorkFlowAccess, MovingAFormNeedsTheTargetFolderToo)
{
    // The form lies in Mine and the call names Other as its folder. U4 manages only the source and
    // U3 only the destination, so each has half of what is needed and both are refused.
    auto call = [&] { ModifyForm(form->GetID(), "Form", other->GetID(), ""); };
    EXPECT_EQ(Code(kFolderManager, call), 16308);
    EXPECT_EQ(Code(kOtherManager, call), 16308);
    EXPECT_EQ(Code(kAdmin, call), -1);
}

TEST_F(WorkFlowAccess, AFolderWithoutFormsNeedsOnlyAWorkFlowManager)
{
    // The counterpart of the table's first entry: there U3 gets 16308 because the new folder would
    // take a form of Mine, here the form list is empty and his place among the managers is enough.
    EXPECT_EQ(Code(kSecond, [] { AddFolder("New", {}, {}); }), 16308);
    EXPECT_EQ(Code(kOtherManager, [] { AddFolder("New", {}, {}); }), -1);
}

TEST_F(WorkFlowAccess, DeletingNeedsAFormPost)
{
    // Both actors hold the right to delete, as the table tests show, so 14011 can only come from
    // the request not being a form post.
    system.formPost = false;
    EXPECT_EQ(Code(kAdmin, [&] { DeleteForm(form->GetID()); }), 14011);
    EXPECT_EQ(Code(kFolderManager, [&] { DeleteFolder(mine->GetID()); }), 14011);
}

TEST_F(WorkFlowAccess, ManagerSettingsAreTheAdministratorsOrAListedManagers)
{
    // The list repeats the two managers of SetUp, so U4 is still listed when the second call runs.
    // The call that names U2 stands last in the loop, after the refusals of U2 for the other call
    // have been checked.
    auto set = [&] { SetManagers(1, {people[2]->GetID(), people[3]->GetID()}); };
    auto modify = [&] { ModifyManager(people[1]->GetID(), true, {mine->GetID()}); };
    for (const auto& call : {std::function<void()>(set), std::function<void()>(modify)}) {
        EXPECT_EQ(Code(kGuest, call), 10102);
        EXPECT_EQ(Code(kSecond, call), 16308);
        system.formPost = false;
        EXPECT_EQ(Code(kFolderManager, call), 14011);
        // Switched back before the successes, and also for the next round of the loop, which
        // expects the login and rights codes first.
        system.formPost = true;
        EXPECT_EQ(Code(kFolderManager, call), -1);
        EXPECT_EQ(Code(kAdmin, call), -1);
    }
}

TEST_F(WorkFlowAccess, InTheOpenModeOnlyTheAdministratorRestricts)
{
    // Without "Authorize" the root is in the open mode. U4, who may change the settings in the
    // test above, is refused here although SetUp listed him.
    GetRoot()->RemoveProperty("Authorize");
    auto restrict = [&] { SetManagers(1, {people[1]->GetID()}); };
    EXPECT_EQ(Code(kSecond, restrict), 16308);
    EXPECT_EQ(Code(kFolderManager, restrict), 16308);
    EXPECT_EQ(Code(kAdmin, restrict), -1);
    As(people[1]);
    EXPECT_TRUE(IsManager());
}

TEST_F(WorkFlowAccess, UpdateManagersIsTheAdministrators)
{
    EXPECT_EQ(Code(kGuest, [] { UpdateManagers(); }), 10102);
    // The refusal is 10104 here, not 16308: being a manager of any kind does not help, the call
    // asks for the administrator.
    EXPECT_EQ(Code(kFolderManager, [] { UpdateManagers(); }), 10104);
    EXPECT_EQ(Code(kAdmin, [] { UpdateManagers(); }), -1);
}

TEST_F(WorkFlowAccess, AccessUnitsForRequests)
{
    // A local pointer that hides the fixture's id of the same name. The route "S:2" names U2, so
    // the last refusal below shows that a handler does not pass for the applicant.
    HWorkFlowWork* work = NewWork(people[0], "S:2", form);
    ASSERT_TRUE(workflow.Commit(0));
    EXPECT_EQ(Code(kGuest, [&] { RequireRequestReadable(work); }), 10102);
    EXPECT_EQ(Code(kOtherManager, [&] { RequireRequestReadable(work); }), 501);
    EXPECT_EQ(Code(kFolderManager, [&] { RequireRequestReadable(work); }), -1);
    EXPECT_EQ(Code(kSecond, [&] { RequireApplicant(work); }), 16308);
    As(people[0]);
    // Called directly: an exception here would fail the test, so no code needs comparing.
    RequireApplicant(work);
}

// Composing from another user's request and sending it again are the
// applicant's alone; whoever may read it is refused with 16308, anyone
// else as if it did not exist. Every refusal leaves both stores as they
// were.
TEST_F(WorkFlowAccess, BasingAndResendingAreTheApplicants)
{
    HTarget* routed = NewForm("Routed", mine);
    SetFormRoute(routed, "D*S:3");
    // Rebuilds the shared list for each step. While sent is null the "WID" is left out and the
    // request starts fresh from the form; once it is set, the same lambda bases the new one on the
    // sent request.
    auto params = [&](bool resend) -> HProperties& {
        host.parameters.DeleteAll();
        host.parameters.Add("ID")->GetValue() = Id(routed);
        if (sent)
            host.parameters.Add("WID")->GetValue() = Id(sent);
        host.parameters.Add("ReSend")->GetValue().SetInt(resend ? 1 : 0);
        return host.parameters;
    };
    As(people[0]);
    WorkCreate(params(false), {});
    sent = GetWork(WorkSend());
    As(people[2]);
    // Route step "S:3" is U3, who sends the request back. That puts it into the state from which
    // its applicant may send it again.
    ProcessHandle(sent->GetID(), HandleAction::SendBack, HValue(), 0, {});
    ASSERT_TRUE(workflow.Commit(0));
    ASSERT_TRUE(main.Commit(0));
    // Takes the user and the administrator flag apart, unlike Code, whose administrator is always
    // people[0] and therefore the applicant himself. It also compares the main store.
    auto code = [&](HObject* user, bool admin, const std::function<void()>& call) {
        EXPECT_TRUE(workflow.Commit(0));
        EXPECT_TRUE(main.Commit(0));
        const StoreSnapshot workflowBefore(workflow);
        const StoreSnapshot mainBefore(main);
        As(user, admin);
        const int thrown = ThrownCode<HToolsException>(call);
        if (thrown != -1) {
            EXPECT_TRUE(workflowBefore.Unchanged()) << thrown;
            EXPECT_TRUE(mainBefore.Unchanged()) << thrown;
        }
        return thrown;
    };
    auto base = [&] { WorkCreate(params(false), {}); };
    auto resend = [&] {
        WorkCreate(params(true), {});
        WorkRouteAll(params(true), true);
        WorkReSend();
    };
    for (const auto& call : {std::function<void()>(base), std::function<void()>(resend)}) {
        EXPECT_EQ(code(nullptr, false, call), 10102);
        EXPECT_EQ(code(people[1], false, call), 501);   // reads nothing of it
        EXPECT_EQ(code(people[1], true, call), 16308);  // the administrator reads it
        EXPECT_EQ(code(people[3], false, call), 16308); // the folder's manager reads it
        EXPECT_EQ(code(people[2], false, call), 16308); // its handler
    }
    // Runs after all refusals, because a successful resend changes the request they are tested on.
    EXPECT_EQ(code(people[0], false, resend), -1);
    EXPECT_EQ(sent->GetProperty("ReSent")->GetInt(), 1);
}

// The open mode (the default) makes everybody a manager of the
// definitions, but another user's request is read and deleted only by the
// users its route names, the managers named in the settings and the
// administrator: one user reads and deletes nothing of another's by id.
TEST_F(WorkFlowAccess, InTheOpenModeRequestsStayTheirUsers)
{
    GetRoot()->RemoveProperty("Authorize");
    // Emptied as well, since managers named in the settings may read and delete requests even in
    // the open mode, and U3 and U4 were named in SetUp.
    SetIds(GetRoot(), "Managers", {});
    ActAs(kSecond);
    ASSERT_TRUE(IsManager()) << "the open mode";
    struct Case {
        Actor actor;
        int read;    // RequireRequestReadable
        int remove;  // WorkDelete as the command calls it
    } cases[] = {
        {kSecond, 501, 16308},
        {kOtherManager, 501, 16308},
        {kFolderManager, -1, 16308},  // its handler, named as a manager nowhere
    };
    // The cast gives both list elements one type; a plain nullptr beside an HTarget* would not
    // compile in this loop.
    for (HTarget* formOf : {used, static_cast<HTarget*>(nullptr)}) {
        SCOPED_TRACE(formOf ? "in a folder" : "without form");
        HWorkFlowWork* request = NewWork(people[0], "S:4", formOf);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.actor);
            EXPECT_EQ(Code(c.actor, [&] { RequireRequestReadable(request); }), c.read);
            // "Readable" is filled by the first successful check. The refused actors must come
            // first in cases, since after U4 has read the request the property stays filled.
            EXPECT_EQ(request->GetProperty("Readable")->IsEmpty(), c.read != -1);
            EXPECT_EQ(Code(c.actor, [&] { WorkDelete(request->GetID(), true, true, true); }), c.remove);
        }
        EXPECT_EQ(Code(kAdmin, [&] { RequireRequestReadable(request); }), -1);
    }
    // Named in the settings, the folder's manager deletes it; so does the
    // administrator, and the applicant his own (of a form in no folder).
    SetIds(GetRoot(), "Managers", {people[3]});
    for (Actor actor : {kFolderManager, kAdmin}) {
        SCOPED_TRACE(actor);
        // A new request for each actor, because the deletion that is expected to succeed removes
        // it.
        const uint32_t id = NewWork(people[0], "S:4", used)->GetID();
        EXPECT_EQ(Code(actor, [&] { WorkDelete(id, true, true, true); }), -1);
        EXPECT_EQ(FindWork(id), nullptr);
    }
    const uint32_t own = NewWork(people[0], "S:4")->GetID();
    EXPECT_TRUE(workflow.Commit(0));
    As(people[0]);
    // Goes around Code, which could log in people[0] only as administrator; the deletion would
    // then succeed without proving that the applicant's own right is enough.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { WorkDelete(own, true, true, true); }), -1);
    EXPECT_EQ(FindWork(own), nullptr);
}

TEST_F(WorkFlowAccess, ComposingNeedsALogin)
{
    // The arguments are mostly meaningless, such as a draft id of 1 or parameters holding just a
    // name. The login is checked ahead of them, so every call must answer 10102 and no other code.
    const std::function<void()> calls[] = {
        [&] { WorkCreate(Named(), {}); },          [&] { WorkModify(Named(), {}, true); },
        [&] { WorkRouteAll(Named(), true); },      [] { WorkCheck(); },
        [] { WorkSend(); },                        [] { WorkReSend(); },
        [] { WorkDraft(); },                       [] { DraftWorkRemove(1); },
        [] { ClearWorkDraft(); },                  [] { SetStepMembers(1, {1}, "", true, true, false); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(Code(kGuest, call), 10102);
}

} // namespace
