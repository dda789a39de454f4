// Card, draft and user list files (see AddressFiles.h). An entry and its
// stored file change together: the entry in the store, the file through the
// queued actions that run after the commit.
#include "QVObject/address/AddressFiles.h"

#include <string>

#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Keeps three things in step: the stored file, its list entry, and the property or custom value
// that names the entry. A FileReference hides which of the two holds the id, and an
// HAddressFileArea turns an entry id into a place on disk, so replacing, copying, moving and
// dropping are each written once. The public functions choose the reference, the area and the
// kind. A new entry is made first because its id names the file; then the file action is queued,
// and the id goes into the reference last.
HFileActions& Actions()
{
    return GetGeneralSystem()->GetFileActions();
}

HValue RequestTime()
{
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

// The two ids of an entry's location in its area.
uint32_t First(HAddressFileArea area, uint32_t entryID)
{
    // In user 7's area entry 12 gives 7 and 12, thus folder/7/12. In a shared area (user 0) it
    // gives 12 and 0, thus folder/12. First and Second belong together and need the same area and
    // entry id.
    return area.userID != 0 ? area.userID : entryID;
}

uint32_t Second(HAddressFileArea area, uint32_t entryID)
{
    return area.userID != 0 ? entryID : 0;
}

HCollection* FindFiles(HObject* owner)
{
    return InterfaceOf<HCollection>(owner->GetObject("Files"));
}

// An id of 0 stands for no file and is not looked up; an owner without "Files" gives null too.
HObject* FindEntry(HObject* owner, uint32_t id)
{
    HCollection* files = FindFiles(owner);
    return files && id != 0 ? files->GetByID(id) : nullptr;
}

HObject* NewEntry(HObject* owner, const HValue& fileName)
{
    HObject* files = GetChildObject(owner, "Files", IFACE_COLLECTION, "List");
    HPersist* entry = CreateObjectByClassName("Object", files);
    if (!InterfaceOf<HCollection>(files)->AddTail(entry))
        HTHROW(HServerException, 502);
    entry->SetProperty("FileName", fileName);
    return entry;
}

// What refers to a file: a property of the owner (the picture) or the
// value of a custom field.
struct FileReference {
    HObject* owner;
    const char* property;
    uint32_t item;

    uint32_t Get() const
    {
        // A property name selects the property, a null one the custom value of the item. Callers
        // take a result of 0 as no file.
        return property ? owner->GetProperty(property)->GetDWord() : Values()->GetValue(item)->GetDWord();
    }
    void Set(uint32_t id) const
    {
        if (property)
            owner->SetProperty(property, HValue().SetInt(static_cast<int32_t>(id)));
        else
            Values()->SetValue(item, HValue().SetInt(static_cast<int32_t>(id)));
    }
    void Clear() const
    {
        if (property)
            owner->RemoveProperty(property);
        else
            Values()->RemoveValue(item);
    }
    // Valid only when the owner really is a record. Item ensures this by taking an HRecord;
    // Picture may be given a plain object, because its property name keeps this cast from being
    // reached.
    HRecord* Values() const { return static_cast<HRecord*>(owner); }
};

FileReference Picture(HObject* owner)
{
    return {owner, "Image", 0};
}

FileReference Item(HRecord* owner, uint32_t itemID)
{
    return {owner, nullptr, itemID};
}

// Takes the referred file away (entry and stored file) and empties the
// reference.
void DropReferredFile(const FileReference& reference, HAddressFileArea area)
{
    // The id is read before Clear empties it. The reference is emptied even when no entry was
    // found, so a stale id goes as well.
    RemoveAddressFileEntry(reference.owner, reference.Get(), area);
    reference.Clear();
}

enum class EntryStamp { kTime, kSize };

void ReplaceWithUpload(const FileReference& reference, HUploadedFile* upload, HAddressFileArea area,
                       EntryStamp stamp)
{
    // Tested before the old file is dropped, since a request without an upload must leave the
    // current file alone.
    if (!upload)
        return;
    DropReferredFile(reference, area);
    HObject* entry = NewEntry(reference.owner, HValue().SetString(upload->GetFileName()));
    if (stamp == EntryStamp::kTime)
        entry->SetProperty("TimeStamp", RequestTime());
    else
        entry->SetProperty("Size", HValue().SetInt(upload->GetSize()));
    HBasicString<> path;
    MakeFilePath(path, area.folder, First(area, entry->GetID()), Second(area, entry->GetID()));
    Actions().QueueUploadSave(upload, path.GetText());
    reference.Set(entry->GetID());
}

// The "File" definitions of kind 0 (companies) or 1 (persons), unmade.
template <class Visit>
void ForEachFileItem(int kind, Visit visit)
{
    HCollection* items = FindAddressItems(kind);
    if (!items)
        return;
    for (HIterator* it = items->GetIterator(); it->HasNext();) {
        HObject* definition = it->GetNext();
        if (IsAddressFileItem(definition))
            visit(definition);
    }
}

// The file the source refers to goes to a new entry of the target, copied
// or moved between the areas; whether there was one.
bool CarryFile(const FileReference& from, HAddressFileArea fromArea, const FileReference& to,
               HAddressFileArea toArea, bool move, bool withSize)
{
    const uint32_t sourceID = from.Get();
    HObject* source = FindEntry(from.owner, sourceID);
    if (!source)
        return false;
    HObject* entry = NewEntry(to.owner, *source->GetProperty("FileName"));
    entry->SetProperty("TimeStamp", RequestTime());
    if (withSize) {
        // The size is taken from the source, because the copy is only queued and the target file
        // does not exist yet.
        const int64_t size = GetStoredFileSize(fromArea.folder, First(fromArea, sourceID), Second(fromArea, sourceID));
        entry->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(size)));
    }
    // A move takes only the stored file along; the source's entry and reference are left for the
    // caller to remove, as MoveOrDrop does.
    CopyAttachedFile(Actions(), fromArea.folder, First(fromArea, sourceID), Second(fromArea, sourceID), toArea.folder,
                     First(toArea, entry->GetID()), Second(toArea, entry->GetID()), move);
    to.Set(entry->GetID());
    return true;
}

void CopyFiles(HRecord* target, HAddressFileArea targetArea, HRecord* source, int kind, bool withSize)
{
    if (!FindFiles(source))
        return;
    const HAddressFileArea sourceArea = AddressCardFileArea();
    if (kind == 1 && IsAddressPictureOn())
        CarryFile(Picture(source), sourceArea, Picture(target), targetArea, false, withSize);
    ForEachFileItem(kind, [&](HObject* definition) {
        const uint32_t item = definition->GetID();
        CarryFile(Item(source, item), sourceArea, Item(target, item), targetArea, false, withSize);
    });
}

// Makes the card match the draft for one reference. With draft entry 4, card entry 9 and a new
// entry 15, entry 9 and its file go, the draft's file 4 moves to the card area as 15, the card
// refers to 15, and entry 4 leaves the draft. Without a draft entry, 9 is dropped and nothing
// replaces it.
void MoveOrDrop(const FileReference& draft, const FileReference& card)
{
    const HAddressFileArea draftArea = AddressDraftFileArea();
    const HAddressFileArea cardArea = AddressCardFileArea();
    if (!FindEntry(draft.owner, draft.Get())) {
        if (card.Get() != 0)
            DropReferredFile(card, cardArea);
        return;
    }
    // A card that had a file of its own loses it to the draft's, so that
    // no entry is left that nothing refers to.
    DropReferredFile(card, cardArea);
    const uint32_t moved = draft.Get();
    CarryFile(draft, draftArea, card, cardArea, true, false);
    // CarryFile still needs the draft's entry for its file name, so the entry is removed only
    // after the move is queued.
    FindFiles(draft.owner)->RemoveByID(moved);
    draft.Clear();
}

// Each argument of the name, in order.
template <class Visit>
void ForEachArgument(const HProperties& arguments, const char* name, Visit visit)
{
    // Repeated names are all visited, so one request can carry several removals.
    for (auto position = arguments.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* argument = HProperties::ItemAt(position);
        if (StrICmp(argument->GetName().GetText(), name) == 0)
            visit(argument->GetValue());
    }
}

bool IsPictureName(const HValue& value)
{
    return StrICmp(value.GetString(), "Image") == 0;
}

// A draft's "Remove" arguments: a non-empty value goes with its file.
void RemoveDraftFiles(HRecord* draft, const HProperties& arguments, bool withPicture)
{
    const HAddressFileArea area = AddressDraftFileArea();
    ForEachArgument(arguments, "Remove", [&](const HValue& value) {
        const FileReference reference = withPicture && IsPictureName(value) ? Picture(draft) : Item(draft, value.GetDWord());
        if (reference.Get() != 0)
            DropReferredFile(reference, area);
    });
}

// Each "File" field of the kind takes the upload named by its id.
void SaveItemUploads(HRecord* owner, int kind, HAddressUploads uploads,
                     void (*save)(HRecord*, HObject*, HUploadedFile*))
{
    // The field with id 12 takes the part named "12". A field without an upload passes null on,
    // and both save functions used here do nothing for null.
    ForEachFileItem(kind, [&](HObject* definition) {
        save(owner, definition, FindAddressUpload(uploads, std::to_string(definition->GetID()).c_str()));
    });
}

}  // namespace

HAddressFileArea AddressCardFileArea()
{
    return {"Address", 0};
}

HAddressFileArea UserListFileArea()
{
    return {"Quaden", 0};
}

// Asks for the login at each call. The callers here get the area before they touch an entry, so a
// guest is refused with no file entry changed.
HAddressFileArea AddressDraftFileArea()
{
    return {"Personal", RequireLoginUserID()};
}

HUploadedFile* FindAddressUpload(HAddressUploads uploads, const char* partName)
{
    for (HUploadedFile* upload : uploads) {
        if (upload && StrICmp(upload->GetPartName(), partName) == 0)
            return upload;
    }
    return nullptr;
}

bool RemoveAddressFileEntry(HObject* owner, uint32_t fileID, HAddressFileArea area)
{
    // The id must name an entry of this very owner; otherwise a stale id would queue the removal
    // of a file the owner does not list. Emptying the value that held the id is left to the
    // caller.
    if (!FindEntry(owner, fileID))
        return false;
    RemoveAttachedFile(Actions(), area.folder, First(area, fileID), Second(area, fileID));
    FindFiles(owner)->RemoveByID(fileID);
    return true;
}

void RemoveAllAddressFiles(HObject* owner, HAddressFileArea area)
{
    HCollection* files = FindFiles(owner);
    if (!files)
        return;
    // The paths need the ids, so the list is walked before it is emptied. Properties and custom
    // values that name the entries stay as they are.
    for (HIterator* it = files->GetIterator(); it->HasNext();) {
        const uint32_t id = it->GetNext()->GetID();
        RemoveAttachedFile(Actions(), area.folder, First(area, id), Second(area, id));
    }
    files->RemoveAll();
}

bool IsAddressPictureOn()
{
    return IsAddressFieldOn(GetAddressPersonObject(), "Image");
}

void SetAddressFileProperty(HObject* card, const char* name, HUploadedFile* upload)
{
    ReplaceWithUpload({card, name, 0}, upload, AddressCardFileArea(), EntryStamp::kTime);
}

void SetAddressFileItem(HRecord* card, HObject* definition, HUploadedFile* upload)
{
    ReplaceWithUpload(Item(card, definition->GetID()), upload, AddressCardFileArea(), EntryStamp::kTime);
}

void SetDraftFileProperty(HObject* draft, const char* name, HUploadedFile* upload)
{
    if (upload)
        ReplaceWithUpload({draft, name, 0}, upload, AddressDraftFileArea(), EntryStamp::kTime);
}

void SetDraftFileItem(HRecord* draft, HObject* definition, HUploadedFile* upload)
{
    if (upload)
        ReplaceWithUpload(Item(draft, definition->GetID()), upload, AddressDraftFileArea(), EntryStamp::kSize);
}

void SetAddressFileItems(HRecord* card, int kind, HAddressUploads uploads)
{
    SaveItemUploads(card, kind, uploads, SetAddressFileItem);
}

void RemoveCardFiles(HRecord* card, const HProperties& arguments)
{
    const HAddressFileArea area = AddressCardFileArea();
    ForEachArgument(arguments, "Remove", [&](const HValue& value) {
        DropReferredFile(IsPictureName(value) ? Picture(card) : Item(card, value.GetDWord()), area);
    });
}

void CopyCardFiles(HRecord* card, HRecord* source, int kind)
{
    CopyFiles(card, AddressCardFileArea(), source, kind, false);
}

void CopyCardFilesToDraft(HRecord* draft, HRecord* card, int kind)
{
    CopyFiles(draft, AddressDraftFileArea(), card, kind, true);
}

void MoveDraftFilesToCard(HRecord* card, HRecord* draft, int kind)
{
    // A missing list leaves the card's files alone, whereas a list that exists but has become
    // empty goes on, and MoveOrDrop then drops the files the card still refers to. Removing a
    // draft's last file therefore reaches the card as well.
    if (!FindFiles(draft))
        return;
    if (kind == 1 && IsAddressPictureOn())
        MoveOrDrop(Picture(draft), Picture(card));
    ForEachFileItem(kind, [&](HObject* definition) {
        MoveOrDrop(Item(draft, definition->GetID()), Item(card, definition->GetID()));
    });
}

void UpdateCompanyDraftFiles(HRecord* draft, const HProperties& arguments, HAddressUploads uploads)
{
    // Removals come first, so a field both removed and uploaded in one request keeps the new file:
    // with "Remove" 12 and a part "12", the old entry goes and the upload then makes its own.
    RemoveDraftFiles(draft, arguments, false);
    SaveItemUploads(draft, 0, uploads, SetDraftFileItem);
}

void CheckAddressPictureUpload(HAddressUploads uploads)
{
    if (HUploadedFile* picture = IsAddressPictureOn() ? FindAddressUpload(uploads, "Image") : nullptr) {
        CheckImageFileName(picture->GetFileName());
        CheckImageFileContent(*picture);
    }
}

void UpdatePersonDraftFiles(HRecord* draft, const HProperties& arguments, HAddressUploads uploads)
{
    // Has to stay first: it throws for a bad picture, and at this point no entry has changed and
    // no file action is queued.
    CheckAddressPictureUpload(uploads);
    SetDraftFileProperty(draft, "Image", IsAddressPictureOn() ? FindAddressUpload(uploads, "Image") : nullptr);
    RemoveDraftFiles(draft, arguments, true);
    SaveItemUploads(draft, 1, uploads, SetDraftFileItem);
}
