// The command "WistarUserSync" as a page calls it: the administrator only,
// from a POST with the session's form key, and the sync account's "auth";
// every refusal leaves the users and groups as they were.
#include <gtest/gtest.h>

#include "command/CommandFixture.h"

#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QV/dbcommand/HDBUserSyncData.h"
#include "QV/dbcommand/HDBWistarUserSyncCommand.h"
#include "QV/program/HQVServer.h"
#include "QV/system/root/HGeneralSystemLayer.h"
#include "QV/system/users/HUserLogic.h"
#include "program/OpenAuthReference.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/settings/HQVAdmin.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"

namespace {

// The product server of a request to the page "DBWistarUserSync" (which
// request the server takes for one is its own test's matter).
class HUserSyncPageServer : public HQVServer {
public:
    bool IsUserSyncRequest() const override { return true; }
};

class HDBWistarUserSyncCommandTest : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        // Named users, as every installation's are, and its empty group list.
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        HCollection* users = InterfaceOf<HCollection>(main.GetObject("Users"));
        ASSERT_NE(users, nullptr);
        for (const auto& [account, id] : userIDs)
            users->GetByID(id)->SetProperty("Name", HValue().SetString((account + " san").c_str()));
        if (!main.GetObject("Groups")) {
            ASSERT_EQ(main.SetObject("Groups", main.CreateObject("Groups")), 1);
        }
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
    }
    // "name:account:GGFK" of each user or group, in list order; a user's
    // groups follow as the names of the groups listing him.
    static std::string List(const char* listName)
    {
        std::string out;
        HCollection* list = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject(listName));
        for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
            HObject* item = walk->GetNext();
            auto text = [&](const char* name) {
                const HValue* value = item->GetProperty(name);
                return std::string(value->GetTag() == HValue::kEmpty ? "" : value->GetString());
            };
            out += text("Name") + ":" + text("Account") + ":" + text("GGFK") + ";";
        }
        return out;
    }
    // The lists after the sync, and the accounts it left waiting for the
    // administrator's confirmation after " ? ".
    std::string Synced(const std::string& users, const std::string& groups,
                       const std::vector<std::string>& takeovers = {}, Actor actor = kAdmin)
    {
        return InRequest(actor, [&] {
            HDBUserSyncData data;
            data.ParseUsers(users);
            data.ParseGroups(groups);
            std::string waiting;
            for (const std::string& account : ApplyUserSync(data, takeovers))
                waiting += " " + account;
            return List("Groups") + " | " + List("Users") + (waiting.empty() ? "" : " ?" + waiting);
        });
    }
    // The shared login in its cookie mode, as the pushing product and this
    // system share it, and each request served as the sync page.
    void ServeTheSyncPage()
    {
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        HPersist* settings = main.CreateObject("Object");
        ASSERT_EQ(dynamic_cast<HPersist*>(main.GetObject("Config"))->SetObject("CommonAuth", settings), 1);
        settings->SetProperty("Enable", 1);
        settings->SetProperty("Mode", 1);
        settings->SetProperty("Domain", " example.jp ");
        settings->SetProperty("_Password", "shared secret");
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
        makeServer = [] { return std::make_unique<HUserSyncPageServer>(); };
    }
    // A login value of the account signed as the pushing product signs it
    // (by Python's hmac and base64).
    static std::string Token(const char* account, const char* secret = "shared secret")
    {
        return OpenAuthValue(account, "login", time(nullptr) + 3600, secret, ".example.jp");
    }
    static std::string Users(const std::vector<std::pair<std::string, std::string>>& keysAndNames)
    {
        std::string xml = "<users>";
        for (const auto& [key, name] : keysAndNames)
            xml += "<user><foreign_key>" + key + "</foreign_key><name>" + name + "</name></user>";
        return xml + "</users>";
    }
};

TEST_F(HDBWistarUserSyncCommandTest, RefusalsChangeNothing)
{
    const Parameters documents = {
        {"auth", HValue().SetString("forged")},
        {"users", HValue().SetString("<users><user><foreign_key>x</foreign_key><name>X</name></user></users>")},
        {"groups", HValue().SetString("<groups/>")}};
    const auto before = StoreRows();
    const struct {
        Actor actor;
        const char* answer;
    } cases[] = {
        {kGuest, "code 10102"},
        {kUser, "code 10104"},
        {kAdminWithoutForm, "code 14011"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(c.actor, "WistarUserSync", "UserSync", documents), c.answer) << c.actor;
    // The administrator's request with a forged token is refused too (this
    // fixture's server is no sync interface at all).
    const std::string admin = Answer(kAdmin, "WistarUserSync", "usersync", documents);
    EXPECT_EQ(admin.rfind("code ", 0), 0u) << admin;
    EXPECT_EQ(StoreRows(), before);
}

} // namespace

namespace {

TEST_F(HDBWistarUserSyncCommandTest, DispatchInAnyCase)
{
    ExpectEveryNameInAnyCase("WistarUserSync", {{"UserSync", 0}});
}

TEST_F(HDBWistarUserSyncCommandTest, UsersAndGroupsBecomeTheDocuments)
{
    // The installation's own users are confirmed for takeover, so all four
    // entries are the sync's afterwards.
    const std::string users =
        "<users><user><foreign_key>admin</foreign_key><name>Admin</name></user>"
        "<user><foreign_key>taro</foreign_key><name>Taro</name><groups><group>g1</group><group>missing</group>"
        "</groups></user><user><foreign_key>hanako</foreign_key><name>Hanako</name></user>"
        "<user><foreign_key>u-new</foreign_key><name>Newcomer</name><email>n@example.com</email></user></users>";
    const std::vector<std::string> confirmed = {"admin", "taro", "hanako"};
    const std::string first =
        Synced(users,
               "<groups><group><foreign_key>g1</foreign_key><name>One</name></group>"
               "<group><foreign_key>g2</foreign_key><name>Two</name></group></groups>",
               confirmed);
    EXPECT_EQ(first, "One::g1;Two::g2; | Admin:admin:admin;Taro:taro:taro;Hanako:hanako:hanako;Newcomer:u-new:u-new;");
    // A second push renames by key and drops the group it no longer names;
    // the users are the sync's now and need no confirmation.
    EXPECT_EQ(Synced(users, "<groups><group><foreign_key>g2</foreign_key><name>Zwei</name></group></groups>"),
              "Zwei::g2; | Admin:admin:admin;Taro:taro:taro;Hanako:hanako:hanako;Newcomer:u-new:u-new;");
    EXPECT_EQ(Synced(users, "<groups/>"),
              " | Admin:admin:admin;Taro:taro:taro;Hanako:hanako:hanako;Newcomer:u-new:u-new;")
        << "no group is left";
    // A user the sync made and the document no longer names is deleted.
    const std::string hanako = "<user><foreign_key>hanako</foreign_key><name>Hanako</name></user>";
    std::string fewer = users;
    fewer.erase(fewer.find(hanako), hanako.size());
    EXPECT_EQ(Synced(fewer, "<groups/>"), " | Admin:admin:admin;Taro:taro:taro;Newcomer:u-new:u-new;");
}

TEST_F(HDBWistarUserSyncCommandTest, OnlyGroupsTheSyncMadeAreDeleted)
{
    EXPECT_EQ(InRequest(kAdmin, [] {
                  HGroupTexts texts;
                  texts.name = "Hand made";
                  return std::to_string(HUserLogic::AddGroup(texts) != 0);
              }),
              "1");
    const std::string users = Users({{"u1", "One"}});
    EXPECT_EQ(Synced(users, "<groups><group><foreign_key>g1</foreign_key><name>Synced</name></group></groups>"),
              "Hand made::;Synced::g1; | admin san:admin:;taro san:taro:;hanako san:hanako:;One:u1:u1;");
    EXPECT_EQ(Synced(users, "<groups/>"),
              "Hand made::; | admin san:admin:;taro san:taro:;hanako san:hanako:;One:u1:u1;")
        << "the synced group goes, the hand-made one stays";
}

// The whole call as the page makes it: the sync account's token checked
// against the shared login, the documents and the confirmed takeovers read
// from the request, the accounts still waiting answered one a line.
TEST_F(HDBWistarUserSyncCommandTest, TheSyncPageTakesOverTheConfirmedAccounts)
{
    ServeTheSyncPage();
    const std::string users = "<users><user><foreign_key>taro</foreign_key><name>Taro Sync</name>"
                              "<groups><group>g1</group></groups></user>"
                              "<user><foreign_key>hanako</foreign_key><name>Hanako Sync</name></user>"
                              "<user><foreign_key>u-new</foreign_key><name>Newcomer</name></user></users>";
    const std::string groups = "<groups><group><foreign_key>g1</foreign_key><name>One</name></group></groups>";
    const auto request = [&](const std::string& auth, Parameters more = {}) {
        Parameters sent = {{"auth", HValue().SetString(auth.c_str())},
                           {"users", HValue().SetString(users.c_str())},
                           {"groups", HValue().SetString(groups.c_str())}};
        sent.insert(sent.end(), more.begin(), more.end());
        return sent;
    };
    const std::string valid = Token("qd_wstsync");
    ASSERT_FALSE(valid.empty());

    // Every token but the sync account's own, signed with the shared
    // secret, is refused before anything changes.
    const auto before = StoreRows();
    const struct {
        const char* what;
        Parameters parameters;
    } refused[] = {
        {"a forged token", request("forged")},
        {"another account's token", request(Token("admin"))},
        {"a token of another secret", request(Token("qd_wstsync", "guessed"))},
        {"a request that asks for the sync of the shared login", request(valid, {{"sync", HValue().SetInt(1)}})},
    };
    for (const auto& c : refused)
        EXPECT_EQ(Answer(kAdmin, "WistarUserSync", "UserSync", c.parameters), "code 10112") << c.what;
    EXPECT_EQ(StoreRows(), before);

    EXPECT_EQ(Answer(kAdmin, "WistarUserSync", "UserSync",
                     request(valid, {{"takeover", HValue().SetString("taro")}})),
              "hanako\n");
    EXPECT_EQ(InRequest(kAdmin, [] { return List("Groups") + " | " + List("Users"); }),
              "One::g1; | admin san:admin:;Taro Sync:taro:taro;hanako san:hanako:;Newcomer:u-new:u-new;");
    // Both confirmed, nothing is left waiting.
    EXPECT_EQ(Answer(kAdmin, "WistarUserSync", "UserSync",
                     request(valid, {{"takeover", HValue().SetString("taro")},
                                     {"takeover", HValue().SetString("hanako")}})),
              "(null)");
    EXPECT_EQ(InRequest(kAdmin, [] { return List("Users"); }),
              "admin san:admin:;Taro Sync:taro:taro;Hanako Sync:hanako:hanako;Newcomer:u-new:u-new;");
}

TEST_F(HDBWistarUserSyncCommandTest, OnlyUsersTheSyncMadeAreDeleted)
{
    // The push names neither the administrator nor the hand-made users.
    EXPECT_EQ(Synced(Users({{"u1", "One"}}), "<groups/>"),
              " | admin san:admin:;taro san:taro:;hanako san:hanako:;One:u1:u1;");
    EXPECT_EQ(Synced(Users({{"u2", "Two"}}), "<groups/>"),
              " | admin san:admin:;taro san:taro:;hanako san:hanako:;Two:u2:u2;")
        << "the user of the first push is deleted, nobody else";
}

TEST_F(HDBWistarUserSyncCommandTest, AnAccountMatchWaitsForConfirmation)
{
    const std::string groups = "<groups><group><foreign_key>g1</foreign_key><name>One</name></group></groups>";
    const std::string users = "<users><user><foreign_key>taro</foreign_key><name>Taro Sync</name>"
                              "<groups><group>g1</group></groups></user>"
                              "<user><foreign_key>hanako</foreign_key><name>Hanako Sync</name></user></users>";
    const auto membersOfG1 = [&] {
        return InRequest(kAdmin, [&] {
            HCollection* list = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Groups"));
            auto* group = InterfaceOf<HTarget>(list->GetIterator()->GetNext());
            HCollection* members = InterfaceOf<HCollection>(group->GetRelation("Users"));
            return std::to_string(members ? members->GetCount() : 0);
        });
    };
    // Unconfirmed: both matches are reported and neither user changes (no
    // name, no mark, no membership), and no second "taro" is added.
    EXPECT_EQ(Synced(users, groups), "One::g1; | admin san:admin:;taro san:taro:;hanako san:hanako:; ? taro hanako");
    EXPECT_EQ(membersOfG1(), "0");
    // A confirmation of another account confirms nothing of these.
    EXPECT_EQ(Synced(users, groups, {"Taro", "admin"}),
              "One::g1; | admin san:admin:;taro san:taro:;hanako san:hanako:; ? taro hanako");
    // Confirmed: taro is taken over, hanako still waits.
    EXPECT_EQ(Synced(users, groups, {"taro"}),
              "One::g1; | admin san:admin:;Taro Sync:taro:taro;hanako san:hanako:; ? hanako");
    EXPECT_EQ(membersOfG1(), "1");
    // Taken over, taro is the sync's: left out, he is deleted.
    EXPECT_EQ(Synced(Users({{"u1", "One"}}), groups), "One::g1; | admin san:admin:;hanako san:hanako:;One:u1:u1;");
}

TEST_F(HDBWistarUserSyncCommandTest, AdministratorsAreNeverDeleted)
{
    const std::string groups = "<groups><group><foreign_key>g1</foreign_key><name>One</name></group></groups>";
    // admin, taro and hanako taken over (hanako into g1), so all carry the
    // sync's mark.
    EXPECT_EQ(Synced("<users><user><foreign_key>admin</foreign_key><name>Admin</name></user>"
                     "<user><foreign_key>taro</foreign_key><name>Taro</name></user>"
                     "<user><foreign_key>hanako</foreign_key><name>Hanako</name><groups><group>g1</group></groups>"
                     "</user></users>",
                     groups, {"admin", "taro", "hanako"}),
              "One::g1; | Admin:admin:admin;Taro:taro:taro;Hanako:hanako:hanako;");
    // Who may enter the administration: admin, taro by name, hanako
    // through g1 (the administration's own form, as the administrator).
    const auto allow = [&](const std::vector<uint32_t>& ids) {
        return InRequest(kAdmin, [&] {
            auto* admin = dynamic_cast<HQVAdmin*>(HSystem::GetInstance().GetObject("QVAdmin"));
            admin->SetAdministrators(ids, false);
            return std::string("set");
        });
    };
    const auto g1 = [&] {
        return InRequest(kAdmin, [&] {
            HCollection* list = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Groups"));
            return std::to_string(list->GetIterator()->GetNext()->GetID());
        });
    };
    const uint32_t g1ID = static_cast<uint32_t>(std::stoul(g1()));
    ASSERT_EQ(allow({userIDs["admin"], userIDs["taro"], g1ID}), "set");
    // Left out, the acting administrator and both listed users stay.
    EXPECT_EQ(Synced(Users({{"u1", "One"}}), groups),
              "One::g1; | Admin:admin:admin;Taro:taro:taro;Hanako:hanako:hanako;One:u1:u1;");
    // No longer listed, taro goes; hanako stays through her group.
    ASSERT_EQ(allow({userIDs["admin"], g1ID}), "set");
    EXPECT_EQ(Synced(Users({{"u1", "One"}}), groups), "One::g1; | Admin:admin:admin;Hanako:hanako:hanako;One:u1:u1;");
}

} // namespace

namespace {

// Both documents are read before anything is changed: a broken one
// refuses the whole push.
TEST_F(HDBWistarUserSyncCommandTest, ABrokenDocumentChangesNothing)
{
    ServeTheSyncPage();
    const std::string valid = Token("qd_wstsync");
    ASSERT_FALSE(valid.empty());
    const std::string goodUsers = Users({{"u1", "One"}});
    const std::string goodGroups = "<groups><group><foreign_key>g1</foreign_key><name>One</name></group></groups>";
    const struct {
        const char* what;
        std::string users;
        std::string groups;
        const char* answer;
    } cases[] = {
        {"the second user without a name",
         "<users><user><foreign_key>u1</foreign_key><name>One</name></user>"
         "<user><foreign_key>u2</foreign_key></user></users>",
         goodGroups, "code 11015"},
        {"a user without a foreign key", "<users><user><name>One</name></user></users>", goodGroups, "code 11015"},
        {"no user at all", "<users/>", goodGroups, "code 11015"},
        {"another root", "<people><user><foreign_key>u1</foreign_key><name>One</name></user></people>", goodGroups,
         "code 11015"},
        {"users that are no XML", "<users><user>", goodGroups, "code 11002"},
        {"groups that are no XML", goodUsers, "<groups", "code 11002"},
        {"a group without a name", goodUsers, "<groups><group><foreign_key>g1</foreign_key></group></groups>",
         "code 11015"},
        {"groups without their root", goodUsers, "<teams/>", "code 11015"},
    };
    const auto before = StoreRows();
    for (const auto& c : cases) {
        const Parameters request = {{"auth", HValue().SetString(valid.c_str())},
                                    {"users", HValue().SetString(c.users.c_str())},
                                    {"groups", HValue().SetString(c.groups.c_str())}};
        EXPECT_EQ(Answer(kAdmin, "WistarUserSync", "UserSync", request), c.answer) << c.what;
        EXPECT_EQ(StoreRows(), before) << c.what;
    }
    // The same push with both documents sound goes through.
    EXPECT_EQ(Answer(kAdmin, "WistarUserSync", "UserSync",
                     {{"auth", HValue().SetString(valid.c_str())},
                      {"users", HValue().SetString(goodUsers.c_str())},
                      {"groups", HValue().SetString(goodGroups.c_str())}}),
              "(null)");
    EXPECT_EQ(InRequest(kAdmin, [] { return List("Groups"); }), "One::g1;");
}

} // namespace

namespace {

// The digest of each user the sync made, by account.
std::string SyncedPasswordDigests()
{
    auto* layer = dynamic_cast<HGeneralSystemLayer*>(&HSystem::GetInstance());
    std::string out;
    HCollection* list = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
    for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
        HObject* user = walk->GetNext();
        const HValue* key = user->GetProperty("GGFK");
        if (key->GetTag() == HValue::kEmpty)
            continue;
        HBasicString<> digest;
        out += std::string(user->GetProperty("Account")->GetString()) + "=" +
               (layer && layer->GetPasswordHash(user, digest) ? digest.GetText() : "(none)") + ";";
    }
    return out;
}

// The pushed "password" is never used: a new user gets a password, and a
// later push with another "password" leaves it as it is.
TEST_F(HDBWistarUserSyncCommandTest, ThePushedPasswordHasNoEffect)
{
    const std::string users = "<users><user><foreign_key>u1</foreign_key><name>One</name><password>pushed</password>"
                              "</user><user><foreign_key>u2</foreign_key><name>Two</name><password>pushed</password>"
                              "</user></users>";
    Synced(users, "<groups/>");
    const std::string first = InRequest(kAdmin, [] { return SyncedPasswordDigests(); });
    ASSERT_NE(first.find("u1="), std::string::npos) << first;
    EXPECT_EQ(first.find("(none)"), std::string::npos) << first;
    std::string changed = users;
    for (size_t at; (at = changed.find("pushed")) != std::string::npos;)
        changed.replace(at, 6, "other");
    Synced(changed, "<groups/>");
    EXPECT_EQ(InRequest(kAdmin, [] { return SyncedPasswordDigests(); }), first);
}

} // namespace
