// The theme and task tree: creation, changes, moves, copies and deletions
// (against a model tree under random operations), date clamps (against
// Python's datetime), member assignment and the marks it leaves, and the
// refusals that leave the stores unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "PythonReference.h"
#include "QVObject/project/ProjectTree.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

// A property list built from name and value pairs, standing in for posted arguments. Ids and flags
// go in as strings too. A name may come up more than once: a task with two members carries two
// "Members" entries.
class Args : public HProperties {
public:
    Args(std::initializer_list<std::pair<const char*, std::string>> values)
    {
        for (const auto& [name, value] : values)
            Add(name)->GetValue().SetString(value.c_str());
    }
};

std::string Id(uint32_t id)
{
    return std::to_string(id);
}

class ProjectTreeTest : public ProjectTest {
protected:
    // The id under which projects finds the project, taken as first argument by the tree
    // functions. It is not to be mixed up with Root(), the id of plan itself, which goes in as
    // "Pos" for a theme or task at the top.
    uint32_t pid() { return Pid(plan); }
    std::string Root() { return Id(plan->GetID()); }
    std::string Lead() { return Id(leader->GetID()); }
    // ThemeSet is flat: a theme is found here by its id however deep it hangs, and a deleted one
    // gives null. Where it hangs is told by ParentOf alone. Task() does the same for TaskSet.
    HObject* Theme(uint32_t id) { return InterfaceOf<HCollection>(plan->GetObject("ThemeSet"))->GetByID(id); }
    HObject* Task(uint32_t id) { return InterfaceOf<HCollection>(plan->GetObject("TaskSet"))->GetByID(id); }
    static HObject* ParentOf(HObject* object) { return InterfaceOf<HTarget>(object)->GetRelation("Parent"); }
    // Month and day are not padded, so 10 May 2024 reads "2024-5-10". A missing date and one
    // without a year both give "-". The Python reference has to write its dates in this same form.
    static std::string DateText(HObject* object, const char* name)
    {
        const HDate* date = object->GetProperty(name)->GetDate();
        return date && date->year != HDate::kNoYear
                   ? std::to_string(date->year) + "-" + std::to_string(date->month) + "-" + std::to_string(date->day)
                   : "-";
    }
    // Both helpers go through the real entry functions as the current user, so rights and date
    // checks apply to them. The default period, the whole of 2024, is the same for themes and
    // tasks, so children with default dates fit below parents with default dates.
    uint32_t AddTheme(const std::string& parent, const char* name, const HDate& from = Day(2024, 1, 1),
                      const HDate& to = Day(2024, 12, 31))
    {
        return EntryTheme(pid(), Args{{"Name", name}, {"Pos", parent}, {"LID", Lead()}}, from, to);
    }
    uint32_t AddTask(const std::string& parent, const char* name, std::vector<HObject*> assigned = {},
                     const HDate& from = Day(2024, 1, 1), const HDate& to = Day(2024, 12, 31))
    {
        Args args{{"Name", name}, {"Pos", parent}};
        for (HObject* user : assigned)
            args.Add("Members")->GetValue().SetString(Id(user->GetID()).c_str());
        return EntryTask(pid(), args, from, to, true);
    }
    // Reads the marks from the user's own member record in the project. A user who is no member
    // and a member without marks both give an empty list, so an empty result says nothing about
    // membership.
    std::vector<uint32_t> TaskMarks(HObject* user)
    {
        HTarget* own = FindProjectMember(plan, user->GetID());
        return own ? GetVectorIds(own->GetObject("TaskNotified")) : std::vector<uint32_t>{};
    }
};

TEST_F(ProjectTreeTest, ThemesAndTasksHangBelowTheirParent)
{
    // A fixed clock lets CTime and LastModified be compared with an exact value.
    system.requestTime = 1700000000;
    const uint32_t theme = AddTheme(Root(), "Design");
    HObject* made = Theme(theme);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ParentOf(made), plan);
    EXPECT_STREQ(made->GetProperty("Leader")->GetString(), "Leader");
    EXPECT_EQ(made->GetProperty("LID")->GetDWord(), leader->GetID());
    EXPECT_EQ(made->GetProperty("UID")->GetDWord(), creator->GetID());
    EXPECT_EQ(made->GetProperty("CTime")->GetTimeStamp(), 1700000000);
    // Three users are handed in, but the outsider is no member of the project: two remain
    // assigned. The creator is the current user, as the theme's UID shows.
    const uint32_t task = AddTask(Id(theme), "Draw", {member, outsider, creator});
    EXPECT_EQ(ParentOf(Task(task)), made);
    // Only project members are assigned; the current user gets no mark.
    EXPECT_EQ(ProjectTest::Ids(InterfaceOf<HTarget>(Task(task))->GetRelation("Members")).size(), 2u);
    EXPECT_EQ(TaskMarks(member), std::vector<uint32_t>{task});
    EXPECT_TRUE(TaskMarks(creator).empty());
    // Naming an outsider for a task must not make him a project member on the way.
    EXPECT_EQ(FindProjectMember(plan, outsider->GetID()), nullptr);
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), 1700000000);
    // The theme the task went into is shown open.
    auto* folders = InterfaceOf<HRecord>(FindPersonalProject(pid())->GetObject("Folder"));
    EXPECT_EQ(folders->GetValue(theme)->GetInt(), 1);
}

TEST_F(ProjectTreeTest, RefusedThemesAndTasksLeaveNothingBehind)
{
    // The one valid entry, and the parent whose period two of the cases break: "outside" starts on
    // 1 February, a month too early, and "task outside" ends on 1 June, one day after 31 May.
    const uint32_t theme = AddTheme(Root(), "Spring", Day(2024, 3, 1), Day(2024, 5, 31));
    const struct {
        const char* what;
        std::function<void()> run;
        int code;
    } cases[] = {
        {"no name", [&] { EntryTheme(pid(), Args{{"Pos", Root()}, {"LID", Lead()}}, Day(2024, 1, 1), Day(2024, 1, 2)); },
         10204},
        {"no parent",
         [&] { EntryTheme(pid(), Args{{"Name", "x"}, {"Pos", "987654"}, {"LID", Lead()}}, Day(2024, 1, 1), Day(2024, 1, 2)); },
         501},
        {"bad date",
         [&] { EntryTheme(pid(), Args{{"Name", "x"}, {"Pos", Root()}, {"LID", Lead()}}, HDate{2024, 2, 30}, Day(2024, 3, 1)); },
         10401},
        {"reversed",
         [&] { EntryTheme(pid(), Args{{"Name", "x"}, {"Pos", Root()}, {"LID", Lead()}}, Day(2024, 3, 2), Day(2024, 3, 1)); },
         10401},
        {"outside",
         [&] { EntryTheme(pid(), Args{{"Name", "x"}, {"Pos", Id(theme)}, {"LID", Lead()}}, Day(2024, 2, 1), Day(2024, 3, 1)); },
         16203},
        {"no leader", [&] { EntryTheme(pid(), Args{{"Name", "x"}, {"Pos", Root()}}, Day(2024, 1, 1), Day(2024, 1, 2)); },
         10204},
        {"gone leader",
         [&] { EntryTheme(pid(), Args{{"Name", "x"}, {"Pos", Root()}, {"LID", "777777"}}, Day(2024, 1, 1), Day(2024, 1, 2)); },
         501},
        {"task outside", [&] { AddTask(Id(theme), "x", {member}, Day(2024, 5, 1), Day(2024, 6, 1)); }, 16203},
        {"task no name", [&] { EntryTask(pid(), Args{{"Pos", Root()}}, Day(2024, 1, 1), Day(2024, 1, 2), true); }, 10204},
        {"modify missing", [&] { ModifyTask(pid(), 987654, Args{{"Name", "x"}, {"Pos", Root()}}, Day(2024, 1, 1), Day(2024, 1, 2), HDate::None(), HDate::None()); },
         501},
    };
    // The calls sit in lambdas and run only here, one after the other on the same project. Code()
    // turns a refusal into its number, and "what" names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(Code(c.run), c.code) << c.what;
    // Looked at once after all the cases: a refused call that had already stored its theme or task
    // would show up here as an extra id.
    EXPECT_EQ(ProjectTest::Ids(plan->GetObject("ThemeSet")), std::vector<uint32_t>{theme});
    EXPECT_TRUE(ProjectTest::Ids(plan->GetObject("TaskSet")).empty());
}

// Only who may change the project changes its tree; the leader of a project
// he is no member of may not.
TEST_F(ProjectTreeTest, TreeChangesNeedTheRightToChangeTheProject)
{
    // Made before the loop changes the user, so that the two Modify calls have something to work
    // on.
    const uint32_t theme = AddTheme(Root(), "Theme");
    const uint32_t task = AddTask(Id(theme), "Task");
    // Each call runs five times, for no user, outsider, leader, member and administrator, and so
    // must bear repeating. The deletions therefore name an id that does not exist: the rights are
    // still checked first, an allowed call passes without an error, and the theme and task stay
    // for the other rows.
    const struct {
        const char* call;
        std::function<void()> run;
    } cases[] = {
        {"EntryTheme", [&] { AddTheme(Root(), "New"); }},
        {"ModifyTheme",
         [&] { ModifyTheme(pid(), theme, Args{{"Name", "T"}, {"Pos", Root()}, {"LID", Lead()}}, Day(2024, 1, 1), Day(2024, 12, 31)); }},
        {"EntryTask", [&] { AddTask(Root(), "New"); }},
        {"ModifyTask",
         [&] { ModifyTask(pid(), task, Args{{"Name", "T"}, {"Pos", Id(theme)}}, Day(2024, 1, 1), Day(2024, 12, 31), HDate::None(), HDate::None()); }},
        {"DeleteTask", [&] { DeleteTask(pid(), 987654); }},
        {"DeleteTheme", [&] { DeleteTheme(pid(), 987654); }},
    };
    for (const auto& c : cases) {
        As(nullptr);
        // Two different refusals: 10102 when nobody is signed in, 10103 for a signed-in user who
        // lacks the right.
        EXPECT_EQ(Code(c.run), 10102) << c.call;
        for (HObject* user : {static_cast<HObject*>(outsider), static_cast<HObject*>(leader)}) {
            As(user);
            EXPECT_EQ(Code(c.run), 10103) << c.call;
        }
        As(member);
        // Code() gives -1 when the call goes through without a refusal.
        EXPECT_EQ(Code(c.run), -1) << c.call;
        AsAdmin();
        EXPECT_EQ(Code(c.run), -1) << c.call;
    }
}

TEST_F(ProjectTreeTest, ShorteningAThemeClampsItsChildren)
{
    const uint32_t theme = AddTheme(Root(), "May", Day(2024, 5, 1), Day(2024, 5, 31));
    const uint32_t whole = AddTask(Id(theme), "whole", {}, Day(2024, 5, 1), Day(2024, 5, 31));
    // Lies wholly behind the new end of 20 May. Both its dates fall on that day, which leaves a
    // period of one day and not a reversed or an empty one.
    const uint32_t after = AddTask(Id(theme), "after", {}, Day(2024, 5, 25), Day(2024, 5, 28));
    const uint32_t sub = AddTheme(Id(theme), "sub", Day(2024, 5, 2), Day(2024, 5, 30));
    // Hangs in the sub-theme and not in the changed theme, so it is reached only if the clamping
    // goes down level by level. Its start moves from the 2nd to the 10th, while its end on the
    // 12th already fits and stays.
    const uint32_t deep = AddTask(Id(sub), "deep", {}, Day(2024, 5, 2), Day(2024, 5, 12));
    // The theme shrinks from 1 to 31 May to 10 to 20 May. Children that no longer fit do not make
    // the call fail: their dates are moved into the new period.
    ModifyTheme(pid(), theme, Args{{"Name", "May"}, {"Pos", Root()}, {"LID", Lead()}}, Day(2024, 5, 10),
                Day(2024, 5, 20));
    EXPECT_EQ(DateText(Task(whole), "SetDate") + " " + DateText(Task(whole), "EndDate"), "2024-5-10 2024-5-20");
    EXPECT_EQ(DateText(Task(after), "SetDate") + " " + DateText(Task(after), "EndDate"), "2024-5-20 2024-5-20");
    EXPECT_EQ(DateText(Theme(sub), "SetDate") + " " + DateText(Theme(sub), "EndDate"), "2024-5-10 2024-5-20");
    EXPECT_EQ(DateText(Task(deep), "SetDate") + " " + DateText(Task(deep), "EndDate"), "2024-5-10 2024-5-12");
}

// Reference: Python's datetime (fixtures/clamp_dates.py) clamps random
// child periods into random parent periods the same way.
TEST_F(ProjectTreeTest, ClampsMatchPythonDatetime)
{
    // The fixed seed repeats the same cases on every run with the same standard library, so a
    // reported case number can be looked at again.
    std::mt19937 random(7);
    // The day is drawn from 1 to 31 and then cut to the length of the month, so the date exists:
    // 31 drawn for April becomes 30 April.
    auto someDate = [&random]() {
        std::uniform_int_distribution<int> year(2023, 2025), month(1, 12), day(1, 31);
        const int y = year(random), m = month(random);
        return Day(y, m, std::min(day(random), GetDaysInMonth(y, m)));
    };
    auto text = [](const HDate& d) {
        return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
    };
    std::ostringstream input;
    std::vector<std::string> ours;
    for (int i = 0; i < 300; ++i) {
        HDate p = someDate(), q = someDate(), s = someDate(), e = someDate();
        // The parent's period is put in order first, since clamping into a reversed one would have
        // no clear result.
        if (q.Compare(p) < 0)
            std::swap(p, q);
        // When i is divisible by 3, a child period that came out reversed stays so. The comparison
        // thus covers reversed input too, which the entry functions refuse.
        if (e.Compare(s) < 0 && i % 3 != 0)
            std::swap(s, e);
        plan->SetProperty("SetDate", p);
        plan->SetProperty("EndDate", q);
        // Made directly by NewTask, since EntryTask refuses a task outside its parent theme, and
        // such periods are the very ones to be clamped here.
        HProjectTask* child = NewTask(plan, plan, "c", HValue().SetDate(s), HValue().SetDate(e));
        ClampChildDates(plan);
        input << text(p) << ' ' << text(q) << ' ' << text(s) << ' ' << text(e) << '\n';
        ours.push_back(DateText(child, "SetDate") + " " + DateText(child, "EndDate"));
        // Taken out again so that the children of earlier rounds do not pile up in the set while
        // the plan gets new dates.
        InterfaceOf<HCollection>(plan->GetObject("TaskSet"))->RemoveByID(child->GetID());
    }
    // All 300 cases go to the reference in one run. It has to answer with one line per case, in
    // the order of the input, start and end separated by a space.
    std::istringstream reference(RunPythonReference("clamp_dates.py", input.str()));
    std::string expected;
    for (size_t i = 0; i < ours.size(); ++i) {
        // Stops at the first missing line, as there is nothing left to compare with. The number in
        // the message is also the number of lines that did arrive.
        ASSERT_TRUE(std::getline(reference, expected)) << "reference stopped at " << i;
        EXPECT_EQ(ours[i], expected) << "case " << i;
    }
}

TEST_F(ProjectTreeTest, MovingATaskIntoAShorterThemeIsRefused)
{
    const uint32_t spring = AddTheme(Root(), "Spring", Day(2024, 3, 1), Day(2024, 5, 31));
    const uint32_t task = AddTask(Root(), "Task", {}, Day(2024, 6, 1), Day(2024, 6, 30));
    // The dates are the task's own and were fine below the plan. What fails is the new parent:
    // June lies behind the theme's end on 31 May.
    EXPECT_EQ(Code([&] {
                  ModifyTask(pid(), task, Args{{"Name", "Task"}, {"Pos", Id(spring)}}, Day(2024, 6, 1),
                             Day(2024, 6, 30), HDate::None(), HDate::None());
              }),
              16203);
    EXPECT_EQ(ParentOf(Task(task)), plan);
    // Parent and dates change in one call, and the new dates are judged against the new parent.
    // April lies inside March to May, so the same move now passes.
    ModifyTask(pid(), task, Args{{"Name", "Task"}, {"Pos", Id(spring)}}, Day(2024, 4, 1), Day(2024, 4, 30),
               HDate::None(), HDate::None());
    EXPECT_EQ(ParentOf(Task(task)), Theme(spring));
    // The move must also take the task out of the old parent's relation, or it would hang in two
    // places.
    EXPECT_EQ(ProjectTest::Ids(InterfaceOf<HTarget>(plan)->GetRelation("Tasks")).size(), 0u);
}

TEST_F(ProjectTreeTest, AThemeCannotMoveBelowItselfOrItsDescendants)
{
    const uint32_t top = AddTheme(Root(), "Top");
    const uint32_t child = AddTheme(Id(top), "Child");
    const uint32_t grandchild = AddTheme(Id(child), "Grandchild");
    const uint32_t other = AddTheme(Root(), "Other");
    // Covers the theme itself, its child and its grandchild, so a check of the direct parent alone
    // would not pass. The code is the same 501 that a parent id that does not exist gives.
    for (uint32_t below : {top, child, grandchild}) {
        EXPECT_EQ(Code([&] {
                      ModifyTheme(pid(), top, Args{{"Name", "Top"}, {"Pos", Id(below)}, {"LID", Lead()}},
                                  Day(2024, 1, 1), Day(2024, 12, 31));
                  }),
                  501)
            << below;
        EXPECT_EQ(ParentOf(Theme(top)), plan);
    }
    // A sibling is no descendant, so this move is allowed and carries the whole branch along.
    ModifyTheme(pid(), top, Args{{"Name", "Top"}, {"Pos", Id(other)}, {"LID", Lead()}}, Day(2024, 1, 1),
                Day(2024, 12, 31));
    EXPECT_EQ(ParentOf(Theme(top)), Theme(other));
    std::string path;
    // Only the top theme was moved, yet the path of the lowest one has to show the new ancestor.
    // The path begins below the project, whose own name is not part of it.
    EXPECT_EQ(Theme(grandchild)->GetProperty("PathWay")->GetString(), std::string("Other > Top > Child > Grandchild"));
}

TEST_F(ProjectTreeTest, ActualDatesAreCheckedAgainstTodayAndTheStart)
{
    // Noon in UTC, so the day stays 15 June in time zones less than twelve hours away.
    system.requestTime = 1718452800;  // 2024-06-15
    const uint32_t task = AddTask(Root(), "Task", {member});
    // Changes only the actual dates and keeps the planned period. The member is passed every time
    // because ModifyTask takes "Members" as the complete list: left out, he would lose the task.
    auto modify = [&](const HDate& start, const HDate& finish) {
        ModifyTask(pid(), task, Args{{"Name", "Task"}, {"Pos", Root()}, {"Members", Id(member->GetID())}},
                   Day(2024, 1, 1), Day(2024, 12, 31), start, finish);
    };
    // A finish without a start has a code of its own. The refusals after it, for a date after
    // today, a finish before the start and a day that does not exist, share 10401.
    EXPECT_EQ(Code([&] { modify(HDate::None(), Day(2024, 6, 1)); }), 16202);
    EXPECT_EQ(Code([&] { modify(Day(2024, 6, 16), HDate::None()); }), 10401);
    EXPECT_EQ(Code([&] { modify(Day(2024, 6, 10), Day(2024, 6, 9)); }), 10401);
    EXPECT_EQ(Code([&] { modify(Day(2024, 6, 10), Day(2024, 6, 16)); }), 10401);
    EXPECT_EQ(Code([&] { modify(HDate{2024, 6, 31}, HDate::None()); }), 10401);
    // Today itself is still allowed, both as the start here and as the finish below. The limit
    // lies between 15 and 16 June.
    EXPECT_EQ(Code([&] { modify(Day(2024, 6, 15), HDate::None()); }), -1);
    EXPECT_EQ(DateText(Task(task), "Start"), "2024-6-15");
    EXPECT_EQ(Code([&] { modify(Day(2024, 6, 10), Day(2024, 6, 15)); }), -1);
    EXPECT_EQ(DateText(Task(task), "Finish"), "2024-6-15");
}

TEST_F(ProjectTreeTest, ReopeningAFinishedTaskClearsItsMarks)
{
    system.requestTime = 1718452800;
    const uint32_t task = AddTask(Root(), "Task", {member});
    // Set by hand, so that the last step can show it being cleared together with the start.
    Task(task)->SetProperty("Late", HValue().SetInt(1));
    auto modify = [&](const HDate& start, const HDate& finish) {
        ModifyTask(pid(), task, Args{{"Name", "Task"}, {"Pos", Root()}, {"Members", Id(member->GetID())}},
                   Day(2024, 1, 1), Day(2024, 12, 31), start, finish);
    };
    modify(Day(2024, 6, 1), Day(2024, 6, 2));
    // The member has had a mark since he was assigned. Finishing the task must leave exactly one
    // entry for it and not add a second.
    EXPECT_EQ(TaskMarks(member), std::vector<uint32_t>{task});
    EXPECT_EQ(TaskMarks(leader), std::vector<uint32_t>{});  // the leader is no member
    // Dropping the finish while keeping the start reopens the task, and the member's mark goes
    // with it.
    modify(Day(2024, 6, 1), HDate::None());
    EXPECT_TRUE(Task(task)->GetProperty("Finish")->IsEmpty());
    EXPECT_TRUE(TaskMarks(member).empty());
    // Now the start goes as well, which puts the task back to not begun. "Late" is looked at only
    // after this step, so the test does not say whether the reopening before it already cleared
    // the value.
    modify(HDate::None(), HDate::None());
    EXPECT_TRUE(Task(task)->GetProperty("Start")->IsEmpty());
    EXPECT_TRUE(Task(task)->GetProperty("Late")->IsEmpty());
}

TEST_F(ProjectTreeTest, MembersLeaveAndJoinWithTheirMarks)
{
    HTarget* third = NewUser("Third");
    Join(third, projects->GetByID(pid()));
    const uint32_t early = AddTask(Root(), "early", {member}, Day(2024, 2, 1), Day(2024, 2, 5));
    const uint32_t task = AddTask(Root(), "moving", {member}, Day(2024, 3, 1), Day(2024, 3, 5));
    // Fetched once and read again after the changes below, so it must remain the same relation,
    // updated in place.
    HObject* memberTasks = FindProjectMember(plan, member->GetID())->GetRelation("Tasks");
    // Compared as a list, not as a set: the order follows the planned start, 1 February before 1
    // March.
    EXPECT_EQ(ProjectTest::Ids(memberTasks), (std::vector<uint32_t>{early, task}));
    // Earlier dates move the task up in the member's list.
    ModifyTask(pid(), task,
               Args{{"Name", "moving"}, {"Pos", Root()}, {"Members", Id(member->GetID())}, {"Members", Id(third->GetID())}},
               Day(2024, 1, 1), Day(2024, 1, 5), HDate::None(), HDate::None());
    EXPECT_EQ(ProjectTest::Ids(memberTasks), (std::vector<uint32_t>{task, early}));
    EXPECT_EQ(TaskMarks(third), std::vector<uint32_t>{task});
    // The first member is no longer named and so leaves the task. It disappears from his list and
    // his marks, while his other task keeps both.
    ModifyTask(pid(), task, Args{{"Name", "moving"}, {"Pos", Root()}, {"Members", Id(third->GetID())}},
               Day(2024, 1, 1), Day(2024, 1, 5), HDate::None(), HDate::None());
    EXPECT_EQ(ProjectTest::Ids(memberTasks), std::vector<uint32_t>{early});
    EXPECT_EQ(TaskMarks(member), std::vector<uint32_t>{early});
    EXPECT_EQ(ProjectTest::Ids(InterfaceOf<HTarget>(Task(task))->GetRelation("Members")).size(), 1u);
}

TEST_F(ProjectTreeTest, CopyingAThemeIntoItsOwnNewChildCopiesOnce)
{
    const uint32_t source = AddTheme(Root(), "Source");
    const uint32_t sourceTask = AddTask(Id(source), "Job", {member});
    InterfaceOf<HRecord>(Task(sourceTask))->SetValue(5, HValue().SetString("kept"));
    // Gives the source an actual start, so that its absence in the copy proves something: a copied
    // task begins as not started.
    Task(sourceTask)->SetProperty("Start", DateValue(2024, 1, 2));
    const uint32_t inner = AddTheme(Id(source), "Inner", Day(2024, 2, 1), Day(2024, 2, 28));
    // "Child" asks for the contents of the theme named by "AID" to be copied along. The new theme
    // goes into that same source, so it is itself one of the source's children by then. If the
    // copying took it in as well, it would copy itself.
    const uint32_t copy = EntryTheme(
        pid(), Args{{"Name", "Copy"}, {"Pos", Id(source)}, {"LID", Lead()}, {"Child", "1"}, {"AID", Id(source)}},
        Day(2024, 2, 10), Day(2024, 2, 20));
    HObject* made = Theme(copy);
    const std::vector<uint32_t> copiedTasks = ProjectTest::Ids(InterfaceOf<HTarget>(made)->GetRelation("Tasks"));
    const std::vector<uint32_t> copiedThemes = ProjectTest::Ids(InterfaceOf<HTarget>(made)->GetRelation("Themes"));
    // One task and one theme, "Job" and "Inner". A second theme here would be the copy found
    // inside itself.
    ASSERT_EQ(copiedTasks.size(), 1u);
    ASSERT_EQ(copiedThemes.size(), 1u);
    EXPECT_STREQ(Theme(copiedThemes[0])->GetProperty("Name")->GetString(), "Inner");
    EXPECT_NE(copiedThemes[0], inner);
    HObject* copiedTask = Task(copiedTasks[0]);
    EXPECT_STREQ(copiedTask->GetProperty("Name")->GetString(), "Job");
    EXPECT_TRUE(copiedTask->GetProperty("Start")->IsEmpty());
    // The source task spans all of 2024, while the new theme runs from 10 to 20 February, so the
    // copied task is clamped to these two days.
    EXPECT_EQ(DateText(copiedTask, "SetDate") + " " + DateText(copiedTask, "EndDate"), "2024-2-10 2024-2-20");
    // The copied task keeps its member and gives him a mark of its own, which stands before that
    // of the source task.
    EXPECT_EQ(TaskMarks(member), (std::vector<uint32_t>{copiedTasks[0], sourceTask}));
    // The source gains just the new theme. The copy of "Inner" belongs below that one and must not
    // appear here.
    EXPECT_EQ(ProjectTest::Ids(InterfaceOf<HTarget>(Theme(source))->GetRelation("Themes")), (std::vector<uint32_t>{inner, copy}));
}

TEST_F(ProjectTreeTest, DeletingATaskTakesItsMarksAndItsPlaceInTheMembersLists)
{
    const uint32_t task = AddTask(Root(), "Task", {member});
    const uint32_t kept = AddTask(Root(), "Kept", {});
    EXPECT_EQ(TaskMarks(member), std::vector<uint32_t>{task});
    DeleteTask(pid(), task);
    EXPECT_EQ(Task(task), nullptr);
    EXPECT_TRUE(TaskMarks(member).empty());
    EXPECT_TRUE(ProjectTest::Ids(FindProjectMember(plan, member->GetID())->GetRelation("Tasks")).empty());
    // The user's own project record keeps a second list of notices, outside the plan. An entry
    // left there would point to a task that is gone.
    HTarget* record = FindUserProjectRecord(member->GetID());
    EXPECT_TRUE(GetVectorIds(record->GetObject("Notify")).empty());
    EXPECT_EQ(ProjectTest::Ids(InterfaceOf<HTarget>(plan)->GetRelation("Tasks")), std::vector<uint32_t>{kept});
    ASSERT_TRUE(store.Commit(0));
}

// A theme or task takes what others wrote along: a page of another site
// cannot delete one.
TEST_F(ProjectTreeTest, DeletingThemesAndTasksNeedsThePostedForm)
{
    // A member may change the tree, so the refusals below can come only from the missing form post
    // and not from his rights.
    As(member);
    const uint32_t theme = AddTheme(Root(), "Theme");
    const uint32_t task = AddTask(Root(), "Task", {member});
    system.formPost = false;
    EXPECT_EQ(Code([&] { DeleteTheme(pid(), theme); }), 14011);
    EXPECT_EQ(Code([&] { DeleteTask(pid(), task); }), 14011);
    EXPECT_NE(Theme(theme), nullptr);
    EXPECT_NE(Task(task), nullptr);
    // The same user repeats the same calls, and the flag is the only thing that changed.
    system.formPost = true;
    DeleteTheme(pid(), theme);
    DeleteTask(pid(), task);
    EXPECT_EQ(Theme(theme), nullptr);
    EXPECT_EQ(Task(task), nullptr);
}

// A model of the tree (parent of each theme and task) follows random
// creations, moves, copies and deletions; after each step the stored sets
// and relations must say the same.
TEST_F(ProjectTreeTest, RandomTreeOperationsMatchAModel)
{
    // The parent is held as an id. The root has no node of its own: walks upwards end when they
    // reach its id, and each other parent must be in the model.
    struct Node {
        bool theme;
        uint32_t parent;
    };
    std::map<uint32_t, Node> model;
    const uint32_t root = plan->GetID();
    std::mt19937 random(42);
    // Gives a random id from the model, or 0 when there is none to choose. Callers have to test
    // for 0 before they use it as a key.
    auto pick = [&](bool themesOnly, bool withRoot) {
        std::vector<uint32_t> ids;
        if (withRoot)
            ids.push_back(root);
        for (const auto& [id, node] : model)
            if (node.theme || !themesOnly)
                ids.push_back(id);
        return ids.empty() ? 0u : ids[std::uniform_int_distribution<size_t>(0, ids.size() - 1)(random)];
    };
    // Counts top as part of its own subtree, which is why a move of a theme below itself is
    // expected to be refused as well.
    auto inSubtree = [&](uint32_t id, uint32_t top) {
        for (uint32_t up = id; up != root; up = model.at(up).parent)
            if (up == top)
                return true;
        return false;
    };
    auto children = [&](uint32_t parent, bool themes) {
        std::vector<uint32_t> ids;
        for (const auto& [id, node] : model)
            if (node.parent == parent && node.theme == themes)
                ids.push_back(id);
        return ids;
    };
    // The size of a subtree below id, its root left out.
    std::function<size_t(uint32_t)> subtreeSize = [&](uint32_t id) {
        size_t size = children(id, false).size();
        // The 1 is the sub-theme itself. A source with one task and one sub-theme holding two
        // tasks gives 1 + (1 + 2) = 4.
        for (uint32_t theme : children(id, true))
            size += 1 + subtreeSize(theme);
        return size;
    };
    // Collects the ids first and erases them afterwards. inSubtree climbs through the parents in
    // the model, so a parent erased too early would break the way up for its children.
    auto erase = [&](uint32_t id) {
        std::vector<uint32_t> gone;
        for (const auto& [other, node] : model)
            if (inSubtree(other, id))
                gone.push_back(other);
        for (uint32_t other : gone)
            model.erase(other);
    };
    // Compares ids as sets, since the order is not modelled, and then each object's parent. The
    // first comparison finds objects lost or left over, the second those that hang in the wrong
    // place.
    auto check = [&](int step) {
        std::set<uint32_t> themes, tasks;
        for (const auto& [id, node] : model)
            (node.theme ? themes : tasks).insert(id);
        const std::vector<uint32_t> storedThemes = ProjectTest::Ids(plan->GetObject("ThemeSet"));
        const std::vector<uint32_t> storedTasks = ProjectTest::Ids(plan->GetObject("TaskSet"));
        ASSERT_EQ(std::set<uint32_t>(storedThemes.begin(), storedThemes.end()), themes) << "step " << step;
        ASSERT_EQ(std::set<uint32_t>(storedTasks.begin(), storedTasks.end()), tasks) << "step " << step;
        for (const auto& [id, node] : model) {
            HObject* object = node.theme ? Theme(id) : Task(id);
            ASSERT_NE(ParentOf(object), nullptr) << "step " << step;
            ASSERT_EQ(ParentOf(object)->GetID(), node.parent) << "step " << step << " object " << id;
        }
    };
    for (int step = 0; step < 300; ++step) {
        // Weights out of ten: three for a new theme, two for a new task, one each for moving a
        // theme, moving a task and deleting, and two for copying. Creation outweighs deletion, so
        // the tree tends to grow.
        const int operation = std::uniform_int_distribution<int>(0, 9)(random);
        const uint32_t parent = pick(true, true);
        if (operation <= 2) {
            model[AddTheme(Id(parent), "t")] = {true, parent};
        } else if (operation <= 4) {
            model[AddTask(Id(parent), "k")] = {false, parent};
        } else if (operation == 5) {
            const uint32_t theme = pick(true, false);
            // With no theme to move, nothing happens in this step, and the check at its end can be
            // left out.
            if (!theme)
                continue;
            const int code = Code([&] {
                ModifyTheme(pid(), theme, Args{{"Name", "t"}, {"Pos", Id(parent)}, {"LID", Lead()}}, Day(2024, 1, 1),
                            Day(2024, 12, 31));
            });
            // Foretold from the model before it changes. A refused move leaves the model as it is,
            // and the check then proves that the store did not move either.
            const bool refused = parent != root && inSubtree(parent, theme);
            ASSERT_EQ(code, refused ? 501 : -1) << "step " << step;
            if (!refused)
                model[theme].parent = parent;
        } else if (operation == 6) {
            const uint32_t task = pick(false, false);
            // The test for 0 has to come first: model[0] would otherwise put an empty node into
            // the model.
            if (!task || model[task].theme)
                continue;
            ModifyTask(pid(), task, Args{{"Name", "k"}, {"Pos", Id(parent)}}, Day(2024, 1, 1), Day(2024, 12, 31),
                       HDate::None(), HDate::None());
            model[task].parent = parent;
        } else if (operation == 7) {
            const uint32_t id = pick(false, false);
            if (!id)
                continue;
            const bool theme = model[id].theme;
            theme ? DeleteTheme(pid(), id) : DeleteTask(pid(), id);
            // A deleted theme takes everything below it along, so the model loses the whole
            // subtree. For a task that is just the task.
            erase(id);
        } else {
            const uint32_t source = pick(true, false);
            if (!source)
                continue;
            // Counted before the copy is made. The new theme may land inside the source, and
            // counting later would include it and its contents.
            const size_t expected = subtreeSize(source);
            const uint32_t made = EntryTheme(
                pid(), Args{{"Name", "c"}, {"Pos", Id(parent)}, {"LID", Lead()}, {"Child", "1"}, {"AID", Id(source)}},
                Day(2024, 1, 1), Day(2024, 12, 31));
            model[made] = {true, parent};
            // The copies' ids are the store's to give: they enter the model
            // as found below the new theme, and their number must be the
            // source's.
            size_t copies = 0;
            // Reads the copies from the store's relations, level by level. Their parents therefore
            // agree with the store from the start, and the count compared below is what really
            // tests the copying.
            std::function<void(HObject*)> adopt = [&](HObject* object) {
                for (uint32_t id : ProjectTest::Ids(InterfaceOf<HTarget>(object)->GetRelation("Tasks"))) {
                    model[id] = {false, object->GetID()};
                    ++copies;
                }
                for (uint32_t id : ProjectTest::Ids(InterfaceOf<HTarget>(object)->GetRelation("Themes"))) {
                    model[id] = {true, object->GetID()};
                    ++copies;
                    adopt(Theme(id));
                }
            };
            adopt(Theme(made));
            ASSERT_EQ(copies, expected) << "step " << step;
        }
        check(step);
        // A failed ASSERT inside the check lambda leaves only that lambda. Without this test the
        // loop would go on with a model that no longer fits.
        if (::testing::Test::HasFatalFailure())
            return;
    }
    ASSERT_TRUE(store.Commit(0));
}

} // namespace
