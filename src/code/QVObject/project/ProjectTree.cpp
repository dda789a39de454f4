// The theme and task tree (see ProjectTree.h). Checks come first: an
// operation makes or changes nothing until every value passed.
#include "QVObject/project/ProjectTree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectTask.h"
#include "QVObject/project/HProjectTheme.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectDocuments.h"
#include "QVObject/project/ProjectItems.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Creates, changes, moves, copies and deletes the themes and tasks of a project. Each object lives
// in the project's "ThemeSet" or "TaskSet" and hangs below its parent by a "Themes" or "Tasks"
// relation; tasks are also tied to member objects through "Members" and "Tasks". The entry and
// modify functions get the project with the right to change it, check the arguments, and only then
// touch the tree, finishing with the modifier and last-modified stamps. Deletion empties a subtree
// from the bottom up before the item leaves its set.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kBadText = 10204;
constexpr int kBadDate = 10401;
constexpr int kOutsideParent = 16203;
constexpr int kFinishWithoutStart = 16202;

using namespace HProjectLogic;

HCollection* Set(HObject* project, const char* name, const char* className)
{
    return InterfaceOf<HCollection>(GetChildObject(project, name, IFACE_COLLECTION, className));
}
HCollection* ThemeSet(HObject* project)
{
    return Set(project, "ThemeSet", "ProjectThemeSet");
}
HCollection* TaskSet(HObject* project)
{
    return Set(project, "TaskSet", "ProjectTaskSet");
}

// A relation of the tree (made): "Themes", "Tasks" of a parent, "Members"
// of a task, "Tasks" of a member object.
HCollection* Children(HObject* parent, const char* name)
{
    return InterfaceOf<HCollection>(GetRelationObject(parent, name, 2, "Parent", "Relation"));
}
HCollection* TaskMembers(HObject* task)
{
    // Names "Tasks" as the other side, just as MemberTasks names "Members". AssignTask adds on the
    // member's side only, while ReassignMembers and CopyTask read the task's side, so the two
    // names must stay in step.
    return InterfaceOf<HCollection>(GetRelationObject(task, "Members", 3, "Tasks", "Relation"));
}
HCollection* MemberTasks(HObject* member)
{
    return InterfaceOf<HCollection>(GetRelationObject(member, "Tasks", 3, "Members", "ProjectTaskRelation"));
}

// The members of a relation, taken before the walk changes it.
std::vector<HObject*> Related(HObject* owner, const char* name)
{
    std::vector<HObject*> members;
    auto* target = InterfaceOf<HTarget>(owner);
    // A missing relation gives an empty list and is not made, so the walks below can ask a task
    // for "Themes" or a theme for "Members" without harm.
    auto* list = InterfaceOf<HCollection>(target ? target->GetRelation(name) : nullptr);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
        members.push_back(it->GetNext());
    return members;
}

HObject* Parent(HObject* object)
{
    auto* target = InterfaceOf<HTarget>(object);
    return target ? target->GetRelation("Parent") : nullptr;
}

const char* Text(const HProperties& args, const char* name)
{
    const char* text = ArgumentValue(args, name).GetString();
    // Never null, so RequireName can test the first character directly.
    return text ? text : "";
}

void RequireName(const HProperties& args)
{
    if (!*Text(args, "Name"))
        HTHROW(HServerException, kBadText);
}

// "Pos": the project itself by its object id, else a theme of the set.
HObject* ParentAt(HProject* project, uint32_t position)
{
    // The project is recognised by its object id, which is not the "PID" the callers pass around.
    // A position that is neither that id nor a theme's throws 501.
    return position == project->GetID() ? project : GetChildMember(project, "ThemeSet", position);
}

void CheckDates(HObject* parent, const HDate& setDate, const HDate& endDate)
{
    // A range of a single day is valid, since only a set date after the end date is refused.
    // Malformed dates and dates outside the parent are told apart by their errors.
    if (!setDate.IsValid() || !endDate.IsValid() || setDate.Compare(endDate) > 0)
        HTHROW(HServerException, kBadDate);
    if (!IsWithinParentDates(parent, setDate, endDate))
        HTHROW(HQVException, kOutsideParent);
}

// The leader named by "LID": 10204 without one, 501 for no such user.
HTarget* RequireLeader(const HProperties& args)
{
    if (ArgumentValue(args, "LID").IsEmpty())
        HTHROW(HServerException, kBadText);
    // An "LID" that is present but 0 passes the empty test and ends as 501, because the lookup
    // finds no user for 0.
    HTarget* leader = FindSystemUser(ArgumentValue(args, "LID").GetDWord());
    if (!leader)
        HTHROW(HServerException, kNotFound);
    return leader;
}

// Whether the object lies in the subtree of root (root included).
bool IsInSubtree(HObject* object, HObject* root)
{
    std::vector<HObject*> seen;
    // Walks up from the object instead of down from root. With A above B above C, moving A below C
    // visits C, B, A and answers true, so the move is refused.
    for (HObject* up = object; up; up = Parent(up)) {
        if (up == root)
            return true;
        // A chain of parents that already loops would never end; answering true makes ModifyTheme
        // refuse such a target.
        if (std::find(seen.begin(), seen.end(), up) != seen.end())
            return true;
        seen.push_back(up);
    }
    return false;
}

HObject* NewInSet(HObject* project, HCollection* set, const char* className)
{
    HPersist* object = CreateObjectByClassName(className, project);
    if (!set->Add(object))
        HTHROW(HServerException, kNotMade);
    return object;
}

void AddChild(HObject* parent, const char* relation, HObject* child)
{
    if (!Children(parent, relation)->Add(child))
        HTHROW(HServerException, kNotMade);
}

// Moves the child below the new parent when that differs from its own.
void Reparent(HObject* child, HObject* newParent, const char* relation)
{
    HObject* parent = Parent(child);
    if (!parent || parent == newParent)
        return;
    // The old parent is let go before the new one takes the child.
    InterfaceOf<HTarget>(child)->RemoveRelation("Parent");
    AddChild(newParent, relation, child);
}

void SetTexts(HObject* object, const HProperties& args)
{
    object->SetProperty("Name", Text(args, "Name"));
    object->SetProperty("Memo", ArgumentValue(args, "Memo"));
}

void SetDates(HObject* object, const HDate& setDate, const HDate& endDate)
{
    object->SetProperty("SetDate", setDate);
    object->SetProperty("EndDate", endDate);
}

void SetLeader(HObject* object, HTarget* leader)
{
    object->SetProperty("LID", IdValue(leader->GetID()));
    object->SetProperty("Leader", *leader->GetProperty("Name"));
}

void SetMadeBy(HObject* object)
{
    SetCreatorInfo(object, nullptr);
    SetModifierInfo(object, nullptr);
}

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

HDate DateOf(HObject* object, const char* name)
{
    const HDate* date = object->GetProperty(name)->GetDate();
    // A missing date becomes the none date, so callers can compare without a null check.
    return date ? *date : HDate::None();
}

bool IsGiven(const HDate& date)
{
    return date.year != HDate::kNoYear;
}

// The project members among the request's "Members", in request order.
std::vector<uint32_t> RequestedMembers(uint32_t pid, const HProperties& args)
{
    std::vector<uint32_t> ids;
    for (uint32_t id : ArgumentIDs(args, "Members")) {
        // Zero, repeated ids and users outside the project are dropped silently, not refused: 7,
        // 0, 7, 9 with 9 no member of the project gives just 7.
        if (id != 0 && IsProjectMember(pid, id) && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    return ids;
}

void AssignTask(HObject* project, HObject* task, uint32_t userID)
{
    HTarget* member = GetProjectMember(project, userID);
    // GetProjectMember makes the member object when needed; the Contains test keeps a task from
    // being added twice to the same member.
    if (!MemberTasks(member)->Contains(task) && !MemberTasks(member)->Add(task))
        HTHROW(HServerException, kNotMade);
}

void CopyItemValues(HObject* project, HObject* source, HObject* copy)
{
    auto* from = InterfaceOf<HRecord>(source);
    auto* to = InterfaceOf<HRecord>(copy);
    auto* items = InterfaceOf<HCollection>(project->GetObject("Items"));
    // The loop runs only when both objects are records and the project has an item list. Just the
    // ids in that list are looked at, and an item without a value in the source is left unset in
    // the copy.
    for (HIterator* it = from && to && items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        const uint32_t id = it->GetNext()->GetID();
        if (from->HasValue(id))
            to->SetValue(id, *from->GetValue(id));
    }
}

// The actual dates of a changed task after the checks: none for both
// without a start.
struct ActualDates {
    HDate start = HDate::None();
    HDate finish = HDate::None();
};

ActualDates CheckActualDates(const HDate& start, const HDate& finish)
{
    // The none date is allowed for both; only a date that was given must be valid.
    if ((IsGiven(start) && !start.IsValid()) || (IsGiven(finish) && !finish.IsValid()))
        HTHROW(HServerException, kBadDate);
    if (!IsGiven(start)) {
        if (IsGiven(finish))
            HTHROW(HQVException, kFinishWithoutStart);
        return {};
    }
    const HDate today = ProjectToday();
    if (start.Compare(today) > 0)
        HTHROW(HServerException, kBadDate);
    // The finish may lie anywhere from the start to today, both included. With today the 10th and
    // a start on the 5th, the 5th and the 10th pass, the 4th and the 11th throw.
    if (IsGiven(finish) && (finish.Compare(today) > 0 || finish.Compare(start) < 0))
        HTHROW(HServerException, kBadDate);
    return {start, finish};
}

void StoreActualDate(HObject* task, const char* name, const HDate& date)
{
    // The none date is stored as an empty value, because FinishTaskOn, IsFilteredOut and
    // ModifyTask test these properties with IsEmpty.
    task->SetProperty(name, IsGiven(date) ? HValue().SetDate(date) : HValue());
}

// A member object that keeps the task loses the mark only; one that is
// dropped also leaves the task's members.
void DropMember(uint32_t pid, HObject* task, HObject* member)
{
    // The mark goes first, so that the next step judges the user by the marks that remain.
    RemoveTaskMark(member, task->GetID());
    DropNotifiedProjectIfUnmarked(pid, member->GetProperty("UID")->GetDWord());
    TaskMembers(task)->Remove(member);
}

void ReassignMembers(HProject* project, HObject* task, const std::vector<uint32_t>& wanted, bool datesChanged)
{
    const uint32_t pid = project->GetProperty("PID")->GetDWord();
    // Related hands out a copy of the list, which lets DropMember remove members during the walk.
    for (HObject* member : Related(task, "Members")) {
        const uint32_t uid = member->GetProperty("UID")->GetDWord();
        if (std::find(wanted.begin(), wanted.end(), uid) == wanted.end())
            DropMember(pid, task, member);
    }
    for (uint32_t userID : wanted) {
        HTarget* member = GetProjectMember(project, userID);
        HCollection* tasks = MemberTasks(member);
        if (!tasks->Contains(task)) {
            if (!tasks->Add(task))
                HTHROW(HServerException, kNotMade);
            // A member newly given the task is marked unless its "TaskNotified" list already holds
            // the id, which avoids a second mark.
            if (!VectorHoldsId(member->GetObject("TaskNotified"), task->GetID()))
                MarkTaskNotified(project, task, userID);
        } else if (datesChanged) {
            // Taken out and put back, so that the member's list keeps its
            // date order.
            tasks->Remove(task);
            if (!tasks->Add(task))
                HTHROW(HServerException, kNotMade);
        }
    }
}

// Removes each object from the set (which deletes it); one that the set
// does not hold leaves the relation all the same, so no loop can stay.
void RemoveFromSet(HObject* project, const char* setName, HObject* owner, const char* relation, HObject* object)
{
    auto* set = InterfaceOf<HCollection>(project->GetObject(setName));
    const uint32_t id = object->GetID();
    // When the set removes the object nothing more is done here; the relation is edited by hand
    // only when the set is missing or does not hold the id.
    if (!set || !set->RemoveByID(id)) {
        auto* target = InterfaceOf<HTarget>(owner);
        if (auto* list = InterfaceOf<HCollection>(target ? target->GetRelation(relation) : nullptr))
            list->RemoveByID(id);
    }
}

// A theme or task with its subtree; a task's removal may leave users
// without marks in the project, whose lists then drop it.
void DeleteTreeItem(uint32_t pid, uint32_t id, const char* setName, const char* relation)
{
    HProject* project = GetProjectToModify(pid);
    // The subtree holds what others wrote: only from the session's own form.
    RequireFormPost();
    HObject* item = FindChildMember(project, setName, id);
    // Deleting something already gone is no error: nothing changes, not even the project's
    // last-modified time.
    if (!item)
        return;
    // Must run before the item leaves its set: removal deletes the item, and its relations are the
    // way to what lies below it.
    DiscardItemTree(project, item);
    RemoveFromSet(project, setName, Parent(item), relation, item);
    if (std::strcmp(relation, "Tasks") == 0)
        DropUnmarkedProjectForAllUsers(pid);
    SetLastModified(project, Now());
}

} // namespace

namespace HProjectLogic {

bool IsWithinParentDates(HObject* parent, const HDate& setDate, const HDate& endDate)
{
    // Both ends are inclusive: below a parent from the 10th to the 20th, the 10th to the 20th fits
    // and the 9th to the 20th does not.
    return setDate.Compare(DateOf(parent, "SetDate")) >= 0 && endDate.Compare(DateOf(parent, "EndDate")) <= 0;
}

void ClampChildDates(HObject* object)
{
    // These are copies, while the child's values below are references; the limits stay fixed while
    // properties are written.
    const HValue first = *object->GetProperty("SetDate");
    const HValue last = *object->GetProperty("EndDate");
    std::vector<HObject*> children = Related(object, "Tasks");
    const std::vector<HObject*> themes = Related(object, "Themes");
    children.insert(children.end(), themes.begin(), themes.end());
    for (HObject* child : children) {
        const HValue& setDate = *child->GetProperty("SetDate");
        // Each end is pulled to the nearer limit on its own. Below a parent from the 10th to the
        // 20th, a child from the 5th to the 25th becomes 10th to 20th, one from the 22nd to the
        // 25th becomes 20th to 20th, and one from the 2nd to the 5th becomes 10th to 10th.
        if (setDate.Compare(first) < 0)
            child->SetProperty("SetDate", first);
        else if (setDate.Compare(last) > 0)
            child->SetProperty("SetDate", last);
        const HValue& endDate = *child->GetProperty("EndDate");
        if (endDate.Compare(last) > 0)
            child->SetProperty("EndDate", last);
        else if (endDate.Compare(first) < 0)
            child->SetProperty("EndDate", first);
        // Comes after the child's own dates are set, since the recursion reads them as the limits
        // for the next level.
        if (dynamic_cast<HProjectTheme*>(child))
            ClampChildDates(child);
    }
}

uint32_t EntryTheme(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate)
{
    HProject* project = GetProjectToModify(pid);
    RequireName(args);
    HObject* parent = ParentAt(project, ArgumentValue(args, "Pos").GetDWord());
    CheckDates(parent, setDate, endDate);
    HTarget* leader = RequireLeader(args);
    HObject* source = nullptr;
    // A subtree is copied only when both "Child" and "AID" are given. An "AID" that names no theme
    // is ignored and the new theme simply starts empty.
    if (!ArgumentValue(args, "Child").IsEmpty() && !ArgumentValue(args, "AID").IsEmpty()) {
        auto* themes = InterfaceOf<HCollection>(project->GetObject("ThemeSet"));
        source = themes ? themes->GetByID(ArgumentValue(args, "AID").GetDWord()) : nullptr;
    }

    HObject* theme = NewInSet(project, ThemeSet(project), HProjectTheme::kClassName);
    AddChild(parent, "Themes", theme);
    SetTexts(theme, args);
    SetDates(theme, setDate, endDate);
    SetLeader(theme, leader);
    SetMadeBy(theme);
    SetLastModified(project, Now());
    if (parent != project)
        OpenFolder(pid, parent->GetID());
    if (source) {
        // The new theme's own id is excluded because the source may be its parent or a theme
        // further up. If P is copied into a new theme T below P, T is already among P's themes and
        // would otherwise be copied into itself without end.
        CopySubtree(project, source, theme, theme->GetID());
        // The copies carry the dates of their source, which may lie outside the range of the new
        // theme.
        ClampChildDates(theme);
    }
    return theme->GetID();
}

void ModifyTheme(uint32_t pid, uint32_t themeID, const HProperties& args, const HDate& setDate,
                 const HDate& endDate)
{
    HProject* project = GetProjectToModify(pid);
    RequireName(args);
    HObject* theme = GetChildMember(project, "ThemeSet", themeID);
    HObject* parent = Parent(theme);
    const uint32_t position = ArgumentValue(args, "Pos").GetDWord();
    // An unchanged position skips both the lookup and the loop check; otherwise the dates are
    // checked against the parent the theme is moving to.
    if (parent && position != parent->GetID()) {
        parent = ParentAt(project, position);
        // A theme below itself would make its chain of parents endless.
        if (IsInSubtree(parent, theme))
            HTHROW(HServerException, kNotFound);
    }
    if (!parent)
        parent = project;
    CheckDates(parent, setDate, endDate);
    HTarget* leader = RequireLeader(args);

    Reparent(theme, parent, "Themes");
    SetTexts(theme, args);
    SetDates(theme, setDate, endDate);
    // Needs the new dates in place, as it reads its limits from the theme itself. Children are
    // shifted or shortened to fit, not refused.
    ClampChildDates(theme);
    SetLeader(theme, leader);
    SetModifierInfo(theme, nullptr);
    SetLastModified(project, Now());
}

void DeleteTheme(uint32_t pid, uint32_t themeID)
{
    DeleteTreeItem(pid, themeID, "ThemeSet", "Themes");
}

uint32_t EntryTask(uint32_t pid, const HProperties& args, const HDate& setDate, const HDate& endDate,
                   bool notify)
{
    HProject* project = GetProjectToModify(pid);
    RequireName(args);
    HObject* parent = ParentAt(project, ArgumentValue(args, "Pos").GetDWord());
    CheckDates(parent, setDate, endDate);
    const std::vector<uint32_t> members = RequestedMembers(pid, args);
    for (uint32_t userID : members) {
        // GetProjectMember would throw 501 for such an id as well, but only in AssignTask, when
        // the task already exists.
        if (!FindSystemUser(userID))
            HTHROW(HServerException, kNotFound);
    }

    // Called for its effect alone: the theme set is made if the project has none yet.
    ThemeSet(project);
    HObject* task = NewInSet(project, TaskSet(project), HProjectTask::kClassName);
    AddChild(parent, "Tasks", task);
    SetTexts(task, args);
    // The dates must be set before AssignTask, because a member's task list is kept in date order.
    SetDates(task, setDate, endDate);
    // Makes the "Members" relation even when no member was requested.
    TaskMembers(task);
    for (uint32_t userID : members) {
        AssignTask(project, task, userID);
        if (notify)
            MarkTaskNotified(project, task, userID);
    }
    SetTaskItemValues(project, task, args);
    SetMadeBy(task);
    SetLastModified(project, Now());
    OpenFolder(pid, parent->GetID());
    return task->GetID();
}

void ModifyTask(uint32_t pid, uint32_t taskID, const HProperties& args, const HDate& setDate,
                const HDate& endDate, const HDate& start, const HDate& finish)
{
    HProject* project = GetProjectToModify(pid);
    RequireName(args);
    HObject* task = GetChildMember(project, "TaskSet", taskID);
    HObject* parent = Parent(task);
    const uint32_t position = ArgumentValue(args, "Pos").GetDWord();
    if (parent && position != parent->GetID())
        parent = ParentAt(project, position);
    if (!parent)
        parent = project;
    CheckDates(parent, setDate, endDate);
    // Checked before anything is written, so a finish without a start leaves the task untouched.
    const ActualDates actual = CheckActualDates(start, finish);
    const std::vector<uint32_t> members = RequestedMembers(pid, args);

    Reparent(task, parent, "Tasks");
    // Has to be worked out before SetDates overwrites the old dates; ReassignMembers uses it to
    // decide whether members who keep the task need it sorted in again.
    const bool datesChanged =
        DateOf(task, "SetDate").Compare(setDate) != 0 || DateOf(task, "EndDate").Compare(endDate) != 0;
    SetTexts(task, args);
    SetDates(task, setDate, endDate);
    // Both flags are read before the new dates are stored, since what follows depends on the
    // change from old to new.
    const bool wasStarted = !task->GetProperty("Start")->IsEmpty();
    const bool wasFinished = !task->GetProperty("Finish")->IsEmpty();
    // At most one notice goes out per call: a task that gets its start and finish together is
    // announced by the finish test below alone. The members at this point are still the old ones;
    // added members get their mark in ReassignMembers.
    if (!wasStarted && IsGiven(actual.start) && !IsGiven(actual.finish))
        NotifyTask(project, task);
    if (!wasFinished && IsGiven(actual.finish))
        NotifyTask(project, task);
    // Taking back a finish clears the marks of the task.
    if (wasFinished && !IsGiven(actual.finish))
        ClearTaskMarks(project, task);
    StoreActualDate(task, "Start", actual.start);
    StoreActualDate(task, "Finish", actual.finish);
    // A task without a start cannot stay flagged as late.
    if (!IsGiven(actual.start))
        task->SetProperty("Late", HValue());
    ReassignMembers(project, task, members, datesChanged);
    SetTaskItemValues(project, task, args);
    SetModifierInfo(task, nullptr);
    SetLastModified(project, Now());
}

void DeleteTask(uint32_t pid, uint32_t taskID)
{
    DeleteTreeItem(pid, taskID, "TaskSet", "Tasks");
}

void CopyTheme(HObject*, HObject* source, HObject* copy)
{
    for (const char* name : {"Name", "Memo", "SetDate", "EndDate", "LID", "Leader"})
        copy->SetProperty(name, *source->GetProperty(name));
    // The copy counts as made by the current user, whoever made the source.
    SetMadeBy(copy);
}

void CopyTask(HObject* project, HObject* source, HObject* copy)
{
    // "Start", "Finish" and "Late" are left out, so the copy begins as a task not yet started.
    for (const char* name : {"Name", "Memo", "SetDate", "EndDate"})
        copy->SetProperty(name, *source->GetProperty(name));
    CopyItemValues(project, source, copy);
    TaskMembers(copy);
    const uint32_t pid = project->GetProperty("PID")->GetDWord();
    for (HObject* member : Related(source, "Members")) {
        const uint32_t userID = member->GetProperty("UID")->GetDWord();
        // The source may still list users who are no longer members of the project; they are not
        // given the copy.
        if (!IsProjectMember(pid, userID))
            continue;
        // Needs no Contains test as in AssignTask, because the copy is new and no member can hold
        // it yet.
        if (!MemberTasks(member)->Add(copy))
            HTHROW(HServerException, kNotMade);
        MarkTaskNotified(project, copy, userID);
    }
    SetMadeBy(copy);
}

void CopySubtree(HObject* project, HObject* source, HObject* destination, uint32_t excludedID)
{
    // The list is taken before the first copy is made, so new copies do not lengthen the walk.
    for (HObject* task : Related(source, "Tasks")) {
        HObject* copy = NewInSet(project, TaskSet(project), HProjectTask::kClassName);
        // The dates come first: a member's task list is kept in date order.
        CopyTask(project, task, copy);
        AddChild(destination, "Tasks", copy);
    }
    for (HObject* theme : Related(source, "Themes")) {
        // Skips the excluded theme with everything below it; the id is passed on unchanged because
        // that theme may lie at any depth.
        if (theme->GetID() == excludedID)
            continue;
        HObject* copy = NewInSet(project, ThemeSet(project), HProjectTheme::kClassName);
        CopyTheme(project, theme, copy);
        AddChild(destination, "Themes", copy);
        CopySubtree(project, theme, copy, excludedID);
    }
}

// Empties an item but leaves the item itself to the caller. It serves themes and tasks alike, as a
// relation the item lacks yields no members.
void DiscardItemTree(HObject* project, HObject* item)
{
    for (HObject* document : Related(item, "Documents")) {
        DiscardDocument(project, document);
        RemoveFromSet(project, "DocSet", item, "Documents", document);
    }
    // Only the marks are removed here; the member objects belong to the project and stay.
    for (HObject* member : Related(item, "Members"))
        RemoveTaskMark(member, item->GetID());
    for (HObject* task : Related(item, "Tasks")) {
        // The contents go first, then the object, since its removal from the set would take away
        // the relations this walk follows.
        DiscardItemTree(project, task);
        RemoveFromSet(project, "TaskSet", item, "Tasks", task);
    }
    for (HObject* theme : Related(item, "Themes")) {
        DiscardItemTree(project, theme);
        RemoveFromSet(project, "ThemeSet", item, "Themes", theme);
    }
}

} // namespace HProjectLogic
