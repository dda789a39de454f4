// The cabinet's lookups, rights checks and logs (see HCabinetLogic.h).
// Objects are reached through the object model's lookup helpers, so a
// missing or wrong object fails the same way as everywhere else.
#include <cstring>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kDenied = 10103;

HCollection* OwnSet(const char* name)
{
    return InterfaceOf<HCollection>(GetChildObject(HCabinetLogic::GetRoot(), name, IFACE_COLLECTION, "TreeSet"));
}

// A new folder listed in "Folders"; HServerException 101 when it is refused.
HSharedFolder* NewListedFolder()
{
    HCollection* folders = HCabinetLogic::GetFoldersSet();
    auto* folder = dynamic_cast<HSharedFolder*>(
        CreateObjectByClassName(HSharedFolder::kClassName, HCabinetLogic::GetRoot()));
    if (!folder || !folders->Add(folder))
        HTHROW(HServerException, kServerError);
    return folder;
}

// The cabinet's peer relation of that name, made as a new folder when missing.
HSharedFolder* PeerFolder(const char* name, void (*prepare)(HSharedFolder*))
{
    HTarget* root = HCabinetLogic::GetRoot();
    if (auto* folder = dynamic_cast<HSharedFolder*>(root->GetRelation(name, RELATION_PEER, nullptr)))
        return folder;
    HSharedFolder* folder = NewListedFolder();
    if (prepare)
        prepare(folder);
    if (!root->AddRelation(name, folder, "Cabinet", RELATION_PEER))
        HTHROW(HServerException, kServerError);
    return folder;
}

void CloseToEverybody(HSharedFolder* folder)
{
    auto* access = dynamic_cast<HAccess*>(GetChildObject(folder, "Access", IFACE_TARGET, HAccess::kClassName));
    if (!access)
        HTHROW(HServerException, kServerError);
    access->RemoveAllValues();
    access->RemoveAllProperties();
}

HTarget* NewLogEntry(HObject* owner)
{
    auto* logs = InterfaceOf<HCollection>(GetChildObject(owner, "Logs", IFACE_COLLECTION, HContainerList::kClassName));
    auto* entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, owner));
    if (!entry || !logs->AddTail(entry))
        HTHROW(HServerException, kServerError);
    entry->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    return entry;
}

void SetIfGiven(HTarget* entry, const char* name, const char* text)
{
    if (text && *text)
        entry->SetProperty(name, text);
}

void SetActingUser(HTarget* entry, HObject* user)
{
    entry->SetProperty("UID", user->GetID());
    entry->SetProperty("Name", user->GetProperty("Name")->GetString());
}

void CopyProperty(HTarget* entry, HObject* from, const char* name)
{
    entry->SetProperty(name, *from->GetProperty(name));
}

bool Denies(const HValue* answer)
{
    return answer && !answer->IsEmpty() && answer->GetInt() != 0;
}

}  // namespace

HTarget* HCabinetLogic::GetRoot()
{
    auto* root = InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Cabinet"));
    if (!root)
        HTHROW(HServerException, kNotFound);
    return root;
}

HCollection* HCabinetLogic::GetFiles()
{
    return OwnSet("Files");
}

HCollection* HCabinetLogic::GetFoldersSet()
{
    return OwnSet("Folders");
}

HTarget* HCabinetLogic::GetFile(uint32_t fileID)
{
    HTarget* file = FindFile(fileID);
    if (!file)
        HTHROW(HServerException, kNotFound);
    return file;
}

HTarget* HCabinetLogic::FindFile(uint32_t fileID)
{
    return fileID ? InterfaceOf<HTarget>(GetFiles()->GetByID(fileID)) : nullptr;
}

HSharedFolder* HCabinetLogic::GetFolder(uint32_t folderID)
{
    return folderID == 0 ? GetRootFolder() : GetFolderFromSet(GetFoldersSet(), folderID);
}

HSharedFolder* HCabinetLogic::GetFolderFromSet(HCollection* folders, uint32_t folderID)
{
    if (folderID == 0)
        return GetRootFolder();
    auto* folder = dynamic_cast<HSharedFolder*>(folders ? folders->GetByID(folderID) : nullptr);
    if (!folder)
        HTHROW(HServerException, kNotFound);
    return folder;
}

HSharedFolder* HCabinetLogic::GetRootFolder()
{
    return PeerFolder("Root", nullptr);
}

HSharedFolder* HCabinetLogic::GetHiddenRoot()
{
    return PeerFolder("HiddenRoot", CloseToEverybody);
}

HSharedFolder* HCabinetLogic::GetGroupFolder(uint32_t groupID)
{
    HObject* relation = GetRelationObject(GetRoot(), "Groups", RELATION_MAP, "Cabinet", HDWordRelation::kClassName);
    HMap* groups = InterfaceOf<HMap>(relation);
    if (!groups)
        HTHROW(HServerException, kNotMade);
    HValue key;
    key.SetInt(static_cast<int32_t>(groupID));
    if (auto* folder = dynamic_cast<HSharedFolder*>(groups->Lookup(key)))
        return folder;
    HSharedFolder* folder = NewListedFolder();
    folder->SetProperty("GID", groupID);
    groups->Add(key, folder);
    auto* found = dynamic_cast<HSharedFolder*>(groups->Lookup(key));
    if (!found)
        HTHROW(HServerException, kNotMade);
    return found;
}

HSharedFolder* HCabinetLogic::ResolveFolder(uint32_t groupID, uint32_t folderID)
{
    if (folderID != 0)
        return GetFolder(folderID);
    return groupID != 0 ? GetGroupFolder(groupID) : GetRootFolder();
}

uint32_t HCabinetLogic::ResolveFolderID(uint32_t groupID, uint32_t folderID)
{
    return ResolveFolder(groupID, folderID)->GetID();
}

HMap* HCabinetLogic::GetUsersMap()
{
    return InterfaceOf<HMap>(GetChildObject(GetRoot(), "Users", IFACE_MAP, "DWordMap"));
}

HTarget* HCabinetLogic::GetUserEntry(uint32_t userID)
{
    HMap* users = GetUsersMap();
    HValue key;
    key.SetInt(static_cast<int32_t>(userID));
    if (auto* entry = InterfaceOf<HTarget>(users->Lookup(key)))
        return entry;
    auto* entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, GetRoot()));
    if (!entry)
        HTHROW(HServerException, kNotMade);
    entry->SetProperty("UID", userID);
    if (!users->Add(key, entry))
        HTHROW(HServerException, kServerError);
    return entry;
}

HTarget* HCabinetLogic::GetPersonalConfig()
{
    RequireLoginUser();
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        HTHROW(HServerException, kNotFound);
    return InterfaceOf<HTarget>(GetChildObject(personal, "File", IFACE_TARGET, HTarget::kClassName));
}

bool HCabinetLogic::IsFileRemoved(uint32_t fileID)
{
    if (!FindFile(fileID))
        return true;
    auto* trash = InterfaceOf<HCollection>(GetRoot()->GetRelation("Trush", RELATION_LIST, nullptr));
    return trash && trash->ContainsID(fileID);
}

HTarget* HCabinetLogic::GetFileOutsideTrash(uint32_t fileID)
{
    HTarget* file = GetFile(fileID);
    if (IsFileRemoved(fileID))
        HTHROW(HServerException, kNotFound);
    return file;
}

bool HCabinetLogic::IsHiddenFolder(HSharedFolder* folder)
{
    return folder && folder->GetProperty("IsHidden")->GetInt() != 0;
}

bool HCabinetLogic::IsFolderEmpty(HSharedFolder* folder)
{
    for (const char* relation : {"Folders", "Files"}) {
        auto* list = InterfaceOf<HCollection>(folder->GetRelation(relation, RELATION_LIST, nullptr));
        if (list && !list->IsEmpty())
            return false;
    }
    return true;
}

HSharedFolder* HCabinetLogic::GetFileFolder(HObject* file)
{
    auto* target = InterfaceOf<HTarget>(file);
    return target ? dynamic_cast<HSharedFolder*>(target->GetRelation("Folder", RELATION_LIST_LINK, nullptr)) : nullptr;
}

HSharedFile* HCabinetLogic::GetSharedFileObject(uint32_t fileID)
{
    RequireLoginUser();
    HTarget* file = GetFile(fileID);
    CheckFileReadAccess(file);
    HSharedFile& wrapper = GetSharedFileWrapper();
    wrapper.SetFile(file);
    return &wrapper;
}

bool HCabinetLogic::IsFolderReadable(HSharedFolder* folder)
{
    return GetGeneralSystem()->IsLoggedIn() && folder && !Denies(folder->GetProperty("DenyRead"));
}

bool HCabinetLogic::IsFileReadable(HObject* file)
{
    return GetGeneralSystem()->IsLoggedIn() && GetFileFolder(file) &&
           !Denies(HSharedFile::FileDenies(file, "DenyRead"));
}

bool HCabinetLogic::IsFileContentReadable(HObject* file)
{
    if (!file || !IsFileReadable(file))
        return false;
    return !IsFileRemoved(file->GetID()) || !Denies(HSharedFile::FileDenies(file, "DenyFull"));
}

void HCabinetLogic::CheckFolderFullAccess(HSharedFolder* folder)
{
    RequireLoginUser();
    if (!folder || Denies(folder->GetProperty("DenyFull")))
        HTHROW(HServerException, kDenied);
}

void HCabinetLogic::CheckFileFullAccess(HObject* file)
{
    RequireLoginUser();
    if (Denies(HSharedFile::FileDenies(file, "DenyFull")))
        HTHROW(HServerException, kDenied);
}

void HCabinetLogic::CheckFolderReadAccess(HSharedFolder* folder)
{
    RequireLoginUser();
    if (!IsFolderReadable(folder))
        HTHROW(HServerException, kDenied);
}

void HCabinetLogic::CheckFileReadAccess(HObject* file)
{
    RequireLoginUser();
    if (Denies(HSharedFile::FileDenies(file, "DenyRead")))
        HTHROW(HServerException, kDenied);
}

HTarget* HCabinetLogic::AddFileLog(HObject* file, const char* command, const char* comment, const char* group)
{
    HObject* user = RequireLoginUser();
    HTarget* entry = NewLogEntry(file);
    SetActingUser(entry, user);
    for (const char* name : {"Subject", "FileName", "Size", "ExifOrientation"})
        CopyProperty(entry, file, name);
    entry->SetProperty("Command", command);
    SetIfGiven(entry, "Data", comment);
    SetIfGiven(entry, "Group", group);
    return entry;
}

HTarget* HCabinetLogic::AddFolderLog(HSharedFolder* folder, const char* command, const char* comment)
{
    HTarget* entry = NewLogEntry(folder);
    if (HObject* user = GetGeneralSystem()->GetLoginUser())
        SetActingUser(entry, user);
    entry->SetProperty("FolderName", *folder->GetProperty("Name"));
    entry->SetProperty("Command", command);
    SetIfGiven(entry, "Data", comment);
    return entry;
}

HTarget* HCabinetLogic::AddFolderFileLog(HSharedFolder* folder, HObject* file, const char* command,
                                         const char* comment)
{
    HTarget* entry = AddFolderLog(folder, command, comment);
    CopyProperty(entry, file, "Subject");
    CopyProperty(entry, file, "FileName");
    entry->RemoveProperty("FolderName");
    return entry;
}
