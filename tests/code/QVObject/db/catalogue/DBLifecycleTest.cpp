// Database files and lifecycle against real store files in the data folder:
// after every step (and every failed one) the data folder holds exactly the
// store files the catalogue names, and removals wait for the commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "db/DBIndexEntries.h"
#include "db/DBTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/HValues.h"

namespace {

namespace fs = std::filesystem;

// Runs creation, deletion, restore and import of databases on SQLite files in a scratch folder,
// with the fixture in the role of the data system around them. The code under test reaches stores
// through shell hooks, which keep the opened ones in the fixture's map, and queues file removals
// in a shared pending list. CommitRequest or AbandonRequest then ends the request and works
// through that list. The import tests add source files, some written directly into a store and
// some made as a normal database and copied out.
constexpr int32_t kNow = 1700000000;

// The error code an action raises, as a bare integer or a tools exception;
// -1 for none.
template <class Action>
int Code(Action action)
{
    // Errors arrive in two forms, and both are turned into a plain number so that a table of cases
    // can hold them. Any other exception passes through and fails the test.
    try {
        action();
    } catch (int code) {
        return code;
    } catch (const HToolsException& error) {
        return error.GetCode();
    }
    return -1;
}

// Holds the stores a request has open and supplies the shell hooks. The hooks are plain functions
// without an object, so they find the running test through s_files, which SetUp sets and TearDown
// clears.
class DBLifecycleTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        s_files = this;
        SetNow(kNow);
        // The pending list outlives a test, so it is emptied here and again in TearDown; a
        // leftover entry would make the next test's commit remove files by old paths.
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
        // The folder has to exist even before the first store, because StoreFilesOnDisk walks it
        // and would throw if it were missing.
        fs::create_directories(DataFolder());
        HDBShellHooks& hooks = GetDBShellHooks();
        hooks.openDatabaseStore = &OpenFile;
        hooks.closeDatabase = &CloseFile;
        hooks.getDatabaseID = &FileIDOf;
        hooks.createDatabaseStore = &CreateFile;
        // Without the administrator flag the tests go through the ordinary rights; those that need
        // the administrator raise it themselves.
        system.admin = false;
        system.fileDirectory = scratch / "files";
        As(owner);
    }
    void TearDown() override
    {
        // Closes what a test left open without committing it, before the map and the base
        // fixture's objects go.
        for (auto& [id, store] : open)
            store->Close(nullptr);
        open.clear();
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
        SetNow(0);
        s_files = nullptr;
        DBTest::TearDown();
    }

    std::string DataFolder() { return scratch / "data/db"; }
    std::string StoreFile(uint32_t did) { return DataFolder() + "/" + std::to_string(did) + ".dbmx"; }

    // The ".dbmx" files in the data folder, by database id.
    std::set<uint32_t> StoreFilesOnDisk()
    {
        std::set<uint32_t> ids;
        for (const fs::directory_entry& entry : fs::directory_iterator(DataFolder())) {
            // The extension keeps out the per-database folders and SQLite's side files such as
            // "42.dbmx-wal". What remains must have a number as its stem, so "42.dbmx" gives 42;
            // any other stem makes stoul throw.
            if (entry.path().extension() == ".dbmx")
                ids.insert(static_cast<uint32_t>(std::stoul(entry.path().stem().string())));
        }
        return ids;
    }
    // Databases marked as deleted are still entries here, and their stores must still be on disk.
    std::set<uint32_t> CatalogueIDs()
    {
        std::set<uint32_t> ids;
        for (HIterator* walk = databases->GetIterator(); walk->HasNext();)
            ids.insert(walk->GetNext()->GetID());
        return ids;
    }
    // What the data system does once the request's stores have committed.
    void CommitRequest()
    {
        // Stores are committed and closed before the catalogue is committed, and files are removed
        // last. Removing a file earlier could lose a database whose catalogue entry is still
        // there, or pull it from under an open store.
        for (auto& [id, store] : open) {
            store->Commit(1);
            store->Close(nullptr);
        }
        open.clear();
        main.Commit(1);
        PendingDatabaseRemovals& removals = GetPendingDatabaseRemovals();
        for (const HBasicString<>& file : removals.storeFiles)
            HSQLiteDatabase::RemoveStoreFiles(file.GetText());
        for (const HBasicString<>& folder : removals.folders)
            RemoveDirectory(folder.GetText(), true);
        // A test may run several requests, so the list starts afresh; otherwise the next commit
        // would repeat the removals.
        removals = PendingDatabaseRemovals();
    }
    // What it does when the request ends without committing.
    void AbandonRequest()
    {
        // Closing without a commit drops the stores' changes. The catalogue itself is not rolled
        // back here, so it can still name a database whose new store is removed below.
        for (auto& [id, store] : open)
            store->Close(nullptr);
        open.clear();
        // Just the stores made in this request go. Removals queued for existing databases are
        // forgotten with the list, so those keep their files.
        for (const HBasicString<>& file : GetPendingDatabaseRemovals().newStoreFiles)
            HSQLiteDatabase::RemoveStoreFiles(file.GetText());
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
    }
    void ExpectFilesMatchCatalogue()
    {
        EXPECT_EQ(StoreFilesOnDisk(), CatalogueIDs());
    }
    uint32_t Create(const char* name, HDBFolder* folder = nullptr)
    {
        // The global function is meant, which adds a catalogue entry without a name or a store;
        // the test support has a NewDatabase of its own that takes a name.
        HDBDatabase* database = ::NewDatabase(folder ? folder : root);
        database->SetProperty("Name", name);
        // Makes the file through the createDatabaseStore hook and fills the inner object. If it
        // throws, the caller gets no id.
        CreateDatabaseStoreAndInner(database);
        return database->GetID();
    }
    // "Notification"/"Remind" in the database's inner object, as the
    // reminder settings keep it.
    void GiveReminders(uint32_t did)
    {
        // GetChildObject makes the child when it is not there, so two calls build the whole path.
        HObject* notification = GetChildObject(GetDatabaseInner(did, 0), "Notification", IFACE_TARGET, "Object");
        GetChildObject(notification, "Remind", IFACE_TARGET, "Object");
    }
    void DeletedAt(uint32_t did, int32_t when)
    {
        // Marking takes its time from the clock, so the clock is moved for that one call and set
        // back, which leaves the deletion the wanted number of seconds in the past.
        SetNow(when);
        MarkDatabaseDeleted(did);
        SetNow(kNow);
    }

    // Open stores by database id, owned by the map. Objects handed out by OpenFile live in these
    // stores and must not be used once the entry is erased.
    std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>> open;
    // When set, the CreateFile hook reports failure before it touches the disk.
    bool failCreation = false;

private:
    static HObject* OpenFile(uint32_t did, int mode)
    {
        auto& open = s_files->open;
        // A store already open is shared, whatever mode is asked for. Every caller in the request
        // thus sees the same uncommitted changes, and the file is not opened a second time.
        if (auto found = open.find(did); found != open.end())
            return found->second->GetObject("Database");
        auto store = std::make_unique<HSQLiteDatabase>();
        // Mode 1 is passed on and anything else becomes 2. A failed open returns null and leaves
        // nothing in the map.
        if (!store->Open(s_files->StoreFile(did).c_str(), mode == 1 ? 1 : 2, nullptr, 1, nullptr))
            return nullptr;
        HObject* inner = store->GetObject("Database");
        // The map takes over the pointer, not the store's contents, so the inner object fetched
        // above stays valid.
        open[did] = std::move(store);
        return inner;
    }
    static int CloseFile(uint32_t did)
    {
        // Answers 1 if it closed a store and 0 if none was open. It does not commit, so unsaved
        // changes are lost unless the caller committed first.
        auto found = s_files->open.find(did);
        if (found == s_files->open.end())
            return 0;
        found->second->Close(nullptr);
        s_files->open.erase(found);
        return 1;
    }
    static uint32_t FileIDOf(HObject* object) { return IDOfStoreHolding(s_files->open, object); }
    static bool CreateFile(uint32_t did)
    {
        if (s_files->failCreation)
            return false;
        // The new store gets an empty "Database" object and is committed and closed, so that
        // OpenFile can later open it from disk like any other. The chain stops at the first step
        // that fails.
        HSQLiteDatabase store;
        return store.Create(s_files->StoreFile(did).c_str(), 3, nullptr) &&
               store.SetObject("Database", store.CreateObject("Object")) && store.Commit(1) && store.Close(nullptr);
    }
    static inline DBLifecycleTest* s_files = nullptr;
};

TEST_F(DBLifecycleTest, PathsOfTheStoreFileTheFolderAndTheRecordFiles)
{
    HBasicString<> path;
    EXPECT_EQ(std::string(GetDatabaseFilePath(path, 42)), StoreFile(42));
    // With false the path is just worked out, as the check below it shows; with true the folder is
    // made as well.
    EXPECT_EQ(std::string(GetDatabaseFolderPath(path, 42, false)), DataFolder() + "/42");
    EXPECT_FALSE(fs::exists(DataFolder() + "/42"));
    GetDatabaseFolderPath(path, 42, true);
    EXPECT_TRUE(fs::is_directory(DataFolder() + "/42"));
    // Record files live under the installation's file directory, apart from the stores in the data
    // folder.
    EXPECT_EQ(std::string(GetDatabaseRecordFilesPath(path, 42)), system.fileDirectory + "/DB/42");
}

TEST_F(DBLifecycleTest, ACreatedDatabaseHasItsStoreAndTheCurrentVersion)
{
    HDBFolder* sales = NewFolder("Sales");
    const uint32_t did = Create("Orders", sales);
    EXPECT_EQ(GetDatabaseParentFolder(did), sales);
    EXPECT_EQ(std::string(GetDatabaseInner(did, 0)->GetProperty("Version")->GetString()), "10.8");
    // The match must hold before the commit too, as the store file is made at once and not when
    // the request ends.
    ExpectFilesMatchCatalogue();
    CommitRequest();
    ExpectFilesMatchCatalogue();
    // A separate reader takes the version from disk. Asking GetDatabaseInner would prove less,
    // since it can answer from a store held open in the request.
    HSQLiteDatabase reader;
    EXPECT_EQ(std::string(OpenDatabaseFile(reader, did, 1)->GetProperty("Version")->GetString()), "10.8");
    reader.Close(nullptr);
}

TEST_F(DBLifecycleTest, ACatalogueWithoutATreeGetsItsRootFolderOnFirstUse)
{
    // A new installation's catalogue: no root folder yet.
    ASSERT_EQ(db->RemoveRelation("Root"), 1);
    // Counted after the relation is taken away, so the difference of one is the new root alone.
    const int32_t foldersBefore = folders->GetCount();
    HDBFolder* made = GetRootFolder();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, root);
    EXPECT_EQ(folders->GetCount(), foldersBefore + 1);
    EXPECT_TRUE(folders->ContainsID(made->GetID()));
    // The second call has to find the root through the catalogue; a new one on each call would
    // scatter databases over several trees.
    EXPECT_EQ(GetRootFolder(), made) << "made once";
    const uint32_t did = Create("Orders", GetRootFolder());
    EXPECT_EQ(GetDatabaseParentFolder(did), made);
}

TEST_F(DBLifecycleTest, ARequestThatDoesNotCommitLeavesNoNewStoreBehind)
{
    Create("Orders");
    // The file is already there before any commit, which is why an abandoned request has to clear
    // it away.
    EXPECT_EQ(StoreFilesOnDisk().size(), 1u);
    AbandonRequest();
    EXPECT_TRUE(StoreFilesOnDisk().empty());
}

TEST_F(DBLifecycleTest, AStoreThatCannotBeMadeIs402AndLeavesNoEntry)
{
    failCreation = true;
    // The catalogue entry is made before the store, so the failure has to take that entry out
    // again as well as report the code.
    EXPECT_EQ(Code([&] { Create("Orders"); }), 402);
    ExpectFilesMatchCatalogue();
    EXPECT_TRUE(CatalogueIDs().empty());
}

TEST_F(DBLifecycleTest, CreationIsRefusedWithoutTheRight)
{
    // Two different refusals: a guest is stopped by the general creation setting, while the second
    // user is stopped by a folder whose access names no one. Neither may leave an entry or a file.
    GetChildObject(db, "System", IFACE_TARGET, "Object")->SetProperty("CreateAccess", 1);
    As(nullptr);
    EXPECT_EQ(Code([&] { ::NewDatabase(root); }), 13794);
    HDBFolder* closed = NewFolder("Closed");
    Grant(closed, 0);
    As(second);
    EXPECT_EQ(Code([&] { ::NewDatabase(closed); }), 13790);
    EXPECT_TRUE(CatalogueIDs().empty());
    ExpectFilesMatchCatalogue();
}

TEST_F(DBLifecycleTest, OpeningAMissingFileIs401AndAStoreWithoutDatabaseIs501)
{
    HSQLiteDatabase store;
    // No file was made for id 7, so the open itself fails.
    EXPECT_EQ(Code([&] { OpenDatabaseFile(store, 7, 1); }), 401);
    HSQLiteDatabase bare;
    // A sound store that was never given a "Database" object. It opens, but there is nothing in it
    // to work with, hence the other code.
    ASSERT_TRUE(bare.Create(StoreFile(8).c_str(), 3, nullptr));
    ASSERT_TRUE(bare.Commit(1) && bare.Close(nullptr));
    EXPECT_EQ(Code([&] { OpenDatabaseFile(store, 8, 1); }), 501);
}

TEST_F(DBLifecycleTest, VersionCheckLeavesTheCurrentStampsAnOlderAndRefusesANewer)
{
    // The stored version before the check, the code expected and the version afterwards. "10.10"
    // counts as older than "10.8", as it would when read as the decimal 10.1, and is stamped anew.
    // "9.0" is older too, although it would sort after "10.8" as text. "11.0" is refused and stays
    // as it was.
    struct Case {
        const char* stored;  // null: no "Version"
        int code;
        const char* after;
    };
    const Case cases[] = {
        {"10.8", -1, "10.8"}, {"9.0", -1, "10.8"}, {nullptr, -1, "10.8"}, {"11.0", 13766, "11.0"}, {"10.10", -1, "10.8"},
    };
    for (const Case& one : cases) {
        const uint32_t did = Create("Versioned");
        HObject* inner = GetDatabaseInner(did, 0);
        if (one.stored)
            inner->SetProperty("Version", one.stored);
        else
            inner->RemoveProperty("Version");
        // The check works on the file, so the changed version has to be written and the store
        // closed first.
        CommitAndCloseDatabase(did);
        EXPECT_EQ(Code([&] { CheckDatabaseFileVersion(did); }), one.code) << (one.stored ? one.stored : "none");
        // Read from disk again, so the case proves what was stored, also after the refusal.
        HSQLiteDatabase reader;
        const char* version = OpenDatabaseFile(reader, did, 1)->GetProperty("Version")->GetString();
        EXPECT_EQ(std::string(version ? version : ""), one.after) << (one.stored ? one.stored : "none");
        reader.Close(nullptr);
    }
}

TEST_F(DBLifecycleTest, AStampNamesTheInstallationAndTheDatabase)
{
    const uint32_t did = Create("Orders");
    // As with the version check, the store is written and closed before its file is stamped.
    CommitAndCloseDatabase(did);
    StampDatabaseFile(did);
    HSQLiteDatabase reader;
    HObject* inner = OpenDatabaseFile(reader, did, 1);
    EXPECT_EQ(inner->GetProperty("OriginalDID")->GetInt(), static_cast<int32_t>(did));
    EXPECT_TRUE(inner->GetProperty("SystemID")->GetString() != nullptr);
    reader.Close(nullptr);
}

// The reference files are written by Python's zipfile: to a stream that
// cannot seek it writes a data descriptor, to a file it does not.
TEST_F(DBLifecycleTest, HeaderCheckOfPackedDatabases)
{
    const std::string fixtures = QV_TEST_SOURCE_DIR "/db/fixtures/";
    const std::string shortFile = scratch / "short.dbmz";
    // Four bytes are the signature of a ZIP entry and nothing more, so the header is cut off. The
    // temporary stream closes at the end of the statement, which puts the bytes on disk before
    // they are read.
    std::ofstream(shortFile) << "PK\3\4";
    struct Case {
        std::string path;
        int answer;
    };
    // Just the streamed package answers 0. One written to a seekable file, a missing file, one
    // that is too short and a folder all answer 1, so the answer alone does not tell an unreadable
    // path from another kind of package.
    const Case cases[] = {
        {fixtures + "packed_streamed.dbmz", 0},
        {fixtures + "packed_seekable.dbmz", 1},
        {scratch / "missing.dbmz", 1},
        {shortFile, 1},
        {scratch.Path(), 1},
    };
    for (const Case& one : cases)
        EXPECT_EQ(CheckDatabaseFileHeader(one.path.c_str()), one.answer) << one.path;
}

TEST_F(DBLifecycleTest, ADeletedDatabaseKeepsItsStoreAndRecordsWhoAndWhen)
{
    const uint32_t did = Create("Orders");
    // Ends the creating request, so the deletion happens in a request of its own on a stored
    // database.
    CommitRequest();
    MarkDatabaseDeleted(did);
    EXPECT_EQ(IsDatabaseDeleted(did), 1);
    // The deletion is recorded on the catalogue entry and not in the database's own store.
    HObject* info = GetDatabase(did)->GetObject("DeleteInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(std::string(info->GetProperty("Name")->GetString()), "owner");
    // The set clock runs on at the real pace, so a slow machine may have
    // crossed a second since it was set.
    const int32_t stamp = info->GetProperty("TimeStamp")->GetTimeStamp();
    EXPECT_GE(stamp, kNow);
    EXPECT_LE(stamp, GetNow());
    CommitRequest();
    // Marking leaves both the entry and the file, so the two sides still match.
    ExpectFilesMatchCatalogue();
}

TEST_F(DBLifecycleTest, TheRecyclePeriodEndsAfterDustsDays)
{
    struct Case {
        int dusts;  // -1: no setting
        int32_t secondsAgo;
        int over;
    };
    // No setting and 0 both mean one day. The limit itself is still inside the period: with three
    // days, 259200 seconds are not over and 259201 are.
    const Case cases[] = {
        {-1, 86400, 0}, {-1, 86401, 1}, {0, 86400, 0}, {0, 86401, 1}, {3, 3 * 86400, 0}, {3, 3 * 86400 + 1, 1}, {3, 0, 0},
    };
    const uint32_t did = Create("Orders");
    HObject* systemObject = GetChildObject(db, "System", IFACE_TARGET, "Object");
    for (const Case& one : cases) {
        if (one.dusts < 0)
            systemObject->RemoveProperty("Dusts");
        else
            systemObject->SetProperty("Dusts", one.dusts);
        // The same database is marked again on each pass, and the new time has to replace the old
        // one for the case to hold.
        DeletedAt(did, kNow - one.secondsAgo);
        EXPECT_EQ(IsDeletePeriodOver(did), one.over) << one.dusts << " days, " << one.secondsAgo << " s ago";
    }
    // Once the mark is gone the period cannot be over, so a live database is not taken for one to
    // purge.
    GetDatabase(did)->RemoveObject("DeleteInfo");
    EXPECT_EQ(IsDeletePeriodOver(did), 0) << "not deleted";
}

TEST_F(DBLifecycleTest, DeletingPurgesTheDatabasesWhosePeriodIsOverAfterTheCommit)
{
    const uint32_t old = Create("Old");
    const uint32_t recent = Create("Recent");
    const uint32_t kept = Create("Kept");
    CommitRequest();
    HBasicString<> folder;
    // Makes the database's own folder, so that its removal can be checked along with the store's.
    GetDatabaseFolderPath(folder, old, true);
    // No "Dusts" is set, so one day applies: two days ago is over and one hour ago is not.
    DeletedAt(old, kNow - 2 * 86400);
    DeletedAt(recent, kNow - 3600);
    // Marks this database and, in the same call, purges those whose period has run out. The other
    // two are still entries, both of them marked as deleted.
    DeleteDatabase(databases, kept);
    EXPECT_EQ(CatalogueIDs(), (std::set<uint32_t>{recent, kept}));
    EXPECT_TRUE(fs::exists(StoreFile(old))) << "removed only after the commit";
    CommitRequest();
    EXPECT_FALSE(fs::exists(folder.GetText()));
    ExpectFilesMatchCatalogue();
    EXPECT_EQ(IsDatabaseDeleted(kept), 1);
}

TEST_F(DBLifecycleTest, PurgeRemovesTheEntryAndItsFilesAfterTheCommit)
{
    const uint32_t did = Create("Orders");
    CommitRequest();
    GetDatabaseInner(did, 0);  // its store open in the request
    // The database was not marked as deleted first; a purge does not need that.
    PurgeDatabase(databases, did);
    EXPECT_EQ(FindDatabase(did), nullptr);
    EXPECT_EQ(open.count(did), 0u) << "closed before its file goes";
    EXPECT_TRUE(fs::exists(StoreFile(did)));
    CommitRequest();
    ExpectFilesMatchCatalogue();
    // A second purge finds no entry and raises an error rather than passing silently.
    EXPECT_EQ(Code([&] { PurgeDatabase(databases, did); }), 501);
}

TEST_F(DBLifecycleTest, OnlyTheDatabasesAdministratorDeletesRestoresAndPurges)
{
    const uint32_t did = Create("Orders");
    // An "EditAccess" with an entry for the owner alone takes these rights from the second user;
    // without it nothing in this test would set the two apart.
    Entry(Grant(GetDatabase(did), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    CommitRequest();
    As(second);
    EXPECT_EQ(Code([&] { MarkDatabaseDeleted(did); }), 13776);
    EXPECT_EQ(IsDatabaseDeleted(did), 0);
    As(owner);
    // The owner's mark gives the second user something to restore and purge, so the refusals below
    // come from his rights and not from a missing deletion.
    MarkDatabaseDeleted(did);
    As(second);
    EXPECT_EQ(Code([&] { RestoreDatabase(root->GetID(), did); }), 13776);
    EXPECT_EQ(Code([&] { PurgeDatabase(databases, did); }), 13776);
    int more = 0;
    EXPECT_EQ(Code([&] { DeleteAllDatabases(more); }), 13776);
    // The refused restore must not have cleared the mark, and the purges must have queued nothing,
    // as the file count after the commit shows.
    EXPECT_EQ(IsDatabaseDeleted(did), 1);
    CommitRequest();
    ExpectFilesMatchCatalogue();
    EXPECT_EQ(CatalogueIDs().size(), 1u);
}

TEST_F(DBLifecycleTest, RestoringTakesTheDatabaseOutOfTheRecycleStateUnlessItsNameIsTaken)
{
    const uint32_t did = Create("Orders");
    GiveReminders(did);
    CommitRequest();
    MarkDatabaseDeleted(did);
    // A deleted database does not hold its name, so the twin can be made while the first one
    // waits.
    const uint32_t twin = Create("Orders");
    // The name is taken again by a live database in the target folder. The mark is still there
    // afterwards, so the restore is refused before it changes anything.
    EXPECT_EQ(Code([&] { RestoreDatabase(root->GetID(), did); }), 13701);
    EXPECT_EQ(IsDatabaseDeleted(did), 1);
    EXPECT_EQ(Code([&] { RestoreDatabase(999999, did); }), 501);
    // Renaming the twin frees the name, and the same restore then succeeds.
    GetDatabase(twin)->SetProperty("Name", "Orders (new)");
    RestoreDatabase(root->GetID(), did);
    EXPECT_EQ(IsDatabaseDeleted(did), 0);
    // The cloud mode hook is not set in this test, so restoring removes "Remind" but leaves its
    // parent "Notification".
    EXPECT_FALSE(HasRemindSettings(GetDatabaseInner(did, 0))) << "reminders are not kept here";
    EXPECT_NE(GetDatabaseInner(did, 0)->GetObject("Notification"), nullptr) << "the other notification settings stay";
    EXPECT_FALSE(IsInRemindDBs(did));
    CommitRequest();
    ExpectFilesMatchCatalogue();
}

TEST_F(DBLifecycleTest, TheHostedEditionListsDatabasesWithRemindersUpToFifty)
{
    // Switches on the mode in which databases with reminders are listed; the lambda captures
    // nothing, so it can serve as the plain hook function.
    GetDBShellHooks().isCloudMode = [] { return true; };
    const uint32_t plain = Create("Plain");
    EXPECT_EQ(AddToRemindDBs(GetDatabase(plain)), 0) << "no reminder settings";
    EXPECT_FALSE(IsInRemindDBs(plain));

    const uint32_t did = Create("Orders");
    GiveReminders(did);
    EXPECT_EQ(AddToRemindDBs(GetDatabase(did)), 1);
    // Adding a listed database again reports success without a second entry, as the count of 1
    // below confirms.
    EXPECT_EQ(AddToRemindDBs(GetDatabase(did)), 1) << "listed once";
    EXPECT_TRUE(IsInRemindDBs(did));
    auto* list = InterfaceOf<HCollection>(GetRemindDBs());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 1);

    // A restored database with reminders is listed again and keeps them.
    const uint32_t restored = Create("Restored");
    GiveReminders(restored);
    MarkDatabaseDeleted(restored);
    RestoreDatabase(root->GetID(), restored);
    EXPECT_TRUE(IsInRemindDBs(restored));
    EXPECT_TRUE(HasRemindSettings(GetDatabaseInner(restored, 0)));

    // Fills the list directly, past AddToRemindDBs, with bare catalogue entries. Two databases are
    // listed already, so 48 more bring it to 50.
    while (list->GetCount() < 50) {
        HPersist* entry = main.CreateObject(HDBDatabase::kClassName);
        ASSERT_EQ(databases->Add(entry), 1);
        ASSERT_EQ(list->Add(entry), 1);
    }
    const uint32_t late = Create("Late");
    GiveReminders(late);
    // The list is full, so the next database is refused with an error and not quietly left out.
    EXPECT_EQ(Code([&] { AddToRemindDBs(GetDatabase(late)); }), 13916);
    EXPECT_FALSE(IsInRemindDBs(late));
    // Whether the database is already listed is settled before the limit, so a full list does not
    // turn it away.
    EXPECT_EQ(AddToRemindDBs(GetDatabase(did)), 1) << "a listed one stays listed";
    // Files and catalogue are not compared here, as the entries used for filling have no stores.
    CommitRequest();
}

TEST_F(DBLifecycleTest, DeleteAllPurgesEveryDatabaseAndCommitsTheCatalogue)
{
    // Enough databases that the call must go through many in one run; its answer has to be the
    // full number.
    std::vector<uint32_t> ids;
    for (int i = 0; i < 23; ++i)
        ids.push_back(Create(("Db" + std::to_string(i)).c_str()));
    CommitRequest();
    // A guest meets the guest's refusal; the administrator needs a posted
    // form of his session.
    int more = -1;
    As(nullptr);
    EXPECT_EQ(Code([&] { DeleteAllDatabases(more); }), 10102);
    // The owner is current and the administrator flag is on, so the missing posted form is the
    // sole reason for the refusal.
    As(owner);
    system.admin = true;
    system.formPost = false;
    EXPECT_EQ(Code([&] { DeleteAllDatabases(more); }), 14011);
    EXPECT_EQ(CatalogueIDs().size(), 23u);
    system.formPost = true;
    EXPECT_EQ(DeleteAllDatabases(more), 23);
    // Set to -1 at the start, so 0 shows that the call wrote it: nothing is left for a further
    // call.
    EXPECT_EQ(more, 0);
    EXPECT_TRUE(CatalogueIDs().empty());
    CommitRequest();
    EXPECT_TRUE(StoreFilesOnDisk().empty());
}


// A store file as another request or installation hands it over: its inner
// object names users, addresses and links of the installation it came from.
class DBImportTest : public DBLifecycleTest {
protected:
    // Writes the source directly into a store, without the catalogue or the hooks, so the file
    // belongs to no database of this installation until it is imported.
    std::string MakeSource(const char* systemID, const char* file = "source.dbmx")
    {
        const std::string path = scratch / file;
        HSQLiteDatabase source;
        EXPECT_TRUE(source.Create(path.c_str(), 3, nullptr));
        auto* inner = dynamic_cast<HTarget*>(source.CreateObject("Object"));
        EXPECT_EQ(source.SetObject("Database", inner), 1);
        inner->SetProperty("Name", "Orders");
        inner->SetProperty("Type", "Sales");
        inner->SetProperty("Memo", "memo");
        inner->SetProperty("IconFile", "box.png");
        // Import compares this with the installation's own id to tell whether the file comes from
        // here.
        inner->SetProperty("SystemID", systemID);
        inner->SetProperty("Version", "10.8");
        inner->SetProperty("Template", 1);
        // Names the owner alone, so the second user is denied wherever the import keeps this
        // access object. The field below gets the same for its own access.
        Entry(Grant(inner, 0), owner, HDBBaseAccess::kRead);
        auto* fields = dynamic_cast<HContainerList*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "List"));
        HObject* field = source.CreateObject("Object");
        fields->Add(field);
        field->SetProperty("RFID", 5);
        Entry(Grant(field, 0), owner, HDBBaseAccess::kWrite);
        GetChildObject(inner, "MailRecord", IFACE_TARGET, "Object")->SetProperty("Password", "secret");
        HObject* notification = GetChildObject(inner, "Notification", IFACE_TARGET, "Object");
        notification->SetProperty("To", "a@example.com");
        GetChildObject(GetChildObject(inner, "Default", IFACE_TARGET, "Object"), "User", IFACE_TARGET, "Object");
        GetChildObject(notification, "Remind", IFACE_TARGET, "Object");
        auto* copiers =
            dynamic_cast<HContainerList*>(GetChildObject(inner, "RecordCopiers", IFACE_COLLECTION, "List"));
        copiers->Add(source.CreateObject("Object"));
        // The source must be committed and closed, or the import would open a file without these
        // objects.
        EXPECT_TRUE(source.Commit(1) && source.Close(nullptr));
        return path;
    }
    uint32_t Import(const std::string& source, bool keepSystem, bool keepReminders = false, bool keepLinks = false,
                    const std::string& folder = "")
    {
        // The last argument is the target folder, with 0 for the root, and an empty package folder
        // means that no record files come along.
        return ImportDatabaseFile(source.c_str(), folder.c_str(), keepSystem, keepReminders, keepLinks, 0);
    }
    static HObject* FirstField(HObject* inner)
    {
        // The source has a single field, so the head of the list is the one with "RFID" and its
        // own access.
        return InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetHead();
    }
    static int32_t CopierCount(HObject* inner)
    {
        return InterfaceOf<HCollection>(inner->GetObject("RecordCopiers"))->GetCount();
    }
};

TEST_F(DBImportTest, ImportingTheSameFileTwiceNamesTheSecondCopy)
{
    // Two source files are needed because each import queues its source for removal.
    const uint32_t first = Import(MakeSource("other", "a.dbmx"), false);
    const uint32_t second = Import(MakeSource("other", "b.dbmx"), false);
    EXPECT_EQ(std::string(GetDatabase(first)->GetProperty("Name")->GetString()), "Orders");
    // The first import keeps the name; the second finds it taken in the same folder and gets " -
    // 1" appended instead of being refused.
    EXPECT_EQ(std::string(GetDatabase(second)->GetProperty("Name")->GetString()), "Orders - 1");
    EXPECT_EQ(std::string(GetDatabase(first)->GetProperty("Type")->GetString()), "Sales");
    EXPECT_EQ(std::string(GetDatabase(first)->GetProperty("IconFile")->GetString()), "box.png");
    EXPECT_EQ(GetDatabaseParentFolder(second), root);
    // The source was marked as a template and the copy must not be. The reminders go as well,
    // since they were not asked for.
    EXPECT_TRUE(GetDatabaseInner(first, 0)->GetProperty("Template")->IsEmpty());
    EXPECT_FALSE(HasRemindSettings(GetDatabaseInner(first, 0)));
    CommitRequest();
    ExpectFilesMatchCatalogue();
    EXPECT_FALSE(fs::exists(scratch / "a.dbmx")) << "the source goes after the commit";
}

TEST_F(DBImportTest, OnlyTheAdministratorKeepsTheSettingsOfAFileFromThisInstallation)
{
    system.installationID = "here";
    struct Case {
        const char* stamped;
        bool keepSystem;
        bool admin;
        bool kept;
    };
    // All three conditions have to hold: the stamp equals "here", keeping is asked for and the
    // user is the administrator. An empty stamp does not count as this installation, and "HERE"
    // fails because the comparison respects case.
    const Case cases[] = {
        {"here", true, true, true},     {"here", true, false, false}, {"here", false, true, false},
        {"other", true, true, false},   {"", true, true, false},      {"HERE", true, true, false},
    };
    int n = 0;
    for (const Case& one : cases) {
        system.admin = one.admin;
        const uint32_t did = Import(MakeSource(one.stamped, ("s" + std::to_string(n++) + ".dbmx").c_str()), one.keepSystem);
        HObject* inner = GetDatabaseInner(did, 0);
        auto* access = dynamic_cast<HDBBaseAccess*>(inner->GetObject("Access"));
        auto* fieldAccess = dynamic_cast<HDBBaseAccess*>(FirstField(inner)->GetObject("Access"));
        const std::string label = std::string(one.stamped) + (one.keepSystem ? " keep" : "") + (one.admin ? " admin" : "");
        // The access object is there in both outcomes. Where the settings are not kept it must no
        // longer deny the second user, as the entries of the file do not apply here.
        EXPECT_EQ(access->IsDenied(HDBBaseAccess::kAll, second->GetID()) != 0, one.kept) << label;
        EXPECT_EQ(fieldAccess->IsDenied(HDBBaseAccess::kAll, second->GetID()) != 0, one.kept) << label;
        EXPECT_EQ(inner->GetObject("MailRecord") != nullptr, one.kept) << label;
        EXPECT_EQ(inner->GetObject("Notification") != nullptr, one.kept) << label;
        EXPECT_EQ(inner->GetObject("Default")->GetObject("User") != nullptr, one.kept) << label;
        // The list of copiers stays in place and is just emptied, so its count can be asked for in
        // either case.
        EXPECT_EQ(CopierCount(inner), one.kept ? 1 : 0) << label;
        EXPECT_EQ(FirstField(inner)->GetProperty("RFID")->IsEmpty(), !one.kept) << label;
    }
    CommitRequest();
    ExpectFilesMatchCatalogue();
}

TEST_F(DBImportTest, AForeignFileKeepsItsLinksAndNotificationsOnlyWhenAsked)
{
    // Reminders and links are asked for but the system settings are not. The mail settings, which
    // hold a password, have no option of their own and go regardless.
    const uint32_t did = Import(MakeSource("other"), false, true, true);
    HObject* inner = GetDatabaseInner(did, 0);
    EXPECT_EQ(FirstField(inner)->GetProperty("RFID")->GetInt(), 5);
    EXPECT_EQ(CopierCount(inner), 1);
    EXPECT_NE(inner->GetObject("Notification"), nullptr);
    EXPECT_EQ(inner->GetObject("MailRecord"), nullptr);
}

// A store whose notification condition and reminder name users, groups and
// an address of its installation beside the entries that name no one there.
std::string MakeSourceWithNotifyTargets(const std::string& path, const char* systemID, uint32_t user,
                                        uint32_t group)
{
    HSQLiteDatabase source;
    EXPECT_TRUE(source.Create(path.c_str(), 3, nullptr));
    auto* inner = dynamic_cast<HTarget*>(source.CreateObject("Object"));
    EXPECT_EQ(source.SetObject("Database", inner), 1);
    inner->SetProperty("Name", "Orders");
    inner->SetProperty("SystemID", systemID);
    inner->SetProperty("Version", "10.8");
    HObject* notification = GetChildObject(inner, "Notification", IFACE_TARGET, "Object");
    // Makes the named list under the condition and appends the values in the order given, an order
    // the later text comparison relies on.
    auto items = [](HObject* condition, const char* name, std::initializer_list<HValue> values) {
        auto* list = InterfaceOf<HVector>(GetChildObject(condition, name, IFACE_VECTOR, "Items"));
        for (const HValue& value : values)
            dynamic_cast<HValues*>(list)->Add(value);
    };
    const HValue userID = HValue().SetInt(static_cast<int32_t>(user));
    const HValue groupID = HValue().SetInt(static_cast<int32_t>(group));
    // Both lists get the same contents, so a clean-up that handled just one of them would be
    // noticed.
    for (const char* listName : {"Conditions", "Remind"}) {
        auto* list =
            InterfaceOf<HCollection>(GetChildObject(notification, listName, IFACE_COLLECTION, "DBNotificationConditionList"));
        HPersist* condition = source.CreateObject("DBNotificationCondition");
        EXPECT_NE(list, nullptr);
        EXPECT_NE(condition, nullptr);
        EXPECT_EQ(list->AddTail(condition), 1);
        items(condition, "UIDs", {userID});
        items(condition, "Addresses", {HValue().SetString("boss@other.example")});
        // Ids and words are mixed in one list, so the import has to choose item by item and cannot
        // simply drop the list.
        items(condition, "InternalUIDs", {userID, HValue().SetString("Creator"), groupID, HValue().SetString("F12")});
        items(condition, "MentionUIDs", {groupID, HValue().SetString("All")});
    }
    EXPECT_TRUE(source.Commit(1) && source.Close(nullptr));
    return path;
}

// The items of a list as text, joined by ",", "-" for no list.
std::string ItemTexts(HObject* condition, const char* name)
{
    // A missing condition and a missing list both give "-", while an empty list gives an empty
    // text. This tells a list that was removed from one that was just emptied.
    auto* list = InterfaceOf<HVector>(condition ? condition->GetObject(name) : nullptr);
    if (!list)
        return "-";
    std::string text;
    for (int32_t i = 0; i < list->GetCount(); ++i)
        text += std::string(i ? "," : "") + list->GetAt(i)->GetString();
    return text;
}

TEST_F(DBImportTest, AForeignFilesKeptNotificationsNameNoOneOfThisInstallation)
{
    system.installationID = "here";
    GetDBShellHooks().isCloudMode = [] { return true; };  // reminders are kept too
    // The ids in the source are those of a real user and a real group here. Kept from a foreign
    // file, such numbers would send its notifications to people they were not meant for.
    const std::string user = std::to_string(second->GetID());
    const std::string group = std::to_string(sales->GetID());
    const std::string allIDs = user + ",Creator," + group + ",F12";
    struct Case {
        const char* what;
        const char* stamped;
        bool keepSystem;
        bool admin;
        std::string uids, addresses, internal, mentions;
    } const cases[] = {
        {"another installation's file", "other", true, true, "-", "-", "Creator,F12", "All"},
        {"this installation's, kept by the administrator", "here", true, true, user, "boss@other.example", allIDs,
         group + ",All"},
        {"this installation's, not kept", "here", false, true, "-", "-", "Creator,F12", "All"},
    };
    int n = 0;
    for (const Case& c : cases) {
        system.admin = c.admin;
        const std::string source = MakeSourceWithNotifyTargets(scratch / ("t" + std::to_string(n++) + ".dbmx"),
                                                               c.stamped, second->GetID(), sales->GetID());
        const uint32_t did = Import(source, c.keepSystem, true, false);
        HObject* notification = GetDatabaseInner(did, 0)->GetObject("Notification");
        ASSERT_NE(notification, nullptr) << c.what;
        for (const char* listName : {"Conditions", "Remind"}) {
            auto* list = InterfaceOf<HCollection>(notification->GetObject(listName));
            ASSERT_NE(list, nullptr) << c.what << " " << listName;
            // The source has one condition in each list, so the head is all there is to compare.
            HObject* condition = list->GetHead();
            const std::string label = std::string(c.what) + " " + listName;
            EXPECT_EQ(ItemTexts(condition, "UIDs"), c.uids) << label;
            EXPECT_EQ(ItemTexts(condition, "Addresses"), c.addresses) << label;
            EXPECT_EQ(ItemTexts(condition, "InternalUIDs"), c.internal) << label;
            EXPECT_EQ(ItemTexts(condition, "MentionUIDs"), c.mentions) << label;
        }
    }
    CommitRequest();
    ExpectFilesMatchCatalogue();
}

TEST_F(DBImportTest, AFailedImportLeavesNoEntryAndNoStore)
{
    HSQLiteDatabase bare;
    // Opens as a store but has no "Database" object, which is the second of the two failing
    // sources below.
    ASSERT_TRUE(bare.Create((scratch / "bare.dbmx").c_str(), 3, nullptr) && bare.Commit(1) && bare.Close(nullptr));
    const std::string packageFolder = scratch / "package";
    fs::create_directories(packageFolder + "/Files");
    std::ofstream(packageFolder + "/Files/a.txt") << "a";
    struct Case {
        std::string source;
        int code;
    };
    const Case cases[] = {
        {scratch / "missing.dbmx", 401},
        {scratch / "bare.dbmx", 501},
    };
    for (const Case& one : cases) {
        // A package with record files is passed too, so a failure must undo its work even when
        // there are files to move.
        EXPECT_EQ(Code([&] { Import(one.source, true, false, false, packageFolder); }), one.code) << one.source;
        ExpectFilesMatchCatalogue();
        EXPECT_TRUE(CatalogueIDs().empty());
    }
    // The record files' folder cannot be made where a file is in the way.
    fs::create_directories(system.fileDirectory);
    // A plain file named "DB" stands where the folder "DB" for the record files would have to be
    // made, so the import fails late, after the store has been read and found good.
    std::ofstream(system.fileDirectory + "/DB") << "in the way";
    const std::string source = MakeSource("other");
    EXPECT_EQ(Code([&] { Import(source, true, false, false, packageFolder); }), 13982);
    EXPECT_TRUE(CatalogueIDs().empty());
    // The record files have to stay in the package, since there is no database left that they
    // could belong to.
    EXPECT_TRUE(fs::exists(packageFolder + "/Files/a.txt"));
    ExpectFilesMatchCatalogue();
    // A commit after the failed import works through whatever it left in the pending list, and the
    // two sides must still match.
    CommitRequest();
    ExpectFilesMatchCatalogue();
}

TEST_F(DBImportTest, TheRecordFilesOfAPackageMoveOnlyWithTheKeepSystemFlag)
{
    // The source is stamped "other" both times and the user is not the administrator, so the flag
    // alone decides about the record files.
    for (const bool keep : {false, true}) {
        const std::string packageFolder = scratch / (keep ? "kept" : "dropped");
        fs::create_directories(packageFolder + "/Files/5");
        std::ofstream(packageFolder + "/Files/5/a.txt") << "a";
        const uint32_t did = Import(MakeSource("other", keep ? "k.dbmx" : "d.dbmx"), keep, false, false, packageFolder);
        HBasicString<> target;
        GetDatabaseRecordFilesPath(target, did);
        EXPECT_EQ(fs::exists(std::string(target.GetText()) + "/5/a.txt"), keep);
        // The folder is gone from the package when kept, so the files are moved and not copied;
        // otherwise it is left where it was.
        EXPECT_EQ(fs::exists(packageFolder + "/Files"), !keep);
    }
}

// A database of this program's making, records and indexes included, handed
// over as a store file: URL values, defaults and customisation links of
// every kind of scheme, count buttons, app links, simple replies and a User
// field's list.
class DBImportRecordsTest : public DBImportTest {
protected:
    void SetUp() override
    {
        DBImportTest::SetUp();
        // Connects the index upkeep to value changes, so that values removed by an import also
        // reach the indexes. TearDown disconnects it again, as the binding is not part of the
        // fixture.
        BindIndexUpkeep();
        system.installationID = "here";
        // With the administrator flag on, the stamp alone decides whether the system settings are
        // kept, which is what these tests vary.
        system.admin = true;
    }
    void TearDown() override
    {
        SetValueIndexUpkeep(nullptr);
        DBImportTest::TearDown();
    }

    struct Link {
        const char* url;
        bool kept;
    };
    // Besides the plain forms there are spellings that a simple comparison of the first letters
    // would miss: mixed case, leading blanks and a tab inside the scheme. The position in this
    // list is also the position in `records`.
    static const std::vector<Link>& Links()
    {
        static const std::vector<Link> links = {
            {"javascript:alert(1)", false},
            {"JaVaScRiPt:alert(1)", false},
            {"data:text/html;base64,PHNjcmlwdD4=", false},
            {"  \tjavascript:alert(1)", false},
            {"jav\tascript:alert(1)", false},
            {"http://example.com/", true},
            {"https://example.com/?q=1", true},
            {"mailto:ann@example.com", true},
            {"ftp://ftp.example.com/pub", false},
            {"file:///srv/share/a.txt", false},
        };
        return links;
    }

    HDBField* AddField(HObject* inner, const char* type, bool indexed)
    {
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        // The field and its index are created in the store that holds the database, so they are
        // saved and copied with it.
        HDatabase* store = InterfaceOf<HPersist>(inner)->GetStore();
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Type", type);
        if (indexed) {
            field->SetProperty("Sort", 1);
            auto* index = dynamic_cast<HDBIndexMap*>(store->CreateObject(HDBIndexMap::kClassName));
            // The index is given its starting state before it is attached to the field; the
            // entries are added later, record by record.
            ReadPayload(index, IndexRecord(0, 0, 1, 2));
            EXPECT_EQ(field->SetObject("Index", index), 1);
        }
        return field;
    }
    // One record per link case, each also with a count, an app link and a
    // comment with a reply; one customisation link per case and a link to a
    // database, which has no "URL".
    std::string MakeSourceWithRecords(const char* systemID, const char* file)
    {
        // Made through the normal creation, so a catalogue entry "Links" stays behind beside the
        // imported copy, and comparisons of the catalogue have to count it.
        const uint32_t made = Create("Links");
        HObject* inner = GetDatabaseInner(made, 0);
        Grant(inner, HDBBaseAccess::kAll);
        inner->SetProperty("Name", "Links");
        inner->SetProperty("SystemID", systemID);
        HDBField* url = AddField(inner, "URL", true);
        HDBField* count = AddField(inner, "CountButton", true);
        HDBField* app = AddField(inner, "AppAddress", false);
        HDBField* user = AddField(inner, "User", false);
        // The ids are kept for the checks after the import. They work on the copy because fields
        // and records keep their ids in an imported store.
        urlField = url->GetID();
        countField = count->GetID();
        appField = app->GetID();
        userField = user->GetID();
        // The leading blank makes the default one of the harder spellings as well.
        url->SetProperty("Default", " javascript:alert(1)");
        dynamic_cast<HValues*>(GetChildObject(user, "UIDs", IFACE_VECTOR, "Items"))->Add(HValue().SetInt(7));
        HObject* customize = GetChildObject(inner, "Customize", IFACE_TARGET, "Object");
        auto* links = dynamic_cast<HContainerList*>(GetChildObject(customize, "Links", IFACE_COLLECTION, "List"));
        HDatabase* store = InterfaceOf<HPersist>(inner)->GetStore();
        HObject* toDatabase = store->CreateObject("Object");
        // Added before the others, so this link comes first in the result of CustomizeURLs.
        links->Add(toDatabase);
        toDatabase->SetProperty("DID", 3);
        // The helper runs once per source, and ids from the previous one must not mix with these.
        records.clear();
        for (const Link& one : Links()) {
            HObject* link = store->CreateObject("Object");
            links->Add(link);
            link->SetProperty("URL", one.url);
            HDBRecord* record = NewRecordInDatabase(inner, 0);
            record->SetValue(urlField, TextValue(one.url));
            record->SetValue(countField, HValue().SetInt(1));
            GetCountButtonUsers(record, countField)->Add(HValue().SetInt(static_cast<int32_t>(owner->GetID())));
            record->SetValue(appField, HValue().SetInt(42));
            // Both entries are added after the values are set, since an index entry is made from
            // the record's value.
            url->AddIndexEntry(record);
            count->AddIndexEntry(record);
            auto* comments = dynamic_cast<HContainerList*>(GetChildObject(record, "Comments", IFACE_COLLECTION, "List"));
            HObject* comment = store->CreateObject("Object");
            comments->Add(comment);
            dynamic_cast<HValues*>(GetChildObject(comment, "SimpleReplyUsers", IFACE_VECTOR, "Items"))
                ->Add(HValue().SetInt(static_cast<int32_t>(owner->GetID())));
            records.push_back(record->GetID());
        }
        // Writes and closes the store. Copying the file before this would miss the records.
        CommitRequest();
        const std::string path = scratch / file;
        // The import gets a copy because it removes its source after the commit, and the database
        // made here must keep its own file. The copy fails if the name exists, hence a new name
        // per source.
        fs::copy_file(StoreFile(made), path);
        return path;
    }

    // Loads the object by its id from the store of the imported database, so it shows the copy and
    // not the record it was made from.
    HObject* Record(uint32_t did, uint32_t id)
    {
        HDatabase* store = InterfaceOf<HPersist>(GetDatabaseInner(did, 0))->GetStore();
        int loadedNow = 0;
        int found = 0;
        return store->LoadObject(id, &loadedNow, &found);
    }
    bool HasValue(uint32_t did, uint32_t id, uint32_t fid)
    {
        const HValue* value = InterfaceOf<HRecord>(Record(did, id))->GetValue(fid);
        // No value and an empty value count alike, so the tests do not depend on how the import
        // clears one.
        return value && !value->IsEmpty();
    }
    HDBIndexMap* IndexOf(uint32_t did, uint32_t fid)
    {
        return dynamic_cast<HDBIndexMap*>(FindField(GetDatabaseInner(did, 0), fid)->GetObject("Index"));
    }
    // The field's index holds what a rebuild from the records makes.
    void ExpectIndexInStep(uint32_t did, uint32_t fid, const std::string& what)
    {
        // The entries are taken before the rebuild, which replaces them. There must be one for
        // each of the ten records, also where the import removed the value, so a cleared record
        // stays in the index as an empty one.
        const IndexEntries entries = EntriesOf(IndexOf(did, fid));
        EXPECT_EQ(entries.size(), records.size()) << what;
        RebuildFieldIndex(did, fid);
        EXPECT_EQ(EntriesOf(IndexOf(did, fid)), entries) << what;
    }
    std::vector<std::string> CustomizeURLs(uint32_t did)
    {
        std::vector<std::string> urls;
        HObject* customize = GetDatabaseInner(did, 0)->GetObject("Customize");
        for (HIterator* walk = InterfaceOf<HCollection>(customize->GetObject("Links"))->GetIterator(); walk->HasNext();) {
            const HValue* url = walk->GetNext()->GetProperty("URL");
            // A link without an address is shown as "(database)". Were an import to blank a
            // refused address and leave the link, a second "(database)" would turn up and the
            // comparison would fail.
            urls.push_back(url->IsEmpty() ? "(database)" : url->GetString());
        }
        return urls;
    }

    uint32_t urlField = 0;
    uint32_t countField = 0;
    uint32_t appField = 0;
    uint32_t userField = 0;
    std::vector<uint32_t> records;
};

TEST_F(DBImportRecordsTest, EveryImportKeepsOnlyLinksWithAnAllowedScheme)
{
    int n = 0;
    // A file from this installation gets the same treatment as a foreign one: addresses are
    // checked whatever the stamp and the rights.
    for (const char* stamped : {"here", "elsewhere"}) {
        const std::string source = MakeSourceWithRecords(stamped, ("links" + std::to_string(n++) + ".dbmx").c_str());
        const uint32_t did = Import(source, true);
        // Ends as four items: the database link, then the http, https and mailto addresses in
        // their old order.
        std::vector<std::string> expected = {"(database)"};
        for (size_t i = 0; i < Links().size(); ++i) {
            const Link& one = Links()[i];
            EXPECT_EQ(HasValue(did, records[i], urlField), one.kept) << stamped << " " << one.url;
            if (one.kept)
                expected.push_back(one.url);
        }
        EXPECT_EQ(CustomizeURLs(did), expected) << stamped;
        EXPECT_TRUE(FindField(GetDatabaseInner(did, 0), urlField)->GetProperty("Default")->IsEmpty()) << stamped;
        // Seven of the ten addresses are cleared, so the index has to have followed those changes
        // during the import.
        ExpectIndexInStep(did, urlField, stamped);
    }
    CommitRequest();
    ExpectFilesMatchCatalogue();
}

TEST_F(DBImportRecordsTest, OnlyAForeignFileLosesAppLinksCountButtonsRepliesAndUserLists)
{
    int n = 0;
    for (const char* stamped : {"here", "elsewhere"}) {
        // Keeping the system settings is asked for in both passes, so the difference in outcome
        // comes from the stamp.
        const bool foreign = std::string(stamped) != "here";
        const uint32_t did =
            Import(MakeSourceWithRecords(stamped, ("values" + std::to_string(n++) + ".dbmx").c_str()), true);
        for (uint32_t id : records) {
            HObject* record = Record(did, id);
            EXPECT_EQ(HasValue(did, id, appField), !foreign) << stamped;
            EXPECT_EQ(HasValue(did, id, countField), !foreign) << stamped;
            // The users who pressed a count button are kept in a list of their own, named after
            // the field's id. It has to go together with the value, or the names would outlive the
            // count.
            EXPECT_EQ(record->GetObject(("CountButtonUsers_" + std::to_string(countField)).c_str()) != nullptr,
                      !foreign)
                << stamped;
            HObject* comment = InterfaceOf<HCollection>(record->GetObject("Comments"))->GetHead();
            EXPECT_EQ(comment->GetObject("SimpleReplyUsers") != nullptr, !foreign) << stamped;
        }
        auto* users = InterfaceOf<HVector>(FindField(GetDatabaseInner(did, 0), userField)->GetObject("UIDs"));
        // Unlike the reply list, this one stays on the field and is emptied, so its count is 0 for
        // a foreign file.
        EXPECT_EQ(users->GetCount(), foreign ? 0 : 1) << stamped;
        // The count field's index changes for the foreign file alone, the one for addresses in
        // both passes.
        ExpectIndexInStep(did, countField, stamped);
        ExpectIndexInStep(did, urlField, stamped);
    }
    CommitRequest();
    ExpectFilesMatchCatalogue();
}

TEST_F(DBImportRecordsTest, AnImportThatFailsAfterTheCleanUpsLeavesNoEntryAndNoStore)
{
    const std::string source = MakeSourceWithRecords("elsewhere", "failing.dbmx");
    // Taken after the source was made, so it holds the "Links" entry and any further one would
    // come from the failed import.
    const std::set<uint32_t> before = CatalogueIDs();
    const std::string packageFolder = scratch / "package";
    fs::create_directories(packageFolder + "/Files");
    fs::create_directories(system.fileDirectory);
    // The import meets this obstacle when it comes to the record files, by which time values and
    // indexes have already been changed in the new store.
    std::ofstream(system.fileDirectory + "/DB") << "in the way";
    EXPECT_EQ(Code([&] { Import(source, true, false, false, packageFolder); }), 13982);
    // Checked before the request is ended: the import has to take back its own entry and store and
    // may not leave that to the abandoned request.
    EXPECT_EQ(CatalogueIDs(), before);
    ExpectFilesMatchCatalogue();
    AbandonRequest();
    ExpectFilesMatchCatalogue();
    EXPECT_TRUE(fs::exists(source)) << "a failed import keeps its source";
}

} // namespace
