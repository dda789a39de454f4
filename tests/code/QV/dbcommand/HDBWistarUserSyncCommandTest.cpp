// The command "WistarUserSync" as a page calls it: the administrator only,
// from a POST with the session's form key, and the sync account's "auth";
// every refusal leaves the users and groups as they were.
#include <gtest/gtest.h>

#include "command/CommandFixture.h"

#include <string>

#include "QV/dbcommand/HDBUserSyncData.h"
#include "QV/dbcommand/HDBWistarUserSyncCommand.h"
#include "QV/system/root/HSystem.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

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
    std::string Synced(const std::string& users, const std::string& groups)
    {
        return InRequest(kAdmin, [&] {
            HDBUserSyncData data;
            data.ParseUsers(users);
            data.ParseGroups(groups);
            ApplyUserSync(data);
            return List("Groups") + " | " + List("Users");
        });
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

TEST_F(HDBWistarUserSyncCommandTest, UsersAndGroupsBecomeTheDocuments)
{
    // Every user of the installation is named, so none is deleted.
    const std::string users =
        "<users><user><foreign_key>admin</foreign_key><name>Admin</name></user>"
        "<user><foreign_key>taro</foreign_key><name>Taro</name><groups><group>g1</group><group>missing</group>"
        "</groups></user><user><foreign_key>hanako</foreign_key><name>Hanako</name></user>"
        "<user><foreign_key>u-new</foreign_key><name>Newcomer</name><email>n@example.com</email></user></users>";
    const std::string first = Synced(users, "<groups><group><foreign_key>g1</foreign_key><name>One</name></group>"
                                            "<group><foreign_key>g2</foreign_key><name>Two</name></group></groups>");
    EXPECT_EQ(first, "One::g1;Two::g2; | Admin:admin:;Taro:taro:;Hanako:hanako:;Newcomer:u-new:;");
    // A second push renames by key and drops the group it no longer names.
    EXPECT_EQ(Synced(users, "<groups><group><foreign_key>g2</foreign_key><name>Zwei</name></group></groups>"),
              "Zwei::g2; | Admin:admin:;Taro:taro:;Hanako:hanako:;Newcomer:u-new:;");
    EXPECT_EQ(Synced(users, "<groups/>"), " | Admin:admin:;Taro:taro:;Hanako:hanako:;Newcomer:u-new:;")
        << "no group is left";
    // A user the document no longer names is deleted.
    const std::string hanako = "<user><foreign_key>hanako</foreign_key><name>Hanako</name></user>";
    std::string fewer = users;
    fewer.erase(fewer.find(hanako), hanako.size());
    EXPECT_EQ(Synced(fewer, "<groups/>"), " | Admin:admin:;Taro:taro:;Newcomer:u-new:;");
}

} // namespace
