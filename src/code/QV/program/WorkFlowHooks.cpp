// The workflow's bindings (see WorkFlowHooks.h).
#include "QV/program/WorkFlowHooks.h"

#include "QV/system/root/StoredReadRules.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAlerts.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowMail.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// An object counts as a member when the list's entry under its id is that very object, so one from
// elsewhere that happens to share the id does not pass. A list that is no collection gives false
// before the object is touched; otherwise the object must not be null.
bool IsMember(HObject* list, HObject* object)
{
    auto* collection = InterfaceOf<HCollection>(list);
    return collection && collection->GetByID(object->GetID()) == object;
}

// The sent request whose "Files" hold the file object of that id, as its
// "WID" names it; null without one.
HObject* OwnerOfFile(uint32_t fileID)
{
    auto* root = dynamic_cast<HPersist*>(GetGeneralSystem()->GetObject("WorkFlow"));
    // File id 0 is not looked up, and a "WID" of 0 ends the search in the same way.
    HObject* file = root && fileID != 0 ? root->GetStore()->LoadObject(fileID, nullptr, nullptr) : nullptr;
    const uint32_t requestID = file ? file->GetProperty("WID")->GetDWord() : 0;
    auto* works = requestID != 0 ? InterfaceOf<HCollection>(FindCollection()) : nullptr;
    HObject* work = works ? works->GetByID(requestID) : nullptr;
    // The file's own "WID" is not enough: the request must also list the file. The file is not
    // null here, because a request id other than 0 comes from a loaded file.
    return work && IsMember(work->GetObject("Files"), file) ? work : nullptr;
}

void NoticeRequestPending(HObject* work, uint32_t userID)
{
    QueueWorkMention(work, userID);
    SendPendingMail(work, userID);
}

void NoticeRequestDismissed(HObject* work)
{
    RemoveWorkFlowNotifications(work->GetID());
}

}  // namespace

// The kind of object is settled first. A request is decided by IsRequestReadable alone, with no
// second chance through IsAdmin. A null object fails both tests and so falls to the administrator
// check.
bool MayReadWorkFlowObject(HObject* object, uint32_t)
{
    if (dynamic_cast<HWorkFlowWork*>(object))
        return IsRequestReadable(object);
    if (object && (IsMember(FindForms(), object) || IsMember(GetRoot()->GetObject("Folders"), object)))
        return true;
    return GetGeneralSystem()->IsAdmin();
}

bool MayReadWorkFlowFile(const std::vector<std::string>& path)
{
    // An owning request has the last word here too; the administrator check is reached when
    // OwnerOfFile finds none.
    if (HObject* work = OwnerOfFile(StoredFileEntryID(path)))
        return IsRequestReadable(work);
    return GetGeneralSystem()->IsAdmin();
}

void InstallWorkFlowHooks()
{
    HWorkFlowNoticeHooks& hooks = GetWorkFlowNoticeHooks();
    hooks.requestPending = &NoticeRequestPending;
    hooks.requestDismissed = &NoticeRequestDismissed;
    hooks.requestHandled = &RecordHandlingNotice;
    SetStoredObjectReadRule("WorkFlow", &MayReadWorkFlowObject);
    SetStoredFileReadRule("WorkFlow", &MayReadWorkFlowFile);
}
