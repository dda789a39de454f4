// Changes to a whole project: who may make them, the leader becoming a
// member, finishing, and deletion with what lies below the project.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectChanges.h"
#include "QVObject/project/ProjectMarks.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

class ProjectChangesTest : public ProjectTest {
protected:
    std::vector<uint32_t> Listed(HObject* user)
    {
        HTarget* record = FindUserProjectRecord(user->GetID());
        return record ? GetVectorIds(record->GetObject("Notify")) : std::vector<uint32_t>{};
    }
};

TEST_F(ProjectChangesTest, EachChangeRefusesGuestsAndUsersWithoutTheRight)
{
    const uint32_t pid = Pid(plan);
    struct Case {
        const char* name;
        std::function<void()> call;
        // Marks the calls open to ordinary members. The loop skips the member's turn for these,
        // and the success is checked after it with a text of its own.
        bool membersMay;
    };
    const Case cases[] = {
        {"ModifyManager", [&] { ModifyManager(pid, member->GetID()); }, false},
        {"Finish", [&] { Finish(pid); }, false},
        {"SetMessage", [&] { SetMessage(pid, "x"); }, true},
        {"Delete", [&] { DeleteProject(pid); }, false},
        {"DeleteAll", [&] { DeleteAllProjects(); }, false},
    };
    // The refusals must leave the project whole, since the deletions run here too and plan is
    // still used after the loop.
    for (const Case& c : cases) {
        As(nullptr);
        EXPECT_EQ(Code(c.call), 10102) << c.name;
        As(outsider);
        EXPECT_EQ(Code(c.call), 10103) << c.name;
        As(member);
        if (!c.membersMay) {
            EXPECT_EQ(Code(c.call), 10103) << c.name;
        }
    }
    As(member);
    EXPECT_EQ(Code([&] { SetMessage(pid, "今週の予定"); }), -1);
    EXPECT_STREQ(plan->GetProperty("Memo")->GetString(), "今週の予定");
    // The leader has the right, so these codes come from the user id passed in: 16221 for no user,
    // 501 for one that does not exist.
    As(leader);
    EXPECT_EQ(Code([&] { ModifyManager(pid, 0); }), 16221);
    EXPECT_EQ(Code([&] { ModifyManager(pid, 9999); }), 501);
}

// A new leader or a deletion comes only from the session's own form.
TEST_F(ProjectChangesTest, LeaderChangesAndDeletionsNeedThePostedForm)
{
    const uint32_t pid = Pid(plan);
    As(leader);
    // The leader may do each of these, so 14011 can only come from the form and not from his
    // rights.
    system.formPost = false;
    EXPECT_EQ(Code([&] { ModifyManager(pid, member->GetID()); }), 14011);
    EXPECT_EQ(Code([&] { DeleteProject(pid); }), 14011);
    EXPECT_EQ(Code([&] { DeleteAllProjects(); }), 14011);
    EXPECT_EQ(plan->GetProperty("LID")->GetDWord(), leader->GetID());
    EXPECT_NE(FindProject(pid), nullptr);
}

TEST_F(ProjectChangesTest, ANewLeaderBecomesAMember)
{
    const uint32_t pid = Pid(plan);
    EXPECT_FALSE(IsProjectMember(pid, outsider->GetID()));
    As(leader);
    ModifyManager(pid, outsider->GetID());
    EXPECT_EQ(plan->GetProperty("LID")->GetDWord(), outsider->GetID());
    EXPECT_STREQ(plan->GetProperty("Leader")->GetString(), "Outsider");
    EXPECT_TRUE(IsProjectMember(pid, outsider->GetID()));
    // MID ends as the id of the user who made the change, here the old leader, and not of the new
    // one.
    EXPECT_EQ(plan->GetProperty("MID")->GetDWord(), leader->GetID());
    // The old leader has lost the right.
    EXPECT_EQ(Code([&] { Finish(pid); }), 10103);
}

TEST_F(ProjectChangesTest, FinishingTakesTheProjectOutOfEveryList)
{
    AddNotifiedProject(Pid(plan), member->GetID());
    // A second id in the list, with no project behind it, shows that finishing takes out its own
    // project only.
    AddNotifiedProject(Pid(plan) + 7, member->GetID());
    As(creator);
    FinishProject(Pid(plan), Day(2024, 3, 31));
    EXPECT_EQ(plan->GetProperty("Finish")->GetDate()->Compare(Day(2024, 3, 31)), 0);
    EXPECT_EQ(Listed(member), std::vector<uint32_t>{Pid(plan) + 7});
    EXPECT_TRUE(IsFinished(Pid(plan)));
}

TEST_F(ProjectChangesTest, DeletingRemovesTheTreeTheEntryAndTheLogoFile)
{
    HProject* other = NewProject("Other", creator, leader, {member});
    const uint32_t pid = Pid(plan);
    HProjectTheme* theme = NewTheme(plan, plan, "Theme");
    NewTask(plan, theme, "Task");
    HPersist* logo = store.CreateObject("Object");
    ASSERT_EQ(plan->SetObject("Logo", logo), 1);
    const uint32_t logoId = logo->GetID();  // the deletion frees the logo object
    AddNotifiedProject(pid, member->GetID());
    As(leader);
    EXPECT_EQ(Code([&] { DeleteProject(pid); }), -1);
    EXPECT_EQ(FindProject(pid), nullptr);
    EXPECT_EQ(FindProjectEntry(pid), nullptr);
    EXPECT_NE(FindProjectEntry(Pid(other)), nullptr);
    EXPECT_TRUE(Listed(member).empty());
    EXPECT_FALSE(IsProjectMember(pid, member->GetID()));
    // One file action is expected, for the logo. The search with rfind at position 0 can match
    // only at the start, so it tests that the action begins with the removal.
    ASSERT_EQ(system.actions.actions.size(), 1u);
    EXPECT_EQ(system.actions.actions[0].rfind("remove ", 0), 0u);
    EXPECT_NE(system.actions.actions[0].find("Project/" + std::to_string(logoId)), std::string::npos)
        << system.actions.actions[0];
}

TEST_F(ProjectChangesTest, AnEntryWithoutItsProjectIsTheAdministratorsToRemove)
{
    HPersist* entry = main.CreateObject("Object");
    ASSERT_EQ(projects->AddTail(entry), 1);
    // An entry's id is the project's id, so an entry made by hand can be passed to DeleteProject
    // although no project was made for it.
    const uint32_t pid = entry->GetID();
    const uint32_t planId = Pid(plan);  // the deletions below free the project
    As(creator);
    EXPECT_EQ(Code([&] { DeleteProject(pid); }), 10103);
    // The creator could delete plan, but one entry he has no right to refuses the whole call.
    // Plan's entry is still found below, so the rights are checked before anything is removed.
    EXPECT_EQ(Code([&] { DeleteAllProjects(); }), 10103);
    AsAdmin();
    EXPECT_EQ(Code([&] { DeleteProject(pid); }), -1);
    EXPECT_EQ(FindProjectEntry(pid), nullptr);
    EXPECT_NE(FindProjectEntry(planId), nullptr);
    EXPECT_EQ(Code([&] { DeleteAllProjects(); }), -1);
    EXPECT_EQ(FindProjectEntry(planId), nullptr);
    EXPECT_EQ(FindProject(planId), nullptr);
}

} // namespace
