// Users and groups on a real main store, each step one request: the values
// and their checks, passwords (only salted digests, empty only where the
// constraint allows it), memberships kept on both sides, deletion that
// leaves no member list naming the user, the operation log, the lookups,
// and who may do what.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QV/system/settings/AdministrationHooks.h"
#include "QV/system/settings/HSystemLogic.h"
#include "TXTools/values/HTime.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "system/UsersFixture.h"
#include "objects/model/HProperties.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The smallest valid set of values. The retyped password equals the password, so a test that
// changes one of them alone gets a mismatch.
HUserTexts Texts(const char* name, const char* account, const char* password = "pass1234")
{
    HUserTexts texts;
    texts.name = name;
    texts.account = account;
    texts.password = password;
    texts.retype = password;
    return texts;
}

// An upload whose bytes are a file of the scratch folder, moved away by the
// file actions after the commit.
class ScratchUpload : public HUploadedFile {
public:
    ScratchUpload(std::string path, std::string name, const std::string& bytes)
        : m_path(std::move(path)), m_name(std::move(name))
    {
        // The stream is closed within the statement, so the size and the first bytes are complete
        // once the constructor returns.
        std::ofstream(m_path, std::ios::binary) << bytes;
    }
    const char* GetPartName() const override { return "ImageFile"; }
    const char* GetFileName() const override { return m_name.c_str(); }
    // Asks the file itself, so it holds only until MoveTo has moved the file away; after that
    // file_size throws.
    int32_t GetSize() const override { return static_cast<int32_t>(std::filesystem::file_size(m_path)); }
    std::string ReadFirstBytes(size_t count) const override
    {
        std::ifstream in(m_path, std::ios::binary);
        // The buffer starts at the wanted size and is then cut to what was read. Asking for 16
        // bytes of "not a picture" gives its 13 bytes without trailing zeros.
        std::string bytes(count, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        bytes.resize(static_cast<size_t>(in.gcount()));
        return bytes;
    }
    const char* GetTemporaryPath() const override { return m_path.c_str(); }
    // std::rename reports success with 0, while this interface reports it with 1, so the result is
    // turned round.
    int MoveTo(const char* target) override { return std::rename(m_path.c_str(), target) == 0 ? 1 : 0; }

private:
    std::string m_path;
    std::string m_name;
};

// The eight signature bytes of a PNG and 24 zeros, 32 bytes in all. It is no complete picture, but
// enough for a check of the first bytes. The zeros need the count constructor, since a literal
// would end at the first one.
const std::string kPng = "\x89PNG\r\n\x1A\n" + std::string(24, '\0');

// Where the bound application hooks of a deletion note what they were told.
std::string g_hookNotes;

class Users : public UsersFixture {
protected:
    // AddUser as the administrator; its id, 0 when it failed (code in lastCode).
    uint32_t Add(const HUserTexts& texts, uint32_t top = 0, std::vector<uint32_t> groups = {}, bool check = true)
    {
        // LastNote() must find this call's ID and not one from an earlier step.
        std::filesystem::remove(scratch / "notes");
        lastCode = AsAdministrator([&](TestRootSystem&) {
            // RunRequest gives back only a code, so the new ID travels through the notes.
            Note(std::to_string(HUserLogic::AddUser(texts, top, groups.data(), static_cast<int32_t>(groups.size()),
                                                    check, nullptr)));
        });
        // A failed request has written no note, so the text is parsed only after success; stoul
        // would throw on an empty one.
        return lastCode == 0 ? static_cast<uint32_t>(std::stoul(LastNote())) : 0;
    }
    std::string UserLine(uint32_t id)
    {
        const std::string dump = Dump();
        // The blank after the ID matters: without it a search for user 1 would also find user 12.
        const size_t start = dump.find("user " + std::to_string(id) + " ");
        return start == std::string::npos ? "(none)" : dump.substr(start, dump.find('\n', start) - start);
    }
    // One stored value of a user as text. A missing user and an empty value both give "(none)",
    // and a time stamp gives "(stamp)", because its exact time cannot be predicted.
    std::string Stored(uint32_t id, const char* name)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(id);
            const HValue* value = user ? user->GetProperty(name) : nullptr;
            return !value || value->IsEmpty() ? std::string("(none)")
                                              : value->GetTag() == HValue::kTimeStamp ? std::string("(stamp)")
                                                                                      : std::string(value->GetString());
        });
    }
    void SetUp() override
    {
        UsersFixture::SetUp();
        g_hookNotes = scratch / "hooks";
    }
    int lastCode = 0;
};

} // namespace

TEST_F(Users, AddingAUserStoresItsValuesASaltedDigestAndItsGroups)
{
    const uint32_t sales = MakeGroup("Sales");
    const uint32_t dev = MakeGroup("Dev");
    HUserTexts texts = Texts("Jiro", "jiro", "s3cret-pass");
    // The blanks around the address are there to be trimmed; the stored value is expected without
    // them.
    texts.url = "  https://example.com/jiro  ";
    texts.yomi = "\xE3\x81\x98\xE3\x82\x8D\xE3\x81\x86";  // hiragana
    const uint32_t id = Add(texts, dev, {sales, dev});
    ASSERT_NE(id, 0U) << lastCode;

    const std::string digest = Stored(id, "_md5");
    EXPECT_EQ(digest.rfind("pbkdf2-sha256$", 0), 0U) << digest;
    // The digest is salted, so it cannot be compared with a fixed text; it is verified against the
    // password instead.
    EXPECT_TRUE(VerifyPasswordDigest("s3cret-pass", digest.c_str()));
    EXPECT_EQ(Stored(id, "URL"), "https://example.com/jiro");
    EXPECT_EQ(Stored(id, "_PasswordTimeStamp"), "(stamp)");
    EXPECT_EQ(Stored(id, "CTime"), "(stamp)");
    // The creator is the administrator who ran the request, not the new user.
    EXPECT_EQ(Stored(id, "UID"), std::to_string(userIDs["admin"]));
    const std::string dump = Dump();
    // The membership is checked from both sides: first the user's own line, with the groups in the
    // order given, then the line of the group, which must name him as a member and as a user who
    // has it on top.
    EXPECT_NE(dump.find(" groups " + std::to_string(sales) + "," + std::to_string(dev) + ", top " + std::to_string(dev)),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("group " + std::to_string(dev) + " Dev users " + std::to_string(id) + ", tops " +
                        std::to_string(id) + ","),
              std::string::npos)
        << dump;
    const std::string log = OperationLog();
    EXPECT_NE(log.find("(U)" + std::to_string(id) + "(N)Jiro(A)jiro"), std::string::npos) << log;
    EXPECT_NE(log.find("(P)" + std::to_string(id) + ":Jiro"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret-pass"), std::string::npos) << "the password never reaches the log";
}

// An empty password (also what the user import sends for "*") is taken only
// where the constraint's minimum is explicitly 0.
TEST_F(Users, AnEmptyPasswordOnlyWhereTheConstraintAllowsIt)
{
    // With no setting the empty password is refused, just as with a minimum of 1. The older
    // setting counts as the minimum where no constraint was stored, so "old=0" allows it and
    // "old=4" does not.
    const struct {
        const char* setting;  // "min=n", "old=n" (Config's PasswordLength) or "" for none
        int code;
    } cases[] = {{"", 14201}, {"min=1", 14201}, {"old=4", 14201}, {"min=0", 0}, {"old=0", 0}};
    for (const auto& c : cases) {
        const std::string setting = c.setting;
        std::map<std::string, int> config;
        if (setting.rfind("old=", 0) == 0)
            config["PasswordLength"] = std::stoi(setting.substr(4));
        MakeInstallation(config);
        // The new constraint is set through its own call in a separate request, after the
        // installation exists; the older one is part of the configuration the installation is made
        // with.
        if (setting.rfind("min=", 0) == 0) {
            ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                          HSystemLogic::SetPasswordConstraint(false, std::stoi(setting.substr(4)), 0, 0);
                      }),
                      0);
        }
        const std::string before = Dump();
        const uint32_t id = Add(Texts("Nopass", "nopass", ""));
        EXPECT_EQ(lastCode, c.code) << c.setting;
        if (c.code != 0) {
            EXPECT_EQ(Dump(), before) << c.setting;
            continue;
        }
        EXPECT_EQ(Stored(id, "_PasswordTimeStamp"), "(stamp)");
        // An empty password is stored as no digest at all, yet the time stamp is set, so the
        // absence of a digest does not mean that no password was ever given.
        EXPECT_EQ(Stored(id, "_md5"), "(none)");
    }
}

TEST_F(Users, BadValuesAreRefusedAndNothingIsStored)
{
    const uint32_t sales = MakeGroup("Sales");
    HUserTexts badURL = Texts("A", "a");
    badURL.url = "javascript:alert(1)";
    HUserTexts badYomi = Texts("B", "b");
    badYomi.yomi = "\xE6\xBC\xA2\xE5\xAD\x97";  // kanji
    // The bytes FF and FE cannot occur in UTF-8, so the name fails as text before its content
    // matters.
    HUserTexts badName = Texts("\xFF\xFE", "c");
    HUserTexts otherRetype = Texts("D", "d");
    otherRetype.retype = "different";
    // One byte more than the 64 that are allowed.
    const std::string tooLong(65, 'x');
    HUserTexts longPassword = Texts("E", "e", tooLong.c_str());
    // Each row spoils one thing and leaves the rest valid, so the code names the check that
    // refused it. The unknown group stands beside a real one to show that the user is not added
    // with just the valid part of the list.
    const struct {
        const char* what;
        HUserTexts texts;
        std::vector<uint32_t> groups;
        uint32_t top;
        int code;
    } cases[] = {
        {"script URL", badURL, {}, 0, 14005},
        {"kanji reading", badYomi, {}, 0, 14003},
        {"name not UTF-8", badName, {}, 0, 10204},
        {"taken account", Texts("Taro again", "taro"), {}, 0, 14101},
        {"retype differs", otherRetype, {}, 0, 10203},
        {"password over 64 bytes", longPassword, {}, 0, 10201},
        {"unknown group", Texts("F", "f"), {sales, 999999}, 0, 501},
        {"a user as top group", Texts("G", "g"), {}, userIDs["taro"], 501},
    };
    for (const auto& c : cases) {
        const std::string before = Dump();
        // The returned ID is not needed here; the code is left in lastCode.
        Add(c.texts, c.top, c.groups);
        EXPECT_EQ(lastCode, c.code) << c.what;
        EXPECT_EQ(Dump(), before) << c.what;
    }
    // With the account check switched off, the same values that gave 14101 above are accepted.
    EXPECT_NE(Add(Texts("Taro again", "taro"), 0, {}, false), 0U) << "two users may share an account unchecked";
}

TEST_F(Users, ModifyingTellsWhatChangedAndLogsAccountChanges)
{
    const uint32_t id = Add(Texts("Saburo", ""));
    ASSERT_NE(id, 0U);
    // The steps build on each other, each starting from the values the former one stored. In the
    // logged text an old value stands in brackets before the new one: renaming Saburo to Sab gives
    // "[Saburo]Sab", and an emptied account leaves "[saburo]" with nothing after it.
    const struct {
        const char* name;
        const char* account;
        const char* tel;
        const char* password;
        bool changed;
        const char* logged;  // the account line, nullptr for none
    } steps[] = {
        {"Saburo", "", "", "***************", false, nullptr},
        {"Saburo", "", "03-1234", "***************", true, nullptr},
        {"Saburo", "sab", "03-1234", "***************", true, "(N)Saburo(A)sab"},
        {"Sab", "saburo", "03-1234", "***************", true, "(N)[Saburo]Sab(A)[sab]saburo"},
        {"Sab", "", "03-1234", "***************", true, "(N)Sab(A)[saburo]"},
        {"Sab", "", "03-1234", "newpass99", true, nullptr},
    };
    for (const auto& step : steps) {
        HUserTexts texts = Texts(step.name, step.account, step.password);
        texts.tel = step.tel;
        // The asterisks and dashes are what the form sends when the password was not touched. They
        // differ from each other, and yet must not be refused as a wrong retype.
        if (std::string(step.password) == "***************")
            texts.retype = "---------------";
        const std::string logBefore = OperationLog();
        const std::string digestBefore = Stored(id, "_md5");
        std::filesystem::remove(scratch / "notes");
        ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                      Note(HUserLogic::ModifyUser(id, texts, 0, nullptr, 0, true, nullptr, false) ? "changed" : "same");
                  }),
                  0)
            << step.name << " " << step.account;
        EXPECT_EQ(LastNote(), step.changed ? "changed" : "same") << step.tel << " " << step.account;
        // The log only grows, so cutting off its former length leaves what this step added.
        const std::string added = OperationLog().substr(logBefore.size());
        const std::string accountLine = "(U)" + std::to_string(id) + (step.logged ? step.logged : "");
        if (step.logged)
            EXPECT_NE(added.find(accountLine), std::string::npos) << added;
        else
            EXPECT_EQ(added.find("UserAccount"), std::string::npos) << added;
        if (std::string(step.password) == "***************") {
            EXPECT_EQ(Stored(id, "_md5"), digestBefore) << "the placeholders keep the password";
        }
    }
    // Checked after the loop, since the last step is the one that sets a new password.
    EXPECT_TRUE(VerifyPasswordDigest("newpass99", Stored(id, "_md5").c_str()));
    EXPECT_EQ(Stored(id, "MID"), std::to_string(userIDs["admin"]));
}

TEST_F(Users, GroupsAndTopGroupFollowTheList)
{
    const uint32_t sales = MakeGroup("Sales");
    const uint32_t dev = MakeGroup("Dev");
    const uint32_t taro = userIDs["taro"];
    // The second row names the unknown group 12345, which is dropped without an error, unlike in
    // AddUser, where an unknown group refuses the whole call. It also keeps Sales on top although
    // the user no longer belongs to it: the top group need not be one of his groups.
    const struct {
        std::vector<uint32_t> groups;
        uint32_t top;
        std::string expected;
    } steps[] = {
        {{sales, dev}, sales, std::to_string(sales) + "," + std::to_string(dev) + ", top " + std::to_string(sales)},
        {{dev, 12345}, sales, std::to_string(dev) + ", top " + std::to_string(sales)},
        {{dev}, dev, std::to_string(dev) + ", top " + std::to_string(dev)},
        {{}, 0, "none top -"},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                      HUserLogic::SetUserGroupsAndTop(taro, step.top, step.groups.data(),
                                                      static_cast<int32_t>(step.groups.size()));
                  }),
                  0);
        EXPECT_NE(UserLine(taro).find("groups " + step.expected), std::string::npos) << UserLine(taro);
        const std::string dump = Dump();
        // The group's own member list has to agree with the user's in each step, including the
        // last, where he leaves it.
        const bool inDev = std::find(step.groups.begin(), step.groups.end(), dev) != step.groups.end();
        EXPECT_EQ(dump.find("group " + std::to_string(dev) + " Dev users " + std::to_string(taro) + ",") !=
                      std::string::npos,
                  inDev)
            << dump;
    }
}

// The top group may be one of the user's own groups, kept below him; the
// same top again changes nothing, 0 takes it away.
TEST_F(Users, APersonalGroupAsTopGroup)
{
    const uint32_t taro = userIDs["taro"];
    ASSERT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) {
                  HObject* user = User(system, taro);
                  HObject* groups = GetChildObject(user, "MyGroups", IFACE_COLLECTION, "List");
                  HPersist* mine = CreateObjectByClassName("Object", groups);
                  // The top group is named by its ID, so the personal group is first made and put
                  // into "MyGroups", and its ID is then passed on.
                  InterfaceOf<HCollection>(groups)->Add(mine);
                  HUserLogic::SetUserTopGroup(user, mine->GetID());
                  Note(std::to_string(mine->GetID()));
              }),
              0);
    // Kept in a variable because the next request writes a note of its own.
    const std::string mine = LastNote();
    EXPECT_NE(UserLine(taro).find("top " + mine), std::string::npos) << UserLine(taro);
    EXPECT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) {
                  HObject* user = User(system, taro);
                  HUserLogic::SetUserTopGroup(user, static_cast<uint32_t>(std::stoul(mine)));
                  HCollection* groups = InterfaceOf<HCollection>(user->GetObject("MyGroups"));
                  // Reads the group's side of the link. Setting the same top again must leave the
                  // user there once; a repeated link would show his ID twice.
                  Note(RelationIDs(groups->GetByID(static_cast<uint32_t>(std::stoul(mine))), "Top", RELATION_LIST));
              }),
              0);
    EXPECT_EQ(LastNote(), std::to_string(taro) + ",");
    // Another user is refused even for taking the top group away, and the owner's request after it
    // shows that the same call is valid.
    EXPECT_EQ(As(Actor::kSecondUser, [&](TestRootSystem& system) { HUserLogic::SetUserTopGroup(User(system, taro), 0); }),
              10104);
    EXPECT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) { HUserLogic::SetUserTopGroup(User(system, taro), 0); }), 0);
    EXPECT_NE(UserLine(taro).find("top -"), std::string::npos) << UserLine(taro);
}

// The user leaves every group, top-group link and personal group of other
// users that named him; each application is told through its hook.
TEST_F(Users, ADeletedUserLeavesNoMemberListNamingHim)
{
    const uint32_t sales = MakeGroup("Sales");
    const uint32_t dev = MakeGroup("Dev");
    const uint32_t taro = userIDs["taro"];
    const uint32_t hanako = userIDs["hanako"];
    const std::vector<uint32_t> both = {sales, dev};
    // Taro gets both groups. Hanako's call passes the same array with a count of 1, so she joins
    // Sales only, but has Dev on top. The two groups can therefore be told apart after the
    // deletion.
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::SetUserGroupsAndTop(taro, dev, both.data(), 2); }), 0);
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::SetUserGroupsAndTop(hanako, dev, both.data(), 1); }),
              0);
    // Hanako's own group with taro in it.
    ASSERT_EQ(As(Actor::kSecondUser, [&](TestRootSystem& system) {
                  HObject* groups = GetChildObject(User(system, hanako), "MyGroups", IFACE_COLLECTION, "List");
                  HPersist* mine = CreateObjectByClassName("Object", groups);
                  InterfaceOf<HCollection>(groups)->Add(mine);
                  // The relation is built by hand from both ends: taro's list "UserGroups" is made
                  // to exist before the group's list "Users" takes him in.
                  GetRelationObject(User(system, taro), "UserGroups", RELATION_MUTUAL_LIST, "Users", "Relation");
                  InterfaceOf<HCollection>(GetRelationObject(mine, "Users", RELATION_MUTUAL_LIST, "UserGroups",
                                                             "Relation"))
                      ->Add(User(system, taro));
                  Note(std::to_string(mine->GetID()));
              }),
              0);
    const uint32_t personal = static_cast<uint32_t>(std::stoul(LastNote()));
    // Reads the store file anew on each call, so the same function serves before and after the
    // deletion.
    auto personalMembers = [&] {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(hanako);
            return RelationIDs(InterfaceOf<HCollection>(user->GetObject("MyGroups"))->GetByID(personal), "Users",
                               RELATION_MUTUAL_LIST);
        });
    };
    // Without this check the "none" expected at the end would also pass if taro had never been in
    // the group.
    ASSERT_EQ(personalMembers(), std::to_string(taro) + ",");

    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                  // The hooks write to a file of their own, so the notes can be compared with the
                  // single word from DeleteUser.
                  GetUserDataHooks().removeAlertQueue = [](uint32_t id) {
                      std::ofstream(g_hookNotes, std::ios::app) << "queue " << id << "\n";
                  };
                  GetUserDataHooks().removeAddressCards = [](uint32_t id) {
                      std::ofstream(g_hookNotes, std::ios::app) << "cards " << id << "\n";
                  };
                  Note(HUserLogic::DeleteUser(taro) ? "deleted" : "kept");
              }),
              0);
    EXPECT_EQ(Notes(), "deleted\n");
    // The order is part of the check: the address cards go before the alert queue, although the
    // hooks are bound the other way round.
    EXPECT_EQ(ScratchDirectory::Read(g_hookNotes),
              "cards " + std::to_string(taro) + "\nqueue " + std::to_string(taro) + "\n");
    const std::string dump = Dump();
    EXPECT_EQ(UserLine(taro), "(none)");
    EXPECT_NE(dump.find("group " + std::to_string(sales) + " Sales users " + std::to_string(hanako) + ", tops -"),
              std::string::npos)
        << dump;
    // Hanako's link to Dev as her top group must survive. Only the entries that name taro are
    // taken out, not the whole list.
    EXPECT_NE(dump.find("group " + std::to_string(dev) + " Dev users none tops " + std::to_string(hanako) + ","),
              std::string::npos)
        << dump;
    EXPECT_EQ(personalMembers(), "none");
    EXPECT_NE(OperationLog().find("(U)" + std::to_string(taro) + "(N)(A)taro"), std::string::npos) << OperationLog();

    // An ID that no longer exists is an error, not a silent success.
    EXPECT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::DeleteUser(taro); }), 501) << "gone already";
}

TEST_F(Users, DeletingAllUsersEmptiesEveryGroup)
{
    const uint32_t sales = MakeGroup("Sales");
    // Both users have the group as a membership and as top group, so both of its lists have
    // something to lose.
    for (const char* account : {"taro", "hanako"})
        ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                      HUserLogic::SetUserGroupsAndTop(userIDs[account], sales, &sales, 1);
                  }),
                  0);
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { Note(HUserLogic::DeleteAllUsers() ? "empty" : "not empty"); }), 0);
    EXPECT_EQ(Notes(), "empty\n");
    // The dump is compared whole: no user line is left, the group stays with empty lists, and the
    // list of deleted groups is empty, since no group was deleted.
    EXPECT_EQ(Dump(), "group " + std::to_string(sales) + " Sales users none tops none values      \ndeleted \n");
    EXPECT_NE(OperationLog().find("ALL"), std::string::npos) << OperationLog();
}

TEST_F(Users, GroupsAreMadeChangedAndDeletedIntoTheDeletedList)
{
    const uint32_t taro = userIDs["taro"];
    const uint32_t hanako = userIDs["hanako"];
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                  HGroupTexts texts{"Sales", "\xE3\x81\x88\xE3\x81\x84", "s@example.com", " http://s.example/ ", "1",
                                    "2"};
                  Note(std::to_string(HUserLogic::AddGroup(texts)));
              }),
              0);
    const uint32_t sales = static_cast<uint32_t>(std::stoul(LastNote()));
    // Taro is given twice on purpose; the group must list him once, in the place of his first
    // entry.
    const std::vector<uint32_t> members = {taro, hanako, taro};
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                  // Empty texts overwrite: the reading, mail and address set when the group was
                  // made are gone afterwards, and only the 9 and the value from the request's
                  // "GGFK" field remain.
                  HUserLogic::ModifyGroup(sales, HGroupTexts{"Sales 2", "", "", "", "", "9"});
                  HUserLogic::SetGroupUsers(sales, members.data(), 3);
              }, {{"GGFK", "ext-7"}}),
              0);
    std::string dump = Dump();
    EXPECT_NE(dump.find("group " + std::to_string(sales) + " Sales 2 users " + std::to_string(taro) + "," +
                        std::to_string(hanako) + ", tops - values     9 ext-7"),
              std::string::npos)
        << dump;
    EXPECT_NE(UserLine(hanako).find("groups " + std::to_string(sales) + ","), std::string::npos);

    const std::string before = Dump();
    // One array serves two calls. With a count of 2 the unknown ID refuses the whole list and
    // nothing changes; with a count of 1 only hanako is passed, and the list is accepted.
    const uint32_t unknown[] = {hanako, 424242};
    EXPECT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::SetGroupUsers(sales, unknown, 2); }), 501);
    EXPECT_EQ(Dump(), before);
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::SetGroupUsers(sales, unknown, 1); }), 0);
    // The new list replaces the old one, so taro, who is not in it, loses the group on his side as
    // well.
    EXPECT_NE(UserLine(taro).find("groups none"), std::string::npos) << UserLine(taro);

    // Hanako also gets the group on top, so that its deletion has a membership and a top link to
    // remove.
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::SetUserGroupsAndTop(hanako, sales, &sales, 1); }), 0);
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::DeleteGroup(sales); }), 0);
    dump = Dump();
    EXPECT_EQ(dump.find("group " + std::to_string(sales)), std::string::npos) << dump;
    EXPECT_NE(dump.find("deleted " + std::to_string(sales) + ","), std::string::npos) << dump;
    EXPECT_NE(UserLine(hanako).find("groups none top -"), std::string::npos) << UserLine(hanako);

    const uint32_t a = MakeGroup("A");
    const uint32_t b = MakeGroup("B");
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::DeleteAllGroups(); }), 0);
    // Later deletions are added behind earlier ones: the list starts with the group deleted above,
    // followed by the two deleted together.
    EXPECT_NE(Dump().find("deleted " + std::to_string(sales) + "," + std::to_string(a) + "," + std::to_string(b) + ","),
              std::string::npos)
        << Dump();
}

TEST_F(Users, OnlyMembersShareLinksInAGroup)
{
    const uint32_t sales = MakeGroup("Sales");
    const uint32_t taro = userIDs["taro"];
    // A member without a top group: membership alone has to be enough for sharing links.
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { HUserLogic::SetUserGroupsAndTop(taro, 0, &sales, 1); }), 0);
    // Each call clears the notes first, so that LastNote() after it can only be the new link's ID.
    auto addLink = [&](Actor actor, const char* url) {
        std::filesystem::remove(scratch / "notes");
        return As(actor, [&](TestRootSystem&) {
            HProperties values;
            values.Add("Name")->GetValue().SetString("Wiki");
            values.Add("URL")->GetValue().SetString(url);
            Note(std::to_string(HUserLogic::AddGroupLink(sales, values)));
        });
    };
    const std::string before = Dump();
    // The three refusals differ in their reason: not logged in, logged in but no member, and a
    // member whose address is not acceptable. The dump is compared once after all three.
    EXPECT_EQ(addLink(Actor::kGuest, "https://wiki.example/"), 10102);
    EXPECT_EQ(addLink(Actor::kSecondUser, "https://wiki.example/"), 10103);
    EXPECT_EQ(addLink(Actor::kOwner, "javascript:alert(1)"), 14005);
    EXPECT_EQ(Dump(), before);
    ASSERT_EQ(addLink(Actor::kOwner, "https://wiki.example/"), 0);
    const std::string link = LastNote();
    EXPECT_NE(Dump().find(" links " + link + ","), std::string::npos) << Dump();
    // The link is found by the ID noted above, within the same group; the call reports success as
    // 1.
    EXPECT_EQ(As(Actor::kOwner, [&](TestRootSystem&) {
                  HProperties values;
                  values.Add("Name")->GetValue().SetString("Wiki 2");
                  values.Add("URL")->GetValue().SetString("https://wiki2.example/");
                  Note(std::to_string(HUserLogic::ModifyGroupLink(sales, std::stoul(link), values)));
              }),
              0);
    EXPECT_EQ(LastNote(), "1");
}

TEST_F(Users, GroupImportRows)
{
    const uint32_t sales = MakeGroup("Sales");
    // The first column is the group's ID. A known ID changes that group, while an empty one, an
    // unknown number such as 777777 or a text such as "abc" makes a new group.
    const struct {
        HCsvRow row;
        int result;
        const char* expected;  // a text the dump then holds
    } rows[] = {
        {{"", "   ", "", "", "", "", ""}, 10204, nullptr},
        {{"", "Kanji", "\xE6\xBC\xA2", "", "", "", ""}, 14003, nullptr},
        {{"", "Script", "", "", "javascript:x", "", ""}, 14005, nullptr},
        {{std::to_string(sales), "Sales East", "", "e@example.com", "", "", "3"}, 0, "Sales East users"},
        {{"777777", "Fresh", "", "", "", "", ""}, 0, "Fresh users"},
        {{"abc", "Letters", "", "", "", "", ""}, 0, "Letters users"},
    };
    for (const auto& r : rows) {
        const std::string before = Dump();
        std::filesystem::remove(scratch / "notes");
        // A bad row is reported by the returned code, not by an exception: the request itself must
        // end with 0 in each case, so one bad row need not stop an import.
        ASSERT_EQ(AsAdministrator([&](TestRootSystem&) { Note(std::to_string(HUserLogic::ImportGroupRow(r.row))); }), 0);
        EXPECT_EQ(LastNote(), std::to_string(r.result)) << r.row[1];
        if (r.expected)
            EXPECT_NE(Dump().find(r.expected), std::string::npos) << Dump();
        else
            EXPECT_EQ(Dump(), before) << r.row[1];
    }
    EXPECT_NE(Dump().find("group " + std::to_string(sales) + " Sales East"), std::string::npos) << "changed in place";
}

TEST_F(Users, LookupsByName)
{
    const uint32_t sales = MakeGroup("Sales Team");
    const uint32_t taro = userIDs["taro"];
    const uint32_t hanako = userIDs["hanako"];
    const HUserTexts texts = Texts("Taro Yamada", "taro");
    ASSERT_EQ(AsAdministrator([&](TestRootSystem&) {
                  // Taro gets a name of two words and the group in one call; hanako joins the same
                  // group, so that expanding it gives two users.
                  HUserLogic::ModifyUser(taro, texts, 0, &sales, 1, true, nullptr, false);
                  HUserLogic::SetUserGroupsAndTop(hanako, 0, &sales, 1);
              }),
              0);
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(As(Actor::kOwner, [&](TestRootSystem&) {
                  // FindUserByName wants the exact name, so the second call gives 0. The ID
                  // lookups cut blanks, tabs and line ends and ignore case. A blank name finds
                  // nobody, and "sales" does not find "Sales Team", as part of a name is not
                  // enough.
                  Note(std::to_string(HUserLogic::FindUserByName("Taro Yamada")) + " " +
                       std::to_string(HUserLogic::FindUserByName(" taro yamada ")) + " " +
                       std::to_string(HUserLogic::FindUserIdByName(" \ttaro YAMADA \n")) + " " +
                       std::to_string(HUserLogic::FindUserIdByName("  ")) + " " +
                       std::to_string(HUserLogic::FindGroupIdByName("sales team ")) + " " +
                       std::to_string(HUserLogic::FindGroupIdByName("sales")));
                  // Hanako and taro are named directly and again through the group, and 999
                  // belongs to nobody. The result names each of them once, hanako first as in the
                  // input, and the unknown ID is dropped.
                  const uint32_t ids[] = {hanako, 999, sales, taro};
                  std::vector<uint32_t> users;
                  HUserLogic::ExpandMembers(ids, 4, users);
                  std::string text;
                  for (uint32_t id : users)
                      text += std::to_string(id) + ",";
                  Note(text);
              }),
              0);
    EXPECT_EQ(Notes(), std::to_string(taro) + " 0 " + std::to_string(taro) + " 0 " + std::to_string(sales) + " 0\n" +
                           std::to_string(hanako) + "," + std::to_string(taro) + ",\n");
}

TEST_F(Users, PushTimesAreKeptOnlyWhenTheyAreTimesOfDay)
{
    const uint32_t taro = userIDs["taro"];
    // The rows lie at the limits: 24:00:00 is still taken as the end of the day, one second more
    // is not. The 60 and the 100 are one above the highest minute and hundredth.
    const struct {
        int hour, minute, second, hundredths;
        bool kept;
    } cases[] = {
        {24, 0, 0, 0, true}, {24, 0, 1, 0, false}, {23, 59, 59, 99, true}, {7, 60, 0, 0, false},
        {0, 0, 0, 0, true},  {8, 30, 0, 100, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(scratch / "notes");
        ASSERT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) {
                      HTime time;
                      time.hour = static_cast<uint8_t>(c.hour);
                      time.minute = static_cast<uint8_t>(c.minute);
                      // The values are narrowed to one byte; 100 still fits, so the bad value
                      // reaches the check unchanged.
                      time.second = static_cast<uint8_t>(c.second);
                      time.hundredths = static_cast<uint8_t>(c.hundredths);
                      HValue value;
                      value.SetTime(time);
                      HUserLogic::SetPushConfig(User(system, taro), true, value, HValue::GetNullValue());
                  }),
                  0);
        // The tag shows what was stored: 6 for a time that was kept and 0 for none. Tomorrow's
        // time is passed as null and gives 0 in each row.
        const std::string stored = ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* push = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(taro)->GetObject("PushConfig");
            return std::to_string(push->GetProperty("TodayNotifyTime")->GetTag()) + " " +
                   std::to_string(push->GetProperty("TomorrowNotifyTime")->GetTag()) + " " +
                   std::to_string(push->GetProperty("ScheduleOfOneDay")->GetInt());
        });
        // A refused time does not fail the request. It is left out while the rest is stored, so
        // the last figure, the switch for the day's schedule, is 1 in each row.
        EXPECT_EQ(stored, std::string(c.kept ? "6" : "0") + " 0 1") << c.hour << ":" << c.minute << ":" << c.second;
    }
}

TEST_F(Users, APhotoMustBeAnImageAndIsSavedAfterTheCommit)
{
    const uint32_t taro = userIDs["taro"];
    const std::string stored = scratch / ("tx5/file/User/" + std::to_string(taro));
    // Stands for the thumbnails of an earlier photo, so that their removal can be seen once a new
    // photo is stored.
    std::filesystem::create_directories(scratch / ("tx5/thumbnail/User/" + std::to_string(taro)));
    // The file name and the bytes are spoiled one at a time: a picture under a text name and a
    // text under a picture name are both refused, so neither check alone would be enough.
    const struct {
        const char* name;
        std::string bytes;
        int code;
    } cases[] = {{"photo.txt", kPng, 14002}, {"photo.png", "not a picture", 14002}, {"photo.png", kPng, 0}};
    for (const auto& c : cases) {
        // Writes the upload file again for each case and lives until the request is over, because
        // the file is moved only after the commit.
        ScratchUpload upload(scratch / "upload", c.name, c.bytes);
        EXPECT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) {
                      HUserLogic::SetUserPhoto(User(system, taro), &upload, false);
                  }),
                  c.code)
            << c.name;
        EXPECT_EQ(std::filesystem::exists(stored), c.code == 0) << c.name;
    }
    // The file on disk is named by the user's ID; the name it was uploaded under is kept only as a
    // value.
    EXPECT_EQ(Stored(taro, "ImageFile"), "photo.png");
    EXPECT_FALSE(std::filesystem::exists(scratch / ("tx5/thumbnail/User/" + std::to_string(taro))));
    // No upload together with the last argument true removes the photo, both the file and its
    // stored name.
    ASSERT_EQ(As(Actor::kOwner, [&](TestRootSystem& system) { HUserLogic::SetUserPhoto(User(system, taro), nullptr, true); }),
              0);
    EXPECT_FALSE(std::filesystem::exists(stored));
    EXPECT_EQ(Stored(taro, "ImageFile"), "(none)");
}

// Every change of users and groups refuses a guest, another user and a form
// without its key, and stores nothing then; the administrator may.
TEST_F(Users, WhoMayChangeUsersAndGroups)
{
    const uint32_t sales = MakeGroup("Sales");
    const uint32_t taro = userIDs["taro"];
    using Change = std::function<void(TestRootSystem&)>;
    // Every entry must be a call that the administrator can carry out on a new installation with
    // the group "Sales", since the last loop runs each of them that way.
    const struct {
        const char* what;
        Change change;
        bool ownerMay = false;  // the user's own data
    } changes[] = {
        {"AddUser", [](TestRootSystem&) { HUserLogic::AddUser(Texts("New", "new"), 0, nullptr, 0, true, nullptr); }},
        {"ModifyUser",
         [&](TestRootSystem&) { HUserLogic::ModifyUser(taro, Texts("T", "t"), 0, nullptr, 0, true, nullptr, false); }},
        {"SetUserValues", [&](TestRootSystem& s) { HUserLogic::SetUserValues(User(s, taro), Texts("T", "t")); }},
        {"SetUserGroups", [&](TestRootSystem& s) { HUserLogic::SetUserGroups(User(s, taro), &sales, 1); }},
        {"SetUserGroupsAndTop", [&](TestRootSystem&) { HUserLogic::SetUserGroupsAndTop(taro, sales, &sales, 1); }},
        {"SetUserTopGroup", [&](TestRootSystem& s) { HUserLogic::SetUserTopGroup(User(s, taro), sales); }, true},
        {"SetUserPhoto", [&](TestRootSystem& s) { HUserLogic::SetUserPhoto(User(s, taro), nullptr, true); }, true},
        {"SetNotifySmart", [&](TestRootSystem& s) { HUserLogic::SetNotifySmart(User(s, taro), 1); }, true},
        {"SetPushConfig",
         [&](TestRootSystem& s) {
             HUserLogic::SetPushConfig(User(s, taro), true, HValue::GetNullValue(), HValue::GetNullValue());
         },
         true},
        {"DeleteUser", [&](TestRootSystem&) { HUserLogic::DeleteUser(taro); }},
        {"DeleteAllUsers", [](TestRootSystem&) { HUserLogic::DeleteAllUsers(); }},
        {"AddGroup", [](TestRootSystem&) { HUserLogic::AddGroupByName("G"); }},
        {"ModifyGroup", [&](TestRootSystem&) { HUserLogic::ModifyGroupName(sales, "S"); }},
        {"SetGroupUsers", [&](TestRootSystem&) { HUserLogic::SetGroupUsers(sales, &taro, 1); }},
        {"DeleteGroup", [&](TestRootSystem&) { HUserLogic::DeleteGroup(sales); }},
        {"DeleteAllGroups", [](TestRootSystem&) { HUserLogic::DeleteAllGroups(); }},
        {"ImportGroupRow", [](TestRootSystem&) { HUserLogic::ImportGroupRow({"", "Imported"}); }},
    };
    // Each kind of refusal has its own code. The last one has the administrator's rights but lacks
    // the form's key, so rights alone do not permit a change.
    const struct {
        Actor actor;
        int code;
    } refusals[] = {{Actor::kGuest, 10102}, {Actor::kSecondUser, 10104}, {Actor::kAdministratorWithoutForm, 14011}};
    for (const auto& change : changes) {
        const std::string before = Dump();
        for (const auto& refusal : refusals) {
            EXPECT_EQ(As(refusal.actor, change.change), refusal.code) << change.what;
            // Compared after each refusal and not once at the end, so a failure points to the
            // caller whose request stored something.
            EXPECT_EQ(Dump(), before) << change.what;
        }
        if (change.ownerMay) {
            EXPECT_EQ(As(Actor::kOwner, change.change), 0) << change.what;
            // The owner's call has changed the data, so the installation is made anew before the
            // next entry is tried.
            MakeInstallation({});
            MakeGroup("Sales");
        }
    }
    // Another user's setting is read by the user and the administrator only.
    const struct {
        Actor actor;
        int code;
    } readers[] = {{Actor::kGuest, 10102}, {Actor::kSecondUser, 10104}, {Actor::kOwner, 0}, {Actor::kAdministrator, 0}};
    // Reading asks only who the user is: a refusal gives the same codes as for a change.
    for (const auto& reader : readers)
        EXPECT_EQ(As(reader.actor, [&](TestRootSystem& s) { HUserLogic::GetNotifySmart(User(s, taro)); }), reader.code);
    for (const auto& change : changes) {
        // A new installation for each entry, because some of them delete the user or the group
        // that the following ones need.
        MakeInstallation({});
        // The changes hold the IDs of the first installation. The group must get the same ID
        // again, or they would act on something else.
        ASSERT_EQ(MakeGroup("Sales"), sales);
        EXPECT_EQ(AsAdministrator(change.change), 0) << change.what;
    }
}
