// The personal settings' bindings (see PersonalHooks.h).
#include "QV/program/PersonalHooks.h"

#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/admin/PersonalHooks.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HCollection.h"
#include "TXTools/strings/HStringArray.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

HQVDataSystemLayer* DataSystem() { return dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance()); }

bool RemovePersonalThumbnails(const char* name)
{
    HQVDataSystemLayer* system = DataSystem();
    return system && system->RemoveThumbnail(name, false);
}

bool MayReadFile(const char* folder, uint32_t id1, uint32_t id2)
{
    HStringArray parts;
    AppendStoredFileParts(parts, folder, id1, id2);
    return MayReadStoredFile(parts);
}

bool DatabaseExists(uint32_t databaseID)
{
    HQVDataSystemLayer* system = DataSystem();
    return system && system->GetDatabaseObject(databaseID, -1) != nullptr;
}

bool ReadableRecordFile(uint32_t databaseID, uint32_t recordNumber, uint32_t fieldID, uint32_t fileID,
                        HBasicString<>& path)
{
    path = "";
    if (databaseID == 0 || recordNumber == 0 || recordNumber > INT32_MAX || !FindDatabase(databaseID))
        return false;
    HObject* record = FindRecordByNumber(GetDatabaseInner(databaseID, 1), static_cast<int32_t>(recordNumber));
    if (!record || !HDBRecordRights(databaseID, HDBBaseAccess::kRead).Allows(record))
        return false;
    // Only a file the record lists: ids alone could name another record's.
    HCollection* files = GetFileItems(record, fieldID, false);
    HBasicString<> relative;
    if (!files || !files->GetByID(fileID) ||
        !MakeRecordFilePath(relative, databaseID, recordNumber, fieldID, fileID))
        return false;
    HStringArray parts;
    parts.Split(relative.GetText(), '/');
    return MakeFilePathFromParts(path, parts);
}

} // namespace

void InstallPersonalHooks()
{
    HPersonalHooks& hooks = GetPersonalHooks();
    hooks.removeThumbnails = &RemovePersonalThumbnails;
    hooks.mayReadStoredFile = &MayReadFile;
    hooks.databaseExists = &DatabaseExists;
    hooks.readableRecordFile = &ReadableRecordFile;
}
