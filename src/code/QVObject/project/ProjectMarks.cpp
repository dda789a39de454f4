// The current user's marks (see ProjectMarks.h).
#include "QVObject/project/ProjectMarks.h"

#include <algorithm>
#include <vector>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps each user's marks on tasks and documents, and his list of the projects that hold such
// marks. A mark is an id in a vector plus a time in a record beside it, both in the user's member
// object of the project. Reading goes through CurrentMarks and UnreadIds, which weigh the mark
// times against the personal read times. Writing starts in MarkItem, which also lists the project;
// DropNotifiedProjectIfUnmarked takes it off the list again once both vectors are empty. The
// personal folder states and view settings of a project are stored here too.
constexpr int kNotFound = 501;

HRecord* RecordOf(HObject* owner, const char* name)
{
    return owner ? InterfaceOf<HRecord>(owner->GetObject(name)) : nullptr;
}

// A missing mark time counts as 0.
HValue MarkTime(HRecord* stamps, uint32_t itemID)
{
    return stamps && stamps->HasValue(itemID) ? *stamps->GetValue(itemID) : HValue().SetTimeStamp(0);
}

// Read when "Read" holds a time for the item that is not earlier than the
// mark's.
bool IsRead(HRecord* read, HRecord* stamps, uint32_t itemID)
{
    // With a mark time of 100, a read time of 100 or 120 counts as read and 99 as unread. Without
    // a read time the item is unread, even when the mark has no time either.
    return read && read->HasValue(itemID) && read->GetValue(itemID)->Compare(MarkTime(stamps, itemID)) >= 0;
}

// Both pointers may stay null: member for a guest or a user without a member object, read also
// while the personal project or its record does not exist. Users of the struct must take null as
// no marks, or as nothing read.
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

// Keeps the order of the mark vector, which is newest first because MarkItem inserts at the front.
// The merge in CollectNotifiedDocuments relies on that order.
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

// Null tells the collectors that the object has no collection part and there is nothing to fill.
// Otherwise earlier content is gone, even when no item is added afterwards.
HCollection* EmptiedCollection(HObject* collection)
{
    auto* list = InterfaceOf<HCollection>(collection);
    if (list)
        list->RemoveAll();
    return list;
}

// Adds the set's item once; an id the set no longer holds adds nothing.
void AddOnce(HCollection* list, HCollection* set, uint32_t id)
{
    HObject* item = set ? set->GetByID(id) : nullptr;
    if (item && !list->ContainsID(id))
        list->Add(item);
}

// The result follows the order of the marks, not that of the set, since the set serves only to
// look up each unread id.
void CollectUnread(HObject* project, HObject* collection, const char* vectorName, const char* stampName,
                   const char* setName)
{
    HCollection* list = EmptiedCollection(collection);
    if (!list)
        return;
    auto* set = InterfaceOf<HCollection>(project->GetObject(setName));
    for (uint32_t id : UnreadIds(CurrentMarks(project), vectorName, stampName))
        AddOnce(list, set, id);
}

// A document with the time of the one entry kept for it; CollectNotifiedDocuments compares that
// time with the mark times.
struct Mention {
    uint32_t docID;
    HValue time;
};

// The comment still stands in the document and the user may see the project.
bool CommentStands(HObject* project, uint32_t pid, uint32_t docID, uint32_t commentID)
{
    auto* docs = InterfaceOf<HCollection>(project->GetObject("DocSet"));
    HObject* doc = docs ? docs->GetByID(docID) : nullptr;
    auto* comments = InterfaceOf<HCollection>(doc ? doc->GetObject("Comments") : nullptr);
    // A missing set, document or comment collection ends as false before the access right is asked
    // for.
    return comments && comments->ContainsID(commentID) && HProjectLogic::IsAccessible(pid);
}

// The documents of the project in which the current user was mentioned,
// newest first, each once, with the time of its newest mention.
std::vector<Mention> ProjectMentions(HObject* project)
{
    std::vector<Mention> mentions;
    // The hook may be unset; then, as for a guest, there are no mentions to report.
    const auto notificationMap = GetAlertQueueHooks().getNotificationMap;
    if (LoginUserID() == 0 || !notificationMap)
        return mentions;
    HObject* relation = notificationMap("Project");
    auto* map = InterfaceOf<HMap>(relation);
    if (!map)
        return mentions;
    // Both settings must be made before Iterate. The loop keeps the first entry it meets for a
    // document, and that is the newest only when the map is walked from its newest entry back.
    relation->SetProperty("CanIterate", HValue().SetInt(1));
    relation->SetProperty("Reverse", HValue().SetInt(1));
    const uint32_t pid = project->GetProperty("PID")->GetDWord();
    for (HIterator* it = map->Iterate(); it && it->HasNext();) {
        HObject* entry = it->GetNext();
        if (!entry || entry->GetProperty("PID")->GetDWord() != pid)
            continue;
        const uint32_t docID = entry->GetProperty("DID")->GetDWord();
        // Two entries of one document at times 90 and 70 give one mention at 90, as the second
        // finds the document listed. If the comment of the entry at 90 is gone, the document is
        // not listed yet, and the entry at 70 can still bring it in.
        const bool listed = std::any_of(mentions.begin(), mentions.end(),
                                        [docID](const Mention& mention) { return mention.docID == docID; });
        if (!listed && CommentStands(project, pid, docID, entry->GetProperty("FID")->GetDWord()))
            mentions.push_back({docID, *entry->GetProperty("MTime")});
    }
    return mentions;
}

// Removes the read ids from the vector and their times from the record.
void DropRead(HObject* member, HRecord* read, const char* vectorName, const char* stampName)
{
    auto* vector = InterfaceOf<HVector>(member->GetObject(vectorName));
    HRecord* stamps = RecordOf(member, stampName);
    for (uint32_t id : GetVectorIds(vector)) {
        // The mark's time is compared here before it is removed below. A mark without a time
        // counts as 0, so it goes as soon as the item has a read time.
        if (!IsRead(read, stamps, id))
            continue;
        vector->RemoveEqual(IdValue(id));
        if (stamps)
            stamps->RemoveValue(id);
    }
}

// Serves the adding of a project. RemoveNotifiedProject looks the list up by itself, so that a
// missing record or list ends there as nothing to remove.
HVector* NotifyList(uint32_t userID)
{
    HObject* record = HProjectLogic::GetUserProjectRecord(userID);
    return InterfaceOf<HVector>(GetChildObject(record, "Notify", IFACE_VECTOR, "ProjectValues"));
}

// A missing owner, a missing vector and a vector without entries all mean the same here: no marks.
bool IsEmptyVector(HObject* owner, const char* name)
{
    auto* vector = InterfaceOf<HVector>(owner ? owner->GetObject(name) : nullptr);
    return !vector || vector->GetCount() == 0;
}

// The parent's leader first, then the task's members, as the marks of a
// task go.
std::vector<uint32_t> TaskUsers(HObject* task)
{
    // The list may hold a user twice, when the leader is also a member, or an id without a user.
    // Marking twice leaves one mark, because MarkItem removes the id before it inserts it; 0 is
    // skipped there, and ClearTaskMark passes over ids for which no system user is found.
    std::vector<uint32_t> users;
    auto* target = InterfaceOf<HTarget>(task);
    if (HObject* parent = target ? target->GetRelation("Parent") : nullptr)
        users.push_back(parent->GetProperty("LID")->GetDWord());
    auto* members = InterfaceOf<HCollection>(target ? target->GetRelation("Members") : nullptr);
    for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();)
        users.push_back(it->GetNext()->GetProperty("UID")->GetDWord());
    return users;
}

// The ids are gathered before anything else happens, so callers change user records only after the
// iteration over the users has ended. Without a user collection the list is empty.
std::vector<uint32_t> SystemUserIDs()
{
    std::vector<uint32_t> ids;
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();)
        ids.push_back(it->GetNext()->GetID());
    return ids;
}

// The request's time rather than the clock's, the same source that the last change of the project
// is taken from.
HValue Now()
{
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

uint32_t PidOf(HObject* project)
{
    return project->GetProperty("PID")->GetDWord();
}

// The item goes first in the user's mark list with its time now; nothing
// for the current user or one who is not a member of the project.
void MarkItem(HObject* project, uint32_t itemID, uint32_t userID, const char* vectorName, const char* stampName)
{
    const uint32_t pid = PidOf(project);
    // Membership is settled here, before GetProjectMember is called below, so a user outside the
    // project never gets that far.
    if (userID == 0 || userID == LoginUserID() || !HProjectLogic::IsProjectMember(pid, userID))
        return;
    HTarget* member = HProjectLogic::GetProjectMember(project, userID);
    auto* marks = InterfaceOf<HVector>(GetChildObject(member, vectorName, IFACE_VECTOR, "Items"));
    // Removing before inserting keeps each id once and moves it to the front: marking 9 again in
    // the list 5, 7, 9 gives 9, 5, 7.
    marks->RemoveEqual(IdValue(itemID));
    marks->InsertAt(0, IdValue(itemID));
    // The new time replaces an older one. An item the user has read becomes unread again this way,
    // once its read time is earlier than the mark's.
    InterfaceOf<HRecord>(GetChildObject(member, stampName, IFACE_RECORD, "Record"))->SetValue(itemID, Now());
    // Goes with each mark, as the project list must name every project in which the user holds
    // one.
    HProjectLogic::AddNotifiedProject(pid, userID);
}

HVector* DocumentNotifyList(HObject* document)
{
    return InterfaceOf<HVector>(GetChildObject(document, "Notify", IFACE_VECTOR, "Items"));
}

// The user ids of the entry's "Users" relation, in relation order.
std::vector<uint32_t> EntryUserIDs(HObject* entry)
{
    std::vector<uint32_t> ids;
    auto* target = InterfaceOf<HTarget>(entry);
    auto* users = InterfaceOf<HCollection>(target ? target->GetRelation("Users") : nullptr);
    for (HIterator* it = users ? users->GetIterator() : nullptr; it && it->HasNext();)
        ids.push_back(it->GetNext()->GetID());
    return ids;
}

bool Holds(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The user's mark of the document goes, and the project from his list
// once no mark remains.
void DropDocumentMark(uint32_t pid, HObject* project, uint32_t docID, uint32_t userID)
{
    HTarget* member = HProjectLogic::GetProjectMember(project, userID);
    auto* marks = InterfaceOf<HVector>(member->GetObject("DocNotified"));
    // Without a mark of this document nothing changes, and the project list is not looked at
    // either.
    if (!marks || !marks->Contains(IdValue(docID)))
        return;
    marks->RemoveEqual(IdValue(docID));
    if (HRecord* stamps = RecordOf(member, "DNTS"); stamps && stamps->HasValue(docID))
        stamps->RemoveValue(docID);
    // Must follow the removal, because it decides by what is left in the two mark vectors.
    HProjectLogic::DropNotifiedProjectIfUnmarked(pid, userID);
}

// The folder operations all fetch the record here before they change anything, so the read right
// is checked ahead of each of them.
HRecord* FolderStates(uint32_t pid)
{
    HProjectLogic::RequireProjectRead(pid);
    return InterfaceOf<HRecord>(
        GetChildObject(HProjectLogic::GetPersonalProject(pid), "Folder", IFACE_RECORD, "Record"));
}

// "Close" as given, and no theme or task with a state of its own.
void SetAllFolders(uint32_t pid, const HValue& closed)
{
    HRecord* folders = FolderStates(pid);
    // States of single themes and tasks would otherwise outlast the new default: a theme opened on
    // its own would keep its state after everything was closed.
    folders->RemoveAllValues();
    HProjectLogic::GetPersonalProject(pid)->SetProperty("Close", closed);
}

// A missing value becomes -1, which SetPersonalView skips. A request that sends -1 itself
// therefore also leaves the setting as it is.
int32_t IntegerParameter(const HProperties& parameters, const char* name)
{
    const HValue& value = ArgumentValue(parameters, name);
    return value.IsEmpty() ? -1 : value.GetInt();
}

bool HasParameter(const HProperties& parameters, const char* name)
{
    return !ArgumentValue(parameters, name).IsEmpty();
}

} // namespace

namespace HProjectLogic {

bool ProjectCommentExists(uint32_t pid, uint32_t docID, uint32_t commentID)
{
    // Only HServerException is turned into false, whether it comes from the lookup or the access
    // check; exceptions of other types still reach the caller.
    try {
        HObject* project = FindProject(pid);
        return project && CommentStands(project, pid, docID, commentID);
    } catch (const HServerException&) {
        return false;
    }
}

void CollectNotifiedTasks(HObject* project, HObject* collection)
{
    CollectUnread(project, collection, "TaskNotified", "TNTS", "TaskSet");
}

void CollectNotifiedDocuments(HObject* project, HObject* collection, bool mentionsOnly)
{
    HCollection* list = EmptiedCollection(collection);
    if (!list)
        return;
    auto* docs = InterfaceOf<HCollection>(project->GetObject("DocSet"));
    // Mentions and unread marks both run from newest to oldest, and next only moves forward, so a
    // single pass merges the two.
    const std::vector<Mention> mentions = ProjectMentions(project);
    auto next = mentions.begin();
    if (!mentionsOnly) {
        const Marks marks = CurrentMarks(project);
        HRecord* stamps = RecordOf(marks.member, "DNTS");
        for (uint32_t id : UnreadIds(marks, "DocNotified", "DNTS")) {
            const HValue markTime = MarkTime(stamps, id);
            // Mentions newer than the mark go before it; at equal times the mark goes first. With
            // mentions at 90 and 40 and unread marks at 70 and 50, the order is 90, 70, 50, 40,
            // where the 40 comes from the loop after this block.
            for (; next != mentions.end() && next->time.Compare(markTime) > 0; ++next)
                AddOnce(list, docs, next->docID);
            AddOnce(list, docs, id);
        }
    }
    // Adds the mentions that no mark has passed, or all of them when mentionsOnly is set or no
    // mark is unread. A document already listed through its mark is not added again.
    for (; next != mentions.end(); ++next)
        AddOnce(list, docs, next->docID);
}

void PurgeReadMarks(HObject* project)
{
    const Marks marks = CurrentMarks(project);
    // Returning here also keeps a guest from reaching the member lookup in
    // DropNotifiedProjectIfUnmarked.
    if (!marks.member)
        return;
    DropRead(marks.member, marks.read, "TaskNotified", "TNTS");
    DropRead(marks.member, marks.read, "DocNotified", "DNTS");
    // Runs after both vectors are purged; an unread mark left in either of them keeps the project
    // listed.
    DropNotifiedProjectIfUnmarked(project->GetProperty("PID")->GetDWord(), LoginUserID());
}

void AddNotifiedProject(uint32_t pid, uint32_t userID)
{
    HVector* list = NotifyList(userID);
    // Marking many items of one project leaves a single entry, since the project is added only
    // when absent.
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
    // Only the vectors decide. Time records are not looked at, and a vector that was never made
    // counts as empty.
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
    MarkItem(project, task->GetID(), userID, "TaskNotified", "TNTS");
}

void MarkDocumentNotified(uint32_t userID, HObject* project, HObject* document)
{
    MarkItem(project, document->GetID(), userID, "DocNotified", "DNTS");
}

void NotifyTask(HObject* project, HObject* task)
{
    for (uint32_t userID : TaskUsers(task))
        MarkTaskNotified(project, task, userID);
}

void ClearTaskMark(HObject* project, HObject* task, uint32_t userID)
{
    // An id without a system user is passed over here, before GetProjectMember is asked for it.
    // Unlike marking, clearing does not skip the current user.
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

// Leaves the user's project list alone, so a caller that wants it in line calls
// DropNotifiedProjectIfUnmarked afterwards, as ClearTaskMark does. Vector and record are handled
// apart, and a time whose mark is already gone is removed as well.
void RemoveTaskMark(HObject* member, uint32_t taskID)
{
    if (auto* marks = InterfaceOf<HVector>(member->GetObject("TaskNotified")))
        marks->RemoveEqual(IdValue(taskID));
    if (HRecord* stamps = RecordOf(member, "TNTS"); stamps && stamps->HasValue(taskID))
        stamps->RemoveValue(taskID);
}

void NotifyDocument(HObject* project, HObject* document)
{
    // The user who makes the change gets no mark even when he is on the list, as MarkItem skips
    // the current user.
    for (uint32_t userID : GetVectorIds(document->GetObject("Notify")))
        MarkDocumentNotified(userID, project, document);
}

void SetDocumentNotify(uint32_t pid, uint32_t docID, const std::vector<uint32_t>& memberIDs)
{
    HProject* project = GetProjectToModify(pid);
    HObject* document = GetProjectDoc(pid, docID);
    HTarget* entry = FindProjectEntry(pid);
    if (!entry)
        HTHROW(HServerException, kNotFound);
    HVector* notify = DocumentNotifyList(document);
    // The entry's users set the frame. With users 1, 2, 3, a notify list of 1, 2 and memberIDs 2,
    // 3, 8, user 1 leaves and loses his mark, 2 stays without a new mark, 3 joins and is marked,
    // and 8 is ignored.
    for (uint32_t userID : EntryUserIDs(entry)) {
        const bool listed = notify->Contains(IdValue(userID));
        const bool wanted = Holds(memberIDs, userID);
        if (listed && !wanted) {
            notify->RemoveEqual(IdValue(userID));
            DropDocumentMark(pid, project, docID, userID);
        } else if (!listed && wanted) {
            notify->Add(IdValue(userID));
            MarkDocumentNotified(userID, project, document);
        }
    }
    // Recorded even when no user joined or left.
    document->SetProperty("NMTime", Now());
    SetLastModified(project, GetGeneralSystem()->GetRequestTime());
}

void RemoveUserMarks(HObject* project, uint32_t userID)
{
    GetUserProjectRecord(userID);
    RemoveNotifiedProject(PidOf(project), userID);
    if (HTarget* member = FindProjectMember(project, userID)) {
        // Vectors and time records go as whole children, so the other functions must cope with
        // missing ones; they treat them as no marks.
        for (const char* name : {"TaskNotified", "DocNotified", "TNTS", "DNTS"})
            member->RemoveObject(name);
    }
    // A notify list that still named the user would get him marked again by NotifyDocument if he
    // came back to the project.
    auto* docs = InterfaceOf<HCollection>(project->GetObject("DocSet"));
    for (HIterator* it = docs ? docs->GetIterator() : nullptr; it && it->HasNext();) {
        if (auto* notify = InterfaceOf<HVector>(it->GetNext()->GetObject("Notify")))
            notify->RemoveEqual(IdValue(userID));
    }
}

// Takes the project off each list whatever marks remain, and leaves the marks themselves in place.
void RemoveProjectFromAllUsers(uint32_t pid)
{
    for (uint32_t userID : SystemUserIDs())
        RemoveNotifiedProject(pid, userID);
}

void Resume(uint32_t pid)
{
    HProject* project = GetProjectToManage(pid);
    project->SetProperty("Finish", HValue());
    for (uint32_t userID : SystemUserIDs()) {
        HTarget* member = FindProjectMember(project, userID);
        // A mark in either vector is enough, and it counts even when its item has been read, since
        // only the presence of marks is tested.
        if (member && !(IsEmptyVector(member, "TaskNotified") && IsEmptyVector(member, "DocNotified")))
            AddNotifiedProject(pid, userID);
    }
    SetLastModified(project, GetGeneralSystem()->GetRequestTime());
}

// Stores only the read time. The mark stays in the member object, hidden from the unread lists,
// until PurgeReadMarks drops it.
void SetRead(uint32_t pid, uint32_t itemID)
{
    RequireProjectRead(pid);
    InterfaceOf<HRecord>(GetChildObject(GetPersonalProject(pid), "Read", IFACE_RECORD, "Record"))
        ->SetValue(itemID, Now());
}

void SetUserMemo(uint32_t pid, uint32_t userID, const char* memo)
{
    HProject* project = GetProjectToModify(pid);
    // A null memo is stored as empty text.
    GetProjectMember(project, userID)->SetProperty("Memo", memo ? memo : "");
    SetLastModified(project, GetGeneralSystem()->GetRequestTime());
}

void OpenAllFolders(uint32_t pid)
{
    // An empty "Close" stands for open by default, 1 for closed.
    SetAllFolders(pid, HValue());
}

void CloseAllFolders(uint32_t pid)
{
    SetAllFolders(pid, HValue().SetInt(1));
}

void OpenFolder(uint32_t pid, uint32_t id)
{
    // The record of single states counts the other way round from "Close": here 1 is open and 0 is
    // closed.
    FolderStates(pid)->SetValue(id, HValue().SetInt(1));
}

void CloseFolder(uint32_t pid, uint32_t id)
{
    FolderStates(pid)->SetValue(id, HValue().SetInt(0));
}

void SetPersonalView(uint32_t pid, const HPersonalView& view)
{
    RequireProjectRead(pid);
    HTarget* personal = GetPersonalProject(pid);
    const std::pair<const char*, int32_t> settings[] = {{"View", view.view}, {"Tab", view.tab}, {"AD", view.ad},
                                                        {"AT", view.at},     {"AM", view.am},   {"CV", view.cv}};
    for (const auto& [name, value] : settings) {
        // A view of 2 with a tab of -1 stores "View" and leaves "Tab" untouched; 0 is an ordinary
        // value and is stored.
        if (value != -1)
            personal->SetProperty(name, HValue().SetInt(value));
    }
    if (const HDate* date = view.vDate.GetDate(); date && date->IsValid())
        personal->SetProperty("vDate", view.vDate);
}

void SetPersonalViewFromRequest(uint32_t pid, const HProperties& parameters, const HValue& vDate)
{
    HPersonalView view;
    view.view = IntegerParameter(parameters, "View");
    view.tab = IntegerParameter(parameters, "Tab");
    view.ad = IntegerParameter(parameters, "AD");
    view.at = IntegerParameter(parameters, "AT");
    view.am = IntegerParameter(parameters, "AM");
    view.cv = IntegerParameter(parameters, "CV");
    // The page's date counts only when the request itself carries "vDate"; otherwise the stored
    // date stays.
    if (HasParameter(parameters, "vDate"))
        view.vDate = vDate;
    SetPersonalView(pid, view);
    // At most one folder change is made per request, in this order of precedence. With "Close" and
    // "On" both given, everything is closed and "On" has no effect.
    if (HasParameter(parameters, "Open"))
        OpenAllFolders(pid);
    else if (HasParameter(parameters, "Close"))
        CloseAllFolders(pid);
    else if (HasParameter(parameters, "On"))
        OpenFolder(pid, ArgumentValue(parameters, "On").GetDWord());
    else if (HasParameter(parameters, "Off"))
        CloseFolder(pid, ArgumentValue(parameters, "Off").GetDWord());
}

} // namespace HProjectLogic
