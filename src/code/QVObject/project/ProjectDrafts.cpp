// The document draft and the files of documents and comments (see
// ProjectDrafts.h). Every path is made from the folder name and ids by
// MakeFilePath, which refuses what would lead out of the file folder.
#include "QVObject/project/ProjectDrafts.h"

#include <algorithm>
#include <string>

#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "TXTools/files/Directories.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/logs/LogChannels.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Holds the acting user's single document draft and carries stored files between his personal
// folder and the project folder. InitDraft, CopyDraft and SetDraft fill the draft,
// RequireApplicableDraft vets it, and ApplyDraft hands it to a document and removes it. Comment
// attachments take a separate path, from the upload drafts below "Personal" through
// AttachDraftFiles into an "AttachFiles" list. Objects change at once while file bytes are only
// queued, so the order of queued steps on the same path matters. ConvertFollowAttachFiles stands
// apart and walks every project to upgrade old comments.
constexpr int kFolderNotMade = 101;
constexpr int kNotMade = 502;
constexpr int kNotFound = 501;
constexpr int kEmptyName = 10204;
constexpr int kSourceMissing = 10302;
constexpr int kTooLarge = 14906;
constexpr uint32_t kSystemLog = 200;

constexpr const char* kPersonalFolder = "Personal";
constexpr const char* kProjectFolder = "Project";

using namespace HProjectLogic;

HFileActions& FileActions()
{
    return GetGeneralSystem()->GetFileActions();
}

// The acting user's personal "Project" object, made; null with create off
// when it is missing.
HObject* PersonalProjectObject(bool create)
{
    // Throws for a guest even with create off, so a null result means that the object is missing
    // and not that nobody is signed in.
    RequireLoginUserID();
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal) {
        // Create makes only the "Project" object below; a missing "Personal" object is an error
        // and is not made here.
        if (create)
            HTHROW(HServerException, kNotFound);
        return nullptr;
    }
    return create ? GetChildObject(personal, "Project", IFACE_TARGET, "Object") : personal->GetObject("Project");
}

// Looks without making anything, unlike GetDraft. ClearDraft and RequireApplicableDraft rely on
// this to tell a missing draft from an empty one.
HObject* FindDraft()
{
    HObject* own = PersonalProjectObject(false);
    return own ? own->GetObject("Draft") : nullptr;
}

HVector* NotifyOf(HObject* object)
{
    return InterfaceOf<HVector>(GetChildObject(object, "Notify", IFACE_VECTOR, "Items"));
}

// The acting user's own file folder, made when missing.
void RequireUserFolder()
{
    HBasicString<> path;
    // A refused path and a folder that cannot be created end in the same error.
    if (!MakeFilePath(path, kPersonalFolder, RequireLoginUserID(), 0) || !CreateDirectoryPath(path.GetText(), true))
        HTHROW(HServerException, kFolderNotMade);
}

// The draft's file goes with its bytes.
void DropDraftFile(HObject* draft)
{
    HObject* file = draft->GetObject("File");
    if (!file)
        return;
    // The stored file is named by the file object's id, so its removal is queued before the object
    // goes.
    RemoveAttachedFile(FileActions(), kPersonalFolder, LoginUserID(), file->GetID());
    draft->RemoveObject("File");
}

// Callers run DropDraftFile first, so that the new file gets an object of its own and no "IsNew"
// mark is carried over from the old one.
HObject* NewDraftFile(HObject* draft, const HValue& name, const HValue& size)
{
    HObject* file = GetChildObject(draft, "File", IFACE_TARGET, "Object");
    file->SetProperty("FileName", name);
    file->SetProperty("Size", size);
    return file;
}

// One list of names serves both directions, document to draft in CopyDraft and draft to document
// in ApplyDraft. A property added here travels both ways.
void CopyDraftTexts(HObject* from, HObject* to)
{
    for (const char* name : {"Name", "Contents", "DisableSimpleReply", "SimpleReplyName"})
        to->SetProperty(name, *from->GetProperty(name));
}

HCollection* NewAttachFiles(HObject* comment)
{
    // The old list goes first so that the caller starts with an empty one.
    comment->RemoveObject("AttachFiles");
    return InterfaceOf<HCollection>(GetChildObject(comment, "AttachFiles", IFACE_COLLECTION, "List"));
}

HObject* AppendAttachment(HCollection* list, HObject* owner)
{
    HPersist* entry = CreateObjectByClassName("Object", owner);
    if (!list->AddTail(entry))
        HTHROW(HServerException, kNotMade);
    return entry;
}

// The acting user's upload drafts of the ids, in order (501 for one that is
// not his).
std::vector<HObject*> UploadDrafts(const std::vector<uint32_t>& draftIDs)
{
    // The search starts at the acting user's own "Personal" object, which is what limits the ids
    // to his uploads.
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* draft = personal ? personal->GetObject("Draft") : nullptr;
    HObject* files = draft ? draft->GetObject("Files") : nullptr;
    std::vector<HObject*> drafts;
    for (uint32_t id : draftIDs)
        drafts.push_back(GetItemByID(files, id, IFACE_TARGET));
    return drafts;
}

// The comment's own file becomes the one entry of its "AttachFiles".
void ConvertCommentFile(HObject* comment)
{
    // The entry is made before the move because its id names the destination file.
    HObject* entry = AppendAttachment(NewAttachFiles(comment), comment);
    entry->SetProperty("FileName", *comment->GetProperty("FileName"));
    const int64_t size = GetStoredFileSize(kProjectFolder, comment->GetID(), 0);
    // A negative size is stored as 0.
    entry->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(std::max<int64_t>(size, 0))));
    // An empty "FileName" is what the walk in ConvertFollowAttachFiles skips, so a comment
    // converted once is not converted again.
    comment->RemoveProperty("FileName");
    try {
        QueueStoredFileMove(FileActions(), kProjectFolder, comment->GetID(), 0, kProjectFolder, entry->GetID(), 0);
    } catch (const HServerException& error) {
        // Only a missing source is tolerated: the entry stays in the list and the walk continues.
        // Any other error leaves the walk at this comment.
        if (error.GetCode() != kSourceMissing)
            throw;
        WriteLog(kSystemLog, 0, 0, "HProjectLogic.ConvertFollowAttachFiles: File does not exist. ID=%lu %s\n",
                 static_cast<unsigned long>(comment->GetID()), PropertyText(comment, "TimeStamp").c_str());
    }
}

// A null collection, or an object that is no collection, is visited zero times, so callers pass
// optional children without testing them. Null members are skipped.
template <class Visit>
void ForEachMember(HObject* collection, Visit visit)
{
    auto* members = InterfaceOf<HCollection>(collection);
    for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* member = it->GetNext())
            visit(member);
    }
}

} // namespace

namespace HProjectLogic {

HObject* GetDraft()
{
    return GetChildObject(PersonalProjectObject(true), "Draft", IFACE_TARGET, "Object");
}

void InitDraft(uint32_t pid)
{
    const uint32_t self = RequireLoginUserID();
    HObject* draft = GetDraft();
    draft->SetProperty("Name", HValue());
    draft->SetProperty("Contents", HValue());
    DropDraftFile(draft);
    HVector* notify = NotifyOf(draft);
    notify->RemoveAll();
    // A user who is not a member, such as an administrator working from outside, starts with an
    // empty notify list.
    if (IsProjectMember(pid, self))
        notify->Add(IdValue(self));
}

void CopyDraft(uint32_t pid, uint32_t docID)
{
    // Checked before the document is fetched, so a missing right is reported ahead of a missing
    // document.
    RequireProjectRead(pid);
    HObject* document = GetProjectDoc(pid, docID);
    const uint32_t self = RequireLoginUserID();
    HObject* draft = GetDraft();
    CopyDraftTexts(document, draft);
    // Done even when the document has no file, since otherwise the file of an earlier draft would
    // be saved into this document.
    DropDraftFile(draft);
    if (!document->GetProperty("FileName")->IsEmpty()) {
        const int64_t size = GetStoredFileSize(kProjectFolder, docID, 0);
        // "IsNew" is left unset on the copy. RequireApplicableDraft therefore skips the size limit
        // for it when an existing document is saved, and a document whose file exceeds the present
        // limit can still be edited.
        HObject* file = NewDraftFile(draft, *document->GetProperty("FileName"),
                                     HValue().SetInt(static_cast<int32_t>(std::max<int64_t>(size, -1))));
        RequireUserFolder();
        // A copy and not a move: the document keeps its own file until the draft is applied, and
        // the draft may be given up.
        QueueStoredFileCopy(FileActions(), kProjectFolder, docID, 0, kPersonalFolder, self, file->GetID());
    }
    HVector* notify = NotifyOf(draft);
    notify->RemoveAll();
    for (uint32_t userID : GetVectorIds(document->GetObject("Notify"))) {
        // Users who have left the project since the last save drop out here, so the draft's list
        // can be shorter than the document's.
        if (IsProjectMember(pid, userID))
            notify->Add(IdValue(userID));
    }
}

void SetDraft(const char* name, const char* contents, bool removeFile, HUploadedFile* upload,
              const HProperties& request)
{
    const uint32_t self = RequireLoginUserID();
    HObject* draft = GetDraft();
    draft->SetProperty("Name", HValue().SetString(name ? name : ""));
    draft->SetProperty("Contents", HValue().SetString(contents ? contents : ""));
    ApplySimpleReplySettings(draft, request, ArgumentValue(request, "pBID").GetInt() < 1);
    // With neither a removal nor an upload, the draft keeps its file together with any "IsNew"
    // mark from an earlier upload.
    if (removeFile || upload)
        DropDraftFile(draft);
    if (upload) {
        HObject* file = NewDraftFile(draft, HValue().SetString(upload->GetFileName()),
                                     HValue().SetInt(upload->GetSize()));
        // Makes RequireApplicableDraft check the size even when the draft is saved into an
        // existing document.
        file->SetProperty("IsNew", HValue().SetInt(1));
        RequireUserFolder();
        HBasicString<> path;
        if (!MakeFilePath(path, kPersonalFolder, self, file->GetID()))
            HTHROW(HServerException, kFolderNotMade);
        // The path ends in the draft file's id, which is where ApplyDraft later takes the bytes
        // from.
        FileActions().QueueUploadSave(upload, path.GetText());
    }
    SetDraftNotifyMembers(request);
}

void SetDraftNotifyMembers(const HProperties& request)
{
    HVector* notify = NotifyOf(GetDraft());
    notify->RemoveAll();
    // The ids are taken without asking whether such users exist; ApplyDraft sorts that out when
    // the draft is saved.
    for (uint32_t userID : ArgumentIDs(request, "Members"))
        notify->Add(IdValue(userID));
}

void ClearDraft()
{
    HObject* draft = FindDraft();
    if (!draft)
        return;
    // Must precede the removal of the draft, through which the file's id is found.
    DropDraftFile(draft);
    PersonalProjectObject(true)->RemoveObject("Draft");
}

HObject* RequireApplicableDraft(bool isNew)
{
    HObject* draft = FindDraft();
    if (!draft)
        HTHROW(HServerException, kNotFound);
    if (PropertyText(draft, "Name").empty())
        HTHROW(HServerException, kEmptyName);
    if (HObject* file = draft->GetObject("File")) {
        RequireUserFolder();
        const int64_t limit = HCabinetLogic::GetFileSizeLimit(true);
        // With a limit of 1000 and a file of 1500, a new document is refused, and so is an
        // existing one with a fresh upload. An existing document whose file was only copied into
        // the draft passes. A limit of 0 or less turns the check off.
        const bool checked = isNew || file->GetProperty("IsNew")->GetInt() > 0;
        if (checked && limit > 0 && file->GetProperty("Size")->GetDouble() > static_cast<double>(limit))
            HTHROW(HQVException, kTooLarge);
    }
    return draft;
}

void ApplyDraft(HObject* document, bool isNew)
{
    // Repeats the checks, though AddDocument and ModifyDocument have already made them before
    // their first write.
    HObject* draft = RequireApplicableDraft(isNew);
    CopyDraftTexts(draft, document);
    // Must be queued before the move below, because both name the same stored file, the one under
    // the document's id; in reverse order the removal would aim at the new file. It also clears
    // "FileName", so a draft without a file leaves the document without one.
    RemoveDocumentFile(document);
    if (HObject* file = draft->GetObject("File")) {
        QueueStoredFileMove(FileActions(), kPersonalFolder, LoginUserID(), file->GetID(), kProjectFolder,
                            document->GetID(), 0);
        document->SetProperty("FileName", *file->GetProperty("FileName"));
    }
    HVector* notify = NotifyOf(document);
    notify->RemoveAll();
    for (uint32_t userID : GetVectorIds(draft->GetObject("Notify"))) {
        // A draft list of 5, 5, 9, where 9 is no user of the system, leaves just 5 on the
        // document.
        if (FindSystemUser(userID) && !notify->Contains(IdValue(userID)))
            notify->Add(IdValue(userID));
    }
    // Only the object is removed. DropDraftFile would queue the removal of the very file that the
    // move above takes over.
    PersonalProjectObject(true)->RemoveObject("Draft");
}

void CheckDraftFiles(const std::vector<uint32_t>& draftIDs)
{
    if (draftIDs.empty())
        return;
    RequireLoginUserID();
    // Called for its exception alone, so an id that is not the user's own is reported before any
    // size is looked at.
    UploadDrafts(draftIDs);
    if (HCabinetLogic::IsDraftFileOverLimit(draftIDs, HCabinetLogic::GetFileSizeLimit(true)))
        HTHROW(HQVException, kTooLarge);
}

void AttachDraftFiles(HObject* comment, const std::vector<uint32_t>& draftIDs)
{
    // An empty list of ids leaves the comment's present "AttachFiles" as it is.
    if (draftIDs.empty())
        return;
    // Runs before NewAttachFiles, which discards the former list; a refusal therefore leaves the
    // comment unchanged.
    CheckDraftFiles(draftIDs);
    const std::vector<HObject*> drafts = UploadDrafts(draftIDs);
    HCollection* list = NewAttachFiles(comment);
    for (HObject* upload : drafts) {
        HObject* entry = AppendAttachment(list, comment);
        entry->SetProperty("FileName", *upload->GetProperty("FileName"));
        entry->SetProperty("Size", *upload->GetProperty("Size"));
        // Each file is stored under its entry's id and not the comment's, which lets one comment
        // hold several files.
        QueueStoredFileMove(FileActions(), kPersonalFolder, LoginUserID(), upload->GetID(), kProjectFolder,
                            entry->GetID(), 0);
    }
}

void RemoveAttachFiles(HObject* object)
{
    ForEachMember(object->GetObject("AttachFiles"), [](HObject* entry) {
        // Files are named by the entry's id, so an entry with id 0 has none to remove.
        if (entry->GetID() != 0)
            RemoveAttachedFile(FileActions(), kProjectFolder, entry->GetID(), 0);
    });
}

void RemoveDocumentFile(HObject* document)
{
    if (document->GetProperty("FileName")->IsEmpty())
        return;
    RemoveAttachedFile(FileActions(), kProjectFolder, document->GetID(), 0);
    // Clearing the name makes a second call do nothing, since an empty "FileName" stands for
    // having no file.
    document->SetProperty("FileName", HValue());
}

void ConvertFollowAttachFiles()
{
    HObject* root = GetGeneralSystem()->GetObject("Project");
    HObject* projects = root ? root->GetObject("Projects") : nullptr;
    auto* map = InterfaceOf<HMap>(projects);
    if (!map)
        return;
    projects->SetProperty("CanIterate", HValue().SetInt(1));
    for (HIterator* it = map->Iterate(); it && it->HasNext();) {
        HObject* project = it->GetNext();
        if (!project)
            continue;
        ForEachMember(project->GetObject("DocSet"), [](HObject* document) {
            ForEachMember(document->GetObject("Comments"), [](HObject* comment) {
                if (!comment->GetProperty("FileName")->IsEmpty())
                    ConvertCommentFile(comment);
            });
        });
    }
}

} // namespace HProjectLogic
