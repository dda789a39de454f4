// The copies between database stores and template stores (see
// HDBTemplate.h): a database's store into a new template, an uploaded store
// into a new template, a template's store into a new database. Each copy is
// taken with SQLite's backup API, then opened and stripped of what a
// template must not carry; a copy whose later steps fail is removed at once
// together with its catalogue element, and the new store file is recorded
// so that a request that does not commit leaves none behind.
#include "QVObject/db/catalogue/DBImportConversion.h"
#include "QVObject/db/templates/HDBTemplate.h"

#include <cstring>
#include <string>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/housekeeping/DBOptimizer.h"
#include "QVObject/db/links/HDBMyLinks.h"
#include "QVObject/db/records/DBBulkRecords.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/tasks/DBTaskActivities.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/templates/DBTemplateStoreCheck.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/PathNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/store/StoreFileCopy.h"

namespace {

constexpr int kStoreNotMade = 402;
constexpr int kTemplateNotMade = 502;
constexpr int kBadInput = 10204;
constexpr int kNameUsedInFolder = 13701;

const char* TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// Copies the store file to the object's store path, whose folder is made
// when missing; the new file is one to remove unless the request commits.
bool CopyToStorePath(const char* source, uint32_t id, HBasicString<>& target)
{
    GetDatabaseFilePath(target, id);
    HBasicString<> folder;
    GetDirectoryPart(target.GetText(), folder);
    if (!IsDirectory(folder.GetText()))
        CreateDirectoryPath(folder.GetText(), true);
    if (!CopyStoreFile(source, target.GetText()))
        return false;
    GetPendingDatabaseRemovals().newStoreFiles.push_back(target);
    return true;
}

void SetMemoHtml(HObject* inner, const char* memoHtml)
{
    if (memoHtml && *memoHtml)
        inner->SetProperty("MemoHtml", memoHtml);
    else
        inner->RemoveProperty("MemoHtml");
}

// A template's settings that are the copy's own: no records, no activities,
// no design, no mail-to-record settings. The records' file folders named are
// those of id, the new store's own, never the source database's.
void RemoveRecordsAndRuns(uint32_t id, HObject* inner)
{
    inner->RemoveObject("CreatorIndex");
    RemoveAllRecordsOfInner(id, inner, true);
    RemoveTaskActivities(inner);
    inner->RemoveObject("Design");
    // Only the child: a token file by the database's id is the source's.
    inner->RemoveObject("MailRecord");
}

void StampCreation(HObject* inner)
{
    TouchMTime(inner, "CTime");
    SetUserIDAndName(inner, "UID", "Creater", nullptr, nullptr);
}

// What names users, groups, addresses or databases of the installation an
// uploaded store came from.
void ForgetInstallation(HObject* inner)
{
    ResetDatabaseAccess(inner);
    ClearUserFieldLists(inner);
    ClearRelationsForImport(inner);
    RemoveNotification(inner);
    if (HObject* defaults = inner->GetObject("Default")) {
        for (const char* name : {"User", "Guest", "Map"})
            defaults->RemoveObject(name);
        TouchMTime(defaults);
    }
    inner->RemoveObject("MailRecord");
    RemoveAllRecordCopiers(inner);
    RemoveTaskUsers(inner);
    inner->RemoveObject("Design");
}

// An exported template holds no records; its creation-time index is made
// empty once.
void RepairTemplateCreateTimeIndex(HObject* inner)
{
    if (inner->GetProperty("RepairedCreateTimeIndex")->GetInt() != 0)
        return;
    HObject* map = inner->GetObject("Records");
    if (map)
        map->SetProperty("CanIterate", HValue().SetInt(1));
    auto* records = InterfaceOf<HMap>(map);
    if (!records || !records->Iterate()->HasNext()) {
        if (auto* index = InterfaceOf<HMap>(inner->GetObject("CreateTimeIndex")))
            index->RemoveAll();
    }
    inner->SetProperty("RepairedCreateTimeIndex", 1);
}

void CommitAndOptimize(HSQLiteDatabase& copy, const HBasicString<>& path)
{
    const bool committed = copy.Commit(1);
    copy.Close(nullptr);
    if (!committed)
        HTHROW(HServerException, kStoreNotMade);
    HDBTemplateOptimizer().OptimizeFile(path.GetText(), 0);
}

// Takes back a half-made template: its store file and its element.
void Undo(HDBTemplates* list, HDBTemplate* element, HSQLiteDatabase& copy, const HBasicString<>& path)
{
    copy.Close(nullptr);
    if (path.GetLength() != 0)
        HSQLiteDatabase::RemoveStoreFiles(path.GetText());
    list->RemoveByID(element->GetID());
}

template <class Steps>
void RunOrUndo(HDBTemplates* list, HDBTemplate* element, HSQLiteDatabase& copy, const HBasicString<>& path,
               Steps steps)
{
    try {
        steps();
    } catch (int) {
        Undo(list, element, copy, path);
        throw;
    } catch (const HException&) {
        Undo(list, element, copy, path);
        throw;
    }
}

} // namespace

HDBTemplate* HDBTemplates::CreateFromDatabase(uint32_t sourceDID, const char* name, const char* memo,
                                              const char* memoHtml)
{
    RequireDesignRight(sourceDID);
    GetDatabase(sourceDID);
    HBasicString<> checked(name ? name : "");
    CheckTemplateName(checked, true, 0);
    HBasicString<> source;
    GetDatabaseFilePath(source, sourceDID);
    {
        HSQLiteDatabase reader;
        OpenStoreFile(reader, source.GetText(), 1);
        reader.Close(nullptr);
    }
    HDBTemplate* element = NewTemplate();
    element->SetProperty("Name", checked.GetText());
    element->SetProperty("Memo", memo ? memo : "");
    HSQLiteDatabase copy;
    HBasicString<> path;
    RunOrUndo(this, element, copy, path, [&] {
        if (!CopyToStorePath(source.GetText(), element->GetID(), path))
            HTHROW(HServerException, kTemplateNotMade);
        HObject* inner = OpenStoreFile(copy, path.GetText(), 2);
        RemoveRecordsAndRuns(element->GetID(), inner);
        inner->SetProperty("Template", 1);
        inner->SetProperty("Name", checked.GetText());
        inner->SetProperty("Memo", memo ? memo : "");
        SetMemoHtml(inner, memoHtml);
        inner->SetProperty("RepairedCreateTimeIndex", 1);
        TouchMTime(inner);
        StampCreation(inner);
        CommitAndOptimize(copy, path);
    });
    return element;
}

HDBTemplate* HDBTemplates::ImportTemplate(const char* uploaded)
{
    RequireAdministratorID();
    CheckTemplateStoreFile(uploaded);
    HDBTemplate* element = NewTemplate();
    HSQLiteDatabase copy;
    HBasicString<> path;
    RunOrUndo(this, element, copy, path, [&] {
        if (!CopyToStorePath(uploaded, element->GetID(), path))
            HTHROW(HServerException, kTemplateNotMade);
        HObject* inner = OpenStoreFile(copy, path.GetText(), 2);
        ConvertImportedApplication(inner);
        element->SetProperty("Memo", TextOf(inner, "Memo"));
        const std::string base = TextOf(inner, "Name");
        HBasicString<> name(base.c_str());
        for (long n = 1; !CheckTemplateName(name, false, element->GetID()); ++n)
            name = (base + " - " + std::to_string(n)).c_str();
        element->SetProperty("Name", name.GetText());
        inner->SetProperty("Name", name.GetText());
        const bool exported = inner->GetProperty("Template")->GetInt() != 0;
        TouchMTime(inner);
        if (!exported)
            StampCreation(inner);
        ForgetInstallation(inner);
        if (exported) {
            RepairTemplateCreateTimeIndex(inner);
        } else {
            inner->RemoveObject("CreatorIndex");
            RemoveAllRecordsOfInner(element->GetID(), inner, true);
            inner->SetProperty("Template", 1);
            inner->SetProperty("RepairedCreateTimeIndex", 1);
        }
        CommitAndOptimize(copy, path);
    });
    return element;
}

uint32_t HDBTemplate::CreateDatabase(uint32_t folderID, const char* name, const char* memo, const char* memoHtml)
{
    HDBFolder* folder = folderID ? GetDBFolder(folderID) : GetRootFolder();
    const char* text = name ? name : "";
    if (!IsWellFormedUTF8(text, static_cast<int32_t>(std::strlen(text))))
        HTHROW(HServerException, kBadInput);
    if (::IsNameUsed(folder, text, 0, 0))
        HTHROW(HQVException, kNameUsedInFolder);
    HDBDatabase* database = NewDatabase(folder);
    const uint32_t did = database->GetID();
    database->SetProperty("Name", text);
    database->SetProperty("Memo", memo ? memo : "");
    HBasicString<> source;
    GetDatabaseFilePath(source, GetID());
    HBasicString<> path;
    if (!CopyToStorePath(source.GetText(), did, path)) {
        ForgetDatabaseEntry(database);
        HTHROW(HServerException, kStoreNotMade);
    }
    try {
        HObject* inner = database->GetInner(2);
        inner->RemoveProperty("Template");
        inner->SetProperty("Name", text);
        inner->SetProperty("Memo", memo ? memo : "");
        SetMemoHtml(inner, memoHtml);
        RemoveRecordsAndRuns(did, inner);
        RemoveDisallowedLinks(inner);
        RemoveInvalidURLDefaults(inner);
        // The records are gone, and with them what the handled-record
        // lists name; the template's workers are not the new database's.
        RemoveTaskUsers(inner);
        ResetTasksAfterImport(did);
        // The hosted edition lists the new database's reminders; elsewhere
        // the template's reminders do not come.
        if (IsDBCloudMode())
            AddToRemindDBs(database);
        else
            RemoveRemindSettings(inner);
        StampCreation(inner);
        TouchMTime(inner);
    } catch (...) {
        DiscardNewDatabase(database);
        throw;
    }
    WriteLifecycleLog("Create", database);
    return did;
}
