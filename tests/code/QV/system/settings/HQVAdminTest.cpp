// The administrator's checks on a scratch installation: who the access
// list lets in, the session's administrator login (its digest and its age),
// the login by password with the older digest form replaced, the password
// change, and what the script object tells whom.
#include "QV/system/settings/HQVAdmin.h"

#include <gtest/gtest.h>

#include "system/DataSystemFixture.h"
#include "ValueMakers.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/HSessionManager.h"
#include "TXTools/crypto/MD5.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/TextScrambler.h"
#include "objects/model/HTarget.h"

namespace {

class Administrator : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/session");
        MakeStore();
        ASSERT_TRUE(MakePasswordDigest(digest, "admin-pw"));
    }

    // "Users" alice (in the group Staff), bob (in no group) and carol;
    // "Groups" Staff and the empty Idle.
    void MakeStore()
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Config", store.CreateObject("Object")), 1);
        HPersist* users = store.CreateObject("Users");
        HPersist* groups = store.CreateObject("List");
        ASSERT_EQ(store.SetObject("Users", users), 1);
        ASSERT_EQ(store.SetObject("Groups", groups), 1);
        for (const char* name : {"Staff", "Idle"}) {
            auto* group = dynamic_cast<HTarget*>(store.CreateObject("Object"));
            InterfaceOf<HCollection>(groups)->Add(group);
            group->AddRelation("Users", store.CreateObject("Relation"), "Groups", RELATION_MUTUAL_LIST);
            ids[name] = group->GetID();
        }
        for (const char* account : {"alice", "bob", "carol"}) {
            auto* user = dynamic_cast<HTarget*>(store.CreateObject("User"));
            user->SetProperty("Account", account);
            InterfaceOf<HCollection>(users)->Add(user);
            user->AddRelation("Groups", store.CreateObject("Relation"), "Users", RELATION_MUTUAL_LIST);
            ids[account] = user->GetID();
            if (std::string(account) == "alice") {
                auto* mine = InterfaceOf<HCollection>(user->GetRelation("Groups", RELATION_MUTUAL_LIST, nullptr));
                ASSERT_EQ(mine->Add(InterfaceOf<HCollection>(groups)->GetByID(ids["Staff"])), 1);
            }
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    void WriteAdmin(const std::string& text) { std::ofstream(scratch / "tx5/data/admin", std::ios::binary) << text; }
    std::string AdminFile() const
    {
        std::ifstream file(scratch / "tx5/data/admin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    std::string Id(const char* name) { return std::to_string(ids[name]); }

    // The session's administrator login as the login stores it.
    static void StoreToken(TestRootSystem& system, long loginTime, const char* storedDigest)
    {
        HBasicString<> plain, scrambled;
        plain.Format("%ld:%s", loginTime, storedDigest);
        ScrambleText(scrambled, plain.GetText(), -1);
        system.GetOrCreateSession(false)->GetRoot()->SetProperty("_Admin", scrambled.GetText());
    }

    HBasicString<> digest;
    std::map<std::string, uint32_t> ids;
};

} // namespace

TEST_F(Administrator, WhoTheAccessListDenies)
{
    const struct {
        std::string file;
        const char* who;  // nullptr: a guest
        bool valid;
        bool denied;
    } cases[] = {
        {"d:1\r\n" + Id("Staff") + "\r\n", "alice", true, false},
        {"d:1\r\n" + Id("Staff") + "\r\n", "bob", true, true},
        {"d:1\r\n" + Id("Staff") + "\r\n", nullptr, true, true},
        {"d:1\r\n" + Id("carol") + "\r\n", "carol", true, false},
        {"d:1\r\nuser\r\n", "bob", true, false},
        {"d:1\r\nGUEST\r\n", nullptr, true, false},
        {"d:1\r\nall\r\n", "bob", true, false},
        // No listed id names a user or a group with members: nobody is denied.
        {"d:1\r\n" + Id("Idle") + "\r\n99999\r\n", "bob", false, false},
        {"d:1\r\n", nullptr, false, false},
    };
    for (const auto& c : cases) {
        WriteAdmin(c.file);
        EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      if (c.who)
                          system.LogIn(ids[c.who]);
                      HQVAdmin admin(system);
                      Note(std::to_string(admin.IsValid()) + std::to_string(admin.IsDenied()));
                  }),
                  0);
        EXPECT_EQ(Notes(), std::to_string(c.valid) + std::to_string(c.denied) + "\n")
            << c.file << " " << (c.who ? c.who : "guest");
        std::filesystem::remove(scratch / "notes");
    }
}

// The session's login counts while its digest is the stored one and it is
// no older than a session may lie idle; without a stored password, or
// without a readable admin file, nobody is administrator.
TEST_F(Administrator, TheSessionsLoginByDigestAndAge)
{
    const long expiry = HSessionManager::kDefaultExpiry;
    const struct {
        bool storedPassword;
        long age;  // seconds before the request time
        bool sameDigest;
        HQVAdmin::PasswordCheck check;
    } cases[] = {
        {true, 0, true, HQVAdmin::kPasswordGiven},
        {true, expiry, true, HQVAdmin::kPasswordGiven},
        {true, expiry + 1, true, HQVAdmin::kPasswordNotGiven},
        {true, -1, true, HQVAdmin::kPasswordNotGiven},
        {true, 0, false, HQVAdmin::kPasswordNotGiven},
        {false, 0, true, HQVAdmin::kNoPassword},
    };
    for (const auto& c : cases) {
        WriteAdmin(c.storedPassword ? std::string(digest.GetText()) + ":1\r\nAll\r\n" : ":0\r\nAll\r\n");
        EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      StoreToken(system, system.GetRequestTime() - c.age, c.sameDigest ? digest.GetText() : "other");
                      HQVAdmin admin(system);
                      Note(std::to_string(admin.CheckPassword()) + std::to_string(admin.IsAdmin()));
                  }),
                  0);
        const bool admin = c.check == HQVAdmin::kPasswordGiven;
        EXPECT_EQ(Notes(), std::to_string(c.check) + std::to_string(admin) + "\n") << c.age << c.sameDigest;
        std::filesystem::remove(scratch / "notes");
    }
}

TEST_F(Administrator, NoAdminFileMeansNoAdministrator)
{
    EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                  StoreToken(system, system.GetRequestTime(), "");
                  HQVAdmin admin(system);
                  Note(std::to_string(admin.IsDenied()) + std::to_string(admin.IsAdmin()) +
                       (admin.GetProperty("CheckPassword")->IsEmpty() ? "-" : "+"));
              }),
              0);
    EXPECT_EQ(Notes(), "00-\n");
}

TEST_F(Administrator, TheLoginReplacesTheOlderDigestForm)
{
    HBasicString<> legacy;
    MD5Hex(legacy, "admin-pw", 8);
    const std::string file = std::string(legacy.GetText()) + ":1234\r\n" + Id("alice") + "\r\n";
    const struct {
        const char* who;
        const char* password;
        int code;
    } cases[] = {{"bob", "admin-pw", 10104}, {"alice", "wrong", 10202}, {"alice", nullptr, 10202}};
    for (const auto& c : cases) {
        WriteAdmin(file);
        std::map<std::string, std::string> parameters;
        if (c.password)
            parameters["Password"] = c.password;
        EXPECT_EQ(RunRequest(2, parameters, [&](TestRootSystem& system) {
                      system.LogIn(ids[c.who]);
                      HQVAdmin(system).Login();
                  }),
                  c.code)
            << c.who;
        EXPECT_EQ(AdminFile(), file) << "a refused login changes nothing";
    }
    EXPECT_EQ(RunRequest(2, {{"Password", "admin-pw"}}, [&](TestRootSystem& system) {
                  system.LogIn(ids["alice"]);
                  HQVAdmin admin(system);
                  admin.Login();
                  Note(std::to_string(admin.IsAdmin()));
              }),
              0);
    EXPECT_EQ(Notes(), "1\n");
    const std::string after = AdminFile();
    const std::string line = after.substr(0, after.find(':'));
    EXPECT_TRUE(VerifyPasswordDigest("admin-pw", line.c_str())) << after;
    EXPECT_FALSE(IsLegacyPasswordDigest(line.c_str())) << after;
    EXPECT_EQ(after.substr(after.find(':')), ":1234\r\n" + Id("alice") + "\r\n") << "set time and list kept";
}

// Failed administrator logins are slowed as a user's are (LoginThrottle.h):
// four cost nothing, after the fifth the right password is refused within
// the next second, unlooked at and uncounted, and then accepted; a
// success clears the count.
TEST_F(Administrator, FailedLoginsSlowTheNextAttempt)
{
    WriteAdmin(std::string(digest.GetText()) + ":1\r\nAll\r\n");
    // Seconds after 10:00 of one day.
    constexpr int32_t kStart = 0;
    auto attempt = [&](const char* password, int32_t now) {
        return RunRequest(2, {{"Password", password}}, [&](TestRootSystem& system) {
            system.SetSetting("TimeStamp", ParsedValue(("dt.2024.3.14.10.0." + std::to_string(now)).c_str()));
            system.LogIn(ids["alice"]);
            HQVAdmin(system).Login();
        });
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(attempt("wrong", kStart), 10202) << i;
    EXPECT_EQ(attempt("admin-pw", kStart), 0) << "four failures cost nothing";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(attempt("wrong", kStart + 10), 10202) << i;
    EXPECT_EQ(attempt("admin-pw", kStart + 11), 10202) << "within the wait";
    EXPECT_EQ(attempt("admin-pw", kStart + 11), 10202) << "an early attempt does not end the wait";
    EXPECT_EQ(attempt("admin-pw", kStart + 12), 0);
    EXPECT_EQ(attempt("wrong", kStart + 12), 10202);
    EXPECT_EQ(attempt("admin-pw", kStart + 12), 0) << "the success cleared the count";
}

TEST_F(Administrator, ChangingThePassword)
{
    const std::string file = std::string(digest.GetText()) + ":5\r\nGuest\r\n" + Id("carol") + "\r\n";
    WriteAdmin(file);
    int32_t requestTime = 0;
    EXPECT_EQ(RunRequest(2, {}, [&](TestRootSystem& system) {
                  HQVAdmin admin(system);
                  Note(std::to_string(admin.ChangePassword("admin-pw")));
              }),
              0);
    EXPECT_EQ(AdminFile(), file) << "the same password changes nothing";
    EXPECT_EQ(RunRequest(2, {}, [&](TestRootSystem& system) {
                  HQVAdmin admin(system);
                  Note(std::to_string(admin.ChangePassword("new-pw")));
                  Note(std::to_string(system.GetRequestTime()));
              }),
              0);
    std::istringstream notes(Notes());
    std::string same, changed;
    notes >> same >> changed >> requestTime;
    EXPECT_EQ(same + changed, "01");
    const std::string after = AdminFile();
    const size_t colon = after.find(':');
    EXPECT_TRUE(VerifyPasswordDigest("new-pw", after.substr(0, colon).c_str())) << after;
    EXPECT_EQ(after.substr(colon), ":" + std::to_string(requestTime) + "\r\nGuest\r\n" + Id("carol") + "\r\n");
}

// "Deny", "IsValid" and "CheckPassword" tell the visitor about itself; the
// access list itself is the administrator's.
TEST_F(Administrator, TheScriptObjectTellsTheListOnlyToTheAdministrator)
{
    WriteAdmin(std::string(digest.GetText()) + ":1\r\nUser\r\n" + Id("carol") + "\r\n");
    const struct {
        const char* who;
        bool token;
        const char* seen;
    } cases[] = {
        {nullptr, true, "Deny+IsValid+CheckPassword+All-User-Guest-carol-IDs-"},
        {"bob", false, "Deny-IsValid+CheckPassword-All-User-Guest-carol-IDs-"},
        {"carol", true, "Deny-IsValid+CheckPassword+All-User100Guest-carol100IDs1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      if (c.who)
                          system.LogIn(ids[c.who]);
                      if (c.token)
                          StoreToken(system, system.GetRequestTime(), digest.GetText());
                      auto* admin = dynamic_cast<HQVAdmin*>(system.GetObject("qvadmin"));
                      std::string seen;
                      for (const std::string name : {"Deny", "IsValid", "CheckPassword", "All", "User", "Guest"}) {
                          const HValue* value = admin->GetProperty(name.c_str());
                          seen += name + (value->IsEmpty() ? "-" : value->GetInt() == 100 ? "100" : "+");
                      }
                      seen += std::string("carol") + (admin->GetProperty(Id("carol").c_str())->GetInt() == 100 ? "100" : "-");
                      HVector* list = InterfaceOf<HVector>(admin->GetObject("ids"));
                      seen += "IDs" + (list ? std::to_string(list->GetCount()) : std::string("-"));
                      Note(seen);
                  }),
                  0);
        EXPECT_EQ(Notes(), std::string(c.seen) + "\n") << (c.who ? c.who : "guest") << c.token;
        std::filesystem::remove(scratch / "notes");
    }
}

// A list filled anew within the request decides at once: neither the
// earlier denial nor the earlier administrator answer outlives it.
TEST_F(Administrator, TheListFilledAnewDecidesWithinTheRequest)
{
    WriteAdmin(std::string(digest.GetText()) + ":1\r\n" + Id("Staff") + "\r\n");
    const struct {
        const char* who;
        bool everyUser;       // the new list: every user, else carol only
        const char* answers;  // administrator and denied, before and after
    } cases[] = {
        {"bob", true, "01 10"},
        {"alice", false, "10 01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.LogIn(ids[c.who]);
                      StoreToken(system, system.GetRequestTime(), digest.GetText());
                      HQVAdmin admin(system);
                      const std::string before = std::to_string(admin.IsAdmin()) + std::to_string(admin.IsDenied());
                      admin.Reset();
                      if (c.everyUser)
                          admin.GetData().SetUser(true);
                      else
                          admin.GetData().AddID(ids["carol"]);
                      Note(before + " " + std::to_string(admin.IsAdmin()) + std::to_string(admin.IsDenied()));
                  }),
                  0);
        EXPECT_EQ(Notes(), std::string(c.answers) + "\n") << c.who;
        std::filesystem::remove(scratch / "notes");
    }
}
