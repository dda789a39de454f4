// Who may read, change and manage a project, the lookups of the project
// tree, and the last-change record with its purge of read marks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProjectTestSupport.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectMarks.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

// Checks the project rights and lookups by switching the acting user and asking again. The helpers
// pick who acts, turn on the access setting and lay task marks; the tests then compare answers,
// thrown codes and the stored records. Two kinds of call are told apart throughout: questions that
// answer true or false, and required rights that throw a code. The acting user is shared state and
// stays set until the next switch, so each check depends on the last switch before it.
class ProjectAccessTest : public ProjectTest {
protected:
    // The values index people, kRoleNames and the six answers or codes in each table row, so a
    // role added or moved here must be added or moved in all of them.
    enum Role { kGuest, kOutsider, kMember, kCreator, kLeader, kAdmin };
    static constexpr const char* kRoleNames[] = {"guest", "outsider", "member", "creator", "leader", "admin"};

    void ActAs(Role role)
    {
        // The guest is a null user rather than a user without rights.
        HTarget* const people[] = {nullptr, outsider, member, creator, leader, admin};
        As(people[role], role == kAdmin);
    }
    void RestrictAccess() { store.GetRoot()->SetProperty("Access", "1"); }

    // Gives the user a task mark at time 500 in the project.
    void MarkTask(HProject* project, HObject* user, HObject* task)
    {
        // GetProjectMember makes the user's record in the project when there is none, so this also
        // works for a user who has not been marked before.
        HTarget* own = GetProjectMember(project, user->GetID());
        InterfaceOf<HVector>(GetChildObject(own, "TaskNotified", IFACE_VECTOR, "Items"))->Add(IdValue(task->GetID()));
        // The time is kept apart from the id list, keyed by the task's id. It is what a later read
        // time is compared with.
        InterfaceOf<HRecord>(GetChildObject(own, "TNTS", IFACE_RECORD, "Record"))
            ->SetValue(task->GetID(), HValue().SetTimeStamp(500));
        // Without the project in the user's own list IsTaskNotified answers no, even with the mark
        // in place.
        AddNotifiedProject(Pid(project), user->GetID());
    }
    std::vector<uint32_t> NotifiedProjects(HObject* user)
    {
        // The Find lookup makes no record, so a user who was never marked and one whose list has
        // been emptied both give an empty result.
        HTarget* record = FindUserProjectRecord(user->GetID());
        return record ? GetVectorIds(record->GetObject("Notify")) : std::vector<uint32_t>{};
    }
};

TEST_F(ProjectAccessTest, QuestionsAnswerByRoleOnAPrivateProject)
{
    RestrictAccess();
    // Both settings are needed for a refusal: Private has no effect while Access is unset, and
    // with Access set an open project can still be read by others.
    plan->SetProperty("Private", "1");
    const uint32_t pid = Pid(plan);
    // The answers stand in the order of Role. The leader manages the project yet may neither read
    // nor change it, and the administrator gets no from each question, because his pass belongs to
    // the Require calls and not to these.
    const struct {
        const char* question;
        std::function<bool()> ask;
        bool answers[6];
    } cases[] = {
        {"read", [&] { return IsAccessible(pid); }, {false, false, true, true, false, false}},
        {"modify", [&] { return IsAccessModify(pid); }, {false, false, true, true, false, false}},
        {"manage", [&] { return IsAccessManage(pid); }, {false, false, false, true, true, false}},
    };
    for (const auto& c : cases) {
        for (int role = kGuest; role <= kAdmin; ++role) {
            // The role is set before the question is asked, since the lambdas hold only the
            // project id and take the user from the session.
            ActAs(static_cast<Role>(role));
            EXPECT_EQ(c.ask(), c.answers[role]) << c.question << " as " << kRoleNames[role];
        }
    }
}

// Each change of another user's project is refused before anything is
// written: 10102 for a guest, 10103 without the right; the administrator
// passes.
TEST_F(ProjectAccessTest, RequiredRightsRefuseWithoutAChange)
{
    RestrictAccess();
    plan->SetProperty("Private", "1");
    const uint32_t pid = Pid(plan);
    // A code of -1 means that nothing was thrown. The last column is where these calls differ from
    // the questions: the administrator is let through although IsAccessible, IsAccessModify and
    // IsAccessManage answer no for him.
    const struct {
        const char* call;
        std::function<void()> run;
        int codes[6];
    } cases[] = {
        {"Update", [&] { Touch(pid); }, {10102, 10103, -1, -1, 10103, -1}},
        {"read", [&] { RequireProjectRead(pid); }, {10102, 10103, -1, -1, 10103, -1}},
        {"manage", [&] { RequireProjectManage(pid); }, {10102, 10103, 10103, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        for (int role = kGuest; role <= kAdmin; ++role) {
            ActAs(static_cast<Role>(role));
            EXPECT_EQ(Code(c.run), c.codes[role]) << c.call << " as " << kRoleNames[role];
        }
    }
    // A member has the right on plan, but an id without a project gives 501, not the 10103 of a
    // refused right.
    ActAs(kMember);
    EXPECT_EQ(Code([&] { Touch(pid + 1000); }), 501);
}

TEST_F(ProjectAccessTest, UpdateRecordsTheActingUser)
{
    As(member);
    // The recorded time is the request's and not the clock's, which lets the test compare it
    // exactly.
    system.requestTime = 1700001234;
    Touch(Pid(plan));
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), 1700001234);
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTag(), HValue::kTimeStamp);
    EXPECT_STREQ(plan->GetProperty("LastModifier")->GetString(), "Member");
    EXPECT_EQ(plan->GetProperty("LastMID")->GetDWord(), member->GetID());
}

TEST_F(ProjectAccessTest, WithoutAccessSettingEveryUserReadsEveryProject)
{
    plan->SetProperty("Private", "1");
    // The administrator acts here without his flag, so he passes as an ordinary user.
    for (HObject* user : {outsider, leader, admin}) {
        As(user);
        EXPECT_TRUE(IsAccessible(Pid(plan)));
    }
    // A guest is refused even with the setting off, while the same question put for user id 0 says
    // yes. The check for a guest is therefore not part of the answer IsAccessibleFor gives, and
    // its callers must not expect it.
    As(nullptr);
    EXPECT_FALSE(IsAccessible(Pid(plan)));
    EXPECT_TRUE(IsAccessibleFor(Pid(plan), 0));
}

// Readable as every project is without the setting, a project that is not
// there still gives no reader a record of it.
TEST_F(ProjectAccessTest, AProjectThatIsNotThereIsNotRead)
{
    const uint32_t missing = Pid(plan) + 1000;
    ActAs(kMember);
    EXPECT_EQ(Code([&] { RequireProjectRead(missing); }), 501);
    EXPECT_EQ(Code([&] { SetRead(missing, 5); }), 501);
    EXPECT_EQ(Code([&] { OpenFolder(missing, 5); }), 501);
    // For a guest the code is 10102 and not 501: he is turned away before he learns whether the
    // project exists.
    ActAs(kGuest);
    EXPECT_EQ(Code([&] { RequireProjectRead(missing); }), 10102);
}

TEST_F(ProjectAccessTest, PrivateProjectStaysReadableByItsCreatorAfterLeaving)
{
    RestrictAccess();
    // Leading a project does not make a private one readable, so it is as creator that outsider
    // gets his yes here.
    HProject* own = NewProject("Own", outsider, outsider, {}, true);
    EXPECT_TRUE(IsAccessibleFor(Pid(own), outsider->GetID()));
    EXPECT_FALSE(IsAccessibleFor(Pid(own), member->GetID()));
    HProject* open = NewProject("Open", outsider, outsider, {});
    EXPECT_TRUE(IsAccessibleFor(Pid(open), member->GetID()));
}

TEST_F(ProjectAccessTest, ADeletedLeaderGivesNobodyTheManagerRight)
{
    // Only the user is removed; the test leaves the project as it is. The pointer is cleared
    // because the user is gone from the list.
    users->RemoveByID(leader->GetID());
    leader = nullptr;
    for (HObject* user : {outsider, member}) {
        As(user);
        EXPECT_FALSE(IsAccessManage(Pid(plan)));
    }
    As(creator);
    EXPECT_TRUE(IsAccessManage(Pid(plan)));
    AsAdmin();
    EXPECT_EQ(Code([&] { RequireProjectManage(Pid(plan)); }), -1);
}

TEST_F(ProjectAccessTest, MembershipFollowsTheEntrysUsers)
{
    EXPECT_TRUE(IsProjectMember(Pid(plan), member->GetID()));
    EXPECT_FALSE(IsProjectMember(Pid(plan), leader->GetID()));
    // For an unknown project the membership question answers no, whereas IsAccessModify throws
    // 501.
    EXPECT_FALSE(IsProjectMember(Pid(plan) + 1000, member->GetID()));
    EXPECT_EQ(ThrownCode<HToolsException>([&] { IsAccessModify(Pid(plan) + 1000); }), 501);
}

TEST_F(ProjectAccessTest, LookupsMakeWhatTheyPromiseAndNothingElse)
{
    EXPECT_EQ(GetProject(Pid(plan), false), plan);
    // The three ways to look up an unknown id: GetProject with false throws, FindProject returns
    // null, and GetProject with true makes the project under the id asked for, so that the next
    // plain lookup finds it.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetProject(4242, false); }), 501);
    EXPECT_EQ(FindProject(4242), nullptr);
    HProject* made = GetProject(4242, true);
    EXPECT_EQ(made->GetProperty("PID")->GetInt(), 4242);
    EXPECT_EQ(GetProject(4242, false), made);
    EXPECT_EQ(GetProjectList(), projects);

    EXPECT_EQ(FindProjectMember(plan, outsider->GetID()), nullptr);
    // A record in the project does not need membership: outsider gets one, filled with his id and
    // name, and the second call returns the same object. An id without a user throws instead of
    // leaving a nameless record.
    HTarget* own = GetProjectMember(plan, outsider->GetID());
    EXPECT_EQ(own->GetProperty("UID")->GetDWord(), outsider->GetID());
    EXPECT_STREQ(own->GetProperty("Name")->GetString(), "Outsider");
    EXPECT_EQ(GetProjectMember(plan, outsider->GetID()), own);
    EXPECT_EQ(Code([&] { GetProjectMember(plan, 777777); }), 501);

    EXPECT_EQ(FindUserProjectRecord(member->GetID()), nullptr);
    HTarget* record = GetUserProjectRecord(member->GetID());
    EXPECT_EQ(FindUserProjectRecord(member->GetID()), record);

    // The personal record belongs to the acting user and lies in the main store, not in the
    // project store. Without a user there is nobody to make it for, hence the 501 below.
    As(member);
    EXPECT_EQ(FindPersonalProject(Pid(plan)), nullptr);
    HTarget* personal = GetPersonalProject(Pid(plan));
    EXPECT_EQ(FindPersonalProject(Pid(plan)), personal);
    EXPECT_EQ(personal->GetStore(), &main);
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetPersonalProject(Pid(plan)); }), 501);

    EXPECT_NE(InterfaceOf<HCollection>(GetProjectItems(Pid(plan))), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetProjectDoc(Pid(plan), 5); }), 501);
    // Kept for the end, because hiding the store makes even the existing project unfindable for
    // whatever follows.
    system.storeHidden = true;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetProject(Pid(plan), false); }), 501);
}

TEST_F(ProjectAccessTest, OwnerProjectIsFoundUpTheParents)
{
    // The task lies two levels down, so the search has to climb through the theme to reach the
    // project.
    HProjectTheme* theme = NewTheme(plan, plan, "Theme");
    HProjectTask* task = NewTask(plan, theme, "Task");
    EXPECT_EQ(GetOwnerProject(task), plan);
    EXPECT_EQ(GetOwnerProject(plan), plan);
    EXPECT_EQ(GetOwnerProject(nullptr), nullptr);
    HPersist* loose = store.CreateObject("Object");
    EXPECT_EQ(GetOwnerProject(loose), nullptr);
}

TEST_F(ProjectAccessTest, LastChangeDropsTheActorsReadMarksOnly)
{
    HProjectTask* task = NewTask(plan, plan, "Task");
    HProjectTask* unread = NewTask(plan, plan, "Unread");
    MarkTask(plan, member, task);
    MarkTask(plan, creator, task);
    As(member);
    // The read times hang on the acting user's personal project, so the switch to member must come
    // before this line.
    auto* read = InterfaceOf<HRecord>(GetChildObject(GetPersonalProject(Pid(plan)), "Read", IFACE_RECORD, "Record"));
    read->SetValue(task->GetID(), HValue().SetTimeStamp(500));
    // The mark was set at 500 and the task read at 500, and an equal time counts as read. The id,
    // its time and, as no mark is left, the project's place in the user's list go together.
    SetLastModified(plan, 1700000000);
    EXPECT_TRUE(GetVectorIds(FindProjectMember(plan, member->GetID())->GetObject("TaskNotified")).empty());
    EXPECT_FALSE(InterfaceOf<HRecord>(FindProjectMember(plan, member->GetID())->GetObject("TNTS"))
                     ->HasValue(task->GetID()));
    EXPECT_TRUE(NotifiedProjects(member).empty());
    EXPECT_EQ(NotifiedProjects(creator), std::vector<uint32_t>{Pid(plan)});

    // A mark marked again after the read stays.
    MarkTask(plan, member, unread);
    // Read at 499, marked at 500: the mark is newer than the read and survives, and with it the
    // project in the list.
    read->SetValue(unread->GetID(), HValue().SetTimeStamp(499));
    SetLastModified(plan, 1700000001);
    EXPECT_EQ(GetVectorIds(FindProjectMember(plan, member->GetID())->GetObject("TaskNotified")),
              std::vector<uint32_t>{unread->GetID()});
    EXPECT_EQ(NotifiedProjects(member), std::vector<uint32_t>{Pid(plan)});
}

TEST_F(ProjectAccessTest, MarkQuestionsNeedTheProjectInTheUsersList)
{
    HProjectTask* task = NewTask(plan, plan, "Task");
    As(member);
    EXPECT_FALSE(IsTaskNotified(Pid(plan), task->GetID(), member->GetID()));
    MarkTask(plan, member, task);
    EXPECT_TRUE(IsTaskNotified(Pid(plan), task->GetID(), member->GetID()));
    // The same id asked for as a document gives no: task marks and document marks are kept apart.
    EXPECT_FALSE(IsDocNotified(Pid(plan), task->GetID(), member->GetID()));
    RemoveNotifiedProject(Pid(plan), member->GetID());
    EXPECT_FALSE(IsTaskNotified(Pid(plan), task->GetID(), member->GetID()));
    // A listed project that is gone is an error, not a silent no.
    AddNotifiedProject(Pid(plan) + 1000, member->GetID());
    EXPECT_EQ(ThrownCode<HToolsException>([&] { IsTaskNotified(Pid(plan) + 1000, 1, member->GetID()); }), 501);
    // Nobody learns another user's marks in a project he may not read.
    MarkTask(plan, member, task);
    // The question is about member's marks, but the right to read is that of outsider, who asks.
    RestrictAccess();
    plan->SetProperty("Private", "1");
    As(outsider);
    EXPECT_FALSE(IsTaskNotified(Pid(plan), task->GetID(), member->GetID()));
}

TEST_F(ProjectAccessTest, NotifiedProjectListsKeepEachProjectOnceInDescendingOrder)
{
    AddNotifiedProject(3, member->GetID());
    AddNotifiedProject(9, member->GetID());
    AddNotifiedProject(3, member->GetID());
    AddNotifiedProject(5, member->GetID());
    // Adding 3, 9, 3, 5 ends as 9, 5, 3: the second 3 adds nothing and 5 lands between the others.
    // The ids need no project behind them.
    EXPECT_EQ(NotifiedProjects(member), (std::vector<uint32_t>{9, 5, 3}));
    EXPECT_STREQ(InterfaceOf<HPersist>(FindUserProjectRecord(member->GetID())->GetObject("Notify"))->ClassName(),
                 "ProjectValues");
}

} // namespace
