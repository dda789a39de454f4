// The hidden area in which other applications keep their attachments (see
// HCabinetLogic.h): an application folder below the hidden root, found by
// name, and below it keyed folders reached through its "FolderMap". Nobody
// holds rights there until the owning application sets them.
#include <string>

#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/access/AccessArguments.h"
#include "objects/model/HCollection.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Finds, makes and lists hidden folders on two levels, an application folder and the keyed folders
// below it, and sets the rights of hidden folders and files. FindHiddenFolder does the lookup and
// GetOrCreateHiddenFolder adds what it misses. A keyed folder carries its number as its name but
// is found through the map, so folder and map entry must be made together.
constexpr int kServerError = 101;
constexpr int kDenied = 10103;

HMap* FolderMap(HSharedFolder* application)
{
    return InterfaceOf<HMap>(
        GetRelationObject(application, "FolderMap", RELATION_MAP, "FolderMapRoot", HDWordRelation::kClassName));
}

// Add and Lookup both convert here, so even a key past 2147483647, which becomes a negative
// number, meets its own entry.
HValue Key(uint32_t key)
{
    HValue value;
    value.SetInt(static_cast<int32_t>(key));
    return value;
}

}  // namespace

// Key 0 asks for the application folder itself. Names match without regard to case, so "mail"
// finds "Mail"; a null name finds nothing.
HSharedFolder* HCabinetLogic::FindHiddenFolder(const char* name, uint32_t key)
{
    HSharedFolder* hiddenRoot = GetHiddenRoot();
    auto* children = InterfaceOf<HCollection>(
        GetRelationObject(hiddenRoot, "Folders", RELATION_LIST, "Parent", HRelationList::kClassName));
    HSharedFolder* application = nullptr;
    for (HIterator* it = children->GetIterator(); it->HasNext() && !application;) {
        auto* folder = dynamic_cast<HSharedFolder*>(it->GetNext());
        const char* folderName = folder ? folder->HTarget::GetProperty("Name")->GetString() : nullptr;
        if (folderName && name && StrICmp(folderName, name) == 0)
            application = folder;
    }
    if (!application || key == 0)
        return application;
    return dynamic_cast<HSharedFolder*>(FolderMap(application)->Lookup(Key(key)));
}

HSharedFolder* HCabinetLogic::GetOrCreateHiddenFolder(const char* name, uint32_t key)
{
    HSharedFolder* application = FindHiddenFolder(name, 0);
    // The rights check is skipped, since it would refuse the first folder in an area where nobody
    // holds rights yet.
    if (!application)
        application = GetFolder(CreateFolder(name, "", GetHiddenRoot()->GetID(), true));
    if (key == 0)
        return application;
    if (HSharedFolder* keyed = FindHiddenFolder(name, key))
        return keyed;
    // Key 42 becomes a folder named "42". If its map entry cannot be added, later lookups would
    // miss it and make another, hence the exception.
    HSharedFolder* keyed = GetFolder(CreateFolder(std::to_string(key).c_str(), "", application->GetID(), true));
    if (!FolderMap(application)->Add(Key(key), keyed))
        HTHROW(HServerException, kServerError);
    return keyed;
}

// Asks the stored relation directly, so the question can be answered with false while there is no
// cabinet or hidden root.
bool HCabinetLogic::HasHiddenArea()
{
    auto* root = InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("Cabinet"));
    return root && dynamic_cast<HSharedFolder*>(root->GetRelation("HiddenRoot", RELATION_PEER, nullptr));
}

std::vector<uint32_t> HCabinetLogic::GetHiddenFolderKeys(const char* name)
{
    std::vector<uint32_t> keys;
    HSharedFolder* application = FindHiddenFolder(name, 0);
    auto* map = application ? dynamic_cast<HDWordRelation*>(application->GetRelation("FolderMap", RELATION_MAP, nullptr))
                            : nullptr;
    if (!map)
        return keys;
    // Iteration is switched on before the walk begins.
    map->SetCanIterate(1);
    for (map->Iterate(); map->HasNextEntry();)
        keys.push_back(map->NextEntry()->GetKey());
    return keys;
}

int HCabinetLogic::RemoveEmptyHiddenFolder(uint32_t folderID)
{
    HSharedFolder* folder = GetFolder(folderID);
    if (!IsHiddenFolder(folder) || !IsFolderEmpty(folder))
        return 0;
    return GetFoldersSet()->RemoveByID(folder->GetID());
}

// False also for a file that is not found, so it does not prove that a file lies in a shared
// folder.
bool HCabinetLogic::IsFileInHiddenFolder(uint32_t fileID)
{
    HTarget* file = FindFile(fileID);
    return file && IsHiddenFolder(GetFileFolder(file));
}

// readable is only ever lowered: the caller sets it to true beforehand and can pass one flag
// through several files. A file in an unreadable folder is still returned; null means missing,
// without folder or in the trash, and leaves both outputs untouched.
HTarget* HCabinetLogic::GetReadableFile(uint32_t fileID, uint32_t& folderID, bool& readable)
{
    HTarget* file = FindFile(fileID);
    HSharedFolder* folder = file ? GetFileFolder(file) : nullptr;
    if (!folder || IsFileRemoved(fileID))
        return nullptr;
    folderID = folder->GetID();
    if (!IsFolderReadable(folder))
        readable = false;
    return file;
}

void HCabinetLogic::SetHiddenFolderAccess(HSharedFolder* folder, const HProperties& parameters)
{
    RequireLoginUser();
    // The hidden root is refused because its empty rights close every folder below that sets none;
    // rights given there would open them all.
    if (!IsHiddenFolder(folder) || folder == GetHiddenRoot())
        HTHROW(HServerException, kDenied);
    SetAccessFromArgs(folder, nullptr, parameters);
    HSharedFolder::ForgetResolvedAccess();
}

void HCabinetLogic::SetHiddenFileAccess(HObject* file, const HProperties& parameters)
{
    RequireLoginUser();
    if (!IsHiddenFolder(GetFileFolder(file)))
        HTHROW(HServerException, kDenied);
    // Only the file's own rights change, so the folders' resolved rights stay valid and need no
    // forgetting.
    SetAccessFromArgs(file, nullptr, parameters);
}
