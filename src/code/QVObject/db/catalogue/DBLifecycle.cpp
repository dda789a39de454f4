// A database's lifecycle (see DBLifecycle.h).
#include "QVObject/db/catalogue/DBLifecycle.h"

#include <cstdio>
#include <string>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "QVObject/db/housekeeping/DBHousekeeping.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/logs/HLogger.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "script/HScriptHost.h"

namespace {

// Carries databases from creation through the recycle state to restoring or final removal.
// Deleting attaches a "DeleteInfo" object to the entry; its time stamp later decides whether the
// period is over, and restoring takes the object off again. Final removal goes through one helper,
// which drops the entry from the list and queues its file paths in the shared pending removals.
// Rights are checked in the public functions before they change anything, and a command line job
// passes those checks.
constexpr int kNoFolder = 501;
// This code and the next two are thrown as plain int, not through HTHROW, so a caller that cleans
// up after a failure needs a catch for int beside the one for exception classes.
constexpr int kFolderDenied = 13790;
constexpr int kCreationDenied = 13794;
constexpr int kNotEditable = 13776;
constexpr int kNameTaken = 13701;
constexpr int kSecondsADay = 86400;
constexpr int kDeleteAllSeconds = 180;
constexpr int kPurgesAPass = 10;

HObject* DatabaseList() { return GetChildObject(GetDBRoot(), "Databases", IFACE_COLLECTION, "List"); }

// Null when the object is not persistent or has no store.
HDatabase* StoreOf(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    return stored ? stored->GetStore() : nullptr;
}

void RequireEditRight(HDBDatabase* database)
{
    if (!IsCommandLineJob() && !IsEditAllowed(database, nullptr))
        throw kNotEditable;
}

// For "Delete" and "DID" the resource asked for is "Logger.CustomApp.Delete.DID"; a missing text
// becomes "", so the log line is still written.
std::string LogLabel(const char* operation, const char* key)
{
    char node[64];
    std::snprintf(node, sizeof node, "%s.%s.%s", "Logger", "CustomApp", operation);
    const HBasicString<> text = GetScriptHost().GetResourceText((std::string(node) + "." + key).c_str());
    return text.GetText() ? text.GetText() : "";
}


// The stamp may be a time stamp value or a plain integer; both are read as seconds.
int32_t DeletionTime(HObject* deleteInfo)
{
    const HValue* stamp = deleteInfo->GetProperty("TimeStamp");
    return stamp->GetTag() == HValue::kTimeStamp ? stamp->GetTimeStamp() : stamp->GetInt();
}


// The removal itself, without the caller's right: purging databases whose
// period is over is the catalogue's upkeep.
void RemoveDatabase(HCollection* list, HDBDatabase* database)
{
    // The id is copied first because the entry is not touched again once it has left the list. The
    // paths are only queued here, so a request that fails before its commit has not lost the
    // files.
    const uint32_t did = database->GetID();
    database->Close();
    PendingDatabaseRemovals& removals = GetPendingDatabaseRemovals();
    HBasicString<> path;
    removals.storeFiles.push_back(GetDatabaseFilePath(path, did));
    removals.folders.push_back(GetDatabaseFolderPath(path, did, false));
    removals.folders.push_back(GetDatabaseRecordFilesPath(path, did));
    list->RemoveByID(did);
}

void CommitCatalogue(HObject* list)
{
    if (HDatabase* store = StoreOf(list))
        CommitDatabaseStore(store, true);
}

} // namespace

void WriteLifecycleLog(const char* operation, HDBDatabase* database)
{
    HLogger& logger = HLogger::GetInstance();
    if (IsDBCloudMode() || !logger.ShouldLog(HLogger::kNotify, "CustomApp", operation))
        return;
    const char* name = database->GetProperty("Name")->GetString();
    char text[2048];
    std::snprintf(text, sizeof text, "(%s)%ld(%s)%s", LogLabel(operation, "DID").c_str(),
                  static_cast<long>(database->GetID()), LogLabel(operation, "CustomAppName").c_str(), name ? name : "");
    logger.Write(HLogger::kNotify, "CustomApp", operation, text);
}

// Id 0 is not looked up and fails like an unknown id; callers that take 0 for the root must call
// GetRootFolder themselves.
HDBFolder* GetDBFolder(uint32_t folderID)
{
    auto* folders = InterfaceOf<HCollection>(GetDBRoot()->GetObject("Folders"));
    auto* folder = dynamic_cast<HDBFolder*>(folders && folderID ? folders->GetByID(folderID) : nullptr);
    if (!folder)
        HTHROW(HServerException, kNoFolder);
    return folder;
}

HDBFolder* GetRootFolder()
{
    auto* db = dynamic_cast<HTarget*>(GetDBRoot());
    if (!db)
        HTHROW(HServerException, kNoFolder);
    if (auto* folder = dynamic_cast<HDBFolder*>(db->GetRelation("Root")))
        return folder;
    // A new installation's catalogue has no tree yet: its root comes with
    // the first use.
    auto* folders = InterfaceOf<HCollection>(GetChildObject(db, "Folders", IFACE_COLLECTION, "List"));
    auto* folder = dynamic_cast<HDBFolder*>(CreateObjectByClassName(HDBFolder::kClassName, db));
    // The folder joins the list before it is linked as "Root"; a failure of either step raises
    // 501.
    if (!folders || !folder || folders->AddTail(folder) != 1 || db->AddRelation("Root", folder, "DB", RELATION_PEER) != 1)
        HTHROW(HServerException, kNoFolder);
    return folder;
}

HDBDatabase* NewDatabase(HDBFolder* folder)
{
    if (!IsCommandLineJob()) {
        if (!IsObjectFullyAllowed(folder))
            throw kFolderDenied;
        if (!CanCreateDatabase())
            throw kCreationDenied;
    }
    // The folder's "Databases" list is fetched before the entry is linked, since AddRelation below
    // names it as the other end.
    GetRelationObject(folder, "Databases", RELATION_LIST, "Parent", "Relation");
    HObject* list = DatabaseList();
    auto* databases = InterfaceOf<HCollection>(list);
    // The entry is created in the store that holds the list, so both are kept by the same commit.
    auto* database = dynamic_cast<HDBDatabase*>(StoreOf(list)->CreateObject(HDBDatabase::kClassName));
    if (!database || !databases->Add(database))
        HTHROW(HServerException, kNoFolder);
    database->AddRelation("Parent", folder, "Databases", RELATION_LIST_LINK);
    return database;
}

// The entry stays in the catalogue list and its files stay in place; only "DeleteInfo" marks it,
// which is what makes restoring possible.
void MarkDatabaseDeleted(uint32_t did)
{
    HDBDatabase* database = GetDatabase(did);
    RequireEditRight(database);
    auto* info = dynamic_cast<HTarget*>(StoreOf(database)->CreateObject("Object"));
    info->SetProperty("TimeStamp", HValue().SetTimeStamp(GetNow()));
    SetUserIDAndName(info, "UID", "Name", nullptr, nullptr);
    database->SetObject("DeleteInfo", info);
    WriteLifecycleLog("Delete", database);
}

int IsDeletePeriodOver(uint32_t did)
{
    HObject* info = GetDatabase(did)->GetObject("DeleteInfo");
    if (!info)
        return 0;
    // With 3 days the end is the stamp plus 259200 seconds, and the period is over only from the
    // second after it. The sum is 64-bit so that a large day count cannot overflow.
    const int64_t end = static_cast<int64_t>(DeletionTime(info)) + static_cast<int64_t>(GetDusts()) * kSecondsADay;
    return end < GetNow() ? 1 : 0;
}

void DeleteDatabase(HObject* databases, uint32_t did)
{
    MarkDatabaseDeleted(did);
    auto* list = InterfaceOf<HCollection>(databases);
    // Expired entries are collected first and removed after the walk, because removing from the
    // list would disturb the iterator.
    std::vector<HDBDatabase*> over;
    for (HIterator* walk = list ? list->GetIterator() : nullptr; walk && walk->HasNext();) {
        auto* database = dynamic_cast<HDBDatabase*>(walk->GetNext());
        if (database && IsDeleted(database) && IsDeletePeriodOver(database->GetID()))
            over.push_back(database);
    }
    for (HDBDatabase* database : over)
        RemoveDatabase(list, database);
}

// Works without a prior deletion mark or waiting period. The id is looked up in the given list, so
// an entry outside it is 501.
void PurgeDatabase(HObject* databases, uint32_t did)
{
    auto* list = InterfaceOf<HCollection>(databases);
    auto* database = dynamic_cast<HDBDatabase*>(list ? list->GetByID(did) : nullptr);
    if (!database)
        HTHROW(HServerException, kNoFolder);
    RequireEditRight(database);
    RemoveDatabase(list, database);
}

// With 23 databases and enough time the passes remove 10, 10 and 3, and the answer is 23. Time is
// checked before each removal, so one slow removal can run past the limit.
int DeleteAllDatabases(int& more)
{
    if (!IsCommandLineJob()) {
        RequireLoginUser();
        if (!GetGeneralSystem()->IsAdmin())
            throw kNotEditable;
        RequireFormPost();
    }
    HObject* catalogue = DatabaseList();
    auto* list = InterfaceOf<HCollection>(catalogue);
    const int32_t deadline = GetNow() + kDeleteAllSeconds;
    int purged = 0;
    more = 0;
    for (;;) {
        int pass = 0;
        while (pass < kPurgesAPass && GetNow() <= deadline) {
            auto* database = dynamic_cast<HDBDatabase*>(list->GetHead());
            if (!database)
                break;
            RemoveDatabase(list, database);
            ++pass;
        }
        purged += pass;
        // Committed before either return, so the removals of a pass are kept even when time has
        // run out.
        CommitCatalogue(catalogue);
        // Tested before the deadline: a list emptied late still counts as finished and leaves more
        // at 0.
        if (list->IsEmpty())
            return purged;
        if (GetNow() > deadline) {
            more = 1;
            return purged;
        }
    }
}

void RestoreDatabase(uint32_t folderID, uint32_t did)
{
    HDBFolder* folder = GetDBFolder(folderID);
    HDBDatabase* database = GetDatabase(did);
    RequireEditRight(database);
    // The name may have been given to another database meanwhile. The check runs before any
    // change, and the database's own id is passed so that it does not clash with itself.
    IsNameUsed(folder, database->GetProperty("Name")->GetString(), kNameTaken, did);
    // The hosted edition lists a restored database's reminders again;
    // elsewhere they do not come back with it.
    if (IsDBCloudMode())
        AddToRemindDBs(database);
    else
        RemoveRemindSettings(database->GetInner(-1));
    database->RemoveObject("DeleteInfo");
    // A restored database is logged as "Create"; there is no separate operation for it.
    WriteLifecycleLog("Create", database);
}
