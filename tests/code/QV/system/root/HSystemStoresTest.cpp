// Stores closed within a request, and the hosted edition's main store read
// from a copy in memory: what was committed stays, what the copy holds
// never reaches the file (Python's sqlite3 reads the file before and after).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/DataSystemFixture.h"
#include "PythonReference.h"
#include "QV/system/settings/HSystemLogic.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Runs whole requests against real store files and compares what the request saw with what the
// files hold afterwards. Each test passes its steps to RunRequest as a callback, records
// observations with Note, and then checks the returned code, the notes and the file. One group
// closes stores by name through HSystemLogic::CloseStore, the other swaps the main store for a
// copy in memory. A digest of the main store's file, taken before and after the request, shows
// whether anything reached it.
class SystemStores : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({{"SchemeVer", 12}}, {"ann"});
    }
    std::string MainStorePath() const { return scratch / "tx5/data/quaden.odbx"; }
    std::string MainStoreDigest() { return RunPythonReference("store_digest.py", MainStorePath()); }
    // The cast result is dereferenced at once, so a server of type HServer must exist; the tests
    // call this inside a request callback.
    static void SetHosted(bool on) { dynamic_cast<HServer*>(GetServer())->GetSettings().cloud = on; }
    static int ConfigValue(HSQLiteDatabase& store, const char* name)
    {
        HObject* config = store.GetObject("Config");
        // No version used here is negative, so -1 clearly means that the store has no Config
        // object.
        return config ? config->GetProperty(name)->GetInt() : -1;
    }
    void MakeCalendarStore()
    {
        std::filesystem::remove(scratch / "tx5/data/calendar.odbx");
        HSQLiteDatabase calendar;
        // A failed ASSERT leaves this helper but not the test that called it, so the calling test
        // still runs on.
        ASSERT_TRUE(calendar.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(calendar.SetObject("Calendar", calendar.CreateObject("Object")), 1);
        ASSERT_TRUE(calendar.Commit(1));
        ASSERT_TRUE(calendar.Close(nullptr));
    }
    // "Committed,Later" as the calendar store's file holds them.
    std::string CalendarValues()
    {
        // A property that was not stored reads as 0, so a dropped "Later" shows up as "1,0". The
        // Calendar object itself must exist, as it is used without a check.
        return ReadStore("calendar.odbx", [](HSQLiteDatabase& store) {
            HObject* root = store.GetObject("Calendar");
            return std::to_string(root->GetProperty("Committed")->GetInt()) + "," +
                   std::to_string(root->GetProperty("Later")->GetInt());
        });
    }
};

} // namespace

TEST_F(SystemStores, AClosedStoreKeepsWhatWasCommittedAndDropsTheRest)
{
    MakeCalendarStore();
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
        // A GET would open the store read-only, and the mode can no longer be changed once
        // GetObject has opened it.
        system.SetStoreMode("Calendar", HGeneralSystemLayer::kWriteMode);
        HObject* calendar = system.GetObject("Calendar");
        ASSERT_NE(calendar, nullptr);
        calendar->SetProperty("Committed", 1);
        ASSERT_TRUE(system.GetStore("Calendar")->Commit(1));
        // Set after the commit, so the close has one uncommitted change to drop while "Committed"
        // is already in the file.
        calendar->SetProperty("Later", 1);
        EXPECT_EQ(HSystemLogic::CloseStore("calendar", 0), 1);
        EXPECT_FALSE(system.GetStore("Calendar")->IsOpen());
        // A closed application store opens again when it is asked for.
        HObject* again = system.GetObject("Calendar");
        // The value is read through the object looked up after the close; the earlier pointer
        // belongs to the closed store.
        Note(again ? std::to_string(again->GetProperty("Committed")->GetInt()) : "gone");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "1\n");
    EXPECT_EQ(CalendarValues(), "1,0");
}

// A POST's stores commit together when it succeeds: closing one midway
// would commit the others early and drop its own later changes.
TEST_F(SystemStores, APostClosesNothingAndKeepsAllItChanged)
{
    MakeCalendarStore();
    const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
        HObject* calendar = system.GetObject("Calendar");
        // Looking up Config opens the main store, so that the refusal to close it below concerns a
        // store that is really open.
        HObject* config = system.GetObject("Config");
        if (!calendar || !config)
            return Note("missing");
        calendar->SetProperty("Committed", 1);
        system.GetStore("Calendar")->Commit(1);
        calendar->SetProperty("Later", 1);
        // Each refused close gives 0, which makes the note "00".
        Note(std::to_string(HSystemLogic::CloseStore("calendar", 0)) + std::to_string(HSystemLogic::CloseStore("Quaden", 0)));
        Note(system.GetStore("Calendar")->IsOpen() && system.GetMainStore().store.IsOpen() ? "open" : "closed");
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "00\nopen\n");
    EXPECT_EQ(CalendarValues(), "1,1");
}

TEST_F(SystemStores, TheClosedMainStoreStaysClosedAndNobodyIsLoggedIn)
{
    const std::string before = MainStoreDigest();
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
        system.LogIn(userIDs["ann"]);
        // Checked before the close, so that the null user noted afterwards can be put down to the
        // close itself.
        ASSERT_NE(system.GetLoginUser(), nullptr);
        EXPECT_EQ(HSystemLogic::CloseStore("QUADEN", 0), 1);
        // Asking for Config does not open the main store again, unlike the Calendar store in the
        // first test.
        Note(std::to_string(system.GetLoginUser() != nullptr) + " " + std::to_string(system.GetObject("Config") != nullptr) +
             " " + std::to_string(system.GetMainStore().store.IsOpen()));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "0 0 0\n");
    EXPECT_EQ(MainStoreDigest(), before);
}

TEST_F(SystemStores, NamesThatCloseNothing)
{
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
        ASSERT_TRUE(system.CreateDatabaseStoreFile(7));
        ASSERT_NE(system.GetDatabaseObject(7, -1), nullptr);
        // The row order matters: number 8 has no open store, number 7 closes once and gives 1, and
        // the repeated row gives 0 because it is already closed.
        const struct {
            const char* name;
            uint32_t dbid;
            int expected;
        } cases[] = {
            {"", 0, 0},       {nullptr, 0, 0}, {"Nothing", 0, 0}, {"Library", 0, 0},
            {"library", 8, 0}, {"Library", 7, 1}, {"Library", 7, 0},
        };
        for (const auto& c : cases)
            EXPECT_EQ(HSystemLogic::CloseStore(c.name, c.dbid), c.expected) << (c.name ? c.name : "null") << c.dbid;
    });
    EXPECT_EQ(code, 0);
}

// A change to the copy is seen for the rest of the request, the request
// commits cleanly, and the file is what it was.
TEST_F(SystemStores, TheInMemoryMainStoreWritesNothingToTheFile)
{
    const std::string before = MainStoreDigest();
    // Two failed digests could be equal to each other, so the first must be a real one before the
    // comparison means anything.
    ASSERT_EQ(before.rfind("ok ", 0), 0u) << before;
    const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
        SetHosted(true);
        // The login has to come before the reopen, which throws 101 when nobody is logged in.
        system.LogIn(userIDs["ann"]);
        HSystemLogic::ReopenMainStoreInMemory();
        HSQLiteDatabase& main = system.GetMainStore().store;
        // Fetched after the reopen: the login carries over to the copy, and the ID noted below
        // shows that it is still the same user.
        HObject* user = system.GetLoginUser();
        system.GetObject("Config")->SetProperty("SchemeVer", 99);
        user->SetProperty("Name", "changed");
        Note(std::to_string(main.IsInMemory()) + " " + std::to_string(user->GetID() == userIDs["ann"]) + " " +
             std::to_string(ConfigValue(main, "SchemeVer")));
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Notes(), "1 1 99\n");
    EXPECT_EQ(MainStoreDigest(), before);
}

TEST_F(SystemStores, TheInMemoryReopenRefusesOrDeclines)
{
    // Code 0 with inMemory false is a quiet decline that keeps the file store in use; 101 is an
    // exception that fails the request.
    const struct {
        const char* what;
        bool hosted;
        bool writing;
        bool login;
        int code;
        bool inMemory;
    } cases[] = {
        {"outside the hosted edition", false, false, true, 0, false},
        {"store open for writing", true, true, true, 101, false},
        {"nobody logged in", true, false, false, 101, false},
    };
    for (const auto& c : cases) {
        // Notes are kept in a file, so those of the row before must go first.
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            SetHosted(c.hosted);
            if (c.writing)
                system.GetMainStore().mode = HGeneralSystemLayer::kWriteMode;
            if (c.login)
                system.LogIn(userIDs["ann"]);
            else
                ASSERT_NE(system.GetObject("Config"), nullptr);
            // The store's state is noted on both paths, and the exception is thrown on so that
            // RunRequest still reports its code.
            try {
                HSystemLogic::ReopenMainStoreInMemory();
            } catch (...) {
                Note(std::to_string(system.GetMainStore().store.IsInMemory()));
                throw;
            }
            Note(std::to_string(system.GetMainStore().store.IsInMemory()));
        });
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(Notes(), std::to_string(c.inMemory) + "\n") << c.what;
    }
}

TEST_F(SystemStores, AMainStoreOfTenMebibytesIsTheLargestCopied)
{
    // The limit is 10 * 1024 * 1024 = 10485760 bytes. One byte more and the store stays on file,
    // without an error and with the user still logged in.
    for (const auto& [size, inMemory] : {std::pair{10485760u, true}, std::pair{10485761u, false}}) {
        std::filesystem::remove(scratch / "notes");
        // Bytes past the store's own pages are ignored by SQLite.
        std::filesystem::resize_file(MainStorePath(), size);
        const int code = RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            SetHosted(true);
            system.LogIn(userIDs["ann"]);
            HSystemLogic::ReopenMainStoreInMemory();
            Note(std::to_string(system.GetMainStore().store.IsInMemory()) + " " +
                 std::to_string(system.GetLoginUser() != nullptr));
        });
        EXPECT_EQ(code, 0) << size;
        EXPECT_EQ(Notes(), std::string(inMemory ? "1" : "0") + " 1\n") << size;
    }
}
