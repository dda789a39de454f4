// The personal settings' bindings (see PersonalHooks.h).
#include "QV/program/PersonalHooks.h"

#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/admin/PersonalHooks.h"
#include "QVObject/db/records/DBRecordFiles.h"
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
    return FindReadableRecordFile(path, databaseID, recordNumber, fieldID, fileID);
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
