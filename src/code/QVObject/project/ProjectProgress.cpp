// A task's progress and the Gantt filter (see ProjectProgress.h).
#include "QVObject/project/ProjectProgress.h"

#include <string_view>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectObject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Records the actual start, finish and late flag of a task, and marks which rows of a Gantt chart
// are shown. StartTask and FinishTask check the current user's right, then hand today's date to
// StartTaskOn and FinishTaskOn, which check the date but not the right. A recorded change ends in
// FinishChange, which stamps the task and its project. LimitPath walks the tree depth first:
// IsFilteredOut decides for tasks, KeepsEmptyRow for an object with nothing shown below it.
constexpr int kGuest = 10102;
constexpr int kBadDate = 10401;
constexpr int kNeverStarted = 16203;
constexpr int kNotAssigned = 16206;

using namespace HProjectLogic;

HCollection* Relation(HObject* owner, const char* name)
{
    auto* target = InterfaceOf<HTarget>(owner);
    return InterfaceOf<HCollection>(target ? target->GetRelation(name) : nullptr);
}

void RequireTaskState(uint32_t pid, uint32_t taskID)
{
    // The guest is tested first to get an error of its own; CanModifyTaskState answers false for a
    // guest too and could not tell the two cases apart.
    if (LoginUserID() == 0)
        HTHROW(HServerException, kGuest);
    if (!CanModifyTaskState(pid, taskID))
        HTHROW(HQVException, kNotAssigned);
}

void RequireNotAfterToday(const HDate& date)
{
    // Today itself passes: with today 10 June, 10 June is accepted and 11 June throws.
    if (!date.IsValid() || date.Compare(ProjectToday()) > 0)
        HTHROW(HServerException, kBadDate);
}

// The change is the current user's, now; the task's users get a mark.
void FinishChange(HProject* project, HObject* task, bool notify)
{
    SetModifierInfo(task, nullptr);
    if (notify)
        NotifyTask(project, task);
    SetLastModified(project, GetGeneralSystem()->GetRequestTime());
}

struct DatedTask {
    HProject* project = nullptr;
    HObject* task = nullptr;
};

// The task a dated change applies to; none for the none date.
DatedTask FindDatedTask(uint32_t pid, uint32_t taskID, const HDate& date)
{
    // Tested before the validity check, so a row without a date ends quietly and the project is
    // not even looked up. Past this point a missing project or task throws, so a null task means
    // "no date" to the callers.
    if (date.year == HDate::kNoYear)
        return {};
    RequireNotAfterToday(date);
    HProject* project = GetProject(pid, false);
    return {project, GetChildMember(project, "TaskSet", taskID)};
}

bool IsFilteredOut(HObject* task, uint32_t userID, HGanttFilter filter)
{
    if (userID != 0) {
        bool assigned = false;
        HCollection* members = Relation(task, "Members");
        for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext() && !assigned;)
            assigned = it->GetNext()->GetProperty("UID")->GetDWord() == userID;
        // A task without a "Members" relation counts as assigned to nobody and is hidden whenever
        // one user is asked for.
        if (!assigned)
            return true;
    }
    const char* status = task->GetProperty("Status")->GetString();
    const bool finished = !task->GetProperty("Finish")->IsEmpty();
    switch (filter) {
    case HGanttFilter::kLate:
        return !status || std::string_view(status) != "Late";
    case HGanttFilter::kUnfinished:
        return finished;
    case HGanttFilter::kFinished:
        return !finished;
    default:
        return false;
    }
}

HGanttFilter FilterOf(int32_t mode)
{
    // The range is checked before the cast, so 4 or -1 becomes kAll and no value outside the enum
    // reaches the switches.
    return mode >= 1 && mode <= 3 ? static_cast<HGanttFilter>(mode) : HGanttFilter::kAll;
}

// An object with no row shown below it: kept by its own end date where the
// kind of task asks for it.
bool KeepsEmptyRow(HObject* object, uint32_t userID, HGanttFilter filter)
{
    if (userID != 0)
        return false;
    const HDate* end = object->GetProperty("EndDate")->GetDate();
    // An object without an end date counts as ended before today: kFinished keeps it, kUnfinished
    // does not. One that ends today compares as 0 and is still unfinished.
    const int byToday = end ? end->Compare(ProjectToday()) : -1;
    switch (filter) {
    case HGanttFilter::kLate:
        return false;
    case HGanttFilter::kUnfinished:
        return byToday >= 0;
    case HGanttFilter::kFinished:
        return byToday < 0;
    default:
        return true;
    }
}

} // namespace

namespace HProjectLogic {

bool CanModifyTaskState(uint32_t pid, uint32_t taskID)
{
    const uint32_t userID = LoginUserID();
    if (userID == 0)
        return false;
    // A missing project throws 501 here instead of answering false.
    HTarget* member = FindProjectMember(GetProject(pid, false), userID);
    HCollection* tasks = Relation(member, "Tasks");
    return tasks && tasks->ContainsID(taskID) && IsAccessModify(pid) && !IsFinished(pid);
}

void StartTask(uint32_t pid, uint32_t taskID)
{
    RequireTaskState(pid, taskID);
    StartTaskOn(pid, taskID, ProjectToday());
}

void FinishTask(uint32_t pid, uint32_t taskID)
{
    RequireTaskState(pid, taskID);
    FinishTaskOn(pid, taskID, ProjectToday());
}

void SetTaskStatus(uint32_t pid, uint32_t taskID, bool late)
{
    RequireTaskState(pid, taskID);
    HProject* project = GetProject(pid, false);
    HObject* task = GetChildMember(project, "TaskSet", taskID);
    // Not late is stored as an empty value, not as 0.
    task->SetProperty("Late", late ? HValue().SetInt(1) : HValue());
    FinishChange(project, task, false);
}

void StartTaskOn(uint32_t pid, uint32_t taskID, const HDate& date)
{
    const DatedTask dated = FindDatedTask(pid, taskID, date);
    if (!dated.task)
        return;
    dated.task->SetProperty("Start", HValue().SetDate(date));
    FinishChange(dated.project, dated.task, true);
}

void FinishTaskOn(uint32_t pid, uint32_t taskID, const HDate& date)
{
    const DatedTask dated = FindDatedTask(pid, taskID, date);
    HObject* task = dated.task;
    if (!task)
        return;
    // The start must already be stored; a finish on the same day as the start passes the
    // comparison below.
    if (task->GetProperty("Start")->IsEmpty())
        HTHROW(HQVException, kNeverStarted);
    const HDate* start = task->GetProperty("Start")->GetDate();
    if (!start || start->Compare(date) > 0)
        HTHROW(HServerException, kBadDate);
    task->SetProperty("Finish", HValue().SetDate(date));
    FinishChange(dated.project, task, true);
}

bool LimitPath(HObject* object, uint32_t userID, int32_t mode)
{
    const HGanttFilter filter = FilterOf(mode);
    auto* row = dynamic_cast<HProjectObject*>(object);
    HProjectObject* previous = nullptr;
    bool shown = false;
    // The previous row learns that another follows only once that next shown row is found, so
    // hidden rows in between do not count. With T1 shown, T2 hidden and theme A shown, T1 gets
    // true, and A, being last, gets false after the loops.
    auto show = [&](HProjectObject* next) {
        shown = true;
        if (previous)
            previous->SetNextRow(true);
        previous = next;
    };
    HCollection* tasks = InterfaceOf<HCollection>(GetRelationObject(object, "Tasks", 2, "Parent", "Relation"));
    for (HIterator* it = tasks ? tasks->GetIterator() : nullptr; it && it->HasNext();) {
        auto* task = dynamic_cast<HProjectObject*>(it->GetNext());
        if (!task)
            continue;
        const bool hidden = IsFilteredOut(task, userID, filter);
        task->SetEnabled(!hidden);
        if (!hidden)
            show(task);
    }
    HCollection* themes = Relation(object, "Themes");
    for (HIterator* it = themes ? themes->GetIterator() : nullptr; it && it->HasNext();) {
        auto* theme = dynamic_cast<HProjectObject*>(it->GetNext());
        // The recursion sets the flags of the whole subtree before the theme itself is judged, and
        // joins the theme to the same chain as the tasks before it.
        if (theme && LimitPath(theme, userID, mode))
            show(theme);
    }
    if (previous)
        previous->SetNextRow(false);
    const bool kept = shown || KeepsEmptyRow(object, userID, filter);
    if (row) {
        row->SetShownChild(shown);
        row->SetEnabled(kept);
    }
    return kept;
}

} // namespace HProjectLogic
