// Draft files attached to schedule events (see EventAttachments.h).
#include "QVObject/schedule/EventAttachments.h"

#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Turns the login user's drafts into attachments of an event in two steps. FindAttachableDrafts
// resolves the ids and checks the sizes without changing anything; AttachDraftFiles takes the
// objects it returned, adds one entry for each to "AttachFiles" and queues the file moves. Calling
// them in this order lets a draft that is too large stop the work before the event is touched.
constexpr int kListMissing = 101;
constexpr int kNotFound = 501;
constexpr int kDraftTooLarge = 14906;

std::string FilesFolder()
{
    return GetGeneralSystem()->GetFileDirectory();
}

// "Config"/"Cabinet" "AttachedFileLimit" in bytes; 0 when there is none.
double AttachmentSizeLimit()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    HObject* cabinet = config ? config->GetObject("Cabinet") : nullptr;
    // The property counts units of 1024 bytes, so 2048 becomes 2097152.
    return cabinet ? cabinet->GetProperty("AttachedFileLimit")->GetDouble() * 1024.0 : 0.0;
}

} // namespace

std::vector<HObject*> FindAttachableDrafts(const HIdList& draftIds)
{
    std::vector<HObject*> drafts;
    if (draftIds.empty())
        return drafts;
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    HObject* draft = GetChildObject(personal, "Draft", IFACE_TARGET, nullptr);
    HObject* files = GetChildObject(draft, "Files", IFACE_COLLECTION, nullptr);
    for (uint32_t id : draftIds)
        drafts.push_back(GetItemByID(files, id, IFACE_TARGET));
    const double limit = AttachmentSizeLimit();
    for (HObject* entry : drafts) {
        // A limit of 0 or less switches the check off, and a draft exactly at the limit passes.
        if (limit > 0 && entry->GetProperty("Size")->GetDouble() > limit)
            HTHROW(HQVException, kDraftTooLarge);
    }
    return drafts;
}

std::string DraftSourcePath(uint32_t draftId)
{
    // The path is built from the login user's id, so it fits only drafts of the user now logged
    // in.
    return FilesFolder() + "/Personal/" + std::to_string(GetGeneralSystem()->GetLoginUser()->GetID()) + "/" +
           std::to_string(draftId);
}

void AttachDraftFiles(HObject* event, const std::vector<HObject*>& drafts)
{
    // With nothing to attach, the event is not even asked for "Users".
    if (drafts.empty())
        return;
    if (!event->GetObject("Users"))
        HTHROW(HServerException, kNotFound);
    HCollection* list = InterfaceOf<HCollection>(GetChildObject(event, "AttachFiles", IFACE_COLLECTION, "List"));
    for (HObject* draft : drafts) {
        HPersist* entry = CreateObjectByClassName("Object", event);
        if (!list->AddTail(entry))
            HTHROW(HServerException, kListMissing);
        for (const char* name : {"FileName", "TimeStamp", "Size"})
            entry->SetProperty(name, *draft->GetProperty(name));
        // The file is named after the new entry's id, not the draft's: entry 31 goes to
        // "/Calendar/31" under the files folder, and the visible name survives only in the copied
        // "FileName".
        const std::string destination = FilesFolder() + "/Calendar/" + std::to_string(entry->GetID());
        GetGeneralSystem()->GetFileActions().QueueFileMove(DraftSourcePath(draft->GetID()).c_str(),
                                                           destination.c_str(), false);
    }
}
