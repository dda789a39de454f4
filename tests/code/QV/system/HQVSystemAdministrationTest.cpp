// The root object's administration steps: the preparation of a login (the
// first run's set-up, the refusal of stored data too old to read, the
// database application's version stamp) and the removal of deleted users'
// data, which only the administrator may ask for and which touches files
// only once the request has committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "DataSystemFixture.h"
#include "QV/system/settings/AdministrationHooks.h"

namespace {

// Runs login preparation and user data deletion in forked requests, then compares the error code,
// the stores and files left on disk and a notes file. The hooks set in a child do no work of their
// own but append a line to that file, so which ones ran, and in what order, is checked as plain
// text. The path is a global because the hooks are free of the fixture; SetUp must set it before a
// request forks, so that the child inherits it. Notes pile up over the requests of a test unless
// the test removes the file.
std::string g_notes;

void NoteLine(const std::string& line)
{
    // Opened for appending and closed again for each line, so that lines of successive children
    // follow one another and are in the file before the parent reads it.
    std::ofstream(g_notes, std::ios::app) << line << "\n";
}

std::string ConfigText(HSQLiteDatabase& store, const char* name)
{
    HObject* config = store.GetObject("Config");
    const HValue* value = config ? config->GetProperty(name) : nullptr;
    // A missing "Config", a missing property and an empty value all read as "(none)", so a caller
    // can't tell a removed property from an emptied one.
    if (!value || value->GetTag() == HValue::kEmpty)
        return "(none)";
    return value->GetString();
}

class Administration : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        // The same file that Notes() of the base fixture reads.
        g_notes = scratch / "notes";
    }

    // The database application's store with its root "DB" (and "Version"
    // when given).
    void MakeDatabaseStore(const char* version)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/db.odbx").c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("DB", root), 1);
        // With null the property is left out altogether, which is the state that gets stamped.
        if (version)
            root->SetProperty("Version", version);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    // Returns the body of a login request. The hooks are set inside it, hence in the child, and
    // before PrepareLogin, which calls them; the parent's hooks stay as they were.
    static std::function<void(TestRootSystem&)> Prepare()
    {
        return [](TestRootSystem& system) {
            GetFirstRunHooks().upgradeConfig = [] { NoteLine("upgrade config"); };
            GetFirstRunHooks().upgradeScheme = [] { NoteLine("upgrade scheme"); };
            GetFirstRunHooks().recordAppliedPatches = [] { NoteLine("record patches"); };
            system.PrepareLogin();
        };
    }
};

} // namespace

// A GET: the main store opens read-only, and the first run reopens it for
// writing so that its set-up is kept.
TEST_F(Administration, TheFirstRunSetsTheInstallationUp)
{
    // Ver 9000 without a SchemeVer runs both upgrades before the patches are recorded; 10851 with
    // scheme 12 only records the patches. The steps are compared as one text, so their order
    // counts too.
    const struct {
        std::map<std::string, int> config;
        const char* steps;
    } cases[] = {
        {{{"Uninitialized", 1}, {"Ver", 9000}}, "upgrade config\nupgrade scheme\nrecord patches\n"},
        {{{"Uninitialized", 1}, {"Ver", 10851}, {"SchemeVer", 12}}, "record patches\n"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(scratch / "notes");
        MakeMainStore(c.config);
        EXPECT_EQ(RunRequest(HServer::kGet, {}, Prepare()), 0);
        EXPECT_EQ(Notes(), c.steps);
        // Read by the parent from the file, so this holds only if the child's commit really wrote
        // the store.
        EXPECT_EQ(ReadStore("quaden.odbx", [](HSQLiteDatabase& store) { return ConfigText(store, "Uninitialized"); }),
                  "(none)");
        const std::string id =
            ReadStore("quaden.odbx", [](HSQLiteDatabase& store) { return ConfigText(store, "SystemID"); });
        // Four groups of eight lower-case hexadecimal digits with hyphens between them, 35
        // characters in all.
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}(-[0-9a-f]{8}){3}"))) << id;
        std::filesystem::remove(scratch / "tx5/data/quaden.odbx");
    }
}

TEST_F(Administration, DataTooOldToReadAreRefused)
{
    // Both limits must be met: Ver 9100 and SchemeVer 12 pass together, while 9099 or 11 alone is
    // enough for a refusal. A missing value is refused like one that is too low.
    const struct {
        std::map<std::string, int> config;
        int code;
    } cases[] = {
        {{{"Ver", 9099}, {"SchemeVer", 12}}, 14012},
        {{{"Ver", 9100}, {"SchemeVer", 11}}, 14012},
        {{{"Ver", 9100}}, 14012},
        {{}, 14012},
        {{{"Ver", 9100}, {"SchemeVer", 12}}, 0},
        {{{"Ver", 10851}, {"SchemeVer", 13}}, 0},
    };
    for (const auto& c : cases) {
        MakeMainStore(c.config);
        EXPECT_EQ(RunRequest(HServer::kPost, {}, Prepare()), c.code)
            << (c.config.count("Ver") ? c.config.at("Ver") : 0);
        std::filesystem::remove(scratch / "tx5/data/quaden.odbx");
    }
    // The notes are not removed between the cases, so this covers them all: without
    // "Uninitialized" no hook runs, whether the login is refused or accepted.
    EXPECT_EQ(Notes(), "");
}

TEST_F(Administration, TheDatabaseApplicationsRootIsStampedOrRefused)
{
    // These versions pass the main store's own check, so a 14012 below can come only from the
    // database application's store.
    MakeMainStore({{"Ver", 10851}, {"SchemeVer", 12}});
    auto version = [](HSQLiteDatabase& store) {
        HObject* root = store.GetObject("DB");
        return root ? std::string(root->GetProperty("Version")->GetString()) : "(no DB)";
    };
    // Without the store nothing is stamped and nothing refused.
    EXPECT_EQ(RunRequest(HServer::kGet, {}, Prepare()), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/db.odbx"));
    // A GET opens it read-only; the stamp reopens it for writing.
    MakeDatabaseStore(nullptr);
    EXPECT_EQ(RunRequest(HServer::kGet, {}, Prepare()), 0);
    EXPECT_EQ(ReadStore("db.odbx", version), "10.8");
    // A second login accepts the stamp that the first one wrote.
    EXPECT_EQ(RunRequest(HServer::kGet, {}, Prepare()), 0);
    std::filesystem::remove(scratch / "tx5/data/db.odbx");
    MakeDatabaseStore("8.5");
    EXPECT_EQ(RunRequest(HServer::kGet, {}, Prepare()), 14012);
    // The refusal leaves the old version in place; stamping it would let the next login through.
    EXPECT_EQ(ReadStore("db.odbx", version), "8.5");
}

TEST_F(Administration, VersionTests)
{
    // 10850 is below the version by the full number but not in hundreds, where it counts as 108
    // just like 10851; 10799 counts as 107 and is below both ways.
    const struct {
        int ver;
        bool below;
        bool belowInHundreds;
    } cases[] = {{10850, true, false}, {10799, true, true}, {10851, false, false}, {10900, false, false}};
    for (const auto& c : cases) {
        MakeMainStore({{"Ver", c.ver}});
        EXPECT_EQ(RunRequest(HServer::kGet, {}, [](TestRootSystem& system) {
                      // Each bool prints as 1 or 0, the full comparison first, so 10850 notes
                      // "10".
                      NoteLine(std::to_string(system.IsBelowVersion(false)) + std::to_string(system.IsBelowVersion(true)));
                  }),
                  0);
        std::filesystem::remove(scratch / "tx5/data/quaden.odbx");
    }
    EXPECT_EQ(Notes(), "10\n11\n00\n00\n");
}

namespace {

void InstallUserDataHooks()
{
    HUserDataHooks& hooks = GetUserDataHooks();
    hooks.removeCabinetFolder = [](uint32_t id) { NoteLine("cabinet " + std::to_string(id)); };
    hooks.removeAddressCards = [](uint32_t id) { NoteLine("address " + std::to_string(id)); };
    hooks.removeStatusFiles = [](uint32_t id) { NoteLine("status " + std::to_string(id)); };
    hooks.removeAlertQueue = [](uint32_t id) { NoteLine("alerts " + std::to_string(id)); };
}

} // namespace

TEST_F(Administration, OnlyTheAdministratorDeletesUserDataFromAPostedForm)
{
    MakeMainStore({}, {"taro"});
    const uint32_t taro = userIDs["taro"];
    // The codes show the order of the checks: a guest gets 10102 even with a posted form, an
    // ordinary user without a form gets 10104 and not 14011, so the form is looked at last.
    const struct {
        bool admin;
        bool formPost;
        int code;
        bool guest = false;
    } cases[] = {{false, true, 10104}, {true, false, 14011}, {false, false, 10104}, {false, true, 10102, true}};
    for (const auto& c : cases) {
        for (bool all : {false, true}) {
            EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
                          InstallUserDataHooks();
                          system.admin = c.admin;
                          system.formPost = c.formPost;
                          if (!c.guest)
                              system.LogIn(taro);
                          if (all)
                              system.DeleteAllUserData();
                          else
                              system.DeleteUserData(system.GetLoginUser());
                      }),
                      c.code);
        }
    }
    // None of the refused requests reached a hook, for one user or for all.
    EXPECT_EQ(Notes(), "");
}

TEST_F(Administration, AUsersDataGoOnlyWhenTheRequestCommits)
{
    MakeMainStore({}, {"taro", "hanako"});
    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string hanako = std::to_string(userIDs["hanako"]);
    std::vector<std::string> gone, kept;
    for (const std::string& id : {taro, hanako}) {
        // Both users get the same files; taro's are expected to go and hanako's to stay, which
        // catches a removal that reaches too far.
        std::vector<std::string>& list = id == taro ? gone : kept;
        std::filesystem::create_directories(scratch / ("tx5/data/personal"));
        std::filesystem::create_directories(scratch / ("tx5/file/Personal/" + id + "/3"));
        std::filesystem::create_directories(scratch / ("tx5/file/User"));
        std::filesystem::create_directories(scratch / ("tx5/thumbnail/User/" + id));
        for (const std::string& file : {"tx5/data/personal/" + id + ".odbx", "tx5/data/personal/" + id + ".odbx.mrr",
                                        "tx5/file/Personal/" + id + "/3/1", "tx5/file/User/" + id}) {
            scratch.Write(file, "x");
            list.push_back(file);
        }
        // The user's folder itself must go as well, not just the files in it.
        list.push_back("tx5/file/Personal/" + id);
    }
    auto deleteTaro = [&](const char* minimumFreeSpace) {
        // minimumFreeSpace is copied because it is a parameter of the outer lambda and has ended
        // by the time the request runs; the rest outlives the call and is taken by reference.
        return [&, minimumFreeSpace](TestRootSystem& system) {
            InstallUserDataHooks();
            system.admin = true;
            system.formPost = true;
            // Decides whether the commit succeeds: no disk has 1000000000GB free, so that request
            // ends with 103 after its body has run to the end, while "1" lets it through.
            system.SetSetting("MinimumDiskFreeSpace", HValue().SetString(minimumFreeSpace));
            system.LogIn(userIDs["taro"]);
            system.DeleteUserData(system.GetLoginUser());
            NoteLine(system.GetLoginUser() ? "still logged in" : "logged out");
        };
    };
    // The thumbnails go at once; nothing else without a commit.
    EXPECT_EQ(RunRequest(HServer::kPost, {}, deleteTaro("1000000000GB")), 103);
    EXPECT_FALSE(std::filesystem::exists(scratch / ("tx5/thumbnail/User/" + taro)));
    for (const std::string& path : gone)
        EXPECT_TRUE(std::filesystem::exists(scratch / path)) << path;
    EXPECT_EQ(RunRequest(HServer::kPost, {}, deleteTaro("1")), 0);
    for (const std::string& path : gone)
        EXPECT_FALSE(std::filesystem::exists(scratch / path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(std::filesystem::exists(scratch / path)) << path;
    EXPECT_TRUE(std::filesystem::exists(scratch / ("tx5/thumbnail/User/" + hanako)));
    const std::string once = "cabinet " + taro + "\naddress " + taro + "\nstatus " + taro + "\nalerts " + taro +
                             "\nlogged out\n";
    // The hooks and the logout happen during DeleteUserData and not at the commit, so the request
    // that failed with 103 noted the same lines as the one that committed.
    EXPECT_EQ(Notes(), once + once);
}

TEST_F(Administration, AllUsersDataAtOnce)
{
    MakeMainStore({}, {"taro", "hanako"});
    std::filesystem::create_directories(scratch / "tx5/data/personal");
    std::filesystem::create_directories(scratch / "tx5/thumbnail/User/9");
    scratch.Write("tx5/data/personal/9.odbx", "x");
    EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
                  InstallUserDataHooks();
                  // A hook that is not set is skipped and the others still run, so no "address"
                  // line is expected below.
                  GetUserDataHooks().removeAddressCards = nullptr;
                  system.admin = true;
                  system.formPost = true;
                  system.LogIn(userIDs["hanako"]);
                  system.DeleteAllUserData();
                  NoteLine(system.GetLoginUser() ? "still logged in" : "logged out");
              }),
              0);
    // The personal folder stays and only its contents go, whereas the thumbnails' User folder is
    // removed whole.
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/data/personal"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "tx5/data/personal"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/thumbnail/User"));
    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string hanako = std::to_string(userIDs["hanako"]);
    // All hooks run for one user before the next, in the order the accounts were added, and the
    // logout is seen once the deletion has returned.
    EXPECT_EQ(Notes(), "cabinet " + taro + "\nstatus " + taro + "\nalerts " + taro + "\ncabinet " + hanako +
                           "\nstatus " + hanako + "\nalerts " + hanako + "\nlogged out\n");
}
