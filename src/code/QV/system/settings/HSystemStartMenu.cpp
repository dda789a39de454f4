// The system start menu and library mode (see HSystemLogic.h). An entry's
// uploaded icon is the file Quaden/<entry id> of the file area, written and
// removed only through the request's queued file actions.
#include <cstring>

#include "QV/system/root/HQVDataSystemLayer.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/settings/SystemSettingsAccess.h"
#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/myfolder/MyFolderConvert.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HFileActions.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

// Keeps the start menu as a list of entry objects below the configuration and switches library
// mode, which replaces that list. Operations that come from a form check the administrator first,
// then the values, and only then touch an entry. AddStartMenuModule, AddSystemMailStartMenu and
// AddDatabaseStartMenu make no administrator check, so their callers answer for that. Database and
// module entries carry "Type" "System" with a "DID" or a "Module", while URL entries have no
// "Type". Icon files are found by entry id, and their saving and removal are queued in the
// request's file actions, whereas thumbnails are removed directly.
constexpr int kMissingValue = 10204;
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kURLNotAllowed = 14005;
constexpr int kThumbnailsKept = 3;
constexpr int32_t kEntryVersion = 6001;
constexpr const char* kIconFolder = "Quaden";

HObject* Config()
{
    HObject* config = HSystem::GetInstance().GetObject("Config");
    if (!config)
        HTHROW(HServerException, kNotFound);
    return config;
}

// Gives the request's time instead of reading the clock, so the stamps written within one request
// agree.
HValue Now()
{
    return HValue().SetTimeStamp(static_cast<time_t>(HSystem::GetInstance().GetRequestTime()));
}

HObject* StartMenus()
{
    return GetChildObject(Config(), "StartMenus", IFACE_COLLECTION, "List");
}

HObject* StartMenuEntry(uint32_t id)
{
    return GetItemByID(StartMenus(), id, IFACE_TARGET);
}

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

bool IsEmpty(const char* text)
{
    return text == nullptr || *text == '\0';
}

HQVDataSystemLayer& DataSystem()
{
    // The cast gives null when the running system is not of the data layer's type; that ends as
    // 501 instead of a null dereference in the callers.
    auto* system = dynamic_cast<HQVDataSystemLayer*>(&HSystem::GetInstance());
    if (!system)
        HTHROW(HServerException, kNotFound);
    return *system;
}

void CheckDatabase(uint32_t dbid)
{
    // Id 0 means that no database was chosen and gets its own code, 10204, before the lookup; an
    // id that finds nothing gives 501.
    if (dbid == 0)
        HTHROW(HServerException, kMissingValue);
    if (!DataSystem().GetDatabaseObject(dbid, -1))
        HTHROW(HServerException, kNotFound);
}

// Keeps database and module changes away from URL entries, which have no "Type" and so end in 501
// here.
void RequireSystemEntry(HObject* entry)
{
    const char* type = entry->GetProperty("Type")->GetString();
    if (type == nullptr || std::strcmp(type, "System") != 0)
        HTHROW(HServerException, kNotFound);
}

// An empty or null name writes nothing: a new entry gets no "Name" property, and a changed one
// keeps the name it had.
void SetNameWhenGiven(HObject* entry, const char* name)
{
    if (!IsEmpty(name))
        entry->SetProperty("Name", name);
}

// Callers fill the entry before handing it over. A list that is no collection, or one that refuses
// the entry, gives 502.
uint32_t AddEntry(HObject* list, HObject* entry)
{
    HCollection* entries = InterfaceOf<HCollection>(list);
    if (!entries || !entries->AddTail(entry))
        HTHROW(HServerException, kNotMade);
    return entry->GetID();
}

// The values of a URL entry as a form gives them, all checked before the
// first is written.
struct URLEntryValues {
    HBasicString<> name;
    HBasicString<> url;
    // This pointer and the two below are borrowed from the caller or point to a literal, so the
    // struct must not outlive the call that built it.
    const char* imageType;
    const char* imageURL;
    HUploadedFile* upload;
};

bool IsFileImage(const char* imageType)
{
    return StrICmp(imageType, "File") == 0;
}

URLEntryValues CheckURLEntry(const char* name, const char* url, const char* imageType, const char* imageURL,
                             HUploadedFile* upload)
{
    // Nulls become empty texts here, so the checks below and WriteURLEntry can use the values
    // without testing for null.
    URLEntryValues values{HBasicString<>(OrEmpty(name)), HBasicString<>(OrEmpty(url)), OrEmpty(imageType),
                          OrEmpty(imageURL), upload};
    CheckUTF8Input(values.name.GetText());
    CheckUTF8Input(values.url.GetText());
    CheckUTF8Input(values.imageURL);
    if (!HSystemLogic::IsAllowedURLScheme(values.url.GetText(), false))
        HTHROW(HQVException, kURLNotAllowed);
    // Trimmed only after the scheme check, which accepts leading blanks itself; the trimmed text
    // is what gets stored.
    values.url.Trim();
    // The type is compared without regard to case, so "url" with an empty image URL is refused as
    // well. The rule for "File" differs between adding and changing, so the callers check it.
    if (StrICmp(values.imageType, "URL") == 0 && *values.imageURL == '\0')
        HTHROW(HServerException, kMissingValue);
    // The file name is checked before the content, and both before any property is written, so a
    // refused upload leaves the entry untouched.
    if (upload) {
        CheckImageFileName(upload->GetFileName());
        CheckImageFileContent(*upload);
    }
    return values;
}

void WriteURLEntry(HObject* entry, const URLEntryValues& values)
{
    entry->SetProperty("Name", values.name.GetText());
    entry->SetProperty("URL", values.url.GetText());
    entry->SetProperty("ImageType", values.imageType);
    entry->SetProperty("ImageURL", values.imageURL);
    entry->SetProperty("Ver", kEntryVersion);
}

HFileActions& FileActions()
{
    return HSystem::GetInstance().GetFileActions();
}

// Needs the entry's final id, because the file path is built from it: call this only for an entry
// that is already in the list. The properties are set at once, the file is only queued.
void SaveIcon(HObject* entry, HUploadedFile& upload)
{
    entry->SetProperty("ImageFile", upload.GetFileName());
    entry->SetProperty("ImageFileVersion", Now());
    HBasicString<> path;
    // Without a path nothing is queued; either failure ends in 502.
    if (!MakeFilePath(path, kIconFolder, entry->GetID(), 0) || !FileActions().QueueUploadSave(&upload, path.GetText()))
        HTHROW(HServerException, kNotMade);
}

void RemoveIconThumbnails(uint32_t id)
{
    HBasicString<> name;
    // The thumbnails go by folder and id: entry 12 gives the icon folder's name followed by "/12".
    name.Format("%s/%lu", kIconFolder, static_cast<unsigned long>(id));
    if (!DataSystem().RemoveThumbnail(name.GetText(), false))
        HTHROW(HToolsException, kThumbnailsKept);
}

void QueueIconRemoval(HObject* entry)
{
    // "ImageFile" is set only together with an icon, so entries without one, such as database and
    // module entries, queue nothing.
    if (entry->GetProperty("ImageFile")->GetTag() != HValue::kEmpty)
        RemoveAttachedFile(FileActions(), kIconFolder, entry->GetID(), 0);
}

void ClearStartMenus(HObject* list)
{
    auto* entries = InterfaceOf<HCollection>(list);
    // The icon removals are queued while the entries still exist, since they need each entry's
    // property and id; RemoveAll has to stay last.
    for (HIterator* it = entries->GetIterator(); it && it->HasNext();) {
        if (HObject* entry = it->GetNext())
            QueueIconRemoval(entry);
    }
    entries->RemoveAll();
}

// Modules that library mode turns off. "Library" is missing on purpose, as SetLibraryMode turns it
// on by itself.
constexpr const char* kLibraryModeOff[] = {"Schedule", "Where",    "MyFolder", "Mail", "TimeCard",
                                           "ToDo",     "Bulletin", "File",     "Address", "UserList",
                                           "Link",     "Project",  "WorkFlow", "Report"};

void SwitchModule(HQVModules& modules, const char* name, bool on)
{
    // An unknown module name counts as a failure like a refused switch, so a misspelt name in the
    // list above stops library mode with 502.
    auto* module = dynamic_cast<HQVModule*>(modules.GetObject(name));
    if (!module || !module->SetAvailable(on))
        HTHROW(HServerException, kNotMade);
}

} // namespace

bool HSystemLogic::IsAllowedURLScheme(const char* url, bool useExtra)
{
    return IsAllowedLinkURL(url, useExtra);
}

uint32_t HSystemLogic::AddStartMenuDatabase(const char* name, uint32_t dbid)
{
    RequireAdministratorForm();
    CheckUTF8Input(OrEmpty(name));
    CheckDatabase(dbid);
    HObject* entries = StartMenus();
    HObject* entry = CreateObjectByClassName("Object", entries);
    entry->SetProperty("Type", "System");
    entry->SetProperty("DID", static_cast<int32_t>(dbid));
    SetNameWhenGiven(entry, name);
    entry->SetProperty("Ver", kEntryVersion);
    return AddEntry(entries, entry);
}

uint32_t HSystemLogic::AddStartMenuURL(const char* name, const char* url, const char* imageType,
                                       const char* imageURL, HUploadedFile* upload)
{
    RequireAdministratorForm();
    const URLEntryValues values = CheckURLEntry(name, url, imageType, imageURL, upload);
    // A new entry has no earlier icon to fall back on, so "File" demands an upload here, unlike in
    // ModifyStartMenuURL.
    if (IsFileImage(values.imageType) && !upload)
        HTHROW(HServerException, kMissingValue);
    HObject* entries = StartMenus();
    HObject* entry = CreateObjectByClassName("Object", entries);
    WriteURLEntry(entry, values);
    // Added before the icon is saved, because SaveIcon names the file by the entry's id.
    const uint32_t id = AddEntry(entries, entry);
    if (upload)
        SaveIcon(entry, *upload);
    return id;
}

uint32_t HSystemLogic::AddStartMenuModule(HObject* list, const char* name, const char* module)
{
    CheckUTF8Input(OrEmpty(name));
    CheckUTF8Input(OrEmpty(module));
    HObject* entry = CreateObjectByClassName("Object", list);
    entry->SetProperty("Type", "System");
    entry->SetProperty("Module", OrEmpty(module));
    SetNameWhenGiven(entry, name);
    entry->SetProperty("Ver", kEntryVersion);
    return AddEntry(list, entry);
}

uint32_t HSystemLogic::AddStartMenuModuleToSystem(const char* name, const char* module)
{
    RequireAdministratorForm();
    return AddStartMenuModule(StartMenus(), name, module);
}

int HSystemLogic::ModifyStartMenuDatabase(uint32_t id, const char* name, uint32_t dbid)
{
    RequireAdministratorForm();
    CheckUTF8Input(OrEmpty(name));
    CheckDatabase(dbid);
    HObject* entry = StartMenuEntry(id);
    RequireSystemEntry(entry);
    // An entry points to a database or to a module, not both: the old target is removed before the
    // new one is set, and ModifyStartMenuModule does the reverse with "DID".
    entry->RemoveProperty("Module");
    entry->SetProperty("DID", static_cast<int32_t>(dbid));
    SetNameWhenGiven(entry, name);
    entry->SetProperty("Ver", kEntryVersion);
    return 1;
}

int HSystemLogic::ModifyStartMenuModule(uint32_t id, const char* name, const char* module)
{
    RequireAdministratorForm();
    CheckUTF8Input(OrEmpty(name));
    CheckUTF8Input(OrEmpty(module));
    HObject* entry = StartMenuEntry(id);
    RequireSystemEntry(entry);
    entry->RemoveProperty("DID");
    entry->SetProperty("Module", OrEmpty(module));
    SetNameWhenGiven(entry, name);
    entry->SetProperty("Ver", kEntryVersion);
    return 1;
}

int HSystemLogic::ModifyStartMenuURL(uint32_t id, const char* name, const char* url, const char* imageType,
                                     const char* imageURL, HUploadedFile* upload, bool deleteFile)
{
    RequireAdministratorForm();
    const URLEntryValues values = CheckURLEntry(name, url, imageType, imageURL, upload);
    const bool fileImage = IsFileImage(values.imageType);
    // Deleting the icon while keeping the type "File" would leave nothing to show. "File" with
    // neither upload nor delete flag is accepted and keeps the current icon.
    if (fileImage && !upload && deleteFile)
        HTHROW(HServerException, kMissingValue);
    HObject* entry = StartMenuEntry(id);
    // Without "Type" the entry counts as a URL entry, which RequireSystemEntry then refuses for
    // database and module changes.
    entry->RemoveProperty("Type");
    WriteURLEntry(entry, values);
    // An upload wins over the delete flag. Thumbnails go first in both branches, so a failure
    // there throws before any file action is queued.
    if (upload) {
        RemoveIconThumbnails(id);
        SaveIcon(entry, *upload);
    } else if (!fileImage && deleteFile) {
        RemoveIconThumbnails(id);
        entry->RemoveProperty("ImageFile");
        entry->RemoveProperty("ImageFileVersion");
        RemoveAttachedFile(FileActions(), kIconFolder, id, 0);
    }
    return 1;
}

void HSystemLogic::AddSystemMailStartMenu()
{
    // Run by the scheme upgrade, where no administrator's form is at hand.
    HObject* entries = StartMenus();
    // The callback adds through AddStartMenuModule, which asks for no form, and not through
    // AddStartMenuModuleToSystem, which would refuse the upgrade.
    AddMailStartMenu(entries, [entries](const char* name, const char* module) {
        return AddStartMenuModule(entries, name, module);
    });
}

void HSystemLogic::DeleteStartMenu(uint32_t id)
{
    RequireAdministratorForm();
    HObject* entry = StartMenuEntry(id);
    // Must precede RemoveByID, as it reads the icon property from the entry.
    QueueIconRemoval(entry);
    InterfaceOf<HCollection>(StartMenus())->RemoveByID(id);
}

void HSystemLogic::InitStartMenu()
{
    RequireAdministratorForm();
    ClearStartMenus(StartMenus());
}

void HSystemLogic::UpdateToolMenuTimestamp()
{
    RequireAdministratorForm();
    Config()->SetProperty("ToolMenuMTime", Now());
}

void HSystemLogic::SetLibraryMode(bool on)
{
    RequireAdministratorForm();
    HObject* config = Config();
    // Switching off removes only the mark; the modules and the start menu stay as library mode
    // left them and are not restored here.
    if (!on) {
        config->RemoveProperty("LibraryMode");
        return;
    }
    HObject* entries = StartMenus();
    HQVModules modules;
    // The switches come before the mark and the menu, so a module that cannot be switched throws
    // while the start menu still has its entries.
    for (const char* name : kLibraryModeOff)
        SwitchModule(modules, name, false);
    SwitchModule(modules, "Library", true);
    config->SetProperty("LibraryMode", 1);
    // The menu is emptied first and the index entry added afterwards, which leaves that entry
    // alone in the list.
    ClearStartMenus(entries);
    AddDatabaseStartMenu();
}

void HSystemLogic::AddDatabaseStartMenu()
{
    // Also run by the configuration upgrade, where no administrator's form
    // is at hand.
    AddStartMenuModule(StartMenus(), "カスタムアプリ", "DBIndex");
}
