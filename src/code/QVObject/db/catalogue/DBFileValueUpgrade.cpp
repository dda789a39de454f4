// The upgrade of older File field values (see DBFileValueUpgrade.h).
#include "QVObject/db/catalogue/DBFileValueUpgrade.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Turns the single file name that an older store keeps as the value of a File field into a file
// list of one item, and queues the move of the file itself. Control runs from the catalogue to one
// database, where the ids of the File fields are collected, and from there through the records,
// each of which is tried for each of these fields. A list that already holds an item ends the work
// on that record and field, so a repeated run adds nothing there. Moves are only queued during the
// walk; runFileActions is called once the database's store has been committed and closed.
constexpr int kInconsistentState = 101;
constexpr int kReadWrite = 2;

// "<file folder>/DB/<database id>/<field id>/<record number>".
std::string OldFilePath(uint32_t did, uint32_t fieldID, uint32_t recordNumber)
{
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/DB/" + std::to_string(did) + "/" +
           std::to_string(fieldID) + "/" + std::to_string(recordNumber);
}

// The old value is read but not removed, so it is the item list, not the value, that shows whether
// a record was converted.
void UpgradeRecordFile(uint32_t did, uint32_t fieldID, HObject* record)
{
    auto* values = InterfaceOf<HRecord>(record);
    const HValue* value = values ? values->GetValue(fieldID) : nullptr;
    const char* name = value ? value->GetText() : nullptr;
    if (!value || value->GetTag() != HValue::kString || !name || !*name)
        return;
    HCollection* items = GetFileItems(record, fieldID, true);
    if (items->GetCount() != 0)
        return;
    // The new path is built from the item's id, so an item that has none after the add counts as a
    // failure.
    HObject* item = CreateObjectByClassName("Object", record);
    if (!items->Add(item) || item->GetID() == 0)
        HTHROW(HServerException, kInconsistentState);
    item->SetProperty("FileName", name);
    const uint32_t recordNumber = record->GetProperty("RNumber")->GetDWord();
    const std::string oldPath = OldFilePath(did, fieldID, recordNumber);
    std::error_code error;
    // With nothing at the old path the item keeps its file name but gets no Size, and no move is
    // queued.
    if (!std::filesystem::exists(oldPath, error))
        return;
    const bool regular = std::filesystem::is_regular_file(oldPath, error) && !error;
    const auto size = regular ? std::filesystem::file_size(oldPath, error) : 0;
    // The error code is tested again because file_size may have set it since the check for a
    // regular file.
    item->SetProperty("Size", regular && !error ? static_cast<int32_t>(size) : -1);
    HBasicString<> newPath;
    // For database 7, field 3 and record 12 the source path ends in "/DB/7/3/12". A folder of that
    // name gets Size -1 above and stays where it is.
    if (regular && MakeRecordFilePath(newPath, did, recordNumber, fieldID, item->GetID()))
        GetGeneralSystem()->GetFileActions().QueueFileMove(oldPath.c_str(), newPath.GetText(), false);
}

} // namespace

void UpgradeRecordFiles(uint32_t did, const std::vector<uint32_t>& fieldIDs, HObject* records)
{
    auto* map = InterfaceOf<HMap>(records);
    if (!map || fieldIDs.empty())
        return;
    records->SetProperty("CanIterate", HValue().SetInt(1));
    for (HIterator* it = map->Iterate(); it && it->HasNext();) {
        HObject* record = it->GetNext();
        if (!record)
            continue;
        for (uint32_t fieldID : fieldIDs)
            UpgradeRecordFile(did, fieldID, record);
    }
    records->SetProperty("CanIterate", HValue().SetInt(0));
}

void UpgradeDatabaseFileValues(uint32_t did, HObject* inner)
{
    std::vector<uint32_t> fileFields;
    EveryCollectionMember(inner->GetObject("Fields"), [&](HObject* field) {
        const char* type = field->GetProperty("Type")->GetText();
        if (type && StrICmp(type, "File") == 0)
            fileFields.push_back(field->GetID());
    });
    HObject* records = inner->GetObject("Records");
    if (records && records->GetProperty("Count")->GetInt() != 0)
        UpgradeRecordFiles(did, fileFields, records);
}

void UpgradeDatabaseFiles(const std::function<void()>& runFileActions)
{
    HObject* root = FindDBRoot();
    // The ids are collected first, so that no database is opened or closed while the catalogue's
    // list is being walked.
    std::vector<uint32_t> ids;
    EveryCollectionMember(root ? root->GetObject("Databases") : nullptr,
                          [&](HObject* database) { ids.push_back(database->GetID()); });
    for (uint32_t did : ids) {
        HBasicString<> path;
        if (!FileExists(GetDatabaseFilePath(path, did)))
            continue;
        UpgradeDatabaseFileValues(did, GetDatabase(did)->GetInner(kReadWrite));
        // The commit comes before the moves: when it throws, runFileActions is not reached for
        // this database and its files still lie at their old paths.
        CommitAndCloseDatabase(did);
        if (runFileActions)
            runFileActions();
    }
}
