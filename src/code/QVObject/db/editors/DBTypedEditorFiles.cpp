// The value editor of File fields (see DBTypedEditor.h).
#include "QVObject/db/editors/DBTypedEditor.h"

#include <algorithm>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Files reach a record by way of the user's personal drafts. RequireDrafts checks the submitted
// drafts, AttachDrafts makes a record item for each and queues its file action, and StoreNames
// then writes the item names as the field's value. An edit also removes the items marked for
// deletion. File actions are only queued here, not carried out, so whatever can be refused has to
// be refused before items are removed or drafts are emptied.
constexpr int kInconsistentState = 101;
constexpr int kMissingInput = 10204;
constexpr int kMissingObject = 501;
constexpr int kMissingFile = 10302;

// Draft 42 of login user 7 lies at "Personal/7/42" below the file directory. The path is built for
// the current login, so drafts of other users are not reached.
std::string DraftFilePath(uint32_t draftID)
{
    return std::string(GetGeneralSystem()->GetFileDirectory()) + "/Personal/" + std::to_string(LoginUserID()) + "/" +
           std::to_string(draftID);
}

// An integer Size tells that a draft should have a file. RequireDrafts and AttachDrafts use it to
// tell a lost file from a draft that is only a name.
bool HasIntegerSize(HObject* object)
{
    return object->GetProperty("Size")->GetTag() == HValue::kInteger;
}

bool HasDraftFile(HObject* draft)
{
    return FileExists(DraftFilePath(draft->GetID()).c_str());
}

// The pointers are copied out, so callers can remove items from the collection while they walk the
// result. A null collection gives an empty list.
std::vector<HObject*> ItemsOf(HCollection* items)
{
    std::vector<HObject*> all;
    for (HIterator* walk = items ? items->GetIterator() : nullptr; walk && walk->HasNext();)
        all.push_back(walk->GetNext());
    return all;
}

// The record goes into the path by its RNumber, not by its object id, while the item goes in by
// its id.
bool ItemPath(HBasicString<>& out, HObject* record, uint32_t fieldID, HObject* item)
{
    return MakeRecordFilePath(out, GetDatabaseIDOf(record), record->GetProperty("RNumber")->GetDWord(), fieldID,
                              item->GetID());
}

} // namespace

// Checks every draft and changes none, so a throw leaves drafts and record as they were. Id 0, an
// unknown id and a draft without a name all count as missing objects.
std::vector<HObject*> HDBRecordFileValueEditor::RequireDrafts(const std::vector<uint32_t>& ids)
{
    std::vector<HObject*> drafts;
    if (ids.empty())
        return drafts;
    auto* files = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles());
    for (uint32_t id : ids) {
        HObject* draft = files && id != 0 && files->ContainsID(id) ? files->GetByID(id) : nullptr;
        // A slot without a name holds no file any more.
        if (!draft || PropertyText(draft, "FileName").empty())
            HTHROW(HServerException, kMissingObject);
        // A repeated id counts once: 4, 4, 9 gives two drafts. AttachDrafts clears a moved draft's
        // properties, so a second pass over it would find no name to copy.
        if (std::find(drafts.begin(), drafts.end(), draft) != drafts.end())
            continue;
        GetField()->CheckFileExtension(PropertyText(draft, "FileName").c_str());
        // Its move would fail once the stores are committed.
        if (!HasDraftFile(draft) && HasIntegerSize(draft))
            HTHROW(HServerException, kMissingFile);
        drafts.push_back(draft);
    }
    return drafts;
}

// Expects drafts that RequireDrafts has passed. Callers run StoreNames afterwards, because the
// field's value is not touched here.
void HDBRecordFileValueEditor::AttachDrafts(HObject* record, const std::vector<HObject*>& drafts)
{
    const uint32_t fieldID = GetField()->GetID();
    HCollection* items = GetFileItems(record, fieldID, true);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    const bool batch = IsBatchEntry();
    HBasicString<> target;
    for (HObject* draft : drafts) {
        HObject* item = CreateObjectByClassName("Object", record);
        // The item must have its id before the file is queued, as the target path is made from it.
        if (!item || !items->Add(item) || item->GetID() == 0)
            HTHROW(HServerException, kInconsistentState);
        item->SetProperty("FileName", HValue(*draft->GetProperty("FileName")));
        if (HasIntegerSize(draft))
            item->SetProperty("Size", HValue(*draft->GetProperty("Size")));
        if (IsSwitchOn(draft->GetProperty("ExifOrientation")))
            item->SetProperty("ExifOrientation", HValue(*draft->GetProperty("ExifOrientation")));
        // A draft with neither a file nor a size gives an item that holds just a name; there is
        // nothing to copy or move.
        if (!HasDraftFile(draft) && !HasIntegerSize(draft))
            continue;
        if (!ItemPath(target, record, fieldID, item))
            HTHROW(HServerException, kInconsistentState);
        const std::string source = DraftFilePath(draft->GetID());
        // In batch entry the file is copied and the draft keeps its properties, so the same draft
        // can be attached to another record.
        if (batch) {
            actions.QueueFileCopy(source.c_str(), target.GetText());
            continue;
        }
        actions.QueueFileMove(source.c_str(), target.GetText(), false);
        // Without its FileName the slot counts as empty, and RequireDrafts refuses it if it is
        // submitted again.
        for (const char* name : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
            draft->RemoveProperty(name);
    }
}

// The value is rebuilt from the items as they stand, such as "a.txt\r\nb.txt" for two files, so it
// must run after items are added or removed. No items give an empty text.
void HDBRecordFileValueEditor::StoreNames(HObject* record)
{
    std::string names;
    for (HObject* item : ItemsOf(GetFileItems(record, GetField()->GetID(), false))) {
        if (!names.empty())
            names += "\r\n";
        names += PropertyText(item, "FileName");
    }
    StoreValue(record, TextValue(names));
}

void HDBRecordFileValueEditor::ReadInputForAdd(HObject* record)
{
    const std::vector<HObject*> drafts = RequireDrafts(GetDraftFileIDs());
    // Without drafts nothing is stored, unless the field is necessary and the input is refused.
    if (drafts.empty()) {
        if (GetField()->IsNecessary())
            HTHROW(HServerException, kMissingInput);
        return;
    }
    AttachDrafts(record, drafts);
    StoreNames(record);
}

// The source's files are not taken over here; a copy gets only the drafts submitted with it.
void HDBRecordFileValueEditor::ReadInputForCopy(HObject* record, HObject*)
{
    ReadInputForAdd(record);
}

void HDBRecordFileValueEditor::ReadInputForEdit(HObject* record)
{
    const uint32_t fieldID = GetField()->GetID();
    const std::vector<HObject*> items = ItemsOf(GetFileItems(record, fieldID, false));
    std::vector<HObject*> marked;
    for (HObject* item : items) {
        if (IsMarkedForDeletion(item->GetID()))
            marked.push_back(item);
    }
    const std::vector<HObject*> drafts = RequireDrafts(GetDraftFileIDs());
    // Judged before anything goes, so that a refused edit keeps the files.
    const bool renamed = !marked.empty() || !drafts.empty();
    // With two items, both marked and no draft, the field would end up empty; one new draft is
    // enough to prevent that. If nothing is marked or added, the stored value decides.
    const bool empty = renamed ? items.size() == marked.size() && drafts.empty() : ValueText(ValueOf(record)).empty();
    if (empty && GetField()->IsNecessary())
        HTHROW(HServerException, kMissingInput);
    // This may be null when the field has no items, but then nothing is marked and the loop below
    // does not use it.
    HCollection* list = GetFileItems(record, fieldID, false);
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    HBasicString<> path;
    for (HObject* item : marked) {
        // The path is made while the item is still in the list. If none can be made, no file
        // removal is queued, but the item goes all the same.
        if (ItemPath(path, record, fieldID, item))
            actions.QueueFileRemove(path.GetText());
        list->Remove(item);
    }
    if (!drafts.empty())
        AttachDrafts(record, drafts);
    // An edit that neither marks nor adds a file leaves the stored names alone.
    if (renamed)
        StoreNames(record);
}

// Comparing values is not enough, because the value holds only names: replacing "a.txt" by another
// "a.txt" gives the same text but a different file.
bool HDBRecordFileValueEditor::IsChanged(HObject* record)
{
    return HDBRecordValueEditor::IsChanged(record) || !GetDraftFileIDs().empty();
}

void HDBRecordFileValueEditor::RemoveValue(HObject* record)
{
    // The right is required before the files are touched, and they go before the value does.
    RequireRight(record, HDBBaseAccess::kDelete);
    RemoveRecordFieldFiles(record, GetField()->GetID());
    HDBRecordValueEditor::RemoveValue(record);
}

void HDBRecordFileValueEditor::CopyValueFrom(HObject* record, HObject* source)
{
    CopyRecordFieldFiles(record, source, GetField());
    HDBRecordValueEditor::CopyValueFrom(record, source);
}
