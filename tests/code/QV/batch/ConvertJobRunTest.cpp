// The jobs "convertdb" and "convertdbx" as qv runs them on an installation
// made by the installation script, with block-format and SQLite stores
// written through the product's own store classes. Each converted store is
// checked with Python's sqlite3 module (SQLite's integrity_check and the
// row count) and read back through the store classes: the same ids, classes
// and contents as its source. Also: corrupt and empty sources stop the job
// before anything is converted, a failed conversion leaves the old files
// usable and no new file behind, the back-up and clean-up of the old files,
// "-rollback", the installer's status and heartbeat files, and "-odb" paths
// outside the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "SmallFileSystem.h"
#include "TXTools/collections/HDWordArray.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HPersist.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

// id -> "class|Account" of every object of an open store.
std::map<uint32_t, std::string> Contents(HDatabase& store)
{
    // Walks the store page by page: each ListIDs call starts one past the last id handled, and the
    // walk ends when a call fails or brings no ids. A listing that fails midway therefore gives a
    // shorter map, not an error.
    std::map<uint32_t, std::string> out;
    HDWordArray ids;
    // 64 bits wide, so that one past the highest 32-bit id does not wrap to 0 and start the walk
    // again.
    for (uint64_t next = 0;;) {
        // The array is reused, so it is emptied first; the size test below must see only what this
        // call put in.
        ids.SetSize(0);
        if (!store.ListIDs(ids, next, 500) || ids.GetSize() == 0)
            break;
        for (int32_t index = 0; index < ids.GetSize(); ++index) {
            const uint32_t id = ids.GetAt(index);
            HPersist* object = store.LoadObject(id, nullptr, nullptr);
            std::string text = object ? object->ClassName() : "<none>";
            if (object) {
                const HValue* account = object->GetProperty("Account");
                // A user gives "User|user0xxx...", an object without the property gives its class
                // and a bare bar, such as "Users|". A null text is turned into "" because a
                // std::string cannot be built from a null pointer.
                text += std::string("|") + (account && account->GetText() ? account->GetText() : "");
            }
            out[id] = text;
            next = static_cast<uint64_t>(id) + 1;
        }
    }
    return out;
}

// A store that does not open gives an empty map, which looks the same as a store without objects.
// Two failed opens would compare equal, so a test needs a size or row count check beside the
// comparison.
std::map<uint32_t, std::string> OdbContents(const std::string& path)
{
    HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
    if (!store.Open(path.c_str(), 1, nullptr))
        return {};
    auto out = Contents(store);
    store.Close();
    return out;
}

// The same walk for the SQLite form. Both functions return the same kind of map, so a block store
// and its converted store can be compared with a plain ==.
std::map<uint32_t, std::string> SQLiteContents(const std::string& path)
{
    HSQLiteDatabase store;
    if (!store.Open(path.c_str(), 1, nullptr, 10, nullptr))
        return {};
    auto out = Contents(store);
    store.Close(nullptr);
    return out;
}

// A store holding a "Users" collection of count users (none: only the root).
template <class Store>
void FillStore(Store& store, int count)
{
    // With a count of 0 not even the "Users" collection is made, which is what the empty-source
    // case of the tests needs.
    if (count == 0)
        return;
    HPersist* users = store.CreateObject("Users");
    // A fatal assertion leaves only this function; the caller goes on to its own Commit and Close.
    ASSERT_EQ(store.SetObject("Users", users), 1);
    for (int index = 0; index < count; ++index) {
        HPersist* user = store.CreateObject("User");
        // The 300 added characters give the stores a real size: 47 users hold over 14100 bytes of
        // account text. The full-disk test relies on this, as its limit of 12288 bytes must be
        // below the size of a converted store.
        user->SetProperty("Account", ("user" + std::to_string(index) + std::string(300, 'x')).c_str());
        InterfaceOf<HCollection>(users)->Add(user);
    }
}

// Two endings and four places below the data folder; a converted store's name is the old one plus
// "x", so d1.dbm becomes d1.dbmx. Tests pick entries by index (1 is the store in the message
// folder) and the status test counts on there being four, so changes here reach into them.
const char* const kOdbStores[] = {"tx5/data/a.odb", "tx5/data/message/m1.odb", "tx5/data/db/d1.dbm",
                                  "tx5/data/personal/p1.odb"};
// These are already in SQLite form and keep their names when "convertdbx" rebuilds them.
const char* const kSQLiteStores[] = {"tx5/data/b.odbx", "tx5/data/message/m2.odbx", "tx5/data/db/d2.dbmx"};

// GoogleTest makes a new fixture object for each test, so each has its own scratch folder and
// installation. The job runs there as a separate process: stores must be committed and closed
// before Job is called, and its results are read back from the files it leaves.
class ConvertJobRun : public ::testing::Test {
protected:
    // Done once for the suite, before a store in this process has to make or load an object by its
    // class name.
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        // A fatal failure inside MakeInstallation ends only that function; the wrapper makes it
        // end SetUp too, and GoogleTest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
    }
    std::string Home() const { return scratch.Path(); }
    std::string At(const std::string& relative) const { return Home() + "/" + relative; }
    // Leaves a committed and closed file behind, as another process opens it next. Missing parent
    // folders are made, so a test may name a store in a folder it has just removed.
    void MakeOdb(const std::string& relative, int count)
    {
        fs::create_directories(fs::path(At(relative)).parent_path());
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        ASSERT_TRUE(store.Create(At(relative).c_str(), 3, nullptr));
        FillStore(store, count);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close());
    }
    void MakeSQLite(const std::string& relative, int count)
    {
        fs::create_directories(fs::path(At(relative)).parent_path());
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(At(relative).c_str(), 3, nullptr));
        FillStore(store, count);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // The stores get 47, 54, 61 and 68 users. Different counts make a mix-up between two stores
    // visible, and all are above the 40 that the tests use as a lower bound.
    void MakeOdbStores()
    {
        int count = 40;
        for (const char* store : kOdbStores)
            MakeOdb(store, count += 7);
    }
    // The stores get 35, 40 and 45 users, different for the same reason as in MakeOdbStores.
    void MakeSQLiteStores()
    {
        int count = 30;
        for (const char* store : kSQLiteStores)
            MakeSQLite(store, count += 5);
    }
    // Runs the job to its end and returns its exit code and output. PATH is the only variable
    // handed over, so the job does not get the TZ of the test process. The tests that kill the job
    // cannot use this and start the program themselves.
    CgiResult Job(const char* name, const std::vector<std::string>& options)
    {
        std::vector<std::string> arguments = {"-x", name};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), 120);
    }
    // The log is named after the job. Tests that run a job repeatedly delete it in between where a
    // text from an earlier run could satisfy a later search.
    std::string Log(const char* name) const { return ReadWhole(Home() + "/" + name + ".log"); }
    // "ok <rows>" from Python's sqlite3.
    std::string Check(const std::string& relative)
    {
        // The script's line end is part of the result, so a store of 56 objects is compared with
        // "ok 56\n".
        return RunPythonReference("store_rows_recovering.py", At(relative));
    }
    // Every file below the data folder, with the hash of its bytes.
    std::map<std::string, size_t> DataFiles() const
    {
        // Keyed by full path, so one comparison of two snapshots finds added, removed and changed
        // files alike. The lock file is left out so that its coming or going does not count as a
        // change. The hashes are only meant to be compared within one run of the test program.
        std::map<std::string, size_t> out;
        for (const auto& item : fs::recursive_directory_iterator(Home() + "/tx5/data"))
            if (item.is_regular_file() && item.path().filename() != "maint.lock")
                out[item.path().string()] = std::hash<std::string>()(ReadWhole(item.path()));
        return out;
    }

    ScratchDirectory scratch;
};

} // namespace

namespace {

// The text key map of the older record form as an older program left it:
// its nodes in an order that is not byte order (a numeric collation, kind
// 4: "key9" before "key10"), its record the 8-byte form that reads as the
// legacy order. The record is rewritten by Python's sqlite3 module through
// the reference record reader (SQLite stores) or byte by byte at the
// record's place in the block file (block-format stores).
class LegacyMapStore {
public:
    // Enough keys for the tree to need several nodes, which the test using both store kinds
    // asserts, and with one to four digits, so that numeric order and byte order differ.
    static constexpr int kKeys = 1500;

    static std::string Key(int index) { return "key" + std::to_string(index); }

    // The order of steps matters: an empty map is saved, its record is switched to kind 4 in the
    // closed file, and only then are the keys added, so that Add places them in the old order. The
    // record is put into the 8-byte form last. On return the store is closed and nodeIDs holds the
    // ids of the map's nodes, for ExpectUpgraded.
    template <class Store>
    static void Make(Store& store, const std::string& path, bool odb, std::vector<uint32_t>& nodeIDs)
    {
        HValue account;
        uint32_t mapID = 0;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
        {
            HPersist* map = store.CreateObject(HStringMap::kClassName);
            ASSERT_EQ(store.SetObject("Names", map), 1);
            // Only the id is kept past Close; the map itself is fetched again by name after the
            // store is reopened.
            mapID = map->GetID();
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
        Rewrite(path, odb, mapID, false);
        ASSERT_TRUE(store.Open(path.c_str(), 3, nullptr, 10, nullptr));
        auto* map = dynamic_cast<HStringMap*>(store.GetObject("Names"));
        ASSERT_NE(map, nullptr);
        // Proves that the rewrite took effect. Otherwise the keys would go in under another order
        // and the test would not exercise the rebuild.
        ASSERT_EQ(map->GetComparisonKind(), 4);
        // Keys go in from the highest index down, so the order of the entries comes from the map's
        // comparison and not from the order of insertion.
        for (int index = kKeys - 1; index >= 0; --index) {
            HPersist* user = store.CreateObject("User");
            user->SetProperty("Account", Key(index).c_str());
            HValue key;
            key.SetString(Key(index).c_str());
            ASSERT_EQ(map->Add(key, user), 1) << index;
        }
        ASSERT_TRUE(store.Commit(1));
        // Tries every id up to the last one; ids without an object load as null and are passed
        // over. The nodes are told apart by their class name alone.
        for (uint32_t id = 1; id <= store.GetLastID(); ++id)
            if (HPersist* object = store.LoadObject(id, nullptr, nullptr);
                object && std::strcmp(object->ClassName(), "StringNode") == 0)
                nodeIDs.push_back(id);
        ASSERT_TRUE(store.Close(nullptr));
        // The file is edited directly, so this has to wait until the store is closed and will not
        // write the map's record again.
        Rewrite(path, odb, mapID, true);
    }

    // The map of a converted store: the current order, every key there and
    // found, in byte order, each with its own user; no node of the source.
    static void ExpectUpgraded(HSQLiteDatabase& store, const std::vector<uint32_t>& oldNodes)
    {
        auto* map = dynamic_cast<HStringMap*>(store.GetObject("Names"));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetComparisonKind(), HStringMap::kByteOrder);
        EXPECT_EQ(map->GetEntryCount(), kKeys);
        std::vector<std::string> expected;
        for (int index = 0; index < kKeys; ++index)
            expected.push_back(Key(index));
        // Byte order puts "key10", "key100" and "key1000" before "key2", unlike the numeric order
        // the source was built with.
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> walked;
        map->SetReverse(0);
        // The null key starts the walk at the first entry. If Seek finds nothing, walked stays
        // empty and the comparison below fails.
        if (map->Seek(HValue::GetNullValue(), 0))
            while (map->HasNextEntry())
                walked.push_back(map->GetRoot()->Next(nullptr)->GetKey().GetText());
        EXPECT_EQ(walked, expected);
        // The walk shows the order; this shows that a search by key also works in the new tree.
        // Every seventh key, 215 of the 1500, is looked up and its user loaded through the
        // converted store.
        for (int index = 0; index < kKeys; index += 7) {
            HValue key;
            key.SetString(Key(index).c_str());
            HStringItem* item = map->FindKey(key, nullptr);
            ASSERT_NE(item, nullptr) << Key(index);
            HPersist* user = item->GetObject(&store);
            ASSERT_NE(user, nullptr);
            const HValue* account = user->GetProperty("Account");
            EXPECT_EQ(std::string(account ? account->GetString() : ""), Key(index));
        }
        // The map must be built anew, not copied: ids that belonged to nodes of the source may not
        // exist in the converted store at all.
        for (const uint32_t id : oldNodes)
            EXPECT_FALSE(store.Contains(id)) << "old node " << id << " copied";
    }

private:
    // The map's record in the 16-byte form with comparison kind 4, or (older)
    // in the 8-byte form.
    static void Rewrite(const std::string& path, bool odb, uint32_t mapID, bool older)
    {
        // A script that prints nothing counts as failed. The map's id tells it which record to
        // change, and the last words choose between the two forms.
        if (!odb) {
            const std::string command = path + " " + std::to_string(mapID) + (older ? " older" : " kinds 1 4");
            ASSERT_NE(RunPythonScript(QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/text_map_record.py", command), "");
            return;
        }
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        ASSERT_TRUE(store.Open(path.c_str(), 1, nullptr));
        // The store is used only to find where the record lies and is closed before the file is
        // edited, so that the two do not work on the file at once.
        const int32_t position = store.GetRecordPosition(mapID);
        ASSERT_TRUE(store.Close());
        ASSERT_GT(position, 0);
        // The stream is flushed and closed when it goes out of scope, on each way out of this
        // function, so the next Open sees the changed bytes.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        std::string record(64, '\0');
        file.seekg(position);
        file.read(record.data(), static_cast<std::streamsize>(record.size()));
        // The form does not begin at the record's first byte, so its start is searched for within
        // the first 64 bytes. The length 4 must be given: the literal holds a zero byte, and
        // without the length the string would end after its first character.
        const size_t at = record.find(std::string("\x01\x00\xFE\xFF", 4));
        ASSERT_NE(at, std::string::npos);
        if (!older) {
            // The comparison kind is the last two bytes of the 16-byte form, low byte first. With
            // the record at 1000 and the form found at 12, the write goes to 1026.
            file.seekp(position + static_cast<std::streamoff>(at) + 14);
            file.write("\x04\x00", 2);
            return;
        }
        // Entry count and root id, then nothing: the rest of the block is padding.
        std::string form = record.substr(at + 8, 4) + record.substr(at + 4, 4) + std::string(8, '\0');
        // The new bytes are 4 + 4 + 8 = 16 long, exactly the size of the form they replace, so
        // nothing else in the block moves.
        file.seekp(position + static_cast<std::streamoff>(at));
        file.write(form.data(), static_cast<std::streamsize>(form.size()));
    }
};

} // namespace

TEST_F(ConvertJobRun, BlockStoresBecomeSQLiteStoresWithTheSameObjects)
{
    MakeOdbStores();
    std::map<std::string, std::map<uint32_t, std::string>> before;
    for (const char* store : kOdbStores) {
        before[store] = OdbContents(At(store));
        // Guards the later comparisons: a source that failed to open would give an empty map here.
        ASSERT_GT(before[store].size(), 40u) << store;
    }
    const CgiResult run = Job("convertdb", {});
    EXPECT_EQ(run.exitCode, 0) << run.output << Log("convertdb");
    const std::string log = Log("convertdb");
    EXPECT_NE(log.find("Check OK"), std::string::npos) << log;
    EXPECT_NE(log.find("Complete database convert"), std::string::npos) << log;
    for (const char* store : kOdbStores) {
        const std::string converted = std::string(store) + "x";
        // Two independent readers: Python's sqlite3 confirms the file's integrity and row count,
        // then the store classes compare the objects one by one.
        EXPECT_EQ(Check(converted), "ok " + std::to_string(before[store].size()) + "\n") << converted;
        EXPECT_EQ(SQLiteContents(At(converted)), before[store]) << converted;
        EXPECT_FALSE(fs::exists(At(store))) << "cleaned up: " << store;
        EXPECT_FALSE(fs::exists(At(converted) + ".convert-part"));
    }
    EXPECT_FALSE(fs::exists(Home() + "/tx5/data/maint"));
}

TEST_F(ConvertJobRun, SQLiteStoresAreRebuiltInPlace)
{
    MakeSQLiteStores();
    std::map<std::string, std::map<uint32_t, std::string>> before;
    for (const char* store : kSQLiteStores)
        before[store] = SQLiteContents(At(store));
    const CgiResult run = Job("convertdbx", {});
    EXPECT_EQ(run.exitCode, 0) << run.output << Log("convertdbx");
    for (const char* store : kSQLiteStores) {
        EXPECT_EQ(Check(store), "ok " + std::to_string(before[store].size()) + "\n") << store;
        EXPECT_EQ(SQLiteContents(At(store)), before[store]) << store;
        // The names a rebuild uses for the old and the new file while it swaps them; neither may
        // outlive a completed run.
        EXPECT_FALSE(fs::exists(At(store) + ".convert-old"));
        EXPECT_FALSE(fs::exists(At(store) + ".convert-new"));
    }
}

TEST_F(ConvertJobRun, OldFilesAreBackedUpOrKept)
{
    MakeOdbStores();
    // Read before the first run, because the second half of the test compares the backed-up file
    // with the same bytes.
    const std::string sourceBytes = ReadWhole(At(kOdbStores[1]));
    // "-nc" keeps the old files where they are.
    CgiResult run = Job("convertdb", {"-nc"});
    EXPECT_EQ(run.exitCode, 0) << Log("convertdb");
    EXPECT_EQ(ReadWhole(At(kOdbStores[1])), sourceBytes);
    EXPECT_TRUE(fs::exists(At(std::string(kOdbStores[1]) + "x")));

    // "-b" moves them into a dated folder, by their place below the data folder.
    for (const char* store : kOdbStores)
        fs::remove(At(std::string(store) + "x"));
    // With the converted stores deleted above, this removes what the first run recorded, so that
    // the second run starts from the sources alone.
    fs::remove(Home() + "/convertdb.made");
    const std::string backups = Home() + "/backups";
    fs::create_directories(backups);
    // The folder is given with a slash at its end here and without one in the test of the existing
    // backup folder, so both spellings are covered.
    run = Job("convertdb", {"-b", backups + "/"});
    EXPECT_EQ(run.exitCode, 0) << Log("convertdb");
    std::vector<fs::path> dated;
    for (const auto& item : fs::directory_iterator(backups))
        dated.push_back(item.path());
    ASSERT_EQ(dated.size(), 1u);
    // rfind with position 0 can match only at the start, so this is a test for the prefix; the
    // rest of the name depends on the clock.
    EXPECT_EQ(dated[0].filename().string().rfind("odbbackup", 0), 0u) << dated[0];
    EXPECT_EQ(ReadWhole(dated[0] / "message/m1.odb"), sourceBytes);
    EXPECT_FALSE(fs::exists(At(kOdbStores[1])));
    // The moved source must still open from its new place, and hold the same objects as the store
    // made from it.
    EXPECT_EQ(SQLiteContents(At(std::string(kOdbStores[1]) + "x")), OdbContents((dated[0] / "message/m1.odb").string()));
}

TEST_F(ConvertJobRun, CorruptOrEmptySourcesStopTheJobBeforeAnyConversion)
{
    struct Case {
        const char* what;
        void (*spoil)(const std::string& path);
        const char* expected;
    };
    const Case cases[] = {
        {"a commit that did not finish",
         [](const std::string& path) {
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             // Changes one of the first four bytes and leaves the records whole; the job must
             // refuse the store on its header alone.
             file.seekp(2);
             file.put('\x01');
         },
         "Loader failed : event=error_header, Miss committed."},
        {"a record overwritten",
         [](const std::string& path) {
             // Past the header and the first block: into the records.
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             const std::string junk(3000, '\x7f');
             // The 3000 bytes from offset 200 stay well inside the file: the store spoilt here has
             // 61 users and over 18300 bytes of account text.
             file.seekp(200);
             file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         },
         "Database corrupt: "},
        {"a cut file", [](const std::string& path) { fs::resize_file(path, 30); }, "Database corrupt: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from new stores and no log, so neither the damage nor the messages of
        // the case before can decide its result.
        fs::remove_all(Home() + "/tx5/data");
        fs::create_directories(Home() + "/tx5/data");
        fs::remove(Home() + "/convertdb.log");
        MakeOdbStores();
        // Only the third of four sound stores is spoilt; one bad file must be enough to stop the
        // job for all of them.
        c.spoil(At(kOdbStores[2]));
        const auto files = DataFiles();
        const CgiResult run = Job("convertdb", {});
        EXPECT_EQ(run.exitCode, 1);
        const std::string log = Log("convertdb");
        EXPECT_NE(log.find(c.expected), std::string::npos) << log;
        EXPECT_NE(log.find("Corrupt database(s) file found:"), std::string::npos) << log;
        EXPECT_NE(log.find("NG: " + At(kOdbStores[2])), std::string::npos) << log;
        // The absence of this line shows that the job checks all its sources before it begins with
        // the first conversion.
        EXPECT_EQ(log.find("Converting databases"), std::string::npos) << log;
        EXPECT_EQ(DataFiles(), files) << "nothing converted, nothing removed";
    }

    // A message store holding only its root object.
    fs::remove_all(Home() + "/tx5/data");
    fs::create_directories(Home() + "/tx5/data");
    fs::remove(Home() + "/convertdb.log");
    MakeOdbStores();
    // The other stores are sound and filled, so the refusal can only come from this one.
    MakeOdb("tx5/data/message/empty.odb", 0);
    const auto files = DataFiles();
    const CgiResult run = Job("convertdb", {});
    EXPECT_EQ(run.exitCode, 1);
    const std::string log = Log("convertdb");
    EXPECT_NE(log.find("Empty database(s) file found:"), std::string::npos) << log;
    EXPECT_NE(log.find("NG: " + At("tx5/data/message/empty.odb")), std::string::npos) << log;
    EXPECT_EQ(DataFiles(), files);
}

TEST_F(ConvertJobRun, ACorruptStoreWithASoundMirrorIsConvertedFromTheMirror)
{
    MakeOdbStores();
    const std::string store = At(kOdbStores[0]);
    const auto contents = OdbContents(store);
    // A mirror whose first four bytes say it matches.
    std::string bytes = ReadWhole(store);
    // The copy was read before the store is damaged below, so it holds all objects; its first four
    // bytes are cleared to mark it as matching.
    bytes[0] = bytes[1] = bytes[2] = bytes[3] = '\0';
    std::ofstream(store + ".mrr", std::ios::binary) << bytes;
    {
        // The inner block closes the stream, so the damage is on disk before the job starts.
        std::fstream file(store, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(2);
        file.put('\x01');
    }
    const CgiResult run = Job("convertdb", {});
    EXPECT_EQ(run.exitCode, 0) << Log("convertdb");
    EXPECT_NE(Log("convertdb").find("Notice: use mirror because mirror is valid: " + store + ".mrr"),
              std::string::npos);
    // The store itself can no longer be used, so equal contents here show that the mirror was the
    // source.
    EXPECT_EQ(SQLiteContents(store + "x"), contents);
    EXPECT_FALSE(fs::exists(store + ".mrr"));
}

TEST_F(ConvertJobRun, AFailedConversionLeavesTheOldFilesAndNoNewOne)
{
    MakeOdbStores();
    // A store of the target's name that the job did not make stops the
    // conversion of that file, and everything done before it is undone.
    std::ofstream(At("tx5/data/personal/p1.odbx"), std::ios::binary) << "not ours";
    // Taken with the foreign file already in place, so the comparison after the run also fails if
    // the rollback removes or overwrites it merely because its name ends in "x".
    const auto before = DataFiles();
    const CgiResult run = Job("convertdb", {});

    EXPECT_EQ(run.exitCode, 1);
    const std::string log = Log("convertdb");
    EXPECT_NE(log.find("Failed to convert, " + At("tx5/data/personal/p1.odb")), std::string::npos) << log;
    EXPECT_NE(log.find("Database files are rolled back"), std::string::npos) << log;
    EXPECT_EQ(DataFiles(), before) << "sources untouched, converted files removed, the foreign file kept";
    for (const char* store : kOdbStores)
        EXPECT_GT(OdbContents(At(store)).size(), 40u) << store;
}

TEST_F(ConvertJobRun, NoStoresAndTheOptionsThatFail)
{
    CgiResult run = Job("convertdb", {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(Log("convertdb").find("Database file does not exist or corrupted"), std::string::npos);
    // The same empty data folder is a failure for a plain run but a success with "-upgrade". The
    // last run of the test with the killed conversions depends on this difference.
    run = Job("convertdb", {"-upgrade"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Log("convertdb").find("No files are needed to convert"), std::string::npos);

    MakeOdbStores();
    const auto files = DataFiles();
    run = Job("convertdb", {"-c"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(Log("convertdb").find("Check OK"), std::string::npos);
    EXPECT_EQ(DataFiles(), files) << "a check changes nothing";

    // "-odb" takes only a block-format store below the data folder.
    const std::string outside = Home() + "/outside.odb";
    // A valid store, so that when it is refused the only reason can be where it lies.
    fs::copy_file(At(kOdbStores[0]), outside);
    // The link's own name is below the data folder but its target is not; the job has to judge the
    // resolved path.
    fs::create_symlink(outside, At("tx5/data/link.odb"));
    struct Case {
        std::vector<std::string> options;
        const char* expected;
    };
    // Three ways to reach the same outside store (directly, through the link, through "..") must
    // all be refused, as must missing files and options that lack their value.
    const Case cases[] = {
        {{"-odb"}, "Invalid parameter: -odb ()"},
        {{"-odb", Home() + "/missing.odb"}, "file is not found"},
        {{"-odb", outside}, "file is not ODB file"},
        {{"-odb", At("tx5/data/link.odb")}, "file is not ODB file"},
        {{"-odb", Home() + "/tx5/data/../../outside.odb"}, "file is not ODB file"},
        {{"-odb", At("tx5/data/b.txt")}, "file is not found"},
        {{"-b"}, "Invalid parameter: -backup ()"},
        {{"-l"}, "Invalid parameter: -l ()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        fs::remove(Home() + "/convertdb.log");
        run = Job("convertdb", c.options);
        EXPECT_EQ(run.exitCode, 1);
        // The options are read before the log is opened: the job writes the
        // error on its output.
        const std::string said = run.output + run.errorOutput + Log("convertdb");
        EXPECT_NE(said.find(c.expected), std::string::npos) << said;
    }
    // A refused store is neither converted nor cleaned up.
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(outside + "x"));

    // One named store alone.
    fs::remove(At("tx5/data/link.odb"));
    run = Job("convertdb", {"-odb", At(kOdbStores[0])});
    EXPECT_EQ(run.exitCode, 0) << Log("convertdb");
    EXPECT_TRUE(fs::exists(At(std::string(kOdbStores[0]) + "x")));
    // The stores that were not named are left out of both the conversion and the clean-up.
    EXPECT_TRUE(fs::exists(At(kOdbStores[1])));
    EXPECT_FALSE(fs::exists(At(std::string(kOdbStores[1]) + "x")));
}

TEST_F(ConvertJobRun, RollbackRemovesOnlyWhatTheJobMade)
{
    MakeOdbStores();
    // "-nc" keeps the sources, so that they are still there once the rollback has deleted the
    // converted stores.
    ASSERT_EQ(Job("convertdb", {"-nc"}).exitCode, 0) << Log("convertdb");
    const std::string foreign = At("tx5/data/other.odbx");
    // A valid SQLite store with a fitting name, made after the run. Neither its ending nor its
    // contents set it apart from the job's files, so the rollback has to know which ones it made.
    MakeSQLite("tx5/data/other.odbx", 3);
    const CgiResult run = Job("convertdb", {"-rollback"});

    EXPECT_EQ(run.exitCode, 0) << Log("convertdb");
    EXPECT_NE(Log("convertdb").find("Database files are rolled back"), std::string::npos);
    for (const char* store : kOdbStores) {
        EXPECT_FALSE(fs::exists(At(std::string(store) + "x"))) << store;
        EXPECT_TRUE(fs::exists(At(store)));
    }
    EXPECT_TRUE(fs::exists(foreign));
}

TEST_F(ConvertJobRun, TheInstallerSeesStatusLinesAndNoHeartbeatFileAfterwards)
{
    MakeOdbStores();
    CgiResult run = Job("convertdb", {"-install"});
    EXPECT_EQ(run.exitCode, 0) << Log("convertdb");
    std::string status = ReadWhole(Home() + "/convertdb.status");
    // One line per store and step, numbered from 1, and the end state.
    EXPECT_EQ(status.rfind("1\tCheck\t0\t", 0), 0u) << status;
    EXPECT_NE(status.find("5\tConvert\t0\t"), std::string::npos) << status;
    EXPECT_NE(status.find("9\tSuccess\r\n"), std::string::npos) << status;
    EXPECT_FALSE(fs::exists(Home() + "/convertdb.beat"));

    // The first run has converted and cleaned up the sources, so the second finds none and fails,
    // which gives the "Fail" state to look for.
    fs::remove(Home() + "/convertdb.status");
    run = Job("convertdb", {"-install"});
    EXPECT_EQ(run.exitCode, 1);
    status = ReadWhole(Home() + "/convertdb.status");
    EXPECT_NE(status.find("\tFail\r\n"), std::string::npos) << status;
    EXPECT_FALSE(fs::exists(Home() + "/convertdb.beat"));
}

TEST_F(ConvertJobRun, KilledAtAnyMomentNothingIsLostAndTheNextRunCompletes)
{
    MakeOdbStores();
    std::map<std::string, std::map<uint32_t, std::string>> before;
    for (const char* store : kOdbStores)
        before[store] = OdbContents(At(store));
    // A store whose map the conversion rebuilds: whole in its old form, or
    // converted with the map upgraded, at every moment.
    const std::string legacy = "tx5/data/names.odb";
    std::vector<uint32_t> oldNodes;
    {
        HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
        LegacyMapStore::Make(store, At(legacy), true, oldNodes);
    }
    // Make is a function of its own, so a fatal assertion in it does not end this test; it has to
    // be asked for here.
    ASSERT_FALSE(HasFatalFailure());
    const auto legacyBefore = OdbContents(At(legacy));
    // Source and converted store may both exist when the job dies between conversion and clean-up;
    // whichever is there must be whole. The ASSERT leaves only this lambda.
    const auto expectLegacyWhole = [&] {
        if (fs::exists(At(legacy))) {
            EXPECT_EQ(OdbContents(At(legacy)), legacyBefore);
        }
        if (!fs::exists(At(legacy + "x")))
            return;
        HSQLiteDatabase converted;
        ASSERT_TRUE(converted.Open(At(legacy + "x").c_str(), 1, nullptr, 10, nullptr));
        LegacyMapStore::ExpectUpgraded(converted, oldNodes);
        converted.Close(nullptr);
    };
    // The job is killed after 3, 10, 17 and so on up to 52 milliseconds. Nothing is reset between
    // the rounds, so each run also has to cope with what the killed one before it left.
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        if (child == 0) {
            // Started by hand because the test needs the process id to kill it. The array is
            // writable because the environment list takes non-const pointers.
            char path[] = "PATH=/usr/bin:/bin";
            char* environment[] = {path, nullptr};
            const std::string program = Home() + "/qv.cgi";
            execle(program.c_str(), program.c_str(), "-x", "convertdb", "-s", nullptr, environment);
            // Reached only when the program could not be started. _exit keeps this copy of the
            // test process from running exit handlers or flushing buffers it shares with the
            // parent.
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 7 * round));
        // The job may have ended by itself already. Its process id stays reserved until waitpid
        // collects it, so the signal cannot hit another process.
        kill(child, SIGKILL);
        // Waits until the job is really gone; only then do the files stand still for the checks
        // below.
        waitpid(child, nullptr, 0);
        // Every store is whole in one form or the other: a source that is
        // gone has its converted store in place.
        for (const char* store : kOdbStores) {
            const std::string converted = std::string(store) + "x";
            if (fs::exists(At(store)))
                EXPECT_EQ(OdbContents(At(store)), before[store]) << store;
            else
                ASSERT_TRUE(fs::exists(At(converted))) << store;
            if (fs::exists(At(converted))) {
                EXPECT_EQ(Check(converted), "ok " + std::to_string(before[store].size()) + "\n") << converted;
                EXPECT_EQ(SQLiteContents(At(converted)), before[store]) << converted;
            }
        }
        ASSERT_TRUE(fs::exists(At(legacy)) || fs::exists(At(legacy + "x")));
        expectLegacyWhole();
    }
    // "-upgrade" because a killed run may already have finished all the stores. A plain run would
    // then find no sources and exit with 1.
    const CgiResult last = Job("convertdb", {"-upgrade"});
    EXPECT_EQ(last.exitCode, 0) << Log("convertdb");
    EXPECT_FALSE(fs::exists(At(legacy)));
    expectLegacyWhole();
    for (const char* store : kOdbStores) {
        const std::string converted = std::string(store) + "x";
        EXPECT_FALSE(fs::exists(At(store))) << store;
        EXPECT_EQ(Check(converted), "ok " + std::to_string(before[store].size()) + "\n") << converted;
        EXPECT_EQ(SQLiteContents(At(converted)), before[store]) << converted;
        EXPECT_FALSE(fs::exists(At(converted) + ".convert-part"));
    }
}

TEST_F(ConvertJobRun, KilledDuringARebuildEveryStoreKeepsOrRegainsItsName)
{
    MakeSQLiteStores();
    std::map<std::string, std::map<uint32_t, std::string>> before;
    for (const char* store : kSQLiteStores)
        before[store] = SQLiteContents(At(store));
    // Ten rounds, with delays from 3 to 84 milliseconds, each starting from the state the last one
    // left.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const pid_t child = fork();
        if (child == 0) {
            char path[] = "PATH=/usr/bin:/bin";
            char* environment[] = {path, nullptr};
            const std::string program = Home() + "/qv.cgi";
            execle(program.c_str(), program.c_str(), "-x", "convertdbx", "-s", nullptr, environment);
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 9 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        for (const char* store : kSQLiteStores) {
            // Between the two renames the store has no name; the old and the
            // checked new file both hold its objects.
            const std::string old = std::string(store) + ".convert-old";
            // Falls back to the old file only when the store's own name is missing; the ASSERT
            // then fails if that is gone as well.
            const std::string named = fs::exists(At(store)) ? store : old;
            ASSERT_TRUE(fs::exists(At(named))) << store;
            EXPECT_EQ(SQLiteContents(At(named)), before[store]) << named;
        }
    }
    // This run has to put back names that a killed run left missing and clear away its temporary
    // files.
    const CgiResult last = Job("convertdbx", {});
    EXPECT_EQ(last.exitCode, 0) << Log("convertdbx");
    for (const char* store : kSQLiteStores) {
        EXPECT_EQ(Check(store), "ok " + std::to_string(before[store].size()) + "\n") << store;
        EXPECT_EQ(SQLiteContents(At(store)), before[store]) << store;
        EXPECT_FALSE(fs::exists(At(store) + ".convert-old"));
        EXPECT_FALSE(fs::exists(At(store) + ".convert-new"));
    }
}

TEST_F(ConvertJobRun, ARebuildStoppedBetweenItsRenamesIsCompletedByTheNextRun)
{
    MakeSQLiteStores();
    const std::string store = At(kSQLiteStores[1]);
    const auto contents = SQLiteContents(store);
    // As a run killed after its first rename leaves it: the old file moved
    // aside, the checked new one not yet in place.
    fs::copy_file(store, store + ".convert-new");
    // The copy above stands for the checked new file and has to be made first, as this rename
    // takes the store's name away.
    fs::rename(store, store + ".convert-old");
    const CgiResult run = Job("convertdbx", {});
    EXPECT_EQ(run.exitCode, 0) << Log("convertdbx");
    EXPECT_EQ(SQLiteContents(store), contents);
    EXPECT_EQ(Check(kSQLiteStores[1]), "ok " + std::to_string(contents.size()) + "\n");
    EXPECT_FALSE(fs::exists(store + ".convert-old"));
    EXPECT_FALSE(fs::exists(store + ".convert-new"));
}

TEST_F(ConvertJobRun, AFullDiskStopsTheConversionAndLeavesTheSourcesUntouched)
{
    MakeOdbStores();
    // The message folder on a small file system that the source fills up
    // but for a few kilobytes.
    const std::string folder = At("tx5/data/message");
    const std::string kept = Home() + "/m1.odb";
    fs::copy_file(At(kOdbStores[1]), kept);
    // The source is moved out of the folder first because a mount hides what the folder held; it
    // is copied back once the small file system is in place.
    fs::remove(At(kOdbStores[1]));
    SmallFileSystem small;
    // Mounting may not be possible where the test runs. The test then goes on with a limit on file
    // size in place of a full disk, and the expectations below depend on which of the two it was.
    const bool mounted = small.Mount(folder, "size=2m,mode=0755");
    RecordProperty("full_disk", small.Kind());
    fs::copy_file(kept, At(kOdbStores[1]));
    if (mounted) {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        // Writes 4096-byte blocks until the stream fails, that is until the file system is full.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
        filler.close();
        // Gives two blocks back: room to begin a new file, but not for the 54 users of this store
        // with their more than 16200 bytes of account text.
        fs::resize_file(folder + "/filler", fs::file_size(folder + "/filler") - 8192);
    }
    const auto before = DataFiles();
    // The fallback's limit is below the size of every converted store and
    // far above the job's log.
    const int exitCode = small.Run(12288, [&] { return Job("convertdb", {}).exitCode; });
    // All that is looked at in the message folder is gathered before Unmount, since its files are
    // out of reach afterwards. The expectations come later, on the saved values.
    const auto after = DataFiles();
    const bool sourceKept = ReadWhole(At(kOdbStores[1])) == ReadWhole(kept);
    bool partLeft = false;
    for (const char* store : kOdbStores)
        partLeft = partLeft || fs::exists(At(std::string(store) + "x.convert-part"));
    small.Unmount();
    EXPECT_EQ(exitCode, 1);
    const std::string log = Log("convertdb");
    // On the small file system only the message store runs out of room. The size limit applies in
    // all folders, so there the first store, a.odb, is the one that fails.
    EXPECT_NE(log.find("Failed to convert, " + (mounted ? At(kOdbStores[1]) : At(kOdbStores[0]))), std::string::npos)
        << log;
    // A write past the size limit fails with EFBIG, which SQLite reports as
    // a full disk or an I/O error.
    EXPECT_TRUE(log.find("full") != std::string::npos ||
                (!mounted && (log.find("I/O") != std::string::npos || log.find("large") != std::string::npos)))
        << "the cause is named: " << log;
    EXPECT_NE(log.find("Database files are rolled back"), std::string::npos) << log;
    EXPECT_TRUE(sourceKept);
    EXPECT_FALSE(partLeft);
    EXPECT_EQ(after, before) << "no new file stays, none of the old ones changed";
}

TEST_F(ConvertJobRun, ABackupFolderOfTheSameSecondFailsTheOptions)
{
    MakeOdbStores();
    const std::string backups = Home() + "/backups";
    // The dated folders of this second and the next few, as a run of the
    // same second made them (in this zone and in UTC, which the job runs in
    // without TZ).
    const time_t now = std::time(nullptr);
    // Covers the seconds now to now + 4 in both zones; the job has to read its clock within that
    // time. Where the local zone is UTC both names are the same, and create_directories accepts a
    // folder that exists.
    for (int ahead = 0; ahead < 5; ++ahead) {
        const time_t at = now + ahead;
        std::tm local {};
        for (const bool utc : {false, true}) {
            if (utc)
                gmtime_r(&at, &local);
            else
                localtime_r(&at, &local);
            char name[64];
            std::strftime(name, sizeof name, "odbbackup%Y%m%d%H%M%S", &local);
            fs::create_directories(backups + "/" + name);
        }
    }
    const auto files = DataFiles();
    const CgiResult run = Job("convertdb", {"-b", backups});
    EXPECT_EQ(run.exitCode, 1);
    const std::string said = run.output + run.errorOutput + Log("convertdb");
    // Only the start of the folder's name is compared, as it is not known which of the prepared
    // seconds the job met.
    EXPECT_NE(said.find("Backup directory already exists [" + backups + "/odbbackup"), std::string::npos) << said;
    EXPECT_EQ(DataFiles(), files);
}


TEST_F(ConvertJobRun, MapsOfTheOlderFormAreRebuiltInByteOrderWhileConverted)
{
    struct Case {
        const char* job;
        const char* source;
        const char* converted;
        bool odb;
    };
    // The block store gets a new name, the SQLite store keeps its own. The second source is called
    // names2 because names.odbx is still there from the first case.
    const Case cases[] = {
        {"convertdb", "tx5/data/names.odb", "tx5/data/names.odbx", true},
        {"convertdbx", "tx5/data/names2.odbx", "tx5/data/names2.odbx", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        std::vector<uint32_t> oldNodes;
        if (c.odb) {
            // The store object lives only in this branch, so it is gone before the job opens the
            // file.
            HOdbDatabase store(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize);
            LegacyMapStore::Make(store, At(c.source), true, oldNodes);
        } else {
            HSQLiteDatabase store;
            LegacyMapStore::Make(store, At(c.source), false, oldNodes);
        }
        ASSERT_FALSE(HasFatalFailure());
        // With a single node the test would show little about how a tree is rebuilt.
        ASSERT_GT(oldNodes.size(), 2u) << "a tree of several nodes";
        const CgiResult run = Job(c.job, {});
        ASSERT_EQ(run.exitCode, 0) << run.output << Log(c.job);
        // Only the "ok" is compared, not the row count: the map's nodes are made anew, so the
        // number of rows need not equal that of the source.
        EXPECT_EQ(Check(c.converted).rfind("ok ", 0), 0u);
        HSQLiteDatabase converted;
        ASSERT_TRUE(converted.Open(At(c.converted).c_str(), 1, nullptr, 10, nullptr));
        LegacyMapStore::ExpectUpgraded(converted, oldNodes);
        converted.Close(nullptr);
    }
}
