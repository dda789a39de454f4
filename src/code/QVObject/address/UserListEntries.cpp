// The user list entries (see UserListEntries.h). The stored files of an
// entry lie in the user list location "Quaden"/<file entry id>; they are
// saved and removed by the request's file actions after the commit.
#include "QVObject/address/UserListEntries.h"

#include <string>

#include "QVObject/address/AddressFields.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/MailAccountSettings.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HServerServices.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Applies one edit of a user's list entry in a fixed order: the right to edit, the lookup of the
// user, the checks of the arguments, and only then the writes. Contact fields go straight onto the
// user object, while custom values go into its "Items" record under the field's id. For a file
// field that record holds the id of an object in the user's "Files" list, and the same id builds
// the path of the stored file. The modification stamp is written last.
constexpr int kNotKana = 14003;
constexpr int kLinkNotAllowed = 14005;
constexpr int kValueMissing = 10204;
constexpr int kNotAllowed = 10104;
constexpr const char* kFileFolder = "Quaden";

// A null text comes back as "", so callers may dereference the result without a test.
const char* ArgumentText(const HProperties& arguments, const char* name)
{
    const char* text = ArgumentValue(arguments, name).GetString();
    return text ? text : "";
}

// Forms address a custom field by its decimal id: field 12 is argument "12" and upload part "12".
std::string FieldName(HObject* field)
{
    return std::to_string(field->GetID());
}

HUploadedFile* FindUpload(const std::vector<HUploadedFile*>& uploads, const std::string& name)
{
    for (HUploadedFile* upload : uploads) {
        if (upload && name == upload->GetPartName())
            return upload;
    }
    return nullptr;
}

HCollection* CustomFields()
{
    return InterfaceOf<HCollection>(GetAddressItemList(2));
}

// The user may edit the entry: their own, or anybody's as the administrator.
void RequireEntryEditor(uint32_t userID)
{
    // One's own entry is accepted here, before the administrator and form tests, so those apply to
    // other users' entries only.
    if (RequireLoginUserID() == userID)
        return;
    if (!IsAddressAdministrator())
        HTHROW(HServerException, kNotAllowed);
    // Another user's entry: not from a link or a forged form.
    RequireFormPost();
}

// Every refusal of the edit, before anything is written.
void CheckArguments(const HProperties& arguments, bool contacts)
{
    // In cloud mode the contact fields are not written, so a bad reading or link among the
    // arguments does not refuse the edit.
    if (contacts) {
        const char* yomi = ArgumentText(arguments, "Yomi");
        if (!IsKanaText(yomi, -1))
            HTHROW(HQVException, kNotKana);
        if (!IsAllowedLinkURL(ArgumentText(arguments, "URL"), false))
            HTHROW(HQVException, kLinkNotAllowed);
    }
    for (HIterator* it = CustomFields()->GetIterator(); it->HasNext();) {
        HObject* field = it->GetNext();
        // File fields are exempt because their content arrives as an upload, not as argument text.
        if (!IsAddressFileItem(field) && !field->GetProperty("Necessary")->IsEmpty() &&
            !*ArgumentText(arguments, FieldName(field).c_str()))
            HTHROW(HServerException, kValueMissing);
    }
}

void SetContacts(HObject* user, const HProperties& arguments)
{
    user->SetProperty("Yomi", ArgumentValue(arguments, "Yomi"));
    const bool ownEntry = user->GetID() == LoginUserID();
    // Somebody else's entry is reached by the administrator only, who may set the address freely.
    // For one's own entry without the permission the posted address is dropped silently and the
    // rest is still saved.
    if (!ownEntry || CanModifyMailAccount())
        user->SetProperty("Mail", ArgumentValue(arguments, "Mail"));
    HBasicString<> url(ArgumentText(arguments, "URL"));
    url.Trim();
    user->SetProperty("URL", url);
    user->SetProperty("Tel", ArgumentValue(arguments, "Tel"));
}

// The value of the field goes; so do the file entry it names and its file.
void RemoveFieldFile(HRecord* items, HObject* filesObject, uint32_t fieldID)
{
    auto* files = InterfaceOf<HCollection>(filesObject);
    // The id has to be read before the value is removed, as nothing else links the field to its
    // file.
    const uint32_t fileID = items->GetValue(fieldID)->GetDWord();
    items->RemoveValue(fieldID);
    // Zero or an id outside this user's list ends here: the value is gone, but no stored file is
    // touched.
    if (fileID == 0 || !files->ContainsID(fileID))
        return;
    RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), kFileFolder, fileID, 0);
    files->RemoveByID(fileID);
}

void RemoveNamedValues(HRecord* items, HObject* files, const HProperties& arguments)
{
    for (uint32_t fieldID : ArgumentIDs(arguments, "Remove"))
        RemoveFieldFile(items, files, fieldID);
}

void SaveUpload(HRecord* items, HObject* files, HObject* field, HUploadedFile* upload)
{
    // The earlier file goes first, so a field keeps one file at most.
    RemoveFieldFile(items, files, field->GetID());
    HObject* object = CreateObjectByClassName("Object", files);
    object->SetProperty("TimeStamp", GetGeneralSystem()->GetRequestTime());
    object->SetProperty("FileName", upload->GetFileName());
    // The id is read only once the object is in the list. With id 31 the path is built for 31 and
    // the field's value becomes 31.
    InterfaceOf<HCollection>(files)->Add(object);
    HBasicString<> path;
    if (MakeFilePath(path, kFileFolder, object->GetID(), 0))
        GetGeneralSystem()->GetFileActions().QueueUploadSave(upload, path.GetText());
    items->SetValue(field->GetID(), HValue().SetInt(static_cast<int32_t>(object->GetID())));
}

void SetCustomValues(HRecord* items, HObject* files, const HProperties& arguments,
                     const std::vector<HUploadedFile*>& uploads)
{
    for (HIterator* it = CustomFields()->GetIterator(); it->HasNext();) {
        HObject* field = it->GetNext();
        const std::string name = FieldName(field);
        // A plain field is written on every call, whether or not its argument was posted, so a
        // form has to send all of them. A file field without an upload keeps the file it has.
        if (!IsAddressFileItem(field))
            items->SetValue(field->GetID(), ArgumentValue(arguments, name.c_str()));
        else if (HUploadedFile* upload = FindUpload(uploads, name))
            SaveUpload(items, files, field, upload);
    }
}

}  // namespace

int ModifyUserListEntry(uint32_t userID, const HProperties& arguments, const std::vector<HUploadedFile*>& uploads)
{
    RequireEntryEditor(userID);
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    HObject* user = users && userID != 0 ? users->GetByID(userID) : nullptr;
    if (!user)
        return 0;
    const bool contacts = !GetServer()->IsCloudMode();
    CheckArguments(arguments, contacts);
    if (contacts)
        SetContacts(user, arguments);
    auto* items = dynamic_cast<HRecord*>(GetChildObject(user, "Items", IFACE_TARGET, "Record"));
    HObject* files = GetChildObject(user, "Files", IFACE_COLLECTION, "List");
    // Removal comes before the new values, so a field both named in "Remove" and given an upload
    // ends with the new file.
    RemoveNamedValues(items, files, arguments);
    SetCustomValues(items, files, arguments, uploads);
    // The stamp names the acting user, who may be the administrator and not the entry's owner.
    HObject* editor = RequireLoginUser();
    user->SetProperty("MTime", GetGeneralSystem()->GetRequestTime());
    user->SetProperty("MID", editor->GetID());
    user->SetProperty("Modifier", editor->GetProperty("Name")->GetString());
    return 1;
}
