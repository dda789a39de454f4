// The move of the older database product's per-user stores into the
// personal stores, over real store files: links, list rows, record access
// times and memo switches land in the personal store and the user's
// settings, users without an old store are left alone, a user converted
// before his old store was deleted is only cleaned up, the versions that
// start the conversion, the time limit, and a second run doing nothing.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "system/DataSystemFixture.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/upgrade/UpgradeSteps.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Creates old per-user stores beside a main store and a database store, runs the conversion inside
// a request, and reads the resulting files back as short texts. MakeDatabaseRoot has to run before
// MakeOldStore, which refers to the two database ids collected in dbids. The converter set in
// SetUp captures nothing and finds its log through g_notes, which SetUp points into the scratch
// folder. Steps reads that log to tell whether, and how often, the converter ran.
std::filesystem::path g_notes;

class OldStoreConversion : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        RegisterBTreeApplicationClasses();
        std::filesystem::create_directories(scratch / "tx5/data/users");
        g_notes = scratch / "steps";
        // Starts from the default steps, so that only the converter set below is in place.
        GetUpgradeSteps() = HUpgradeSteps{};
        // The converter chain raises the database version, as the real one does.
        GetUpgradeSteps().convertOldDatabases = [] {
            // Appending gives one line per run, so a single "convert" after two conversions proves
            // that the second did not reach the converter.
            std::ofstream(g_notes, std::ios::app) << "convert\n";
            // The raised version is what keeps the next conversion from starting.
            HSystem::GetInstance().GetObject("DB")->SetProperty("Version", "9.0");
        };
        MakeMainStore({{"Ver", 8000}, {"SchemeVer", 12}}, {"taro", "jiro", "saburo"});
    }
    void TearDown() override
    {
        // The steps are shared beyond this fixture. Left set, the converter could be called by a
        // later test and write into this test's folder.
        GetUpgradeSteps() = HUpgradeSteps{};
        DataSystemFixture::TearDown();
    }

    // The database application's store: "DB" with the version and two
    // databases; none for no version.
    void MakeDatabaseRoot(const char* version)
    {
        // Removing the file first lets a test call this repeatedly with different versions, and
        // makes a null version mean that there is no database store.
        std::filesystem::remove(scratch / "tx5/data/db.odbx");
        if (!version)
            return;
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/db.odbx").c_str(), 3, nullptr));
        {
            HPersist* root = store.CreateObject("Object");
            ASSERT_EQ(store.SetObject("DB", root), 1);
            root->SetProperty("Version", version);
            auto* databases = InterfaceOf<HCollection>(GetChildObject(root, "Databases", IFACE_COLLECTION, "List"));
            for (const char* name : {"顧客台帳", "在庫"}) {
                HPersist* database = store.CreateObject("Object");
                database->SetProperty("Name", name);
                ASSERT_EQ(databases->Add(database), 1);
                // The order matters: dbids[0] is the database with access times and a working
                // link, dbids[1] the one with the memo switch.
                dbids.push_back(database->GetID());
            }
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // Old stores are named by user id, not by login name, for example "users/12.odbx" for id 12.
    std::string OldPath(const char* user) { return (scratch / ("tx5/data/users/" + std::to_string(userIDs[user]) + ".odbx")); }
    // An old store with list rows, three links (plain, to the first
    // database, to one that is gone), the first database's access times and
    // the second's memo switch.
    void MakeOldStore(const char* user)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(OldPath(user).c_str(), 3, nullptr));
        HPersist* profile = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Profile", profile), 1);
        HObject* db = GetChildObject(profile, "DB", IFACE_TARGET, "Object");
        db->SetProperty("Rows", 30);
        HObject* times = GetChildObject(db, "CommentAccessTime", IFACE_TARGET, "Object");
        // Here the database id is a child name, so it is written as text. The "Databases" map
        // further down takes the same kind of id as an integer key.
        auto* first = InterfaceOf<HRecord>(GetChildObject(times, std::to_string(dbids[0]).c_str(), IFACE_RECORD, "LargeRecord"));
        first->SetValue(7, HValue().SetTimeStamp(1500000000));
        first->SetValue(9, HValue().SetTimeStamp(1500000100));
        auto* links = InterfaceOf<HCollection>(GetChildObject(profile, "MyLinks", IFACE_COLLECTION, "List"));
        // The 0 only marks the plain link, which gets a name and a URL but no DID. 999 stands for
        // a database that is gone.
        for (uint32_t did : {0u, dbids[0], 999u}) {
            HPersist* link = store.CreateObject("Object");
            if (did == 0) {
                link->SetProperty("Alias", "社内ポータル");
                link->SetProperty("URL", "https://portal.example.jp/");
            } else {
                link->SetProperty("DID", did);
            }
            ASSERT_EQ(links->Add(link), 1);
        }
        auto* states = InterfaceOf<HMap>(GetChildObject(profile, "Databases", IFACE_MAP, "DWordMap"));
        HPersist* state = store.CreateObject("Object");
        state->SetProperty("VisibleMemo", 1);
        ASSERT_EQ(states->Add(HValue().SetInt(static_cast<int32_t>(dbids[1])), state), 1);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    int Convert()
    {
        return RunRequest(HServer::kGet, {}, [](TestRootSystem& system) {
            // Must come before the conversion, which writes the user's list rows and the result
            // flag into the main store.
            system.ReopenMainStoreForWriting();
            HSystemLogic::ConvertOldStores();
        });
    }
    std::string Personal(const char* user)
    {
        // Flattens the store into one line: links as "[name|URL]", then for each database its
        // times and "memo" if the switch is set. Every level may be missing and then adds nothing,
        // so a store without converted data gives " db1: db2:".
        return ReadStore("personal/" + std::to_string(userIDs[user]) + ".odbx", [this](HSQLiteDatabase& store) {
            HObject* personal = store.GetObject("Personal");
            HObject* bookmark = personal ? personal->GetObject("Bookmark") : nullptr;
            std::string text;
            auto* links = InterfaceOf<HCollection>(bookmark ? bookmark->GetObject("Links") : nullptr);
            for (HIterator* it = links ? links->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* link = it->GetNext();
                text += std::string("[") + link->GetProperty("Name")->GetString() + "|" +
                        link->GetProperty("URL")->GetString() + "]";
            }
            HObject* db = personal ? personal->GetObject("DB") : nullptr;
            auto* libraries = InterfaceOf<HMap>(db ? db->GetObject("Libraries") : nullptr);
            // Walking dbids instead of the map fixes the order, and printing 1 or 2 in place of
            // the real id keeps the expected texts constant.
            for (uint32_t dbid : dbids) {
                HObject* library = libraries ? libraries->Lookup(HValue().SetInt(static_cast<int32_t>(dbid))) : nullptr;
                auto* times = InterfaceOf<HRecord>(library ? library->GetObject("RecordAccessTimes") : nullptr);
                text += " db" + std::to_string(dbid == dbids[0] ? 1 : 2) + ":";
                if (times)
                    text += std::to_string(times->GetValue(7)->GetTimeStamp()) + "," +
                            std::to_string(times->GetValue(9)->GetTimeStamp());
                if (library && !library->GetProperty("VisibleMemo")->IsEmpty())
                    text += "memo";
            }
            return text;
        });
    }
    std::string Main(const std::function<std::string(HSQLiteDatabase&)>& read) { return ReadStore("quaden.odbx", read); }
    std::string Steps()
    {
        // If the converter never ran there is no file, and the read gives an empty string, which
        // the tests compare with "".
        std::ifstream in(g_notes);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // MakeDatabaseRoot appends to this, so it has to be cleared before a second call in the same
    // test.
    std::vector<uint32_t> dbids;
};

TEST_F(OldStoreConversion, AUsersOldStoreMovesIntoHisPersonalStoreOnce)
{
    MakeDatabaseRoot("8.5");
    MakeOldStore("taro");
    // A store file with nothing in it, for the case of a user whose old store has no profile.
    ASSERT_TRUE(HSQLiteDatabase().Create(OldPath("saburo").c_str(), 3, nullptr));
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(Steps(), "convert\n");
    // The first link keeps its own name and URL, and the second gets both from the database it
    // points to. The link to 999 is not dropped but arrives with both parts empty, as "[|]".
    const std::string converted = "[社内ポータル|https://portal.example.jp/][顧客台帳|qv.exe?page=DBView&did=" +
                                  std::to_string(dbids[0]) + "][|] db1:1500000000,1500000100 db2:memo";
    EXPECT_EQ(Personal("taro"), converted);
    EXPECT_FALSE(std::filesystem::exists(OldPath("taro")));
    // Without an old store nothing is made; an old store without a
    // profile is left where it is.
    EXPECT_EQ(Personal("jiro"), "(no store)");
    EXPECT_TRUE(std::filesystem::exists(OldPath("saburo")));
    const uint32_t taro = userIDs["taro"];
    EXPECT_EQ(Main([taro](HSQLiteDatabase& store) {
                  HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(taro);
                  // The 30 was "Rows" in the old profile's DB object and is now "ListRows" in the
                  // user's settings, which live in the main store rather than in the personal one.
                  return std::to_string(user->GetObject("Config")->GetProperty("ListRows")->GetInt()) + " " +
                         std::to_string(store.GetObject("Config")->GetProperty("UnconfirmedConvertResult")->GetInt());
              }),
              "30 1");
    EXPECT_EQ(ReadStore("db.odbx",
                        [](HSQLiteDatabase& store) {
                            HObject* db = store.GetObject("DB");
                            // The "9.0" is what the converter from SetUp wrote.
                            return std::string(db->GetProperty("Version")->GetString()) + " " +
                                   std::to_string(db->GetObject("Convert")->GetObject("Result")->GetProperty("Personal")->GetInt());
                        }),
              "9.0 1");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/convert"));

    // A second run finds nothing old.
    MakeOldStore("taro");
    EXPECT_EQ(Convert(), 0);
    EXPECT_EQ(Steps(), "convert\n");
    EXPECT_EQ(Personal("taro"), converted);
    EXPECT_TRUE(std::filesystem::exists(OldPath("taro")));
}

TEST_F(OldStoreConversion, AUserConvertedBeforeIsOnlyCleanedUp)
{
    MakeDatabaseRoot("8.5");
    MakeOldStore("taro");
    RunRequest(HServer::kGet, {}, [this](TestRootSystem& system) {
        system.LogIn(userIDs["taro"]);
        // A DB object in the personal store is what counts as converted, so making an empty one is
        // enough to set up this case.
        GetChildObject(system.GetObject("Personal"), "DB", IFACE_TARGET, "Object");
    });
    EXPECT_EQ(Convert(), 0);
    EXPECT_FALSE(std::filesystem::exists(OldPath("taro")));
    // Nothing was copied from the deleted store: no links, no times and no memo switch.
    EXPECT_EQ(Personal("taro"), " db1: db2:");
}

TEST_F(OldStoreConversion, OnlyAnOlderDatabaseVersionStartsIt)
{
    const struct {
        const char* version;
        // "10.8" makes sure that versions are compared as numbers. Compared as text it would sort
        // before "9.0" and wrongly count as older.
        bool starts;
    } cases[] = {{"8.5", true}, {"9.0", false}, {"10.8", false}, {nullptr, false}};
    for (const auto& c : cases) {
        // Each round needs fresh stores, an empty dbids and no log, or a round that converts would
        // affect the ones after it.
        MakeMainStore({{"Ver", 8000}, {"SchemeVer", 12}}, {"taro"});
        dbids.clear();
        MakeDatabaseRoot(c.version);
        std::filesystem::remove(g_notes);
        EXPECT_EQ(Convert(), 0) << (c.version ? c.version : "none");
        EXPECT_EQ(Steps(), c.starts ? "convert\n" : "") << (c.version ? c.version : "none");
    }
}

TEST_F(OldStoreConversion, WithoutAConverterNothingStartsAndNothingChanges)
{
    MakeDatabaseRoot("8.5");
    MakeOldStore("taro");
    GetUpgradeSteps().convertOldDatabases = nullptr;
    // The request ends with status 501 before any user is touched. The version also stays at
    // "8.5", one that still starts a conversion once a converter is there.
    EXPECT_EQ(Convert(), 501);
    EXPECT_TRUE(std::filesystem::exists(OldPath("taro")));
    EXPECT_EQ(ReadStore("db.odbx", [](HSQLiteDatabase& store) {
                  return std::string(store.GetObject("DB")->GetProperty("Version")->GetString());
              }),
              "8.5");
}

TEST_F(OldStoreConversion, TheTimeLimitStopsBeforeTheNextUser)
{
    MakeDatabaseRoot("8.5");
    MakeOldStore("taro");
    RunRequest(HServer::kGet, {}, [this](TestRootSystem& system) {
        system.ReopenMainStoreForWriting();
        // The arguments are the user id to begin at, the start time and the limit in seconds. With
        // 61 of 60 seconds gone, the call stops before the first user and returns his id as the
        // place to go on from.
        Note(std::to_string(HSystemLogic::ConvertUserStores(0, std::time(nullptr) - 61, 60)));
        // With a fresh clock the users from jiro on are finished in time, and 0 says that nobody
        // is left.
        Note(std::to_string(HSystemLogic::ConvertUserStores(userIDs["jiro"], std::time(nullptr), 60)));
    });
    EXPECT_EQ(Notes(), std::to_string(userIDs["taro"]) + "\n0\n");
    // The second call began at jiro, so taro is still to do.
    EXPECT_TRUE(std::filesystem::exists(OldPath("taro")));
}

} // namespace
