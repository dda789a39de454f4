// A task's progress by its members (who may record it, the date rules, the
// marks it gives) and the Gantt filter's rows for a member and a kind of task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "QVObject/project/HProjectObject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectProgress.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

// 2023-11-15 12:00 UTC: the same local day from Tokyo to New York, so
// "today" does not depend on the zone the tests run in.
constexpr int32_t kNow = 1700049600;

class ProjectProgressTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        system.requestTime = kNow;
        task = NewTask(plan, plan, "Task", DateValue(2023, 11, 1), DateValue(2023, 12, 31));
        Assign(plan, task, member);
        ASSERT_TRUE(store.Commit(0));
    }
    std::vector<uint32_t> TaskMarks(HObject* user)
    {
        HTarget* own = FindProjectMember(plan, user->GetID());
        return own ? GetVectorIds(own->GetObject("TaskNotified")) : std::vector<uint32_t>{};
    }
    static std::string Flags(HObject* row)
    {
        auto* object = dynamic_cast<HProjectObject*>(row);
        return std::string(object->IsEnabled() ? "E" : "-") + (object->HasShownChild() ? "C" : "-") +
               (object->HasNextRow() ? "N" : "-");
    }

    HProjectTask* task = nullptr;
};

TEST_F(ProjectProgressTest, OnlyAnAssignedMemberOfAnOpenProjectMayRecordProgress)
{
    const uint32_t pid = Pid(plan);
    const uint32_t id = task->GetID();
    struct Case {
        HTarget* user;
        bool admin;
        bool can;
    };
    const Case cases[] = {{nullptr, false, false}, {outsider, false, false}, {creator, false, false},
                          {leader, false, false},  {admin, true, false},     {member, false, true}};
    for (const Case& c : cases) {
        As(c.user, c.admin);
        EXPECT_EQ(CanModifyTaskState(pid, id), c.can) << (c.user ? c.user->GetProperty("Name")->GetString() : "guest");
        EXPECT_EQ(Code([&] { SetTaskStatus(pid, id, true); }), c.can ? -1 : c.user ? 16206 : 10102);
    }
    // Asking makes no member object.
    EXPECT_EQ(FindProjectMember(plan, outsider->GetID()), nullptr);
    plan->SetProperty("Finish", DateValue(2023, 11, 10));
    As(member);
    EXPECT_FALSE(CanModifyTaskState(pid, id));
    EXPECT_EQ(Code([&] { StartTask(pid, id); }), 16206);
}

TEST_F(ProjectProgressTest, StartAndFinishFollowTheDateRules)
{
    const uint32_t pid = Pid(plan);
    const uint32_t id = task->GetID();
    As(member);
    EXPECT_EQ(Code([&] { FinishTask(pid, id); }), 16203);
    EXPECT_EQ(Code([&] { StartTaskOn(pid, id, Day(2023, 11, 16)); }), 10401);
    EXPECT_EQ(Code([&] { StartTaskOn(pid, id, Day(2023, 2, 30)); }), 10401);
    EXPECT_EQ(Code([&] { StartTaskOn(pid, id + 100, Day(2023, 11, 1)); }), 501);
    EXPECT_EQ(Code([&] { StartTaskOn(pid, id, HDate::None()); }), -1);
    EXPECT_TRUE(task->GetProperty("Start")->IsEmpty());

    EXPECT_EQ(Code([&] { StartTaskOn(pid, id, Day(2023, 11, 10)); }), -1);
    EXPECT_EQ(Code([&] { FinishTaskOn(pid, id, Day(2023, 11, 9)); }), 10401);
    EXPECT_EQ(Code([&] { FinishTaskOn(pid, id, Day(2023, 11, 16)); }), 10401);
    EXPECT_EQ(Code([&] { FinishTask(pid, id); }), -1);
    EXPECT_EQ(task->GetProperty("Finish")->GetDate()->Compare(Day(2023, 11, 15)), 0);
    EXPECT_STREQ(task->GetProperty("Status")->GetString(), "Finish");
    EXPECT_EQ(task->GetProperty("MID")->GetDWord(), member->GetID());
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), kNow);

    // Starting today is allowed.
    HProjectTask* other = NewTask(plan, plan, "Other", DateValue(2023, 11, 1), DateValue(2023, 12, 31));
    Assign(plan, other, member);
    EXPECT_EQ(Code([&] { StartTask(pid, other->GetID()); }), -1);
    EXPECT_EQ(other->GetProperty("Start")->GetDate()->Compare(Day(2023, 11, 15)), 0);
}

TEST_F(ProjectProgressTest, ProgressMarksTheParentsLeaderAndTheOtherMembers)
{
    HProjectTheme* theme = NewTheme(plan, plan, "Theme");
    theme->SetProperty("LID", IdValue(creator->GetID()));
    HProjectTask* shared = NewTask(plan, theme, "Shared", DateValue(2023, 11, 1), DateValue(2023, 12, 31));
    Assign(plan, shared, member);
    Assign(plan, shared, creator);
    As(member);
    StartTask(Pid(plan), shared->GetID());
    EXPECT_EQ(TaskMarks(creator), std::vector<uint32_t>{shared->GetID()});
    EXPECT_TRUE(TaskMarks(member).empty());
    // The late flag alone marks nobody.
    SetTaskStatus(Pid(plan), task->GetID(), true);
    EXPECT_EQ(TaskMarks(creator), std::vector<uint32_t>{shared->GetID()});
}

TEST_F(ProjectProgressTest, StatusWithoutLateFollowsTheDatesAgain)
{
    As(member);
    SetTaskStatus(Pid(plan), task->GetID(), true);
    EXPECT_STREQ(task->GetProperty("Status")->GetString(), "Late");
    SetTaskStatus(Pid(plan), task->GetID(), false);
    EXPECT_TRUE(task->GetProperty("Late")->IsEmpty());
    // Planned from 2023-11-01 and not started by the 15th.
    EXPECT_STREQ(task->GetProperty("Status")->GetString(), "Late");
    task->SetProperty("SetDate", DateValue(2023, 11, 20));
    EXPECT_STREQ(task->GetProperty("Status")->GetString(), "");
}

// The plan: task (member's, late by its start), theme A (ending next year)
// with the creator's finished task, theme B empty and ending today, theme C
// empty and ended yesterday. Flags: Enable, Child, Next.
TEST_F(ProjectProgressTest, GanttFilterShowsRowsByMemberAndKind)
{
    HProjectTheme* a = NewTheme(plan, plan, "A");
    HProjectTask* done = NewTask(plan, a, "Done", DateValue(2023, 11, 1), DateValue(2023, 12, 31));
    Assign(plan, done, creator);
    done->SetProperty("Start", DateValue(2023, 11, 2));
    done->SetProperty("Finish", DateValue(2023, 11, 3));
    HProjectTheme* b = NewTheme(plan, plan, "B", DateValue(2023, 11, 1), DateValue(2023, 11, 15));
    HProjectTheme* c = NewTheme(plan, plan, "C", DateValue(2023, 11, 1), DateValue(2023, 11, 14));
    struct Case {
        HTarget* user;
        int32_t mode;
        bool kept;
        std::string plan, task, a, done, b, c;
    };
    const Case cases[] = {
        {nullptr, 0, true, "EC-", "E-N", "ECN", "E--", "E-N", "E--"},
        {nullptr, 7, true, "EC-", "E-N", "ECN", "E--", "E-N", "E--"},
        {nullptr, 1, true, "EC-", "E--", "---", "---", "---", "---"},
        {nullptr, 2, true, "EC-", "E-N", "E-N", "---", "E--", "---"},
        {nullptr, 3, true, "EC-", "---", "ECN", "E--", "---", "E--"},
        {member, 0, true, "EC-", "E--", "---", "---", "---", "---"},
        {creator, 1, false, "---", "---", "---", "---", "---", "---"},
    };
    for (const Case& k : cases) {
        for (HObject* row : std::initializer_list<HObject*>{plan, task, a, done, b, c}) {
            auto* object = dynamic_cast<HProjectObject*>(row);
            object->SetEnabled(true);
            object->SetShownChild(false);
            object->SetNextRow(false);
        }
        const uint32_t userID = k.user ? k.user->GetID() : 0;
        const std::string label = std::to_string(userID) + "/" + std::to_string(k.mode);
        EXPECT_EQ(LimitPath(plan, userID, k.mode), k.kept) << label;
        EXPECT_EQ(Flags(plan), k.plan) << label;
        EXPECT_EQ(Flags(task), k.task) << label;
        EXPECT_EQ(Flags(a), k.a) << label;
        EXPECT_EQ(Flags(done), k.done) << label;
        EXPECT_EQ(Flags(b), k.b) << label;
        EXPECT_EQ(Flags(c), k.c) << label;
    }
}

} // namespace
