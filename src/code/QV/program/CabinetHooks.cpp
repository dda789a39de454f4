// The cabinet's bindings (see CabinetHooks.h). Stale thumbnails of a file
// go only once the request committed, like the file's bytes; a file of the
// "Cabinet" area goes to whom the cabinet's rights let have it.
#include "QV/program/CabinetHooks.h"

#include <string>
#include <vector>

#include "QV/program/CabinetFileHooks.h"
#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/CabinetHooks.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

bool CabinetMimeType(const char* extension, HBasicString<>& mainType, HBasicString<>& subType)
{
    return HSystem::GetInstance().GetMimeTypes().GetMimeTypeByExtension(extension, mainType, subType);
}

void RemoveCabinetThumbnails(uint32_t fileID)
{
    auto* system = dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance());
    if (!system)
        return;
    const std::string folder = std::string(system->GetThumbnailDirectory()) + "/Cabinet/" + std::to_string(fileID);
    system->RemoveFolderAfterCommit(folder.c_str());
}

// A deleted user's own hidden folder: its files go as the system's own
// clean-up removes them, then the folder once it is empty.
void RemoveUserCabinetFolder(uint32_t userID)
{
    // An installation that never used the cabinet has no folder of anybody.
    if (!GetGeneralSystem()->GetObject("Cabinet"))
        return;
    HSharedFolder* folder = HCabinetLogic::FindHiddenFolder("Personal", userID);
    if (!folder)
        return;
    const uint32_t folderID = folder->GetID();
    HCabinetLogic::RemoveFolderFiles(folderID);
    HCabinetLogic::RemoveEmptyHiddenFolder(folderID);
}

// The area's files are named by the file's id (its current version) or by
// a version log entry's id (a kept older one); only a file's own id is
// known without a walk of every file's log, so the older versions stay
// the administrator's.
bool MayReadCabinetFile(const std::vector<std::string>& path)
{
    const uint32_t id = StoredFileEntryID(path);
    HTarget* file = id != 0 && GetGeneralSystem()->GetObject("Cabinet") ? HCabinetLogic::FindFile(id) : nullptr;
    if (file)
        return HCabinetLogic::IsFileContentReadable(file);
    return GetGeneralSystem()->IsAdmin();
}

}  // namespace

void InstallCabinetHooks()
{
    HCabinetHooks& hooks = GetCabinetHooks();
    hooks.getMimeType = &CabinetMimeType;
    hooks.removeThumbnails = &RemoveCabinetThumbnails;
    InstallCabinetFileHooks();
    GetUserDataHooks().removeCabinetFolder = &RemoveUserCabinetFolder;
    SetStoredFileReadRule("Cabinet", &MayReadCabinetFile);
}
