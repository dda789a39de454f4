// The optimiser on real store files below the data folder (a compaction
// that shrinks the file and leaves every object readable, "LastOptimize"
// only after a success, none for templates, the design right), and the
// housekeeping services: users by name, the retention days of deleted
// databases, the trimming of a numbered log and the process's user table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <type_traits>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/housekeeping/DBHousekeeping.h"
#include "QVObject/db/housekeeping/DBOptimizer.h"
#include "QVObject/db/housekeeping/HDBUserTable.h"
#include "db/StoreIntegrity.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"

namespace fs = std::filesystem;

namespace {

// The database "Orders" keeps its store in its real file, which the hooks
// open and close as the data system does.
class DBOptimizerTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        // The hooks are plain function pointers and cannot capture the fixture, so they reach it
        // through this static pointer. It must be set before the first hook runs.
        s_test = this;
        HBasicString<> path;
        // Copied into a std::string member, because path is a local buffer that ends with this
        // function.
        file = GetDatabaseFilePath(path, did);
        fs::create_directories(fs::path(file).parent_path());
        // Many records written and most deleted again leave free pages.
        for (int i = 0; i < 400; ++i) {
            // 400 texts of 2000 characters are about 800,000 characters. Once 380 are removed,
            // about 40,000 remain, so a compacted file is far below half its former size.
            HObject* filler = store->CreateObject("Object");
            ASSERT_EQ(static_cast<HTarget*>(store->GetRoot())->SetObject(("Filler" + std::to_string(i)).c_str(), filler), 1);
            filler->SetProperty("Text", std::string(2000, 'x').c_str());
        }
        // This commit has to come before the removal. Without it the fillers would never reach the
        // file, and there would be no free pages to win back.
        ASSERT_TRUE(store->Commit(1));
        for (int i = 0; i < 380; ++i)
            store->RemoveObject(("Filler" + std::to_string(i)).c_str());
        // A mark that is written along with the removals and read back by StoredName after the
        // compaction.
        inner->SetProperty("Name", "kept");
        ASSERT_TRUE(store->Commit(1));
        // The store is closed before its file is moved, so that no open connection goes on working
        // under the old name.
        ASSERT_TRUE(store->Close(nullptr));
        fs::rename(store->GetFileName().GetText(), file);
        // The base fixture gives up its own store for this database. From here tests reach the
        // database through Inner(), which opens the real file.
        stores.erase(did);
        HDBShellHooks& hooks = GetDBShellHooks();
        hooks.openDatabaseStore = &OpenFile;
        hooks.closeDatabase = &CloseFile;
        // An object's database is found by asking which of the open stores holds it, so an id is
        // known only while that store is open.
        hooks.getDatabaseID = [](HObject* object) { return IDOfStoreHolding(s_test->open, object); };
        As(owner);
    }
    void TearDown() override
    {
        // Stores that a test left open are closed before the base class tears down the
        // surroundings. Changes that were not committed are not written here.
        for (auto& [id, opened] : open)
            opened->Close(nullptr);
        open.clear();
        s_test = nullptr;
        DBOneDatabaseTest::TearDown();
    }
    HObject* Inner() { return GetDatabaseInner(did, 0); }
    // What the file holds, read by a store of its own once this process
    // has let it go.
    std::string StoredName()
    {
        // The commit and the close come first: the second store must read what is in the file, not
        // what this process still holds in memory.
        CommitAndCloseDatabase(did);
        HSQLiteDatabase reader;
        if (!reader.Open(file.c_str(), 1, nullptr, 1, nullptr))
            return "<unreadable>";
        const char* name = reader.GetObject("Database")->GetProperty("Name")->GetText();
        // The text belongs to the reader, which ends with this function; returning a std::string
        // copies it in time.
        return name ? name : "";
    }

    std::string file;
    // The stores opened through the hooks, by database id. The map owns them, and removing an
    // entry destroys the store and the objects reached through it.
    std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>> open;

private:
    // Answers the database object, or null when the file cannot be opened. A store that is already
    // open is handed out again whatever mode is asked for, so the first request decides between
    // mode 1 and the other opening.
    static HObject* OpenFile(uint32_t id, int mode)
    {
        auto& opened = s_test->open;
        if (auto found = opened.find(id); found != opened.end())
            return found->second->GetObject("Database");
        auto fileStore = std::make_unique<HSQLiteDatabase>();
        if (!fileStore->Open(s_test->file.c_str(), mode == 1 ? 1 : 2, nullptr, 1, nullptr))
            return nullptr;
        HObject* found = fileStore->GetObject("Database");
        // Moving the unique_ptr passes on ownership but leaves the store where it is, so the
        // object found before stays valid.
        opened[id] = std::move(fileStore);
        return found;
    }
    // Answers 0 when the database was not open and 1 when it was closed. It does not commit, so
    // the caller has to do that first.
    static int CloseFile(uint32_t id)
    {
        auto found = s_test->open.find(id);
        if (found == s_test->open.end())
            return 0;
        found->second->Close(nullptr);
        s_test->open.erase(found);
        return 1;
    }
    static inline DBOptimizerTest* s_test = nullptr;
};

// The compaction reports a failure whatever the file holds.
class FailingOptimizer : public HDBLibraryOptimizer {
public:
    // OptimizeDatabase calls this override, so the way it handles a failure can be tested on an
    // intact file.
    bool OptimizeFile(const char*, int) override { return false; }
};

// The order of the checks matters. The time stamp is read from the reopened store, then StoredName
// commits and closes it, and only then are the file's size and its integrity looked at from
// outside.
TEST_F(DBOptimizerTest, ADatabaseShrinksStaysWholeAndRecordsWhenItWasOptimised)
{
    Inner();  // held open for writing, as a request that looked at it first
    const auto before = fs::file_size(file);
    HDBLibraryOptimizer optimizer;
    EXPECT_TRUE(optimizer.OptimizeDatabase(did, 0));
    // The time recorded is that of the request, which the test can compare exactly.
    EXPECT_EQ(Inner()->GetProperty("LastOptimize")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(StoredName(), "kept");
    EXPECT_LT(fs::file_size(file), before / 2);
    EXPECT_EQ(IntegrityInPython(file), "ok");
}

TEST_F(DBOptimizerTest, TemplatesAndFailedAttemptsRecordNothing)
{
    // A template is compacted and the answer is true, yet no time is recorded; a tag of 0 means
    // the property has no value.
    EXPECT_TRUE(HDBTemplateOptimizer().OptimizeDatabase(did, 0));
    EXPECT_EQ(Inner()->GetProperty("LastOptimize")->GetTag(), 0);
    EXPECT_FALSE(FailingOptimizer().OptimizeDatabase(did, 0));
    EXPECT_EQ(Inner()->GetProperty("LastOptimize")->GetTag(), 0) << "only a compaction that succeeded counts";
}

TEST_F(DBOptimizerTest, AFileThatIsNoStoreIsLeftAsItWas)
{
    const std::string garbage = scratch / "garbage.dbmx";
    // The stream is a temporary and closes at the end of the statement, so all 8192 bytes are in
    // the file before the optimiser opens it.
    std::ofstream(garbage) << std::string(8192, 'g');
    EXPECT_FALSE(HDBOptimizer().OptimizeFile(garbage.c_str(), 0));
    EXPECT_EQ(fs::file_size(garbage), 8192u);
    // A path without a file is answered with false as well, not with an exception.
    EXPECT_FALSE(HDBOptimizer().OptimizeFile((scratch / "missing.dbmx").c_str(), 0));
}

TEST_F(DBOptimizerTest, OnlyTheDesignerOptimises)
{
    // The design right is given to the owner alone, so the second user is signed in but has no
    // right to optimise.
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    struct Actor {
        HObject* user;
        int code;
    } actors[] = {{nullptr, 10102}, {second, 13776}};
    for (const Actor& actor : actors) {
        As(actor.user);
        EXPECT_EQ(ThrownCode([&] { HDBLibraryOptimizer().OptimizeDatabase(did, 0); }), actor.code);
        // A refused attempt must leave no time behind, just like a failed one.
        EXPECT_EQ(Inner()->GetProperty("LastOptimize")->GetTag(), 0);
    }
}

class DBHousekeepingTest : public DBTest {
protected:
    // Starts as an administrator, since SetDusts and TrimLogs refuse others with 10104. Tests of
    // that refusal switch the flag off themselves.
    void SetUp() override
    {
        DBTest::SetUp();
        As(owner);
        system.admin = true;
    }
    // Files an entry with a date under the given number. The "Logs" map is made if the holder has
    // none, so it can be called right after the map was removed.
    HTarget* Log(HTarget* holder, int32_t number, int year, int month, int day)
    {
        HMap* logs = InterfaceOf<HMap>(GetChildObject(holder, "Logs", IFACE_MAP, "DWordMap"));
        auto* entry = dynamic_cast<HTarget*>(main.CreateObject("Object"));
        HDate date{};
        date.Set(year, month, day);
        entry->SetProperty("Date", HValue().SetDate(date));
        EXPECT_EQ(logs->Add(HValue().SetInt(number), entry), 1);
        return entry;
    }
    // Hands out the same "Syslog" object each time and sets only its two numbers. Logs filed
    // earlier stay, and a pointer from an earlier call sees the new numbers.
    HTarget* Holder(int32_t top, int32_t last)
    {
        auto* holder = dynamic_cast<HTarget*>(GetChildObject(main.GetRoot(), "Syslog", IFACE_TARGET, "Object"));
        holder->SetProperty("TopNumber", top);
        holder->SetProperty("LastNumber", last);
        return holder;
    }
    static HDate Day(int year, int month, int day)
    {
        HDate date{};
        date.Set(year, month, day);
        return date;
    }
    // The holder must have its "Logs" map, since the result of the lookup for it is used without a
    // check.
    static bool HasLog(HTarget* holder, int32_t number)
    {
        return InterfaceOf<HMap>(holder->GetObject("Logs"))->Lookup(HValue().SetInt(number)) != nullptr;
    }
};

TEST_F(DBHousekeepingTest, UsersAreFoundByNameWithoutRegardToLetterCase)
{
    EXPECT_EQ(FindDatabaseUserByName("SECOND"), second);
    EXPECT_EQ(FindDatabaseUserByName("owner"), owner);
    EXPECT_EQ(FindDatabaseUserByName("nobody"), nullptr);
    // An empty name matches no user and does not fall back to the first one.
    EXPECT_EQ(FindDatabaseUserByName(""), nullptr);
    EXPECT_EQ(CountSystemUsers(), 3);
}

TEST_F(DBHousekeepingTest, TheUserTableIsOneObjectOfTheProcessWithoutState)
{
    // Checked by the compiler: adding a data member to the table would break the build here.
    static_assert(std::is_empty_v<HDBUserTable>);
    EXPECT_EQ(&GetDBUserTable(), &GetDBUserTable());
}

TEST_F(DBHousekeepingTest, RetentionDaysReadAsAtLeastOne)
{
    EXPECT_EQ(GetDusts(), 1) << "a new installation";
    // Reading the days must not write to the database, so a missing "System" object stays missing
    // and the default of 1 is answered.
    EXPECT_EQ(db->GetObject("System"), nullptr) << "reading makes nothing";
    // Values below 1 read as 1: -5 and 0 both give 1, while 30 stays 30.
    struct Case {
        int32_t stored;
        int32_t read;
    } cases[] = {{30, 30}, {0, 1}, {-5, 1}, {1, 1}};
    for (const Case& c : cases) {
        SetDusts(c.stored);
        EXPECT_EQ(GetDusts(), c.read) << c.stored;
    }
    struct Actor {
        HObject* user;
        bool admin;
        bool post;
        int code;
    } actors[] = {{nullptr, false, true, 10102}, {owner, false, true, 10104}, {owner, true, false, 14011}};
    // The first actor lacks both a user and the admin flag and gets 10102, so the user is checked
    // before the flag. The table above ended with 1, so reading 1 after each refusal shows that 99
    // was not stored.
    for (const Actor& actor : actors) {
        As(actor.user);
        system.admin = actor.admin;
        system.formPost = actor.post;
        EXPECT_EQ(ThrownCode([] { SetDusts(99); }), actor.code);
        EXPECT_EQ(GetDusts(), 1);
    }
}

// Trimming goes up from "TopNumber", removes logs dated on or before the day given, and moves the
// number on. For 1 February 2021 logs 1 and 2 go and the top becomes 3. For 2030 it removes 1 to
// 3, finds no log 4 and stops there with top 4, so 5 and 6 stay though they are older.
TEST_F(DBHousekeepingTest, LogsAreTrimmedFromTheOldestUpToTheDateOrAGap)
{
    struct Case {
        const char* what;
        HDate date;
        int32_t top;
        std::vector<int32_t> kept;
    } cases[] = {
        {"before the oldest", Day(2020, 1, 1), 1, {1, 2, 3, 5, 6}},
        {"the second's day", Day(2021, 2, 1), 3, {3, 5, 6}},
        {"after all: stops at the gap", Day(2030, 1, 1), 4, {5, 6}},
    };
    for (const Case& c : cases) {
        HTarget* holder = Holder(1, 6);
        // The holder is the same object in each case, so the logs left by the case before are
        // cleared.
        holder->RemoveObject("Logs");
        Log(holder, 1, 2021, 1, 1);
        Log(holder, 2, 2021, 2, 1);
        Log(holder, 3, 2021, 3, 1);
        Log(holder, 5, 2019, 1, 1);  // older, but after the gap
        Log(holder, 6, 2019, 1, 1);
        TrimLogs(holder, c.date);
        EXPECT_EQ(holder->GetProperty("TopNumber")->GetInt(), c.top) << c.what;
        std::vector<int32_t> kept;
        for (int32_t number = 1; number <= 6; ++number)
            if (HasLog(holder, number))
                kept.push_back(number);
        EXPECT_EQ(kept, c.kept) << c.what;
    }
    HTarget* empty = Holder(0, 6);
    // A top number of 0 means that no log has been numbered yet, and nothing moves although the
    // last number is 6.
    TrimLogs(empty, Day(2030, 1, 1));
    EXPECT_EQ(empty->GetProperty("TopNumber")->GetInt(), 0);
    // Numbers that run backwards, or a holder without logs, trim nothing.
    HTarget* backwards = Holder(5, 4);
    TrimLogs(backwards, Day(2030, 1, 1));
    EXPECT_EQ(backwards->GetProperty("TopNumber")->GetInt(), 5);
    // Log 5 is left over from the last case of the table; it has to survive because the top number
    // 5 lies beyond the last number 4.
    EXPECT_TRUE(HasLog(backwards, 5));
    backwards->RemoveObject("Logs");
    // This resets the numbers of the same object that backwards points to. The range is now valid
    // but there is no "Logs" map, so the top stays at 1.
    Holder(1, 6);
    TrimLogs(backwards, Day(2030, 1, 1));
    EXPECT_EQ(backwards->GetProperty("TopNumber")->GetInt(), 1);
    // A null holder is accepted and nothing happens.
    TrimLogs(nullptr, Day(2030, 1, 1));
    system.admin = false;
    HTarget* holder = Holder(1, 1);
    Log(holder, 1, 2000, 1, 1);
    EXPECT_EQ(ThrownCode([&] { TrimLogs(holder, Day(2030, 1, 1)); }), 10104);
    // The right is checked before the first log is removed, so a refused call leaves the log in
    // place.
    EXPECT_TRUE(HasLog(holder, 1));
}

} // namespace
