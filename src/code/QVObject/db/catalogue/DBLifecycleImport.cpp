// Importing a database from a store file (see DBLifecycle.h). A file from
// another installation names users, groups, addresses and ids that mean
// something else here, so what names them is reset or removed; only the
// system administrator can have a file of this installation keep them.
#include <string>
#include <vector>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/catalogue/DBImportConversion.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/links/HDBMyLinks.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObjectItem.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kStoreNotMade = 402;
constexpr int kFilesNotMoved = 13982;
constexpr int kDepthLimit = 32;

const char* TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// The file may keep what names this installation's users only when the
// administrator (or a batch job) asks so and the file carries this
// installation's id: an id inside an uploaded file proves nothing alone.
bool IsSameInstallation(HObject* inner, bool keepSystem)
{
    if (!keepSystem || !(GetGeneralSystem()->IsAdmin() || IsCommandLineJob()))
        return false;
    const char* own = GetGeneralSystem()->GetInstallationID();
    const char* stamped = TextOf(inner, "SystemID");
    return *stamped && own && std::string(own) == stamped;
}

void CheckSourceFile(const char* sourceFile)
{
    HSQLiteDatabase source;
    OpenStoreFile(source, sourceFile, 1);
    source.Close(nullptr);
}

void TakeName(HDBDatabase* database, HObject* inner, HDBFolder* folder)
{
    const std::string base = TextOf(inner, "Name");
    std::string name = base;
    for (long n = 1; IsNameUsed(folder, name.c_str(), 0, database->GetID()); ++n)
        name = base + " - " + std::to_string(n);
    database->SetProperty("Name", name.c_str());
}

void CopyDescription(HDBDatabase* database, HObject* inner)
{
    for (const char* name : {"Type", "Memo"})
        database->SetProperty(name, HValue(*inner->GetProperty(name)));
    for (const char* name : {"IconType", "IconOption", "IconFile", "IconFileVersion"}) {
        const HValue* value = inner->GetProperty(name);
        if (!value->IsEmpty())
            database->SetProperty(name, HValue(*value));
    }
}

// Every access setting of the definitions gives everybody everything; the
// records and the indexes hold none and are not walked.
void OpenAccessSettings(HObject* object, int depth)
{
    if (!object || depth > kDepthLimit || dynamic_cast<HDBRecords*>(object))
        return;
    if (auto* access = dynamic_cast<HDBAccess*>(object)) {
        access->SetAllBits(HDBBaseAccess::kAll);
        return;
    }
    if (auto* advanced = dynamic_cast<HDBAdvancedAccess*>(object)) {
        advanced->RemoveAllValues();
        advanced->SetDefaults();
        return;
    }
    if (auto* list = dynamic_cast<HContainerList*>(object)) {
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            OpenAccessSettings(walk->GetNext(), depth + 1);
        return;
    }
    auto* target = dynamic_cast<HTarget*>(object);
    if (!target)
        return;
    std::vector<std::string> names;
    for (auto at = target->GetChildren().GetStartPosition(); at; at = at->pNext)
        names.push_back(HObjectItemMap::ItemAt(at)->GetName().GetText());
    for (const std::string& name : names)
        OpenAccessSettings(target->GetObject(name.c_str()), depth + 1);
}

template <class Visit>
void EveryField(HObject* inner, Visit visit)
{
    auto* fields = InterfaceOf<HCollection>(inner->GetObject("Fields"));
    for (HIterator* walk = fields ? fields->GetIterator() : nullptr; walk && walk->HasNext();) {
        if (HObject* field = walk->GetNext())
            visit(field);
    }
}

bool IsFieldOfType(HObject* field, int32_t type)
{
    auto* typed = dynamic_cast<HDBField*>(field);
    return typed && typed->GetType() == type;
}

void CutLookups(HObject* inner)
{
    if (auto* relations = InterfaceOf<HCollection>(inner->GetObject("FieldRelations")))
        relations->RemoveAll();
    EveryField(inner, [](HObject* field) { field->RemoveProperty("RFID"); });
}

// The users and groups a User field offers are ids of the other installation.
void ClearUserFieldLists(HObject* inner)
{
    EveryField(inner, [](HObject* field) {
        auto* users = IsFieldOfType(field, HDBFieldDefs::kUser) ? InterfaceOf<HVector>(field->GetObject("UIDs"))
                                                                : nullptr;
        if (users)
            users->RemoveAll();
    });
}

// A link without "URL" names a database and passes; the extra schemes of
// this installation are not offered to a file from elsewhere.
bool IsSafeStoredURL(HObject* object, const char* name)
{
    const char* url = object->GetProperty(name)->GetString();
    return !url || IsAllowedLinkURL(url, false);
}

void RemoveInvalidURLDefaults(HObject* inner)
{
    EveryField(inner, [](HObject* field) {
        if (IsFieldOfType(field, HDBFieldDefs::kURL) && !IsSafeStoredURL(field, "Default"))
            field->RemoveProperty("Default");
    });
}

// What a file of another installation must not bring along.
void ForgetForeignSettings(HObject* inner, bool keepReminders, bool keepLinks)
{
    OpenAccessSettings(inner, 0);
    ClearUserFieldLists(inner);
    if (!keepLinks) {
        CutLookups(inner);
        if (auto* copiers = InterfaceOf<HCollection>(inner->GetObject("RecordCopiers")))
            copiers->RemoveAll();
    }
    if (!keepReminders)
        inner->RemoveObject("Notification");
    if (HObject* defaults = inner->GetObject("Default")) {
        for (const char* name : {"User", "Guest", "Map"})
            defaults->RemoveObject(name);
    }
    inner->RemoveObject("MailRecord");
}

// The records' part of that.
void ForgetForeignRecordValues(HObject* inner, uint32_t did)
{
    ClearAppLinkValues(inner);
    ClearSimpleReplies(inner);
    ClearCountButtonValues(did);
}

// Whatever the file came from: no link the pages show may run code.
void RemoveUnsafeLinks(HObject* inner)
{
    RemoveDisallowedLinks(inner);
    RemoveInvalidURLDefaults(inner);
    RemoveUnsafeURLValues(inner);
}

void MoveRecordFiles(const char* sourceFolder, uint32_t did)
{
    if (!sourceFolder || !*sourceFolder)
        return;
    const std::string files = std::string(sourceFolder) + "/Files";
    if (!IsDirectory(files.c_str()))
        return;
    HBasicString<> target;
    GetDatabaseRecordFilesPath(target, did);
    const std::string parent(target.GetText(), std::string(target.GetText()).rfind('/'));
    if (!CreateDirectoryPath(parent.c_str(), true) || !MoveFile(files.c_str(), target.GetText(), true))
        throw kFilesNotMoved;
}

// The steps after the copy; whatever they raise is passed on by the caller.
void FillImportedDatabase(HDBDatabase* database, HDBFolder* folder, const char* sourceFile, const char* sourceFolder,
                          bool keepSystem, bool keepReminders, bool keepLinks)
{
    HObject* inner = database->GetInner(2);
    // A file of an older release is brought to this layout before anything
    // reads it; a newer one is refused.
    ConvertImportedApplication(inner);
    TakeName(database, inner, folder);
    CopyDescription(database, inner);
    const bool same = IsSameInstallation(inner, keepSystem);
    if (IsDBCloudMode() && (same || keepReminders))
        AddToRemindDBs(database);
    else
        RemoveRemindSettings(inner);
    if (!same) {
        ForgetForeignSettings(inner, keepReminders, keepLinks);
        // kept conditions and reminders still name the other side's people
        ClearImportedNotifyTargets(inner);
        ForgetForeignRecordValues(inner, database->GetID());
    }
    RemoveUnsafeLinks(inner);
    inner->RemoveProperty("Template");
    TouchMTime(inner);
    if (keepSystem)
        MoveRecordFiles(sourceFolder, database->GetID());
    // Only a finished import gives up its source.
    GetPendingDatabaseRemovals().storeFiles.push_back(sourceFile);
}


} // namespace

uint32_t ImportDatabaseFile(const char* sourceFile, const char* sourceFolder, bool keepSystem, bool keepReminders,
                            bool keepLinks, uint32_t folderID)
{
    CheckSourceFile(sourceFile);
    HDBFolder* folder = folderID ? GetDBFolder(folderID) : GetRootFolder();
    HDBDatabase* database = NewDatabase(folder);
    const uint32_t did = database->GetID();
    HBasicString<> path;
    GetDatabaseFilePath(path, did);
    if (!CopyFile(sourceFile, path.GetText(), false)) {
        DiscardNewDatabase(database);
        HTHROW(HServerException, kStoreNotMade);
    }
    GetPendingDatabaseRemovals().newStoreFiles.push_back(path);
    try {
        FillImportedDatabase(database, folder, sourceFile, sourceFolder, keepSystem, keepReminders, keepLinks);
    } catch (int) {
        DiscardNewDatabase(database);
        throw;
    } catch (const HToolsException&) {
        DiscardNewDatabase(database);
        throw;
    }
    WriteLifecycleLog("Create", database);
    return did;
}
