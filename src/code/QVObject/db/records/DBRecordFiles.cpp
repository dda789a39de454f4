// Record files of File and Image fields (see DBRecordFiles.h).
#include "QVObject/db/records/DBRecordFiles.h"

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/FileNameTypes.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Keeps the file lists of records and the stored files behind them in step. GetFileItems finds a
// field's list, and the item's id there, together with database, field and record number, gives
// the path through MakeRecordFilePath. Removing, copying and saving only queue work on the
// request's file actions, while the lists change at once. The checks at the end throw for names or
// contents that are not accepted.
constexpr int kInconsistentState = 101;
constexpr int kNotAnImage = 14002;
constexpr int kNotAnUploadImage = 13716;
constexpr int kNotAScript = 14006;
constexpr uint32_t kReadRight = 1;

std::string FileItemsName(uint32_t fieldID)
{
    return "FileItems_" + std::to_string(fieldID);
}

uint32_t RecordNumberOf(HObject* record)
{
    return record->GetProperty("RNumber")->GetDWord();
}

// The path of an item of the record's list; false when the record is in no
// database store or has no number.
bool ItemFilePath(HBasicString<>& out, HObject* record, uint32_t fieldID, HObject* item)
{
    return MakeRecordFilePath(out, GetDatabaseIDOf(record), RecordNumberOf(record), fieldID, item->GetID());
}

// The value is copied out first, so no reference into the source object is held while the target
// changes.
void CopyProperty(HObject* to, HObject* from, const char* name)
{
    const HValue value(*from->GetProperty(name));
    to->SetProperty(name, value);
}

} // namespace

// Database 3, field 12, record 45 and item 2 give the parts "DB", "3", "12" and "45-2". An id of 0
// is refused because it stands for an object without a place or number yet.
bool MakeRecordFilePath(HBasicString<>& out, uint32_t did, uint32_t recordNumber, uint32_t fieldID, uint32_t itemID)
{
    out = "";
    if (did == 0 || recordNumber == 0 || fieldID == 0 || itemID == 0)
        return false;
    HStringArray parts;
    for (const std::string& part : {std::string("DB"), std::to_string(did), std::to_string(fieldID),
                                    std::to_string(recordNumber) + "-" + std::to_string(itemID)})
        parts.Append(part.c_str(), static_cast<int32_t>(part.size()));
    return MakeFilePathFromParts(out, parts);
}

bool FindReadableRecordFile(HBasicString<>& out, uint32_t did, uint32_t recordNumber, uint32_t fieldID,
                            uint32_t itemID)
{
    out = "";
    // A number above INT32_MAX would change its value in the cast below and could name another
    // record, so it is refused first.
    if (did == 0 || recordNumber == 0 || recordNumber > INT32_MAX || !FindDatabase(did))
        return false;
    HObject* record = FindRecordByNumber(GetDatabaseInner(did, 1), static_cast<int32_t>(recordNumber));
    // The right is checked before the list is looked at, so a caller gets the same false for a
    // forbidden record as for a missing one.
    if (!record || !HDBRecordRights(did, kReadRight).Allows(record))
        return false;
    HCollection* items = GetFileItems(record, fieldID, false);
    // The item must be in this record's own list. Whether the file exists on disk is not tested
    // here.
    return items && items->GetByID(itemID) && MakeRecordFilePath(out, did, recordNumber, fieldID, itemID);
}

HCollection* GetFileItems(HObject* record, uint32_t fieldID, bool create)
{
    const std::string name = FileItemsName(fieldID);
    if (create)
        return InterfaceOf<HCollection>(GetChildObject(record, name.c_str(), IFACE_COLLECTION, "List"));
    return InterfaceOf<HCollection>(record->GetObject(name.c_str()));
}

int HasFileItems(HObject* record, HObject* field)
{
    HCollection* items = GetFileItems(record, field->GetID(), false);
    return items && items->GetCount() > 0 ? 1 : 0;
}

// The paths are built from the items' ids, so the list is emptied only after the walk. A record
// without a list is left alone, and none is created.
void RemoveRecordFieldFiles(HObject* record, uint32_t fieldID)
{
    HCollection* items = GetFileItems(record, fieldID, false);
    if (!items)
        return;
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    HBasicString<> path;
    for (HIterator* walk = items->GetIterator(); walk->HasNext();) {
        if (ItemFilePath(path, record, fieldID, walk->GetNext()))
            actions.QueueFileRemove(path.GetText());
    }
    items->RemoveAll();
}

void CopyRecordFieldFiles(HObject* target, HObject* source, HObject* field)
{
    const uint32_t fieldID = field->GetID();
    HCollection* from = GetFileItems(source, fieldID, false);
    if (!from || from->GetCount() == 0)
        return;
    // Checked only once there is something to copy: a source without files needs no read right and
    // raises no error.
    RequireRecordRight(GetDatabaseIDOf(source), kReadRight, source);
    CopyRecordFilesBetween(target, fieldID, source, fieldID, nullptr);
}

// Copies are appended, so files already in the target's list stay. Source and target field are
// given apart because each forms part of its own path.
void CopyRecordFilesBetween(HObject* target, uint32_t targetFieldID, HObject* source, uint32_t sourceFieldID,
                            const std::function<void(HObject* item)>& copied)
{
    HCollection* from = GetFileItems(source, sourceFieldID, false);
    if (!from || from->GetCount() == 0)
        return;
    // Taken first, so that copying a record's files onto itself ends.
    std::vector<HObject*> items;
    for (HIterator* walk = from->GetIterator(); walk->HasNext();)
        items.push_back(walk->GetNext());
    HCollection* to = GetFileItems(target, targetFieldID, true);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    HBasicString<> sourcePath;
    HBasicString<> targetPath;
    for (HObject* item : items) {
        HObject* copy = CreateObjectByClassName("Object", target);
        // The new item must be in the list before its path is built, since its id there is the
        // last part of the file name. An id of 0 would give no path.
        if (!to->Add(copy) || copy->GetID() == 0)
            HTHROW(HServerException, kInconsistentState);
        CopyProperty(copy, item, "FileName");
        // The item has its "FileName" by now and stays in the list when the file is missing, but
        // it gets no "Size", and copied is not called.
        if (!ItemFilePath(sourcePath, source, sourceFieldID, item) || !FileExists(sourcePath.GetText()) ||
            !ItemFilePath(targetPath, target, targetFieldID, copy))
            continue;
        actions.QueueFileCopy(sourcePath.GetText(), targetPath.GetText());
        CopyProperty(copy, item, "Size");
        // 0 means that no orientation is recorded. It is then read from the source file, as the
        // target is only queued and not there yet. It is stored only when one is found.
        int orientation = item->GetProperty("ExifOrientation")->GetInt();
        if (orientation == 0)
            orientation = GetJpegExifOrientation(sourcePath.GetText());
        if (orientation != 0)
            copy->SetProperty("ExifOrientation", orientation);
        // CopyRecordFieldFiles passes nullptr, and calling an empty std::function would throw.
        if (copied)
            copied(copy);
    }
}

void SaveUploadedFile(HUploadedFile* upload, const char* destination, const HProperties& parameters)
{
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    // A batch entry's temporary file is copied and so stays in place; other uploads are handed
    // over as upload objects.
    if (ArgumentValue(parameters, "BatchEntry").GetInt() != 0)
        actions.QueueFileCopy(upload->GetTemporaryPath(), destination);
    else
        actions.QueueUploadSave(upload, destination);
}

void CheckUploadImageFileName(const char* name)
{
    if (!IsImageFileName(name))
        HTHROW(HQVException, kNotAnUploadImage);
}

// Goes by what the file contains, not by its name, so a text file renamed to .png is refused with
// 14002. The name checks beside it never open the file.
void CheckImageFileContent(const char* path)
{
    if (GetImageFileType(path) == HImageType::kNone)
        HTHROW(HQVException, kNotAnImage);
}

void CheckUploadImageFileContent(const char* path)
{
    CheckImageFileContent(path);
}

void CheckScriptFileName(const char* name)
{
    if (!IsJavaScriptFileName(name))
        HTHROW(HQVException, kNotAScript);
}
