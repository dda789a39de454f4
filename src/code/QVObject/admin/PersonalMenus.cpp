// The signed-in user's start and header menus (see PersonalLogic.h): lists
// "StartMenus" and "HeaderMenus" of his personal "Config". An entry opens a
// module ("Type" "System" with "Module"), a custom database ("Type"
// "System" with "DID"), or a web address with an optional icon (no
// "Type"); the header menu also has separators. An uploaded icon lies at
// "Personal"/user id/entry id and is written or removed by the queued file
// actions, so a request that fails keeps the old icon.
#include <string>

#include "QVObject/admin/PersonalHooks.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/MyFolderConvert.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Adds, changes and deletes entries in two lists kept under the signed-in user's "Config". Most
// public functions pick a list by name and hand over to shared helpers, which check the input,
// create or find the entry and then write its properties. The input checks run before the first
// write, because a new entry joins its list while still blank. Icon work comes after the link
// properties, since the stored file goes by the entry's id. Failures leave as exceptions with one
// of the codes below, while a successful add returns the new id and a successful change returns 1.
constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kCannotMake = 502;
constexpr int kMissingValue = 10204;
constexpr int kBadAddress = 14005;
constexpr int kThumbnailsStay = 3;
constexpr int32_t kEntryVersion = 1200;
constexpr const char* kStartMenus = "StartMenus";
constexpr const char* kHeaderMenus = "HeaderMenus";
constexpr const char* kIconFolder = "Personal";

HObject* MenuList(const char* name)
{
    return GetChildObject(HPersonalLogic::GetConfig(), name, IFACE_COLLECTION, HContainerList::kClassName);
}

HCollection* Menu(const char* name) { return InterfaceOf<HCollection>(MenuList(name)); }

// The entry joins the tail of the list before it has any property, and its id is what the callers
// return. Callers therefore finish checking their input first; a check that threw afterwards would
// come too late to keep a blank entry out.
HObject* NewEntry(const char* list)
{
    HObject* listObject = MenuList(list);
    HPersist* entry = CreateObjectByClassName(HTarget::kClassName, listObject);
    if (!InterfaceOf<HCollection>(listObject)->AddTail(entry))
        HTHROW(HServerException, kCannotMake);
    return entry;
}

// Looked up without making the list, so that an unknown id changes nothing.
HObject* Entry(const char* list, uint32_t id)
{
    HObject* entries = HPersonalLogic::GetConfig()->GetObject(list);
    if (!entries)
        HTHROW(HServerException, kNotFound);
    return GetItemByID(entries, id, IFACE_TARGET);
}

bool IsSet(const char* text) { return text && *text; }

void CheckUTF8(const char* text) { CheckUTF8Input(text ? text : ""); }

void SetVersion(HObject* entry) { entry->SetProperty("Ver", HValue().SetInt(kEntryVersion)); }

// Zero counts as a missing value, while an id that the hook does not confirm counts as not found.
// With no hook installed nothing can be confirmed, so every nonzero id is refused as well.
void CheckDatabase(uint32_t databaseID)
{
    if (databaseID == 0)
        HTHROW(HServerException, kMissingValue);
    auto* exists = GetPersonalHooks().databaseExists;
    if (!exists || !exists(databaseID))
        HTHROW(HServerException, kNotFound);
}

// Edits of module and database entries run this first, so they cannot turn a link, which has no
// "Type", or a separator into a system entry.
void CheckSystemEntry(HObject* entry)
{
    const char* type = entry->GetProperty("Type")->GetString();
    if (!type || StrICmp(type, "System") != 0)
        HTHROW(HServerException, kNotFound);
}

// The link values of a form, checked whole before any is written.
struct LinkForm {
    const char* name;
    // An own string, because it gets trimmed. The other members only point at the caller's data,
    // which must outlive the form.
    HBasicString<> url;
    const char* imageType;
    const char* imageURL;
    HUploadedFile* upload;

    bool IsImageType(const char* type) const { return IsSet(imageType) && StrICmp(imageType, type) == 0; }

    // requireFileUpload: an icon of the type "File" needs an upload.
    void Check(bool requireFileUpload) const
    {
        CheckUTF8(name);
        if (!IsAllowedLinkURL(url.GetText(), false))
            HTHROW(HQVException, kBadAddress);
        CheckUTF8(url.GetText());
        // A null address means that none was sent and passes; one that was sent but is empty is
        // refused for the type "URL".
        if (imageURL && !*imageURL && IsImageType("URL"))
            HTHROW(HServerException, kMissingValue);
        if (requireFileUpload && IsImageType("File") && !upload)
            HTHROW(HServerException, kMissingValue);
        if (upload) {
            CheckImageFileName(upload->GetFileName());
            CheckImageFileContent(*upload);
        }
    }

    // Absent values are not treated alike: a null or empty image type leaves the stored one alone,
    // a null image address deletes the stored one, and a null name is written as an empty one.
    void Write(HObject* entry) const
    {
        entry->SetProperty("Name", name ? name : "");
        entry->SetProperty("URL", url);
        if (IsSet(imageType))
            entry->SetProperty("ImageType", imageType);
        if (imageURL)
            entry->SetProperty("ImageURL", imageURL);
        else
            entry->RemoveProperty("ImageURL");
    }
};

LinkForm MakeLinkForm(const char* name, const char* url, const char* imageType, const char* imageURL,
                      HUploadedFile* upload)
{
    LinkForm form{name, HBasicString<>(url ? url : ""), imageType, imageURL, upload};
    // Trimmed before Check runs, so the text that is checked is the same text that Write stores.
    form.url.Trim();
    return form;
}

// The icon's path parts: "Personal", the user, the entry.
std::string IconThumbnailName(uint32_t userID, uint32_t entryID)
{
    // User 12 and entry 345 give "Personal/12/345".
    return std::string(kIconFolder) + "/" + std::to_string(userID) + "/" + std::to_string(entryID);
}

// The entry must already be in its list, because its id names the stored file. The upload's name
// and content are not checked here; LinkForm::Check has done that by the time this runs.
void SaveIcon(HObject* entry, HUploadedFile* upload)
{
    entry->SetProperty("ImageFile", upload->GetFileName());
    // The request time marks a new upload even when its file name equals the former one.
    entry->SetProperty("ImageFileVersion", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    if (!HPersonalLogic::SaveUploadAsStoredFile(GetGeneralSystem()->GetFileActions(), upload, kIconFolder,
                                                RequireLoginUserID(), entry->GetID()))
        HTHROW(HServerException, kServerError);
}

// A missing hook is treated like a failed removal, and both throw.
void RemoveIconThumbnails(uint32_t entryID)
{
    auto* remove = GetPersonalHooks().removeThumbnails;
    if (!remove || !remove(IconThumbnailName(RequireLoginUserID(), entryID).c_str()))
        HTHROW(HToolsException, kThumbnailsStay);
}

uint32_t AddMenuModule(const char* list, const char* name, const char* module)
{
    CheckUTF8(module);
    // A null name leaves "Name" unset on the new entry, whereas an empty one is stored.
    if (name)
        CheckUTF8(name);
    HObject* entry = NewEntry(list);
    entry->SetProperty("Type", "System");
    entry->SetProperty("Module", module ? module : "");
    if (name)
        entry->SetProperty("Name", name);
    SetVersion(entry);
    return entry->GetID();
}

uint32_t AddMenuLink(const char* list, const char* name, const char* url, const char* imageType,
                     const char* imageURL, HUploadedFile* upload)
{
    const LinkForm form = MakeLinkForm(name, url, imageType, imageURL, upload);
    // Nothing has been created yet, so a refused form leaves the list as it was. A new entry has
    // no earlier icon to fall back on, hence the strict form of the check for the type "File".
    form.Check(true);
    HObject* entry = NewEntry(list);
    form.Write(entry);
    if (upload)
        SaveIcon(entry, upload);
    SetVersion(entry);
    return entry->GetID();
}

int ModifyMenuModule(const char* list, uint32_t id, const char* name, const char* module)
{
    HObject* entry = Entry(list, id);
    CheckSystemEntry(entry);
    CheckUTF8(module);
    CheckUTF8(name);
    // A system entry points at either a module or a database, so the other target is dropped.
    // ModifyStartMenuDatabase does the reverse with "Module".
    entry->RemoveProperty("DID");
    entry->SetProperty("Module", module ? module : "");
    entry->SetProperty("Name", name ? name : "");
    SetVersion(entry);
    return 1;
}

int ModifyMenuLink(const char* list, uint32_t id, const char* name, const char* url, const char* imageType,
                   const char* imageURL, HUploadedFile* upload, bool deleteImage)
{
    HObject* entry = Entry(list, id);
    const LinkForm form = MakeLinkForm(name, url, imageType, imageURL, upload);
    form.Check(false);
    // Deleting the icon with no replacement would leave the type "File" without a file. When
    // deleteImage is false the same form is accepted, since the stored icon can stay in use.
    if (form.IsImageType("File") && !upload && deleteImage)
        HTHROW(HServerException, kMissingValue);
    // An entry without "Type" counts as a link, so this turns whatever was stored under the id
    // into one.
    entry->RemoveProperty("Type");
    form.Write(entry);
    // An upload wins over deleteImage: the new icon is saved under the same entry id and no
    // separate removal is queued.
    if (upload) {
        SaveIcon(entry, upload);
    } else if (deleteImage) {
        entry->RemoveProperty("ImageFile");
        entry->RemoveProperty("ImageFileVersion");
        RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), kIconFolder, RequireLoginUserID(), id);
    }
    // Thumbnails made from the former icon no longer match after either change. This can still
    // throw, at a point where the entry's properties are already set.
    if (upload || deleteImage)
        RemoveIconThumbnails(id);
    SetVersion(entry);
    return 1;
}

} // namespace

namespace HPersonalLogic {

uint32_t AddStartMenuModule(const char* name, const char* module) { return AddMenuModule(kStartMenus, name, module); }
uint32_t AddHeaderMenuModule(const char* name, const char* module)
{
    return AddMenuModule(kHeaderMenus, name, module);
}

uint32_t AddStartMenuDatabase(const char* name, uint32_t databaseID)
{
    RequireLoginUser();
    CheckDatabase(databaseID);
    if (name)
        CheckUTF8(name);
    HObject* entry = NewEntry(kStartMenus);
    entry->SetProperty("Type", "System");
    entry->SetProperty("DID", databaseID);
    if (name)
        entry->SetProperty("Name", name);
    SetVersion(entry);
    return entry->GetID();
}

uint32_t AddStartMenuLink(const char* name, const char* url, const char* imageType, const char* imageURL,
                          HUploadedFile* imageUpload)
{
    return AddMenuLink(kStartMenus, name, url, imageType, imageURL, imageUpload);
}

// Header links carry no icon, so the image arguments are null; the form then sets no image type
// and requires no upload.
uint32_t AddHeaderMenuLink(const char* name, const char* url)
{
    return AddMenuLink(kHeaderMenus, name, url, nullptr, nullptr, nullptr);
}

// A separator gets neither a name nor a "Ver", unlike the other kinds of entry.
uint32_t AddHeaderMenuSeparator()
{
    HObject* entry = NewEntry(kHeaderMenus);
    entry->SetProperty("Type", "Separator");
    return entry->GetID();
}

int ModifyStartMenuModule(uint32_t id, const char* name, const char* module)
{
    return ModifyMenuModule(kStartMenus, id, name, module);
}

int ModifyHeaderMenuModule(uint32_t id, const char* name, const char* module)
{
    return ModifyMenuModule(kHeaderMenus, id, name, module);
}

int ModifyStartMenuDatabase(uint32_t id, const char* name, uint32_t databaseID)
{
    RequireLoginUser();
    CheckDatabase(databaseID);
    HObject* entry = Entry(kStartMenus, id);
    CheckSystemEntry(entry);
    if (name)
        CheckUTF8(name);
    entry->RemoveProperty("Module");
    entry->SetProperty("DID", databaseID);
    // A null name keeps the stored one here, while ModifyMenuModule would replace it with an empty
    // name.
    if (name)
        entry->SetProperty("Name", name);
    SetVersion(entry);
    return 1;
}

int ModifyStartMenuLink(uint32_t id, const char* name, const char* url, const char* imageType, const char* imageURL,
                        HUploadedFile* imageUpload, bool deleteImage)
{
    return ModifyMenuLink(kStartMenus, id, name, url, imageType, imageURL, imageUpload, deleteImage);
}

// With a null image type and address, a stored "ImageType" stays and a stored "ImageURL" is
// removed.
int ModifyHeaderMenuLink(uint32_t id, const char* name, const char* url)
{
    return ModifyMenuLink(kHeaderMenus, id, name, url, nullptr, nullptr, nullptr, false);
}

int DeleteStartMenu(uint32_t id)
{
    HObject* entry = Entry(kStartMenus, id);
    // Only an entry that recorded an uploaded icon has a file to remove. The property has to be
    // read before RemoveByID takes the entry away.
    if (IsSet(entry->GetProperty("ImageFile")->GetString()))
        RemoveAttachedFile(GetGeneralSystem()->GetFileActions(), kIconFolder, RequireLoginUserID(), id);
    return Menu(kStartMenus)->RemoveByID(id);
}

void AddPersonalMailStartMenu(HObject* config)
{
    // Only a user who hides the system start menu keeps his own entries.
    if (config->GetProperty("HideSystemStartMenus")->GetInt() == 0)
        return;
    // The list comes from the given config, but AddStartMenuModule adds to the signed-in user's
    // own "Config". The two agree only when the caller passes that same object.
    AddMailStartMenu(GetChildObject(config, kStartMenus, IFACE_COLLECTION, HContainerList::kClassName),
                     AddStartMenuModule);
}

void InitMenu() { Menu(kHeaderMenus)->RemoveAll(); }

void UpdateToolMenuTimestamp()
{
    GetConfig()->SetProperty("ToolMenuMTime", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

void RemoveDenyNetSearch() { GetConfig()->RemoveProperty("DenyNetSearch"); }

// Works in two passes: the ids are collected first and removed afterwards, so the list does not
// change under the running iterator.
void RemoveRetiredHeaderMenus()
{
    HCollection* menu = Menu(kHeaderMenus);
    std::vector<uint32_t> retired;
    for (HIterator* it = menu->GetIterator(); it->HasNext();) {
        HObject* entry = it->GetNext();
        const char* module = entry->GetProperty("Module")->GetString();
        // The comparison is exact, so "Hotel" is removed but "hotel" would stay. Entries without a
        // module, such as separators, are passed over.
        if (module && (std::string_view(module) == "Hotel" || std::string_view(module) == "Visit"))
            retired.push_back(entry->GetID());
    }
    for (uint32_t id : retired)
        menu->RemoveByID(id);
}

} // namespace HPersonalLogic
