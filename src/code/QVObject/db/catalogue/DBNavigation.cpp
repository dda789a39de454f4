// The catalogue's navigation (see DBNavigation.h).
#include "QVObject/db/catalogue/DBNavigation.h"

#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Finds catalogue entries below the root "DB" and leads from there to inner objects, folders,
// reminder lists and access tests. The Find functions answer null for something missing, while
// their Get counterparts build on them and throw 501, so the choice between them decides who
// handles absence. From an object inside a store the way back is either its own store's "Database"
// child or the shell's id hook followed by a catalogue lookup.
constexpr int kMissingObject = 501;

// The cast answers null when the parent is not an HDBFolder, so callers see such a database as
// having no folder.
HDBFolder* FolderOfEntry(HDBDatabase* database)
{
    return database ? dynamic_cast<HDBFolder*>(database->GetRelation("Parent", RELATION_LIST_LINK, nullptr))
                    : nullptr;
}

} // namespace

HObject* FindDBRoot()
{
    return GetGeneralSystem()->GetObject("DB");
}

bool IsChangedSinceConnect(const HValue* mtime)
{
    HObject* root = FindDBRoot();
    if (!root)
        return true;
    const HValue* connected = root->GetProperty("ConnectTime");
    // Equal stamps count as changed: with a connect time of 100, an "MTime" of 99 gives false and
    // 100 gives true.
    return !(connected->GetTag() == HValue::kTimeStamp && mtime->GetTag() == HValue::kTimeStamp &&
             mtime->GetTimeStamp() < connected->GetTimeStamp());
}

HObject* GetDBRoot()
{
    HObject* root = FindDBRoot();
    // A "DB" child without the target interface is treated like a missing one.
    if (!root || !root->GetInterface(IFACE_TARGET))
        HTHROW(HServerException, kMissingObject);
    return root;
}

HObject* GetRemindDBs()
{
    return GetRelationObject(GetDBRoot(), "RemindDBs", RELATION_LIST, "RemindDB", HRelationList::kClassName);
}

bool HasRemindSettings(HObject* inner)
{
    HObject* notification = inner ? inner->GetObject("Notification") : nullptr;
    return notification && notification->GetObject("Remind");
}

bool IsInRemindDBs(uint32_t did)
{
    auto* list = InterfaceOf<HCollection>(GetRemindDBs());
    return list && list->ContainsID(did);
}

int AddToRemindDBs(HDBDatabase* database)
{
    constexpr int32_t kMostListed = 50;
    constexpr int kListFull = 13916;
    if (!HasRemindSettings(database->GetInner(-1)))
        return 0;
    auto* list = InterfaceOf<HCollection>(GetRemindDBs());
    if (!list)
        HTHROW(HServerException, kMissingObject);
    // Tested before the limit, so a database already listed still answers 1 when the list is full.
    if (list->ContainsID(database->GetID()))
        return 1;
    if (list->GetCount() >= kMostListed)
        HTHROW(HQVException, kListFull);
    list->Add(database);
    return 1;
}

void RemoveNotification(HObject* inner)
{
    inner->RemoveObject("Notification");
}

void RemoveRemindSettings(HObject* inner)
{
    // A missing "Notification" is no error. The database's entry in "RemindDBs" is not touched
    // here.
    if (HObject* notification = inner->GetObject("Notification"))
        notification->RemoveObject("Remind");
}

HDBDatabase* FindDatabase(uint32_t did)
{
    HObject* root = FindDBRoot();
    auto* databases = InterfaceOf<HCollection>(root ? root->GetObject("Databases") : nullptr);
    // Id 0 never names a database, and ContainsID is asked first so that GetByID runs only for an
    // id in the list.
    if (did == 0 || !databases || !databases->ContainsID(did))
        return nullptr;
    return dynamic_cast<HDBDatabase*>(databases->GetByID(did));
}

HDBDatabase* GetDatabase(uint32_t did)
{
    HDBDatabase* database = FindDatabase(did);
    if (!database)
        HTHROW(HServerException, kMissingObject);
    return database;
}

HObject* GetDatabaseInner(uint32_t did, int readOnly)
{
    return GetDatabase(did)->GetInner(readOnly ? 1 : -1);
}

HObject* GetDatabaseInnerOf(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    // Goes through the object's own store and needs neither the catalogue nor a shell hook.
    return stored && stored->GetStore() ? stored->GetStore()->GetObject("Database") : nullptr;
}

uint32_t GetDatabaseIDOf(HObject* object)
{
    const HDBShellHooks& hooks = GetDBShellHooks();
    return hooks.getDatabaseID && object ? hooks.getDatabaseID(object) : 0;
}

HDBFolder* FindDatabaseParentFolder(HObject* object)
{
    const uint32_t did = GetDatabaseIDOf(object);
    // An object of no database store gives id 0 and ends in null here, while
    // GetDatabaseParentFolder throws 501 for an unknown id.
    return did != 0 ? FolderOfEntry(FindDatabase(did)) : nullptr;
}

HDBFolder* GetDatabaseParentFolder(uint32_t did)
{
    return FolderOfEntry(GetDatabase(did));
}

int IsEditAllowed(HDBDatabase* database, HObject* user)
{
    // The HTarget:: prefix calls HTarget's own GetObject, even where a derived class overrides it.
    HObject* setting = database->HTarget::GetObject("EditAccess");
    if (!setting)
        return 1;
    auto* access = dynamic_cast<HDBBaseAccess*>(setting);
    const uint32_t userID = user ? user->GetID() : 0;
    // A setting that exists but is of another class or not valid refuses everyone; only a missing
    // setting leaves editing open to all.
    return access && access->IsValid() && !access->IsDenied(HDBBaseAccess::kAll, userID) ? 1 : 0;
}

int IsEditAllowedByDID(uint32_t did, HObject* user)
{
    return IsEditAllowed(GetDatabase(did), user);
}

int IsDeleted(HObject* database)
{
    auto* target = InterfaceOf<HTarget>(database);
    return target && target->GetObject("DeleteInfo") ? 1 : 0;
}

int IsDatabaseDeleted(uint32_t did)
{
    return IsDeleted(GetDatabase(did));
}
