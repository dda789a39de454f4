// The files of address cards, of the user's input drafts and of the user
// list: each file is an entry of its owner's "Files" list, named on disk by
// the entry id below its area ("Address", "Personal"/<user id>, "Quaden").
// Every copy, move, save and removal is queued on the request's file
// actions and runs only after the stores have committed.
#pragma once

#include <cstdint>
#include <span>

class HObject;
class HProperties;
class HRecord;
class HUploadedFile;

// Where an owner's files lie: folder/<entry id>, or folder/<user>/<entry
// id> for a user's own area.
struct HAddressFileArea {
    const char* folder;
    uint32_t userID;
};
HAddressFileArea AddressCardFileArea();
HAddressFileArea UserListFileArea();
// The logged-in user's draft area; HServerException 10102 for a guest.
HAddressFileArea AddressDraftFileArea();

// The request's uploads, found by their part names (ASCII case ignored).
using HAddressUploads = std::span<HUploadedFile* const>;
HUploadedFile* FindAddressUpload(HAddressUploads uploads, const char* partName);

// When the owner's "Files" holds the id (not 0): the stored file's removal
// queued and the entry removed; whether it did.
bool RemoveAddressFileEntry(HObject* owner, uint32_t fileID, HAddressFileArea area);
// The removal of every entry's stored file queued and "Files" emptied.
void RemoveAllAddressFiles(HObject* owner, HAddressFileArea area);

// The picture is on: the person settings have no "Image" object or its
// "Disable" is empty.
bool IsAddressPictureOn();

// The file the property (the picture) or the "File" item refers to is
// replaced by the upload: the old entry and stored file go, a new entry
// ("TimeStamp", "FileName") is made and the upload queued to be saved at
// its location. No upload does nothing.
void SetAddressFileProperty(HObject* card, const char* name, HUploadedFile* upload);
void SetAddressFileItem(HRecord* card, HObject* definition, HUploadedFile* upload);
// Each "File" custom field of the kind (0, 1) takes the upload named by its
// id in decimal, as SetAddressFileItem.
void SetAddressFileItems(HRecord* card, int kind, HAddressUploads uploads);
// The same in the user's draft area; the item's entry has "FileName" and
// "Size" instead of "TimeStamp".
void SetDraftFileProperty(HObject* draft, const char* name, HUploadedFile* upload);
void SetDraftFileItem(HRecord* draft, HObject* definition, HUploadedFile* upload);

// Each "Remove" argument ("Image", or a custom field id) takes the file id
// from the card and removes its entry and stored file.
void RemoveCardFiles(HRecord* card, const HProperties& arguments);

// kind 0 companies, 1 persons (with the picture while it is on). The
// source's picture and "File" values that name entries of its "Files" are
// copied to new entries of the card, or of the draft (which also get
// "Size", the stored size of the source file).
void CopyCardFiles(HRecord* card, HRecord* source, int kind);
void CopyCardFilesToDraft(HRecord* draft, HRecord* card, int kind);
// The draft's picture and "File" values move onto new card entries; a card
// file the draft no longer has is removed. Nothing when the draft has no
// "Files".
void MoveDraftFilesToCard(HRecord* card, HRecord* draft, int kind);

// While the picture is on, an upload named "Image" must be a picture by
// name and content (HQVException 14002).
void CheckAddressPictureUpload(HAddressUploads uploads);

// The removals ("Remove": a field id, for persons also "Image") and the
// uploads (named by the field id in decimal; for persons "Image", which
// must be a picture, HQVException 14002 before anything changes) of a
// draft.
void UpdateCompanyDraftFiles(HRecord* draft, const HProperties& arguments, HAddressUploads uploads);
void UpdatePersonDraftFiles(HRecord* draft, const HProperties& arguments, HAddressUploads uploads);
