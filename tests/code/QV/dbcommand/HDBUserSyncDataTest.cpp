// The user sync documents: what each entry holds, the refusals of broken
// documents before anything is used, and documents from outside that try a
// document type or entities.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "QV/dbcommand/HDBUserSyncData.h"
#include "QV/dbcommand/HDBWistarUserSyncCommand.h"
#include "TXTools/process/HException.h"

namespace {

// Takes the parse method as a pointer to member, so one table can drive both document kinds. Each
// call starts with fresh data, and 0 means the document was accepted. Only HToolsException is
// turned into a code; any other exception type leaves the function and fails the test.
int CodeOf(void (HDBUserSyncData::*parse)(const std::string&), const std::string& xml)
{
    HDBUserSyncData data;
    try {
        (data.*parse)(xml);
    } catch (const HToolsException& error) {
        return error.GetCode();
    }
    return 0;
}

TEST(HDBUserSyncDataTest, UsersAndGroupsInDocumentOrder)
{
    HDBUserSyncData data;
    data.ParseUsers("<?xml version=\"1.0\" encoding=\"UTF-8\"?><users>"
                    "<user><foreign_key>u1</foreign_key><name>山田 太郎</name><password>secret</password>"
                    "<email>taro@example.com</email><groups><group>g1</group><group>g9</group></groups></user>"
                    "<user><foreign_key>u2</foreign_key><name>Hanako</name></user></users>");
    ASSERT_EQ(data.users.size(), 2u);
    EXPECT_EQ(data.users[0].foreignKey, "u1");
    EXPECT_EQ(data.users[0].name, "山田 太郎");
    EXPECT_EQ(data.users[0].password, "secret");
    EXPECT_EQ(data.users[0].email, "taro@example.com");
    // The keys are kept as written. g9 appears in no group document here, so the parser does not
    // check that a group exists.
    EXPECT_EQ(data.users[0].groupKeys, (std::vector<std::string>{"g1", "g9"}));
    EXPECT_EQ(data.users[1].foreignKey, "u2");
    // Email, password and groups may be left out, in contrast to the foreign key and the name; a
    // missing one reads as empty.
    EXPECT_TRUE(data.users[1].email.empty());
    EXPECT_TRUE(data.users[1].groupKeys.empty());

    data.ParseGroups("<groups><group><foreign_key>g1</foreign_key><name>Sales &amp; Support</name></group></groups>");
    ASSERT_EQ(data.groups.size(), 1u);
    EXPECT_EQ(data.groups[0].foreignKey, "g1");
    EXPECT_EQ(data.groups[0].name, "Sales & Support");
    // Parsing into the same object replaces the earlier result: g1 from the document above must be
    // gone.
    data.ParseGroups("<groups/>");
    EXPECT_TRUE(data.groups.empty()) << "a root without groups is allowed";
}

TEST(HDBUserSyncDataTest, BrokenDocumentsAreRefused)
{
    // A valid user to put beside a broken one. The row "second without name" shows that one bad
    // entry refuses the whole document, and the row "well formed" shows that this text causes no
    // refusal itself.
    const std::string one = "<user><foreign_key>u1</foreign_key><name>A</name></user>";
    // Two codes are told apart: 11002 for a text that is not accepted as XML, 11015 for XML whose
    // content breaks the rules, such as a wrong root, no user at all, or a name that is missing,
    // empty or given twice. The flag users chooses the parser.
    const struct {
        const char* name;
        bool users;
        std::string xml;
        int code;
    } cases[] = {
        {"users: empty text", true, "", 11002},
        {"users: not XML", true, "users", 11002},
        {"users: other root", true, "<people>" + one + "</people>", 11015},
        {"users: no user", true, "<users></users>", 11015},
        {"users: second without name", true,
         "<users>" + one + "<user><foreign_key>u2</foreign_key></user></users>", 11015},
        {"users: without foreign key", true, "<users><user><name>A</name></user></users>", 11015},
        {"users: empty name", true, "<users><user><foreign_key>u1</foreign_key><name></name></user></users>", 11015},
        {"users: two names", true,
         "<users><user><foreign_key>u1</foreign_key><name>A</name><name>B</name></user></users>", 11015},
        {"users: well formed", true, "<users>" + one + "</users>", 0},
        {"groups: not XML", false, "<groups", 11002},
        {"groups: no root", false, "<group><foreign_key>g</foreign_key><name>G</name></group>", 11015},
        {"groups: without name", false, "<groups><group><foreign_key>g</foreign_key></group></groups>", 11015},
        // Documents from outside get no document type, and with it no
        // entity, internal or external.
        {"users: internal entity", true,
         "<!DOCTYPE users [<!ENTITY big \"xxxxxxxx\">]><users><user><foreign_key>u1</foreign_key>"
         "<name>&big;</name></user></users>",
         11002},
        {"users: external entity", true,
         "<!DOCTYPE users [<!ENTITY file SYSTEM \"file:///etc/passwd\">]><users><user>"
         "<foreign_key>u1</foreign_key><name>&file;</name></user></users>",
         11002},
        {"groups: document type", false, "<!DOCTYPE groups SYSTEM \"http://127.0.0.1:1/g.dtd\"><groups/>", 11002},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeOf(c.users ? &HDBUserSyncData::ParseUsers : &HDBUserSyncData::ParseGroups, c.xml), c.code)
            << c.name;
}

TEST(HDBUserSyncDataTest, NewPasswordsAreTenLettersOrDigits)
{
    std::set<std::string> seen;
    std::set<char> letters;
    // 200 passwords of ten characters give the 2000 draws that the check on the letters counts on;
    // fewer rounds would make a missing letter more likely by chance.
    for (int i = 0; i < 200; ++i) {
        const std::string password = MakeUserSyncPassword();
        ASSERT_EQ(password.size(), 10u);
        for (char c : password)
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) << password;
        seen.insert(password);
        letters.insert(password.begin(), password.end());
    }
    EXPECT_EQ(seen.size(), 200u) << "passwords repeat";
    // 2000 draws of 62 letters: a letter never drawn means a skewed source.
    EXPECT_EQ(letters.size(), 62u);
}

TEST(HDBWistarUserSyncCommandObjectTest, OnlyTheSyncMethodAndTheMessage)
{
    HDBWistarUserSyncCommand command;
    // The message has a default before any error was set, and its name is found in any letter
    // case. An unknown name or a null one gives an empty value.
    EXPECT_STREQ(command.GetProperty("ErrorMsg")->GetString(), "その他のエラー");
    EXPECT_STREQ(command.GetProperty("errormsg")->GetString(), "その他のエラー");
    EXPECT_EQ(command.GetProperty("Other")->GetTag(), HValue::kEmpty);
    EXPECT_EQ(command.GetProperty(nullptr)->GetTag(), HValue::kEmpty);
    command.SetErrorMsg("DBError");
    EXPECT_STREQ(command.GetProperty("ERRORMSG")->GetString(), "DBError");
    HArgs args;
    // Unknown methods, a near miss and the empty name included, answer an empty value and do not
    // throw.
    for (const char* unknown : {"Sync", "UserSyncs", ""})
        EXPECT_EQ(command.Call(unknown, args)->GetTag(), HValue::kEmpty) << unknown;
}

} // namespace
