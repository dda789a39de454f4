// The signed-in user's personal groups, first group and own user entry on
// a real store: members linked both ways, unknown ids passed over, the
// checks that run before anything is written, and the list settings.
#include <gtest/gtest.h>

#include "PersonalFixture.h"
#include "objects/model/HRelationList.h"

namespace {

// Runs the group, profile and list-setting calls of HPersonalLogic on a real store and reads the
// stored objects back. The constructor commits one system group; the tests then follow their calls
// with Commit() or Rollback() and compare both ends of each link. A commit reloads the store, so
// the helpers look objects up by id at each use instead of keeping pointers. File actions show up
// as strings in system.actions, thumbnail requests in s_thumbnails.
class PersonalGroupsTest : public PersonalFixture {
protected:
    PersonalGroupsTest()
    {
        groups = AddRootChild<HContainerList>(store, "Groups", "List");
        HTarget* group = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        groups->AddTail(group);
        // The id is kept because it outlives the commit below; SystemGroup() finds the group again
        // with it.
        systemGroupID = group->GetID();
        Commit();
    }
    HTarget* SystemGroup()
    {
        return InterfaceOf<HTarget>(InterfaceOf<HCollection>(store.GetRoot()->GetObject("Groups"))->GetByID(systemGroupID));
    }
    HTarget* User(uint32_t id) { return dynamic_cast<HTarget*>(users->GetByID(id)); }
    // Searches the owner's own "MyGroups", so systemGroupID has to go through SystemGroup()
    // instead.
    HTarget* Group(uint32_t id)
    {
        return InterfaceOf<HTarget>(InterfaceOf<HCollection>(User(owner)->GetObject("MyGroups"))->GetByID(id));
    }

    HContainerList* groups = nullptr;
    uint32_t systemGroupID = 0;
};

TEST_F(PersonalGroupsTest, GroupMembersAreLinkedBothWaysAndUnknownIdsPassedOver)
{
    // No user has the id 999, so the stored members are {second, administrator}, in the order
    // given. With true as the last argument the owner's "Group" relation points to the new group.
    const uint32_t id = HPersonalLogic::AddGroup("チーム", {second, 999, administrator}, {}, true);
    Commit();
    EXPECT_EQ(Ids(Group(id)->GetRelation("Users")), (std::vector<uint32_t>{second, administrator}));
    EXPECT_EQ(Ids(User(second)->GetRelation("UserGroups")), std::vector<uint32_t>{id});
    EXPECT_EQ(Text(Group(id), "Name"), "チーム");
    EXPECT_EQ(Group(id)->GetProperty("Version")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(User(owner)->GetRelation("Group")->GetID(), id);

    EXPECT_EQ(HPersonalLogic::ModifyGroup(id, "空", {}, {}, false), 1);
    Commit();
    EXPECT_TRUE(Ids(Group(id)->GetRelation("Users")).empty());
    EXPECT_TRUE(Ids(User(second)->GetRelation("UserGroups")).empty());

    // "Tops" on the system group is the counterpart of the user's "Group", so the two are checked
    // together.
    EXPECT_EQ(HPersonalLogic::ModifyUserGroup(systemGroupID), 1);
    Commit();
    EXPECT_EQ(User(owner)->GetRelation("Group")->GetID(), systemGroupID);
    EXPECT_EQ(Ids(SystemGroup()->GetRelation("Tops")), std::vector<uint32_t>{owner});
    // Id 0 clears the first group on both ends, while an unknown id such as 4242 throws 501.
    EXPECT_EQ(HPersonalLogic::ModifyUserGroup(0), 1);
    Commit();
    EXPECT_EQ(User(owner)->GetRelation("Group"), nullptr);
    EXPECT_TRUE(Ids(SystemGroup()->GetRelation("Tops")).empty());

    EXPECT_EQ(HPersonalLogic::DeleteGroup(id), 1);
    // A second delete finds no group and returns 0 instead of throwing, even before a commit.
    EXPECT_EQ(HPersonalLogic::DeleteGroup(id), 0);

    // A deleted first group leaves no link behind on the user or its members.
    const uint32_t first = HPersonalLogic::AddGroup("first", {second}, {}, true);
    Commit();
    EXPECT_EQ(HPersonalLogic::DeleteGroup(first), 1);
    Commit();
    EXPECT_EQ(User(owner)->GetRelation("Group"), nullptr);
    EXPECT_TRUE(Ids(User(second)->GetRelation("UserGroups")).empty());
}

TEST_F(PersonalGroupsTest, RefusedGroupChangesLeaveTheStoreAsItWas)
{
    const uint32_t id = HPersonalLogic::AddGroup("mine", {second}, {}, false);
    Commit();
    // \xff cannot occur in UTF-8, and \xc3 opens a two-byte sequence that the end of the string
    // cuts short.
    const struct {
        const char* what;
        std::function<void()> call;
        int code;
    } cases[] = {
        {"unknown group", [] { HPersonalLogic::ModifyGroup(4242, "x", {}, {}, false); }, 501},
        {"name not UTF-8", [] { HPersonalLogic::AddGroup("\xff\xfe", {}, {}, false); }, 10204},
        {"change not UTF-8", [id] { HPersonalLogic::ModifyGroup(id, "\xc3", {}, {}, false); }, 10204},
        {"unknown first group", [] { HPersonalLogic::ModifyUserGroup(4242); }, 501},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Code(c.call), c.code);
        Rollback();
        EXPECT_EQ(Text(Group(id), "Name"), "mine");
        EXPECT_EQ(Ids(Group(id)->GetRelation("Users")), std::vector<uint32_t>{second});
    }
}

TEST_F(PersonalGroupsTest, ProfileChecksComeFirstAndTheAddressIsTrimmed)
{
    // The name ends in .png but the content is text, so the name alone must not be enough to pass.
    CabinetUpload notImage(scratch, "face.png", "not a picture");
    const struct {
        const char* what;
        const char* yomi;
        const char* url;
        HUploadedFile* upload;
        int code;
    } refusals[] = {
        {"reading starts with a blank", " やまだ", "", nullptr, 14003},
        {"reading in kanji", "山田", "", nullptr, 14003},
        {"script address", "やまだ", " JavaScript:alert(1)", nullptr, 14005},
        {"image that is none", "やまだ", "", &notImage, 14002},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        // No rollback follows here: the store has to be unchanged right after the throw, which
        // holds only if the checks run before the first write.
        StoreSnapshot before(store);
        EXPECT_EQ(Code([&] { HPersonalLogic::ModifyUser(c.yomi, "a@b", c.url, "1", 0, c.upload, false); }), c.code);
        EXPECT_TRUE(before.Unchanged());
        EXPECT_TRUE(system.actions.actions.empty());
    }

    // An empty reading is accepted, and the address loses the blanks and the tab around it.
    EXPECT_EQ(HPersonalLogic::ModifyUser("", "me@example.jp", "  https://example.jp/me \t", "03", 0, nullptr, false),
              1);
    Commit();
    EXPECT_EQ(Text(User(owner), "Yomi"), "");
    EXPECT_EQ(Text(User(owner), "URL"), "https://example.jp/me");
    EXPECT_EQ(Text(User(owner), "Mail"), "me@example.jp");
    EXPECT_EQ(User(owner)->GetObject("MailAccount")->GetProperty("Version")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(User(owner)->GetProperty("MTime")->GetTimeStamp(), system.requestTime);
    EXPECT_TRUE(s_thumbnails.empty());
}

TEST_F(PersonalGroupsTest, PortraitIsSavedAndDroppedThroughTheFileQueue)
{
    // The eight-byte PNG signature and four filler bytes.
    const std::string png("\x89PNG\r\n\x1a\n0000", 12);
    CabinetUpload picture(scratch, "face.png", png);
    // The file is named after the user's id; the uploaded name survives only in "ImageFile".
    const std::string portrait = system.fileDirectory + "/User/" + std::to_string(owner);
    HPersonalLogic::ModifyUser("やまだ", "", "", "", 0, &picture, false);
    EXPECT_EQ(Text(User(owner), "ImageFile"), "face.png");
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"save face.png -> " + portrait});
    EXPECT_EQ(s_thumbnails, std::vector<std::string>{"User/" + std::to_string(owner)});
    Commit();

    system.actions.actions.clear();
    HPersonalLogic::ModifyUser("やまだ", "", "", "", 0, nullptr, true);
    EXPECT_TRUE(User(owner)->GetProperty("ImageFile")->IsEmpty());
    EXPECT_TRUE(User(owner)->GetProperty("ImageFileVersion")->IsEmpty());
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + portrait});

    // A failing thumbnail hook surfaces as HToolsException, so the type is named here: Code() is
    // fixed to HServerException.
    s_thumbnailsFail = true;
    EXPECT_EQ(ThrownCode<HToolsException>([] { HPersonalLogic::ModifyUser("", "", "", "", 0, nullptr, true); }), 3);
}

TEST_F(PersonalGroupsTest, ListColumnSettings)
{
    EXPECT_EQ(HPersonalLogic::GetUserConfigValue("SubjectCols").GetInt(), 30);
    // Setting names are case-sensitive.
    EXPECT_EQ(Code([] { HPersonalLogic::GetUserConfigValue("subjectcols"); }), 101);
    // Halves end on multiples of five: 45 has the half 22.5 and gives 25, 61 has 30.5 and gives
    // 30. Zero and the negative value stay as they are.
    const struct {
        int32_t before;
        int32_t after;
    } cases[] = {{60, 30}, {61, 30}, {45, 25}, {10, 5}, {1, 0}, {0, 0}, {-4, -4}};
    for (const auto& c : cases) {
        HPersonalLogic::GetUserConfig()->SetProperty("AbstractCols", HValue().SetInt(c.before));
        HPersonalLogic::HalveListColumnSettings();
        EXPECT_EQ(HPersonalLogic::GetUserConfigValue("AbstractCols").GetInt(), c.after) << c.before;
    }
}

} // namespace
