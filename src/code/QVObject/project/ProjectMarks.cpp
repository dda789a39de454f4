// The current user's marks (see ProjectMarks.h).
#include "QVObject/project/ProjectMarks.h"

#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HIterator.h"
#include "objects/HRecord.h"
#include "objects/HTarget.h"
#include "objects/HVector.h"
#include "objects/ObjectLookup.h"

namespace {

HRecord* RecordOf(HObject* owner, const char* name)
{
    return owner ? InterfaceOf<HRecord>(owner->GetObject(name)) : nullptr;
}

// Read when "Read" holds a time for the item that is not earlier than the
// mark's; a missing mark time counts as 0.
bool IsRead(HRecord* read, HRecord* stamps, uint32_t itemID)
{
    if (!read || !read->HasValue(itemID))
        return false;
    HValue markTime = stamps && stamps->HasValue(itemID) ? *stamps->GetValue(itemID) : HValue().SetTimeStamp(0);
    return read->GetValue(itemID)->Compare(markTime) >= 0;
}

struct Marks {
    HObject* member = nullptr;
    HRecord* read = nullptr;
};

// The current user's member object and read record in the project, as far
// as they exist: reading the marks makes nothing.
Marks CurrentMarks(HObject* project)
{
    Marks marks;
    const uint32_t userID = LoginUserID();
    if (userID == 0 || !project)
        return marks;
    marks.member = HProjectLogic::FindProjectMember(project, userID);
    const uint32_t pid = project->GetProperty("PID")->GetDWord();
    marks.read = RecordOf(HProjectLogic::FindPersonalProject(pid), "Read");
    return marks;
}

std::vector<uint32_t> UnreadIds(const Marks& marks, const char* vectorName, const char* stampName)
{
    std::vector<uint32_t> ids;
    HRecord* stamps = RecordOf(marks.member, stampName);
    for (uint32_t id : GetVectorIds(marks.member ? marks.member->GetObject(vectorName) : nullptr)) {
        if (!IsRead(marks.read, stamps, id))
            ids.push_back(id);
    }
    return ids;
}

void CollectUnread(HObject* project, HObject* collection, const char* vectorName, const char* stampName,
                   const char* setName)
{
    auto* list = InterfaceOf<HCollection>(collection);
    if (!list)
        return;
    list->RemoveAll();
    const Marks marks = CurrentMarks(project);
    auto* set = InterfaceOf<HCollection>(project->GetObject(setName));
    for (uint32_t id : UnreadIds(marks, vectorName, stampName)) {
        HObject* item = set ? set->GetByID(id) : nullptr;
        if (item && !list->ContainsID(id))
            list->Add(item);
    }
}

// Removes the read ids from the vector and their times from the record.
void DropRead(HObject* member, HRecord* read, const char* vectorName, const char* stampName)
{
    auto* vector = InterfaceOf<HVector>(member->GetObject(vectorName));
    HRecord* stamps = RecordOf(member, stampName);
    for (uint32_t id : GetVectorIds(vector)) {
        if (!IsRead(read, stamps, id))
            continue;
        vector->RemoveEqual(IdValue(id));
        if (stamps)
            stamps->RemoveValue(id);
    }
}

HVector* NotifyList(uint32_t userID)
{
    HObject* record = HProjectLogic::GetUserProjectRecord(userID);
    return InterfaceOf<HVector>(GetChildObject(record, "Notify", IFACE_VECTOR, "ProjectValues"));
}

bool IsEmptyVector(HObject* owner, const char* name)
{
    auto* vector = InterfaceOf<HVector>(owner ? owner->GetObject(name) : nullptr);
    return !vector || vector->GetCount() == 0;
}

// The parent's leader first, then the task's members, as the marks of a
// task go.
std::vector<uint32_t> TaskUsers(HObject* task)
{
    std::vector<uint32_t> users;
    auto* target = InterfaceOf<HTarget>(task);
    if (HObject* parent = target ? target->GetRelation("Parent") : nullptr)
        users.push_back(parent->GetProperty("LID")->GetDWord());
    auto* members = InterfaceOf<HCollection>(target ? target->GetRelation("Members") : nullptr);
    for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();)
        users.push_back(it->GetNext()->GetProperty("UID")->GetDWord());
    return users;
}

std::vector<uint32_t> SystemUserIDs()
{
    std::vector<uint32_t> ids;
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();)
        ids.push_back(it->GetNext()->GetID());
    return ids;
}

} // namespace

namespace HProjectLogic {

void CollectNotifiedTasks(HObject* project, HObject* collection)
{
    CollectUnread(project, collection, "TaskNotified", "TNTS", "TaskSet");
}

void CollectNotifiedDocuments(HObject* project, HObject* collection, bool mentionsOnly)
{
    // Mentions come from the notification list, which this store does not
    // hold; without them the mention mode has nothing to list.
    if (mentionsOnly) {
        if (auto* list = InterfaceOf<HCollection>(collection))
            list->RemoveAll();
        return;
    }
    CollectUnread(project, collection, "DocNotified", "DNTS", "DocSet");
}

void PurgeReadMarks(HObject* project)
{
    const Marks marks = CurrentMarks(project);
    if (!marks.member)
        return;
    DropRead(marks.member, marks.read, "TaskNotified", "TNTS");
    DropRead(marks.member, marks.read, "DocNotified", "DNTS");
    DropNotifiedProjectIfUnmarked(project->GetProperty("PID")->GetDWord(), LoginUserID());
}

void AddNotifiedProject(uint32_t pid, uint32_t userID)
{
    HVector* list = NotifyList(userID);
    if (!list->Contains(IdValue(pid)))
        list->Add(IdValue(pid));
}

void RemoveNotifiedProject(uint32_t pid, uint32_t userID)
{
    HTarget* record = FindUserProjectRecord(userID);
    auto* list = InterfaceOf<HVector>(record ? record->GetObject("Notify") : nullptr);
    if (list && list->Contains(IdValue(pid)))
        list->RemoveEqual(IdValue(pid));
}

void DropNotifiedProjectIfUnmarked(uint32_t pid, uint32_t userID)
{
    HTarget* member = GetProjectMember(GetProject(pid, false), userID);
    if (IsEmptyVector(member, "TaskNotified") && IsEmptyVector(member, "DocNotified"))
        RemoveNotifiedProject(pid, userID);
}

void DropUnmarkedProjectForAllUsers(uint32_t pid)
{
    for (uint32_t userID : SystemUserIDs()) {
        // Only a user who holds a member object can hold marks.
        if (FindProjectMember(GetProject(pid, false), userID))
            DropNotifiedProjectIfUnmarked(pid, userID);
        else
            RemoveNotifiedProject(pid, userID);
    }
}

void MarkTaskNotified(HObject* project, HObject* task, uint32_t userID)
{
    const uint32_t pid = project->GetProperty("PID")->GetDWord();
    if (userID == 0 || userID == LoginUserID() || !IsProjectMember(pid, userID))
        return;
    HTarget* member = GetProjectMember(project, userID);
    auto* marks = InterfaceOf<HVector>(GetChildObject(member, "TaskNotified", IFACE_VECTOR, "Items"));
    marks->RemoveEqual(IdValue(task->GetID()));
    marks->InsertAt(0, IdValue(task->GetID()));
    InterfaceOf<HRecord>(GetChildObject(member, "TNTS", IFACE_RECORD, "Record"))
        ->SetValue(task->GetID(), HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    AddNotifiedProject(pid, userID);
}

void NotifyTask(HObject* project, HObject* task)
{
    for (uint32_t userID : TaskUsers(task))
        MarkTaskNotified(project, task, userID);
}

void ClearTaskMark(HObject* project, HObject* task, uint32_t userID)
{
    if (!FindSystemUser(userID))
        return;
    RemoveTaskMark(GetProjectMember(project, userID), task->GetID());
    DropNotifiedProjectIfUnmarked(project->GetProperty("PID")->GetDWord(), userID);
}

void ClearTaskMarks(HObject* project, HObject* task)
{
    for (uint32_t userID : TaskUsers(task))
        ClearTaskMark(project, task, userID);
}

void RemoveTaskMark(HObject* member, uint32_t taskID)
{
    if (auto* marks = InterfaceOf<HVector>(member->GetObject("TaskNotified")))
        marks->RemoveEqual(IdValue(taskID));
    if (HRecord* stamps = RecordOf(member, "TNTS"); stamps && stamps->HasValue(taskID))
        stamps->RemoveValue(taskID);
}

void OpenFolder(uint32_t pid, uint32_t id)
{
    HObject* folders = GetChildObject(GetPersonalProject(pid), "Folder", IFACE_RECORD, "Record");
    InterfaceOf<HRecord>(folders)->SetValue(id, HValue().SetInt(1));
}

} // namespace HProjectLogic
