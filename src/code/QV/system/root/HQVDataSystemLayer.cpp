// The store layer of the system object (see HQVDataSystemLayer.h).
#include "QV/system/root/HQVDataSystemLayer.h"

#include <cstring>
#include <functional>
#include <string>

#include <unistd.h>

#include "QV/server/HCGIArgs.h"
#include "QV/server/HServer.h"
#include "QV/system/login/HSession.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "QVObject/message/MessageMaintenance.h"
#include "QVObject/message/MessageStoreNames.h"
#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/PathChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/DatabasePath.h"
#include "objects/shell/ErrorLog.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/SQLiteTransactionStore.h"
#include "script/TextEncodings.h"

namespace {

// Opens, creates, commits and closes the request's stores: the fixed set in m_stores, the numbered
// databases in m_databases and the message files of a manager shared by the process. Most are
// opened on first use. Commit has to come before Close: it writes the stores, carries out queued
// file removals and sets m_committed, whereas Close without it rolls back the stores open for
// writing and deletes files listed as new. The login user is normally an object of the main store,
// so code that reopens or copies that store must set the user again.
constexpr int kStoreNotOpened = 401;
constexpr int kStoreNotCommitted = 403;
constexpr int kStoreUnusable = 101;
constexpr int kStoreRetrySeconds = 10;
constexpr const char* kDatabaseStoreName = "DB";
constexpr const char* kDatabaseChild = "Database";
constexpr const char* kDatabaseExtension = "dbmx";

struct StoreDefinition {
    const char* name;
    int mode;
};

// The order has to match the store index constants, because entries such as m_stores[kPersonal]
// and m_stores[kMessage] are reached by position. Write mode lets the personal store be written
// even in a GET, as long as the request is not read-only.
constexpr StoreDefinition kStoreDefinitions[HQVDataSystemLayer::kStoreCount] = {
    {"Personal", HGeneralSystemLayer::kWriteMode},  {"Calendar", HGeneralSystemLayer::kFollowRequest},
    {"Cabinet", HGeneralSystemLayer::kFollowRequest}, {"Forum", HGeneralSystemLayer::kFollowRequest},
    {"Message", HGeneralSystemLayer::kFollowRequest}, {"Address", HGeneralSystemLayer::kFollowRequest},
    {"Project", HGeneralSystemLayer::kFollowRequest}, {"WorkFlow", HGeneralSystemLayer::kFollowRequest},
    {"Biz", HGeneralSystemLayer::kFollowRequest},     {"Report", HGeneralSystemLayer::kFollowRequest},
    {"DB", HGeneralSystemLayer::kReadMode},           {"Syslog", HGeneralSystemLayer::kFollowRequest},
    {"Job", HGeneralSystemLayer::kFollowRequest},
};

constexpr const char* kDataFolderNames[HSystem::kDataFolderCount] = {
    "tx5/data", "tx5/file", "tx5/session", "tx5/tmp", "tx5/log", "tx5/thumbnail", "tx5/token", "tx5/dust",
};

std::unique_ptr<HDistDatabaseManager>& MessageManagerSlot()
{
    // The static keeps one manager for the life of the process. The first system object makes and
    // configures it, and later ones find it in place.
    static std::unique_ptr<HDistDatabaseManager> manager;
    return manager;
}

bool IsWriting(const HDatabase& store)
{
    return store.IsOpen() && store.GetOpenMode() != HDatabase::kReadOnly;
}

// Changes to a store this request opened read-only: they cannot be kept.
// A copy in memory is never kept, so its changes are meant to go.
bool HoldsChangesItCannotKeep(HSQLiteDatabase& store)
{
    return store.IsOpen() && store.GetOpenMode() == HDatabase::kReadOnly && store.HasChanges() &&
           !store.IsInMemory();
}

} // namespace

HQVDataSystemLayer::HQVDataSystemLayer()
{
    SetDataFolderNames(kDataFolderNames);
    for (int i = 0; i < kStoreCount; ++i) {
        m_stores[i].name = kStoreDefinitions[i].name;
        m_stores[i].mode = kStoreDefinitions[i].mode;
    }
    if (!MessageManagerSlot()) {
        MessageManagerSlot() = std::make_unique<HDistDatabaseManager>();
        ConfigureMessageStoreManager(*MessageManagerSlot());
    }
}

HQVDataSystemLayer::~HQVDataSystemLayer()
{
    m_scratchStore.Reset();
}

HDistDatabaseManager& HQVDataSystemLayer::GetMessageManager()
{
    return *MessageManagerSlot();
}

HGeneralSystemLayer::StoreEntry* HQVDataSystemLayer::FindStoreEntry(const char* name)
{
    // A null name matches no entry here and is passed on to the base class, which adds the main
    // store.
    for (StoreEntry& entry : m_stores) {
        if (name && StrICmp(name, entry.name) == 0)
            return &entry;
    }
    return HGeneralSystemLayer::FindStoreEntry(name);
}

HObject* HQVDataSystemLayer::GetStoredObject(uint32_t id, const char* storeName, uint32_t ownerId)
{
    // A personal store that is already open is the login user's own file, so an id meant for
    // another owner would find an unrelated object in it. Such a request is refused before the
    // base class looks.
    if (FindStoreEntry(storeName) == &m_stores[kPersonal] && (!GetLoginUser() || ownerId != GetLoginUser()->GetID()))
        return nullptr;
    return HGeneralSystemLayer::GetStoredObject(id, storeName, ownerId);
}

const HValue* HQVDataSystemLayer::Call(const char* method, HArgs& args)
{
    const HValue* result = nullptr;
    // The database gate sees the arguments first; what it does not handle falls through to the
    // base class, which knows "Admin" and "Login".
    if (StrICmp(method, "Access") == 0 && m_databaseGate.Access(args, result))
        return result;
    if (StrICmp(method, "GetObject") == 0 && args.GetCount() == 2 &&
        StrICmp(args.GetAt(1)->GetString(), "Personal") == 0 && GetLoginUser()) {
        HObject* object = GetStoredObject(args.GetAt(0)->GetDWord(), "Personal", GetLoginUser()->GetID());
        return object ? &Result().SetObject(object) : &HValue::GetNullValue();
    }
    if (StrICmp(method, "ChangeDatabaseMode") == 0) {
        const char* mode = args.GetAt(1)->GetString();
        // An unknown mode text gives 0 and changes nothing. As 0 is also kFollowRequest, a script
        // can choose between reading and writing but cannot set a store back to following the
        // request.
        const int value = StrICmp(mode, "rw") == 0 ? kWriteMode : StrICmp(mode, "r") == 0 ? kReadMode : 0;
        // "library" stands for the numbered databases: the mode applies to those that
        // GetDatabaseObject opens later with mode -1, not to those already open.
        if (value && StrICmp(args.GetAt(0)->GetString(), "library") == 0)
            m_databaseMode = value;
        else if (value)
            SetStoreMode(args.GetAt(0)->GetString(), value);
        return &HValue::GetNullValue();
    }
    if (StrICmp(method, "ConfirmedConvertResult") == 0) {
        ConfirmConvertResult();
        return &HValue::GetNullValue();
    }
    if (StrICmp(method, "RestoreDatabase") == 0) {
        if (args.GetCount() >= 2)
            RestoreDatabase(args.GetAt(0)->GetString(), args.GetAt(1)->GetDWord());
        return &HValue::GetNullValue();
    }
    return HGeneralSystemLayer::Call(method, args);
}

// Opening a store file lets SQLite roll back a transaction that a process
// left behind when it was killed; the stores are opened for reading only.
void HQVDataSystemLayer::RestoreDatabase(const char* encodedName, uint32_t id)
{
    HBasicString<> name = encodedName;
    UrlDecode(name);
    auto openAndClose = [this](const char* storeName, uint32_t storeID, const char* extension) {
        // A store object of its own, opened without attaching, leaves the request's entries and
        // their modes untouched. A missing file is simply passed over.
        HSQLiteDatabase store;
        if (OpenDatabase(&store, storeName, kReadMode, storeID, extension, 0, kStoreRetrySeconds, 0))
            store.Close(nullptr);
    };
    if (GetLoginUser())
        openAndClose(m_stores[kPersonal].name, GetLoginUser()->GetID(), nullptr);
    // The name "DB" with id 7 opens the file of database 7 with its "dbmx" extension; "Forum", or
    // "DB" with id 0, is opened as an ordinary store without one.
    const bool database = StrICmp(name.GetText(), kDatabaseStoreName) == 0 && id != 0;
    openAndClose(name.GetText(), id, database ? kDatabaseExtension : nullptr);
}

HObject* HQVDataSystemLayer::GetObject(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < kStoreCount; ++i) {
        // These names win over children of the same name in the base class. The root is asked for
        // in the table's spelling, so "calendar" also finds "Calendar".
        if (StrICmp(name, m_stores[i].name) == 0)
            return GetStoreRoot(m_stores[i], i, m_stores[i].name);
    }
    return HGeneralSystemLayer::GetObject(name);
}

HObject* HQVDataSystemLayer::GetStoreRoot(StoreEntry& entry, int index, const char* name)
{
    if (!entry.store.IsOpen() && !OpenEntry(entry, index))
        return nullptr;
    return entry.store.GetObject(name);
}

// The personal store is the logged-in user's own and exists for every user;
// the log and job stores exist once per installation. Other stores that
// have no file stay missing.
bool HQVDataSystemLayer::OpenEntry(StoreEntry& entry, int index)
{
    uint32_t id = 0;
    if (index == kPersonal) {
        if (!GetLoginUser())
            return false;
        id = GetLoginUser()->GetID();
    }
    // OpenDatabase throws when an existing file cannot be opened, so false means that no file was
    // found. The creation below therefore does not replace a damaged store.
    if (OpenStore(entry, id, nullptr, kStoreRetrySeconds, 1))
        return true;
    if (index != kPersonal && index != kSyslog && index != kJob)
        return false;
    CreateEntryStore(entry, id);
    return true;
}

void HQVDataSystemLayer::CreateEntryStore(StoreEntry& entry, uint32_t id)
{
    HSQLiteDatabase& store = entry.store;
    CreateDatabase(&store, entry.name, id, nullptr);
    HPersist* root = store.CreateObject("Object");
    // The root must carry the entry's own name, because GetStoreRoot asks the store for exactly
    // that child.
    if (!root || !store.SetObject(entry.name, root) || !store.Commit(1)) {
        ReportDatabaseError(&store, entry.name);
        // Closed before the throw, so that a later access does not take the half-made store for an
        // open one.
        store.Close(nullptr);
        HTHROW(HServerException, 402);
    }
    // Creating bypasses the entry's mode and the transaction store. Closing and opening again
    // through OpenStore applies both, as for a store that existed before.
    store.Close(nullptr);
    if (!OpenStore(entry, id, nullptr, kStoreRetrySeconds, 1))
        HTHROW(HServerException, 402);
}

int HQVDataSystemLayer::SetObject(const char* name, HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    HSQLiteDatabase& main = GetMainStore().store;
    // GetObject shows whether the name is taken and, when nothing else answers to it, opens the
    // main store on demand; the IsOpen test must therefore come after it. Only an object that
    // already belongs to the main store can become one of its roots.
    if (!stored || GetObject(name) || !main.IsOpen() || stored->GetStore() != &main)
        return 0;
    return main.SetObject(name, object) ? 1 : 0;
}

int HQVDataSystemLayer::RemoveObject(const char* name)
{
    return GetMainStore().store.RemoveObject(name);
}

HPersist* HQVDataSystemLayer::CreateObject(const char* className, const char* storeName)
{
    if (!storeName)
        return nullptr;
    StoreEntry* entry = nullptr;
    // Case counts here, unlike in FindStoreEntry: "calendar" matches nothing and gives null.
    if (std::strcmp(storeName, "Quaden") == 0) {
        entry = &GetMainStore();
    } else if (std::strcmp(storeName, "Dummy") == 0) {
        return m_scratchStore.CreateObject(className);
    } else if (std::strcmp(storeName, "Session") == 0) {
        HSession* session = GetSession();
        return session ? session->CreateObject(className) : nullptr;
    } else {
        for (StoreEntry& candidate : m_stores) {
            if (std::strcmp(storeName, candidate.name) == 0)
                entry = &candidate;
        }
    }
    if (!entry)
        return nullptr;
    // Only the personal store has a file per user; the others are opened with id 0.
    const uint32_t id = entry == &m_stores[kPersonal] && GetLoginUser() ? GetLoginUser()->GetID() : 0;
    // Unlike OpenEntry, this does not create a missing store, not even the personal one: it throws
    // instead.
    if (!OpenStore(*entry, id, nullptr, kStoreRetrySeconds, 1))
        HTHROW(HServerException, kStoreNotOpened);
    return entry->store.CreateObject(className);
}

HDatabase* HQVDataSystemLayer::GetStore(const char* name)
{
    if (!name || !*name)
        return nullptr;
    if (StrICmp(name, kMessageCatalogueName) == 0)
        return &GetMessageManager().GetCatalogue();
    StoreEntry* entry = FindStoreEntry(name);
    return entry ? &entry->store : nullptr;
}

int HQVDataSystemLayer::SetStoreMode(const char* name, int mode)
{
    StoreEntry* entry = FindStoreEntry(name);
    // The mode is read only when a store is opened, so changing it under an open store would make
    // the entry disagree with its file.
    if (!entry || entry->store.IsOpen())
        return 0;
    entry->mode = mode;
    // The message files belong to the manager rather than to this entry, so they have to be told
    // about read mode separately.
    if (entry == &m_stores[kMessage] && mode == kReadMode)
        GetMessageManager().SetFileMode(HValue::GetNullValue(), kReadMode);
    return 1;
}

int HQVDataSystemLayer::ReopenStoreForWriting(const char* name)
{
    StoreEntry* entry = FindStoreEntry(name);
    if (!entry)
        return 0;
    // Only a store opened for reading is closed: it holds nothing to keep.
    if (entry->store.IsOpen() && entry->mode == kReadMode &&
        (entry->store.HasUncommittedWrites() || !entry->store.Close(nullptr)))
        return 0;
    // Nothing is opened here; a closed store takes up this mode at its next use.
    entry->mode = kWriteMode;
    return 1;
}

void HQVDataSystemLayer::SetReadOnlyExceptPersonal()
{
    // Modes take effect at opening, so a store that is already open stays as it was opened.
    GetMainStore().mode = kReadMode;
    m_databaseMode = kReadMode;
    for (int i = 0; i < kStoreCount; ++i) {
        if (i != kPersonal)
            m_stores[i].mode = kReadMode;
    }
    GetMessageManager().SetFileMode(HValue::GetNullValue(), kReadMode);
}

bool HQVDataSystemLayer::HasUncommittedWrites()
{
    const auto written = [](const StoreEntry& entry) {
        return entry.store.IsOpen() && entry.store.HasUncommittedWrites();
    };
    if (written(GetMainStore()))
        return true;
    for (const StoreEntry& entry : m_stores) {
        if (written(entry))
            return true;
    }
    return false;
}

HSQLiteDatabase* HQVDataSystemLayer::GetTransactionDatabase()
{
    // A POST may write to several stores that follow the request, so its writers share one
    // transaction from the start.
    if (Server().GetRequestMethod() == HServer::kPost)
        return GetTransactionStore();
    // Modes are counted rather than open stores, because the first store must already know whether
    // another writer may follow. With "Personal" alone in write mode the count is 1 and it commits
    // alone; switching "Forum" to "rw" makes it 2 and brings in the transaction store.
    int writers = GetMainStore().mode == kWriteMode;
    for (const StoreEntry& entry : m_stores)
        writers += entry.mode == kWriteMode;
    writers += m_databaseMode == kWriteMode;
    return writers > 1 ? GetTransactionStore() : nullptr;
}

void HQVDataSystemLayer::CommitStore(HSQLiteDatabase& store)
{
    if (!IsWriting(store))
        return;
    if (!store.Commit(1)) {
        ReportDatabaseError(&store, store.GetFileName().GetText());
        HTHROW(HServerException, kStoreNotCommitted);
    }
}

void HQVDataSystemLayer::CommitAndCloseStore(HSQLiteDatabase& store)
{
    // Noted before the close, since afterwards the store no longer counts as open and IsWriting
    // would answer false.
    const bool written = IsWriting(store);
    CommitStore(store);
    // A writer that fails to close is treated like a failed commit; for a reader there is nothing
    // to lose and the failure is ignored.
    if (!store.Close(nullptr) && written) {
        ReportDatabaseError(&store, store.GetFileName().GetText());
        HTHROW(HServerException, kStoreNotCommitted);
    }
}

void HQVDataSystemLayer::RefuseChangesToReadOnlyStores()
{
    const auto refuse = [this](HSQLiteDatabase& store) {
        if (HoldsChangesItCannotKeep(store)) {
            ReportDatabaseError(&store, store.GetFileName().GetText());
            HTHROW(HServerException, kStoreNotCommitted);
        }
    };
    refuse(GetMainStore().store);
    for (StoreEntry& entry : m_stores)
        refuse(entry.store);
    for (auto& [id, store] : m_databases)
        refuse(*store);
}

void HQVDataSystemLayer::Commit()
{
    // OpensForWriting keeps stores read-only in such a request, so the store commits, status files
    // and queued removals are passed over. The flag is still set, which keeps Close from treating
    // the request as failed.
    if (IsReadOnly()) {
        HSystem::Commit();
        m_committed = true;
        RunAfterCommitTasks();
        return;
    }
    // Must run before the first CommitStore, so that a refusal cannot leave some stores committed
    // and others not.
    RefuseChangesToReadOnlyStores();
    CheckDiskFreeSpace();
    CommitStore(GetMainStore().store);
    for (StoreEntry& entry : m_stores)
        CommitStore(entry.store);
    for (auto& [id, store] : m_databases)
        CommitStore(*store);
    GetMessageManager().CommitAll();
    if (auto flush = GetAlertQueueHooks().flushAlertQueue)
        flush(true);
    HSystem::Commit();
    // Reached only when none of the commits above threw. From here on Close no longer rolls back,
    // even if one of the later steps fails.
    m_committed = true;
    FlushStatusFiles();
    // Deleted files cannot be brought back by a rollback, so they go only after the stores that
    // referred to them have committed.
    RunRemovalsAfterCommit();
    RunAfterCommitTasks();
}

void HQVDataSystemLayer::FlushStatusFiles()
{
    const std::function<void()> flushes[] = {
        &FlushMessageStatusFiles,
        [] { HTimeCardStatusFileManager::GetInstance().Flush(); },
        [] { HWhereStatusFileManager::GetInstance().Flush(); },
    };
    // The stores are already committed at this point, so an HException is logged instead of
    // failing the request, and a separate try for each flush lets the remaining ones still run.
    for (const std::function<void()>& flush : flushes) {
        try {
            flush();
        } catch (const HException& exception) {
            char text[512];
            exception.GetMessage(text, sizeof text);
            WriteErrorLog((std::string("Status files not written: ") + text).c_str());
        }
    }
}

void HQVDataSystemLayer::RemoveStoreFileAfterCommit(const char* path, bool withMirror)
{
    // Only the path is noted; the file stays in place until Commit reaches RunRemovalsAfterCommit.
    m_storeFilesToRemove.push_back({path, withMirror});
}

void HQVDataSystemLayer::RemoveFolderAfterCommit(const char* path)
{
    m_foldersToRemove.push_back(path);
}

void HQVDataSystemLayer::EmptyFolderAfterCommit(const char* path)
{
    m_foldersToEmpty.push_back(path);
}

namespace {

void RemoveStoreFile(const HBasicString<>& path, bool withMirror)
{
    // The single paths in PendingDatabaseRemovals may be unset, so an empty one means there is
    // nothing to remove.
    if (path.IsEmpty())
        return;
    HSQLiteDatabase::RemoveStoreFiles(path.GetText());
    if (withMirror) {
        HBasicString<> mirror = path;
        // The mirror's name is the whole store path with the suffix added: "7.dbmx" has the mirror
        // "7.dbmx.mrr".
        mirror += ".mrr";
        DeleteFile(mirror.GetText());
    }
}

void RemoveFolder(const HBasicString<>& path)
{
    if (!path.IsEmpty())
        RemoveDirectory(path.GetText(), true);
}

void EmptyFolder(const HBasicString<>& path)
{
    if (!path.IsEmpty())
        DeleteDirectoryContents(path.GetText());
}

} // namespace

void HQVDataSystemLayer::RunRemovalsAfterCommit()
{
    for (const StoreFileRemoval& file : m_storeFilesToRemove)
        RemoveStoreFile(file.path, file.withMirror);
    for (const HBasicString<>& folder : m_foldersToRemove)
        RemoveFolder(folder);
    for (const HBasicString<>& folder : m_foldersToEmpty)
        EmptyFolder(folder);
    // A job can commit several times with the same object; without clearing, each later commit
    // would repeat these removals and could hit files made since.
    m_storeFilesToRemove.clear();
    m_foldersToRemove.clear();
    m_foldersToEmpty.clear();
    PendingDatabaseRemovals& database = GetPendingDatabaseRemovals();
    RemoveStoreFile(database.storeFile, database.storeMirror);
    for (const HBasicString<>& file : database.storeFiles)
        RemoveStoreFile(file, false);
    RemoveFolder(database.folder);
    for (const HBasicString<>& folder : database.folders)
        RemoveFolder(folder);
    EmptyFolder(database.contentsFolder);
    // The reset also empties newStoreFiles. The files made in this cycle are now committed, and a
    // later Close without a commit would otherwise delete them through RemoveNewStoreFiles.
    database = PendingDatabaseRemovals();
}

void HQVDataSystemLayer::RemoveNewStoreFiles()
{
    std::vector<HBasicString<>>& files = GetPendingDatabaseRemovals().newStoreFiles;
    for (const HBasicString<>& file : files)
        RemoveStoreFile(file, false);
    files.clear();
}

bool HQVDataSystemLayer::RemoveThumbnail(const char* name, bool retry)
{
    // The name becomes part of a path that is deleted, so it is checked before it is joined to the
    // thumbnail folder.
    if (!IsSafePath(name))
        return false;
    HBasicString<> path;
    path.Format("%s/%s", GetThumbnailDirectory(), name);
    // A folder that is already gone counts as removed.
    if (!IsDirectory(path.GetText()))
        return true;
    return RemoveDirectoryRetry(path.GetText(), true, retry ? 5 : 1, 100) != 0;
}

// A store closed for writing keeps what was written into its transaction;
// reopening it first drops that (see HSQLiteDatabase::Reopen).
void HQVDataSystemLayer::DiscardUncommittedChanges()
{
    auto discard = [](HSQLiteDatabase& store) {
        if (IsWriting(store))
            store.Reopen();
    };
    discard(GetMainStore().store);
    for (StoreEntry& entry : m_stores)
        discard(entry.store);
    for (auto& [id, store] : m_databases)
        discard(*store);
    HDistDatabaseManager& messages = GetMessageManager();
    // Each file in the manager's list is a store in its own right and is rolled back like the
    // entries above; the catalogue is kept apart from the list and needs its own call.
    for (auto position = messages.GetFiles().GetHeadPosition(); position; position = position->pNext)
        discard(*HItems<HDatabaseFileInfo>::ItemAt(position));
    discard(messages.GetCatalogue());
}

void HQVDataSystemLayer::Close()
{
    // Has to come before the closes below: it acts only on stores still open, and closing a writer
    // first would keep its changes.
    if (!m_committed)
        DiscardUncommittedChanges();
    HGeneralSystemLayer::Close();
    for (StoreEntry& entry : m_stores)
        entry.store.Close(nullptr);
    m_databases.clear();
    GetMessageManager().CloseAll();
    // Runs after the closes, so that a new file is not deleted while one of these stores still has
    // it open.
    if (!m_committed)
        RemoveNewStoreFiles();
    // The stores open anew from here on (a job committing step by step):
    // what the next cycle writes counts as committed only once it is.
    m_committed = false;
}

HObject* HQVDataSystemLayer::GetDatabaseObject(uint32_t dbid, int mode)
{
    if (dbid == 0)
        return nullptr;
    // A database that is already open is returned as it is, and the mode asked for is not applied
    // to it.
    if (auto found = m_databases.find(dbid); found != m_databases.end())
        return found->second->GetObject(kDatabaseChild);
    auto store = std::make_unique<HSQLiteDatabase>();
    if (OpenDatabase(store.get(), kDatabaseStoreName, mode == -1 ? m_databaseMode : mode, dbid, kDatabaseExtension, 0,
                     kStoreRetrySeconds, 1)) {
        if (HObject* database = store->GetObject(kDatabaseChild)) {
            // Moving the pointer does not move the store itself, so the object fetched from it
            // just before stays valid. The map keeps the store open for later calls.
            m_databases[dbid] = std::move(store);
            return database;
        }
        // A file without the "Database" root is no usable database; it is closed, reported and not
        // kept in the map.
        store->Close(nullptr);
    }
    ReportDatabaseError(store.get(), kDatabaseStoreName);
    return nullptr;
}

uint32_t HQVDataSystemLayer::GetDatabaseID(HObject* object)
{
    auto* stored = InterfaceOf<HPersist>(object);
    for (const auto& [id, store] : m_databases) {
        // The owner is found by comparing store pointers. An object that is not persistent or
        // belongs to one of the other stores gives 0, which is no valid database id.
        if (stored && stored->GetStore() == store.get())
            return id;
    }
    return 0;
}

int HQVDataSystemLayer::CloseDatabase(uint32_t dbid)
{
    // Erasing the entry destroys the store, so objects obtained from it must not be used
    // afterwards.
    return m_databases.erase(dbid) ? 1 : 0;
}

bool HQVDataSystemLayer::CreateDatabaseStoreFile(uint32_t dbid)
{
    HBasicString<> path;
    if (!MakeDatabasePath(path, "db", dbid, kDatabaseExtension))
        return false;
    // A new installation has no database yet, nor their folder.
    if (const char* slash = std::strrchr(path.GetText(), '/');
        slash && !CreateDirectoryPath(std::string(path.GetText(), slash).c_str(), false))
        return false;
    // A leftover file of the same number is moved aside rather than overwritten: in process 1234,
    // "7.dbmx" becomes "7.dbmx-bak1234".
    if (FileExists(path.GetText())) {
        HBasicString<> aside;
        aside.Format("%s-bak%d", path.GetText(), static_cast<int>(getpid()));
        MoveFile(path.GetText(), aside.GetText(), false);
    }
    HSQLiteDatabase store;
    HDatabaseException error(0);
    if (store.Create(path.GetText(), 3, &error)) {
        HPersist* root = store.CreateObject("Object");
        // GetDatabaseObject accepts only a store with this root. The close is part of the
        // condition because a file that fails to close counts as not created.
        if (root && store.SetObject(kDatabaseChild, root) && store.Commit(1) && store.Close(&error))
            return true;
    }
    // Reported while the store is still open; then it is closed, and only after that are its
    // incomplete files removed.
    ReportDatabaseError(&store, path.GetText());
    store.Close(nullptr);
    HSQLiteDatabase::RemoveStoreFiles(path.GetText());
    return false;
}

void HQVDataSystemLayer::DeleteDatabaseFiles(uint32_t dbid)
{
    HBasicString<> path;
    if (MakeDatabasePath(path, "db", dbid, kDatabaseExtension))
        GetFileActions().QueueFileRemove(path.GetText());
    for (const char* folder : {GetFileDirectory(), GetThumbnailDirectory()}) {
        // For database 7 this gives the folder "DB/7" below both the file and the thumbnail
        // directory. They are only queued and go with the removals after the commit.
        path.Format("%s/%s/%lu", folder, kDatabaseStoreName, static_cast<unsigned long>(dbid));
        GetPendingDatabaseRemovals().folders.push_back(path);
    }
}

void HQVDataSystemLayer::ReopenMainStore(int mode)
{
    // The id is taken before the close, which frees the user object along with the store.
    const uint32_t userID = GetLoginUser() ? GetLoginUser()->GetID() : 0;
    GetMainStore().store.Close(nullptr);
    GetMainStore().mode = mode;
    // For a guest the store stays closed until something asks for it; for a user, the GetUsers
    // call below opens it in the new mode.
    if (userID == 0)
        return;
    HCollection* users = InterfaceOf<HCollection>(GetUsers());
    SetLoginUser(users ? users->GetByID(userID) : nullptr);
}

// The administrator acknowledges the notice of a finished data conversion.
void HQVDataSystemLayer::ConfirmConvertResult()
{
    HObject* config = GetObject("Config");
    if (!IsAdmin() || !config || config->GetProperty("UnconfirmedConvertResult")->GetInt() == 0)
        return;
    StoreEntry& main = GetMainStore();
    if (main.mode == kReadMode) {
        ReopenMainStore(kWriteMode);
        // The earlier pointer belonged to the store that was just closed, so the object has to be
        // fetched again before it is changed.
        config = GetObject("Config");
        if (!config)
            return;
    }
    config->RemoveProperty("UnconfirmedConvertResult");
    CommitStore(main.store);
    ReopenMainStore(main.mode);
}

void HQVDataSystemLayer::CopyMainStoreToMemory()
{
    const uint32_t userID = GetLoginUser() ? GetLoginUser()->GetID() : 0;
    HSQLiteDatabase& main = GetMainStore().store;
    // The copy drops every loaded object, the login user's among them.
    SetLoginUser(nullptr);
    if (!main.CopyToMemory()) {
        ReportDatabaseError(&main, main.GetFileName().GetText());
        main.Close(nullptr);
        HTHROW(HServerException, kStoreUnusable);
    }
    HCollection* users = InterfaceOf<HCollection>(GetUsers());
    HObject* user = users && userID != 0 ? users->GetByID(userID) : nullptr;
    // The copy has to contain the user who was logged in before. A guest has id 0 and therefore
    // ends here as well.
    if (!user)
        HTHROW(HServerException, kStoreUnusable);
    SetLoginUser(user);
}

HObject* HQVDataSystemLayer::GetDraftRoot(bool admin, bool create)
{
    if (admin && !IsAdmin())
        return nullptr;
    // A user's drafts lie in the user's own personal store, so a guest has none; the
    // administrator's lie in the main store.
    HObject* parent = admin ? GetObject("Quaden") : GetObject(m_stores[kPersonal].name);
    if (!parent)
        return nullptr;
    const char* name = admin ? "AdminDraft" : "Draft";
    // Without create, a missing draft root gives null and nothing is written.
    return create ? GetChildObject(parent, name, IFACE_TARGET, "Object") : parent->GetObject(name);
}

namespace {

HBasicString<> SlotName(int32_t slot)
{
    HBasicString<> name;
    name.Format("%d", static_cast<int>(slot));
    return name;
}

// Drafts of the slot whose turn comes next were left at least two hours
// ago; the first request of the hour that touches the current slot drops
// them.
void DropNextSlot(HObject* root, const HDBDraftKey& key, int32_t now)
{
    const int32_t current = HDBDraftKey::GetCurrentSlot(now);
    // Only a key of the current slot triggers the removal; work on a draft from an earlier slot
    // drops nothing.
    if (key.GetSlot() == current)
        root->RemoveObject(SlotName(HDBDraftKey::GetNextSlot(current)).GetText());
}

} // namespace

HObject* HQVDataSystemLayer::GetDraftObject(bool admin)
{
    HBasicString<> ssid, record;
    GetRequestParameterText("SSID", ssid);
    GetRequestParameterText("DRKey", record);
    return GetDraftObjectByKey(ssid.GetText(), record.GetText(), admin);
}

HObject* HQVDataSystemLayer::GetDraftObjectByKey(const char* keyText, const char* name, bool admin)
{
    const HDBDraftKey key(keyText);
    // Slot 0 marks a key that cannot be used, and it is refused before any draft objects are
    // created.
    if (key.GetSlot() == 0)
        return nullptr;
    HObject* root = GetDraftRoot(admin, true);
    if (!root)
        return nullptr;
    // Drafts are nested by slot, key and record: slot 5 with a record name gives "5", then the
    // key's text, then the name. Missing levels are created on the way, and without a name the
    // object of the key itself is the draft.
    HObject* slot = GetChildObject(root, SlotName(key.GetSlot()).GetText(), IFACE_TARGET, "Object");
    HObject* draft = GetChildObject(slot, key.GetText().GetText(), IFACE_TARGET, "Object");
    if (name && *name)
        draft = GetChildObject(draft, name, IFACE_TARGET, "Object");
    DropNextSlot(root, key, GetRequestTime());
    return draft;
}

void HQVDataSystemLayer::DeleteDraftObject(bool admin)
{
    HBasicString<> ssid, record;
    GetRequestParameterText("SSID", ssid);
    GetRequestParameterText("DRKey", record);
    const HDBDraftKey key(ssid.GetText());
    // The root is fetched without creating it, so deleting a draft that does not exist adds no
    // empty objects to the store.
    HObject* root = key.GetSlot() != 0 ? GetDraftRoot(admin, false) : nullptr;
    if (!root)
        return;
    if (HObject* slot = root->GetObject(SlotName(key.GetSlot()).GetText())) {
        // Without a record the whole draft of the key goes; with one, only that record is removed
        // and the rest of the draft stays.
        if (record.IsEmpty())
            slot->RemoveObject(key.GetText().GetText());
        else if (HObject* draft = slot->GetObject(key.GetText().GetText()))
            draft->RemoveObject(record.GetText());
    }
    DropNextSlot(root, key, GetRequestTime());
}
