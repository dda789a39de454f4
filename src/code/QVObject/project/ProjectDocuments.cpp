// Project documents (see ProjectDocuments.h).
#include "QVObject/project/ProjectDocuments.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/HProjectDoc.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectDrafts.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/project/ProjectPaths.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Creates, changes, locks and deletes the documents of a project, taking their contents from the
// acting user's draft. Adding and modifying follow one order: resolve the project and the owner,
// let RequireApplicableDraft refuse, then write relations, let ApplyDraft use up the draft, stamp
// the writer and notify. The stamps made by SetWriter matter later, since deletion compares the
// stored "UID" with the acting user. Deletion runs the other way round: rights first, then marks
// and files through DiscardDocument, and the document itself last.
constexpr int kNotMade = 502;
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;

using namespace HProjectLogic;

int32_t Now()
{
    return GetGeneralSystem()->GetRequestTime();
}

HValue NowValue()
{
    return HValue().SetTimeStamp(Now());
}

// The project by its own object id, else its theme or task of that id.
HObject* OwnerAt(HObject* project, uint32_t ownerID)
{
    // The order decides between equal ids: the project's own id wins over a theme, and a theme
    // over a task.
    if (ownerID == project->GetID())
        return project;
    if (HObject* theme = FindChildMember(project, "ThemeSet", ownerID))
        return theme;
    if (HObject* task = FindChildMember(project, "TaskSet", ownerID))
        return task;
    HTHROW(HServerException, kNotFound);
}

void AddToOwner(HObject* owner, HObject* document)
{
    auto* documents = InterfaceOf<HCollection>(GetRelationObject(owner, "Documents", 2, "Parent", "Relation"));
    if (!documents->Add(document))
        HTHROW(HServerException, kNotMade);
}

// The property names are parameters so that one routine stamps both the creator and the modifier.
// AddDocument calls it for both; ModifyDocument calls it only for the modifier, which keeps the
// author's "UID" intact. A null group is stored as an empty string.
void SetWriter(HObject* document, const char* idName, const char* nameName, const char* groupName,
               const char* timeName, const char* group)
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    document->SetProperty(idName, IdValue(user->GetID()));
    document->SetProperty(nameName, *user->GetProperty("Name"));
    document->SetProperty(groupName, HValue().SetString(group ? group : ""));
    document->SetProperty(timeName, NowValue());
}

void SetEditLock(uint32_t pid, uint32_t docID, bool locked)
{
    HProject* project = GetProjectToModify(pid);
    HObject* document = GetChildMember(project, "DocSet", docID);
    document->SetProperty("EID", locked ? IdValue(LoginUserID()) : HValue());
    document->SetProperty("ETime", locked ? NowValue() : HValue());
    SetLastModified(project, Now());
}

bool ManagesOrAdministers(uint32_t pid)
{
    return GetGeneralSystem()->IsAdmin() || IsAccessManage(pid);
}

} // namespace

namespace HProjectLogic {

void RequireProjectParticipant(uint32_t pid)
{
    RequireLoginUserID();
    if (!ManagesOrAdministers(pid) && !IsAccessModify(pid))
        HTHROW(HServerException, kNoRight);
}

void RequireAuthorOrManager(uint32_t pid, uint32_t authorID)
{
    const uint32_t self = RequireLoginUserID();
    // For user 7 without managing rights, a document by 7 passes while he may modify the project,
    // and one by 9 ends in 10103. If 7 manages the project, the document by 9 gets past this line
    // and then needs the posted form.
    if (!ManagesOrAdministers(pid) && (authorID != self || !IsAccessModify(pid)))
        HTHROW(HServerException, kNoRight);
    // What another user wrote goes only from the session's own form.
    if (authorID != self)
        RequireFormPost();
}

uint32_t AddDocument(uint32_t pid, uint32_t ownerID, const char* group)
{
    HProject* project = GetProjectToModify(pid);
    HObject* owner = OwnerAt(project, ownerID);
    // Called only for its refusals; ApplyDraft fetches the draft again. Failing later would leave
    // a document in the set without contents.
    RequireApplicableDraft(true);

    auto* documents =
        InterfaceOf<HCollection>(GetChildObject(project, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
    HPersist* document = CreateObjectByClassName(HProjectDoc::kClassName, project);
    if (!documents->Add(document))
        HTHROW(HServerException, kNotMade);
    AddToOwner(owner, document);
    // Comes before NotifyDocument because it fills the document's "Notify" list from the draft.
    ApplyDraft(document, true);
    SetWriter(document, "UID", "Creator", "CGroup", "CTime", group);
    SetWriter(document, "MID", "Modifier", "MGroup", "MTime", group);
    NotifyDocument(project, document);
    SetLastModified(project, Now());
    return document->GetID();
}

void ModifyDocument(uint32_t pid, uint32_t docID, uint32_t ownerID, const char* group)
{
    HProject* project = GetProjectToModify(pid);
    HObject* document = GetChildMember(project, "DocSet", docID);
    auto* target = InterfaceOf<HTarget>(document);
    HObject* parent = target->GetRelation("Parent");
    // Stays null when the owner is unchanged or the document has no "Parent", and then no lookup
    // takes place. With parent 40, an ownerID of 40 moves nothing, while 52 is resolved here so
    // that an unknown id throws before the first write.
    HObject* newOwner = parent && parent->GetID() != ownerID ? OwnerAt(project, ownerID) : nullptr;
    RequireApplicableDraft(false);

    if (newOwner) {
        target->RemoveRelation("Parent");
        AddToOwner(newOwner, document);
    }
    ApplyDraft(document, false);
    SetWriter(document, "MID", "Modifier", "MGroup", "MTime", group);
    NotifyDocument(project, document);
    document->SetProperty("NMTime", NowValue());
    SetLastModified(project, Now());
    document->SetProperty("EID", HValue());
    document->SetProperty("ETime", HValue());
}

void DeleteDocument(uint32_t pid, uint32_t docID)
{
    HProject* project = GetProject(pid, false);
    // Stands before the lookup, so the silent return for a missing document is reached only by
    // someone who takes part in the project.
    RequireProjectParticipant(pid);
    HObject* document = FindChildMember(project, "DocSet", docID);
    if (!document)
        return;
    RequireAuthorOrManager(pid, document->GetProperty("UID")->GetDWord());
    // Needs the document's notify list and comments, so it must run before RemoveByID below.
    DiscardDocument(project, document);
    DropUnmarkedProjectForAllUsers(pid);
    InterfaceOf<HCollection>(project->GetObject("DocSet"))->RemoveByID(docID);
    SetLastModified(project, Now());
}

void LockDocument(uint32_t pid, uint32_t docID)
{
    SetEditLock(pid, docID, true);
}

void ReleaseDocument(uint32_t pid, uint32_t docID)
{
    SetEditLock(pid, docID, false);
}

void DiscardDocument(HObject* project, HObject* document)
{
    const uint32_t docID = document->GetID();
    // Only users who still exist and are still members are visited. Each one's mark is a value in
    // "DocNotified" plus an entry keyed by the document id in "DNTS", and both have to go.
    for (uint32_t userID : GetVectorIds(document->GetObject("Notify"))) {
        HTarget* member = FindSystemUser(userID) ? GetProjectMember(project, userID) : nullptr;
        if (!member)
            continue;
        if (auto* marks = InterfaceOf<HVector>(member->GetObject("DocNotified")))
            marks->RemoveEqual(IdValue(docID));
        if (auto* stamps = InterfaceOf<HRecord>(member->GetObject("DNTS")); stamps && stamps->HasValue(docID))
            stamps->RemoveValue(docID);
    }
    RemoveDocumentFile(document);
    auto* comments = InterfaceOf<HCollection>(document->GetObject("Comments"));
    for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* comment = it->GetNext())
            RemoveAttachFiles(comment);
    }
}

void SortItems(HObject* ids, HObject* items, HObject* subIDs)
{
    auto* idList = InterfaceOf<HVector>(ids);
    auto* list = InterfaceOf<HCollection>(items);
    auto* subList = InterfaceOf<HVector>(subIDs);
    if (!idList || !list || !subList)
        return;
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        if (HObject* item = it->GetNext())
            idList->Add(IdValue(item->GetID()));
    }
    std::vector<std::pair<int32_t, uint32_t>> keyed;
    // GetItemSubID finds the item by its position in ids, so all keys are gathered before the list
    // is emptied and rebuilt. Ids already in the list on entry are sorted along with the added
    // ones.
    for (int32_t index = 0; index < idList->GetCount(); ++index)
        keyed.emplace_back(GetItemSubID(ids, items, index), idList->GetAt(index)->GetDWord());
    // The stable sort keeps the former order among equal keys. Ids 11, 12, 13, 14 with "SubID" 3,
    // 0, 5, 3 become 13, 11, 14, 12, and an empty subIDs becomes 5, 3.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    idList->RemoveAll();
    for (const auto& [subID, id] : keyed) {
        idList->Add(IdValue(id));
        const HValue value = HValue().SetInt(subID);
        if (subID == 0 || subList->Contains(value))
            continue;
        int32_t at = 0;
        // Finds the place in a list that is already in descending order, which may hold values
        // from before the call: 5 goes into 8, 4 at index 1, giving 8, 5, 4.
        while (at < subList->GetCount() && subList->GetAt(at)->GetInt() >= subID)
            ++at;
        subList->InsertAt(at, value);
    }
}

} // namespace HProjectLogic
