// Attached files of requests and drafts (see WorkFlowFiles.h). Where a
// stored file lies follows from the store of its owner alone, so a file
// object moved between a draft and a request always names its file.
#include "QVObject/workflow/WorkFlowFiles.h"

#include <string>

#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mailclient/SystemMail.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowItemValues.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr const char* kWorkFlowFolder = "WorkFlow";
constexpr const char* kPersonalFolder = "Personal";

// A stored file's place: WorkFlow/<file id> or Personal/<user id>/<file id>.
struct FilePlace {
    const char* folder;
    uint32_t id1;
    uint32_t id2;
};

// The owner's file area: the workflow folder, or the logged-in user's
// personal folder (HServerException 10102 for a guest).
struct FileArea {
    bool workflow;
    uint32_t userID;

    FilePlace Of(uint32_t fileID) const
    {
        return workflow ? FilePlace{kWorkFlowFolder, fileID, 0} : FilePlace{kPersonalFolder, userID, fileID};
    }
};

bool InWorkFlowStore(HObject* owner)
{
    auto* persist = dynamic_cast<HPersist*>(owner);
    auto* root = dynamic_cast<HPersist*>(GetGeneralSystem()->GetObject("WorkFlow"));
    return persist && root && persist->GetStore() == root->GetStore();
}

FileArea AreaOf(HObject* owner)
{
    if (InWorkFlowStore(owner))
        return {true, 0};
    return {false, RequireLoginUserID()};
}

HCollection* FindFiles(HObject* owner)
{
    return InterfaceOf<HCollection>(owner->GetObject("Files"));
}

HCollection* GetFiles(HObject* owner)
{
    return InterfaceOf<HCollection>(GetChildObject(owner, "Files", IFACE_COLLECTION, "List"));
}

HPersist* RequireStored(HObject* owner)
{
    auto* persist = dynamic_cast<HPersist*>(owner);
    if (!persist || !persist->GetStore())
        HTHROW(HServerException, 101);
    return persist;
}

// A new file object at the end of the owner's "Files"; a request's carries
// its id, for the read rule of the file area.
HObject* NewFileObject(HObject* owner, const FileArea& area)
{
    HPersist* file = CreateObjectByClassName("Object", owner);
    if (!GetFiles(owner)->AddTail(file))
        HTHROW(HServerException, 502);
    file->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    if (area.workflow)
        file->SetProperty("WID", HValue().SetInt(static_cast<int32_t>(owner->GetID())));
    return file;
}

HObject* RequireFileObject(HObject* source, uint32_t fileID)
{
    HCollection* files = FindFiles(source);
    HObject* file = files && fileID != 0 ? files->GetByID(fileID) : nullptr;
    if (!file)
        HTHROW(HServerException, 501);
    return file;
}

// The copy or move of a file object and its stored file.
HObject* TransferFileObject(HObject* target, HObject* source, uint32_t fileID, bool move)
{
    HObject* file = RequireFileObject(source, fileID);
    const FileArea from = AreaOf(source);
    const FileArea to = AreaOf(target);
    const FilePlace origin = from.Of(fileID);
    HObject* made = NewFileObject(target, to);
    for (const char* name : {"FileName", "Type", "SubType"})
        made->SetProperty(name, *file->GetProperty(name));
    const int64_t size = move ? file->GetProperty("Size")->GetInt() : GetStoredFileSize(origin.folder, origin.id1, origin.id2);
    made->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(size)));
    const FilePlace place = to.Of(made->GetID());
    CopyAttachedFile(GetGeneralSystem()->GetFileActions(), origin.folder, origin.id1, origin.id2, place.folder,
                     place.id1, place.id2, move);
    if (move)
        FindFiles(source)->RemoveByID(fileID);
    return made;
}

// The editing draft's request and its new values, "Subject" (as sent, or
// empty) and "TimeStamp", as both clearing commands begin.
HObject* TakeDraftInput(const HProperties& params, HWorkFlowUploads uploads)
{
    HObject* work = GetEditingWork();
    SetRequestItemValues(work, false, params, uploads);
    work->SetProperty("Subject", ArgumentValue(params, "Subject"));
    work->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    return work;
}

} // namespace

HUploadedFile* FindWorkFlowUpload(HWorkFlowUploads uploads, const char* fieldName)
{
    for (HUploadedFile* upload : uploads)
        if (upload && StrICmp(upload->GetPartName(), fieldName) == 0)
            return upload;
    return nullptr;
}

HObject* AddAttachedFile(HObject* owner, HUploadedFile& upload)
{
    const FileArea area = AreaOf(owner);
    HObject* file = NewFileObject(owner, area);
    const char* name = upload.GetFileName();
    const std::string type = MailContentTypeOf(name);
    const size_t slash = type.find('/');
    file->SetProperty("FileName", name);
    file->SetProperty("Type", type.substr(0, slash).c_str());
    file->SetProperty("SubType", slash == std::string::npos ? "" : type.c_str() + slash + 1);
    file->SetProperty("Size", HValue().SetInt(upload.GetSize()));
    const FilePlace place = area.Of(file->GetID());
    HBasicString<> path;
    if (MakeFilePath(path, place.folder, place.id1, place.id2))
        GetGeneralSystem()->GetFileActions().QueueUploadSave(&upload, path.GetText());
    return file;
}

void AddUploadedFiles(HObject* owner, HWorkFlowUploads uploads)
{
    if (uploads.empty())
        return;
    AreaOf(owner);
    GetFiles(owner);
    for (HUploadedFile* upload : uploads)
        if (upload)
            AddAttachedFile(owner, *upload);
}

HObject* CopyFileObject(HObject* target, HObject* source, uint32_t fileID)
{
    return TransferFileObject(target, source, fileID, false);
}

HObject* MoveFileObject(HObject* target, HObject* source, uint32_t fileID)
{
    return TransferFileObject(target, source, fileID, true);
}

void RemoveFileObject(HObject* owner, uint32_t fileID)
{
    RequireStored(owner);
    HCollection* files = FindFiles(owner);
    if (!files || fileID == 0 || !files->GetByID(fileID))
        return;
    const FilePlace place = AreaOf(owner).Of(fileID);
    RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), place.folder, place.id1, place.id2);
    files->RemoveByID(fileID);
}

void RemoveAllFiles(HObject* owner)
{
    RequireStored(owner);
    HCollection* files = FindFiles(owner);
    if (!files)
        return;
    const bool workflow = InWorkFlowStore(owner);
    const FileArea area{workflow, workflow ? 0 : LoginUserID()};
    if (!workflow && area.userID == 0)
        return;
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    for (HIterator* each = files->GetIterator(); each->HasNext();) {
        HObject* file = each->GetNext();
        const FilePlace place = area.Of(file ? file->GetID() : 0);
        HBasicString<> path;
        if (file && MakeFilePath(path, place.folder, place.id1, place.id2))
            actions.QueueFileRemove(path.GetText());
    }
}

void FileClear(const HProperties& params, HWorkFlowUploads uploads)
{
    RequireLoginUserID();
    HObject* work = TakeDraftInput(params, uploads);
    auto* items = InterfaceOf<HCollection>(work->GetObject("Items"));
    if (!FindFiles(work) || !items)
        return;
    for (HIterator* each = items->GetIterator(); each->HasNext();) {
        HObject* item = each->GetNext();
        if (!item || GetItemType(item->GetProperty("Type")->GetString()) != kItemFile)
            continue;
        const std::string clear = "FC" + std::to_string(item->GetID());
        if (ArgumentValue(params, clear.c_str()).IsEmpty())
            continue;
        const uint32_t fileID = item->GetProperty("Value")->GetDWord();
        item->SetProperty("Value", HValue());
        RemoveFileObject(work, fileID);
        return;
    }
}

void FilesClear(const HProperties& params, HWorkFlowUploads uploads)
{
    RequireLoginUserID();
    HObject* work = GetEditingWork();
    if (!work->GetProperty("FileItem")->IsEmpty())
        return;
    TakeDraftInput(params, uploads);
    RemoveAllFiles(work);
    if (HCollection* files = FindFiles(work))
        files->RemoveAll();
}
