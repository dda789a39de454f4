// The trash and the destruction of cabinet files (see HCabinetLogic.h). A
// removed shared file leaves its folder's list but keeps its "Folder" link,
// so it can only go back where it came from; the trash ("Trush") holds it in
// removal order, so a purge stops at the first entry still within its days.
// Bytes on disk go only through the request's queued file actions, after
// the stores committed: a failed request removes nothing.
#include <cstdio>
#include <string>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogger.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelation.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"
#include "script/HScriptHost.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kStoreMissing = 405;
constexpr int kLocked = 14902;
constexpr int kBadDeleteAll = 14922;
constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kDeleteAllSeconds = 60;
constexpr int32_t kFilesPerCommit = 1000;

HObject* TrashObject(bool make)
{
    HTarget* root = HCabinetLogic::GetRoot();
    if (!make)
        return root->GetRelation("Trush", RELATION_LIST, nullptr);
    return GetRelationObject(root, "Trush", RELATION_LIST, "Folder", HRelationList::kClassName);
}

HCollection* TrashList(bool make)
{
    return InterfaceOf<HCollection>(TrashObject(make));
}

HObject* FolderFilesObject(HSharedFolder* folder, bool make)
{
    if (!make)
        return folder->GetRelation("Files", RELATION_LIST, nullptr);
    return GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
}

HCollection* FolderFiles(HSharedFolder* folder, bool make)
{
    return InterfaceOf<HCollection>(FolderFilesObject(folder, make));
}

// Adds or removes a member without touching its links: a file in the trash
// keeps its "Folder" link to the folder it came from.
bool ChangeQuietly(HObject* listObject, HObject* file, bool add)
{
    auto* list = InterfaceOf<HCollection>(listObject);
    auto* relation = InterfaceOf<HRelation>(listObject);
    if (!list || !relation)
        return false;
    HLinkingPause pause(relation);
    return add ? list->Add(file) != 0 : list->RemoveByID(file->GetID()) != 0;
}

int32_t RetentionLimit()
{
    const int32_t days = HCabinetLogic::GetRoot()->GetProperty("Dusts")->GetInt();
    return GetGeneralSystem()->GetRequestTime() - (days > 1 ? days : 1) * kSecondsPerDay;
}

int32_t StampOf(HObject* object)
{
    const HValue* stamp = object->GetProperty("TimeStamp");
    return stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : 0;
}

bool IsDue(HObject* entry, int32_t limit)
{
    auto* file = InterfaceOf<HTarget>(entry);
    HObject* log = file ? file->GetRelation("Log", RELATION_PEER, nullptr) : nullptr;
    return !log || StampOf(log) < limit;
}

// Queues the removal of every kept older version: their sum of bytes.
uint64_t QueueBackCopyRemovals(HObject* file)
{
    uint64_t total = 0;
    auto* logs = InterfaceOf<HCollection>(file->GetObject("Logs"));
    for (HIterator* it = logs ? logs->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* entry = it->GetNext();
        if (entry && entry->GetProperty("Back")->GetInt() == 1) {
            total += entry->GetProperty("Size")->GetDWord();
            HCabinetLogic::QueueStoreFileRemoval(entry->GetID());
        }
    }
    return total;
}

// Destroys the file object itself: out of the trash, then out of "Files",
// which deletes it with its children and links.
void DeleteFileObject(HObject* file)
{
    ChangeQuietly(TrashObject(false), file, false);
    HCabinetLogic::GetFiles()->RemoveByID(file->GetID());
}

std::string Label(const char* key)
{
    char node[64];
    std::snprintf(node, sizeof node, "%s.%s.%s", "Logger", "Cabinet", "Delete");
    const HBasicString<> text = GetScriptHost().GetResourceText((std::string(node) + "." + key).c_str());
    return text.GetText() ? text.GetText() : "";
}

const char* TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// Only a record the logger keeps is worth its labels.
bool IsDeleteLogged()
{
    return HLogger::GetInstance().ShouldLog(HLogger::kNotify, "Cabinet", "Delete");
}

void WriteFileDeleteLog(HObject* file)
{
    if (!IsDeleteLogged())
        return;
    char text[2048];
    std::snprintf(text, sizeof text, "(%s)%lu(%s)%s", Label("FID").c_str(), static_cast<unsigned long>(file->GetID()),
                  Label("FileName").c_str(), TextOf(file, "FileName"));
    HLogger::GetInstance().Write(HLogger::kNotify, "Cabinet", "Delete", text);
}

void WriteDeleteAllLog(uint32_t folderID, const char* folderName, bool recursive, bool remains)
{
    if (!IsDeleteLogged())
        return;
    char text[2048];
    std::snprintf(text, sizeof text, "(%s)%lu(%s)%s(%s)%d(%s)%d", Label("CID").c_str(),
                  static_cast<unsigned long>(folderID), Label("FolderName").c_str(),
                  folderID == 0 ? Label("RootFolder").c_str() : folderName, Label("Recursive").c_str(),
                  recursive ? 1 : 0, Label("Remain").c_str(), remains ? 1 : 0);
    HLogger::GetInstance().WriteEx(HLogger::kNotify, "Cabinet", "", "Delete", "DeleteFolder", text);
}

// Every 1000 destroyed files the store is written and its cache dropped;
// every object taken before is void afterwards.
void CommitSlice(int32_t& counter)
{
    if (counter < kFilesPerCommit)
        return;
    auto* root = InterfaceOf<HPersist>(GetGeneralSystem()->GetObject("Cabinet"));
    HDatabase* store = root ? root->GetStore() : nullptr;
    if (!store)
        HTHROW(HServerException, kStoreMissing);
    if (store->GetOpenMode() != HDatabase::kReadOnly && !store->CommitAndReload(0))
        HTHROW(HServerException, 403);
    counter = 0;
}

HObject* FirstFile(uint32_t folderID)
{
    HCollection* files = FolderFiles(HCabinetLogic::GetFolder(folderID), false);
    return files && !files->IsEmpty() ? files->GetHead() : nullptr;
}

HSharedFolder* SubFolderAt(uint32_t folderID, int32_t position)
{
    auto* folders =
        InterfaceOf<HCollection>(HCabinetLogic::GetFolder(folderID)->GetRelation("Folders", RELATION_LIST, nullptr));
    int32_t index = 0;
    for (HIterator* it = folders ? folders->GetIterator() : nullptr; it && it->HasNext(); ++index) {
        HObject* each = it->GetNext();
        if (index == position)
            return dynamic_cast<HSharedFolder*>(each);
    }
    return nullptr;
}

bool HasSubFolders(uint32_t folderID)
{
    return SubFolderAt(folderID, 0) != nullptr;
}

}  // namespace

void HCabinetLogic::QueueStoreFileRemoval(uint32_t id)
{
    HBasicString<> path;
    if (MakeFilePath(path, "Cabinet", id, 0))
        GetGeneralSystem()->GetFileActions().QueueFileRemove(path.GetText());
}

void HCabinetLogic::PurgeTrash()
{
    HCollection* trash = TrashList(false);
    if (!trash)
        return;
    const int32_t limit = RetentionLimit();
    while (!trash->IsEmpty()) {
        HObject* entry = trash->GetHead();
        if (entry && !IsDue(entry, limit))
            return;
        if (!entry) {
            // A member that no longer loads holds no bytes we could name.
            trash->RemoveHead();
            continue;
        }
        DestroyFile(entry, false);
        DeleteFileObject(entry);
    }
}

void HCabinetLogic::DestroyFile(HObject* file, bool keepTrashTotal)
{
    const uint64_t total = file->GetProperty("Size")->GetDWord() + QueueBackCopyRemovals(file);
    if (!keepTrashTotal)
        AddTrashSize(total, true);
    QueueStoreFileRemoval(file->GetID());
}

int HCabinetLogic::RemoveFile(uint32_t fileID, const char* comment, bool skipCheck, bool allowGuest)
{
    if (!allowGuest)
        RequireLoginUser();
    HTarget* file = GetFile(fileID);
    HSharedFolder* folder = GetFileFolder(file);
    // Removed once is enough: a second removal would count it twice.
    if (!folder || IsFileRemoved(fileID))
        HTHROW(HServerException, kNotFound);
    if (!skipCheck) {
        CheckFileFullAccess(file);
        RequireFormPost();
    }
    const bool hidden = IsHiddenFolder(folder);
    if (!hidden && IsLockEnabled() && GetLockingEditor(file) != 0)
        HTHROW(HQVException, kLocked);
    PurgeTrash();
    const uint64_t size = GetFileTotalSize(file);
    AddFolderSize(folder, size, true);
    if (hidden) {
        WriteFileDeleteLog(file);
        DestroyFile(file, true);
        DeleteFileObject(file);
        return 1;
    }
    AddTrashSize(size, false);
    HTarget* log = AddFolderFileLog(folder, file, "FileRemove", comment);
    NotifyFileChanged(file, true);
    ChangeQuietly(FolderFilesObject(folder, false), file, false);
    ChangeQuietly(TrashObject(true), file, true);
    log->AddRelation("File", file, "Log", RELATION_PEER);
    WriteFileDeleteLog(file);
    return 1;
}

void HCabinetLogic::RemoveFolderFiles(uint32_t folderID)
{
    HSharedFolder* folder = GetFolder(folderID);
    HCollection* files = FolderFiles(folder, false);
    std::vector<uint32_t> ids;
    for (HIterator* it = files ? files->GetIterator() : nullptr; it && it->HasNext();) {
        if (HObject* file = it->GetNext())
            ids.push_back(file->GetID());
    }
    for (uint32_t id : ids)
        RemoveFile(id, "", true, true);
}

bool HCabinetLogic::CanRestore(HObject* object)
{
    const HValue* stamp = object ? object->GetProperty("TimeStamp") : nullptr;
    return stamp && stamp->GetTag() == HValue::kTimeStamp && stamp->GetTimeStamp() >= RetentionLimit();
}

int HCabinetLogic::RestoreFile(uint32_t folderID, uint32_t fileID, const char* comment)
{
    RequireLoginUser();
    HSharedFolder* folder = GetFolder(folderID);
    CheckFolderFullAccess(folder);
    const bool hidden = IsHiddenFolder(folder);
    HTarget* file = GetFile(fileID);
    CheckFileFullAccess(file);
    auto* removal = InterfaceOf<HTarget>(file->GetRelation("Log", RELATION_PEER, nullptr));
    auto* folderLogs = InterfaceOf<HCollection>(folder->GetObject("Logs"));
    if (!removal || !folderLogs || !folderLogs->ContainsID(removal->GetID()) ||
        removal->GetRelation("File", RELATION_PEER, nullptr) != file || GetFileFolder(file) != folder)
        HTHROW(HServerException, kNotFound);
    if (!hidden)
        CheckDuplicateName(FolderFilesObject(folder, true), TextOf(file, "Subject"), TextOf(file, "FileName"), fileID);
    const HValue removedAt = *removal->GetProperty("TimeStamp");
    removal->RemoveRelation("File");
    removal->SetProperty("RTime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    const uint64_t size = GetFileTotalSize(file);
    AddFolderSize(folder, size, false);
    AddTrashSize(size, true);
    ChangeQuietly(TrashObject(false), file, false);
    ChangeQuietly(FolderFilesObject(folder, true), file, true);
    AddFolderFileLog(folder, file, "FileRestore", comment)->SetProperty("BTime", removedAt);
    if (!hidden)
        NotifyFileChanged(file, false);
    return 1;
}

int HCabinetLogic::DeleteAllFiles(uint32_t folderID, bool recursive, bool deleteFolders)
{
    RequireAdministratorID();
    RequireFormPost();
    // The root folder named by its id is still the root folder.
    if (folderID != 0 && folderID == GetRootFolder()->GetID())
        folderID = 0;
    if (folderID == 0 ? recursive : !GetFoldersSet()->ContainsID(folderID) || IsHiddenFolder(GetFolder(folderID)))
        HTHROW(HQVException, kBadDeleteAll);
    int32_t counter = 0;
    const int32_t deadline = GetNow() + kDeleteAllSeconds;
    PurgeTrash();
    const std::string name = folderID == 0 ? "" : TextOf(GetFolder(folderID), "Name");
    const bool remains = DeleteFolderContents(folderID, recursive, deleteFolders, deadline, counter) < -1;
    WriteDeleteAllLog(folderID, name.c_str(), recursive, remains);
    return remains ? 1 : 0;
}

int HCabinetLogic::DeleteFolderContents(uint32_t folderID, bool recursive, bool deleteFolders, int32_t deadline,
                                        int32_t& counter)
{
    while (HObject* file = FirstFile(folderID)) {
        DestroyFolderFile(file);
        ++counter;
        if (GetNow() >= deadline) {
            if (FirstFile(folderID))
                return -2;
            return recursive && HasSubFolders(folderID) ? -2 : -1;
        }
        CommitSlice(counter);
    }
    if (folderID == 0 || !recursive)
        return 0;
    for (int32_t position = 0;;) {
        HSharedFolder* child = SubFolderAt(folderID, position);
        if (!child)
            return 0;
        const uint32_t childID = child->GetID();
        const int result = DeleteFolderContents(childID, recursive, deleteFolders, deadline, counter);
        if (result < 0) {
            const bool more = deleteFolders || SubFolderAt(folderID, position + 1);
            return result == -1 && more ? -2 : result;
        }
        child = GetFolder(childID);
        // A folder that still holds one it keeps stays too: deleted, it
        // would leave that one without a parent.
        if (!deleteFolders || IsUnnamedFolder(child) || !IsFolderEmpty(child))
            ++position;
        else
            GetFoldersSet()->RemoveByID(childID);
    }
}

void HCabinetLogic::DestroyFolderFile(HObject* file)
{
    NotifyFileChanged(file, true);
    const uint64_t size = file->GetProperty("Size")->GetDWord() + QueueBackCopyRemovals(file);
    if (HSharedFolder* folder = GetFileFolder(file))
        AddFolderSize(folder, size, true);
    QueueStoreFileRemoval(file->GetID());
    DeleteFileObject(file);
}
