// Who may do what in the cabinet: every operation that reads or changes a
// folder, a file or their rights, called as a guest, as a user without
// rights, as a group member who may only read, as the administrator (who
// holds no entry: the folder's rights decide for him too) and as the
// folder's owner. Refusals carry their code and leave both stores as they
// were (a digest of every committed row, and no pending change).
#include <functional>
#include <string>
#include <vector>

#include "CabinetTestSupport.h"
#include "objects/access/AccessArguments.h"

namespace {

enum class Needs { Read, Full };

struct Case {
    const char* name;
    Needs needs;
    // Acts on the fixture's folder and file of this case.
    std::function<void(HSharedFolder* team, HSharedFolder* folder, HTarget* file, uint32_t empty)> call;
};

class CabinetAccessTest : public CabinetTest {
protected:
    void SetUp() override
    {
        CabinetTest::SetUp();
        team = NewFolder("Team");
        Grant(team, {{owner, HAccess::kFull}, {sales, HAccess::kRead}});
        ASSERT_TRUE(cabinet.Commit(0));
    }
    HSharedFolder* team = nullptr;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"CreateFolder", Needs::Full,
         [](HSharedFolder*, HSharedFolder* folder, HTarget*, uint32_t) {
             HCabinetLogic::CreateFolder("New", "", folder->GetID(), false);
         }},
        {"ModifyFolder", Needs::Full,
         [](HSharedFolder*, HSharedFolder* folder, HTarget*, uint32_t) {
             HCabinetLogic::ModifyFolder(folder->GetID(), "Renamed", "memo", 0);
         }},
        {"ModifyFolderName", Needs::Full,
         [](HSharedFolder*, HSharedFolder* folder, HTarget*, uint32_t) {
             HCabinetLogic::ModifyFolderName(folder->GetID(), "Renamed");
         }},
        {"ModifyFolderMemo", Needs::Full,
         [](HSharedFolder*, HSharedFolder* folder, HTarget*, uint32_t) {
             HCabinetLogic::ModifyFolderMemo(folder->GetID(), "memo");
         }},
        {"DeleteFolder", Needs::Full,
         [](HSharedFolder*, HSharedFolder*, HTarget*, uint32_t empty) {
             EXPECT_EQ(HCabinetLogic::DeleteFolder(empty), 1);
         }},
        {"RepairHierarchy", Needs::Full,
         [](HSharedFolder* team, HSharedFolder*, HTarget*, uint32_t) { HCabinetLogic::RepairHierarchy(team->GetID()); }},
        {"SetFolderAccess", Needs::Full,
         [](HSharedFolder* team, HSharedFolder*, HTarget*, uint32_t) {
             // The rights it has, so that the later cases meet the same.
             HProperties same;
             CopyAccessToArgs(team, nullptr, same);
             HCabinetLogic::SetFolderAccess(team->GetID(), same);
         }},
        {"SetFileAccess", Needs::Full,
         [](HSharedFolder*, HSharedFolder*, HTarget* file, uint32_t) {
             HCabinetLogic::SetFileAccess(file->GetID(), CabinetArgs{{"All", "100"}});
         }},
        {"GetSharedFile", Needs::Read,
         [](HSharedFolder*, HSharedFolder*, HTarget* file, uint32_t) { HCabinetLogic::GetSharedFileObject(file->GetID()); }},
        {"GetTextContent", Needs::Read,
         [](HSharedFolder*, HSharedFolder*, HTarget* file, uint32_t) {
             HBasicString<> text;
             HCabinetLogic::GetTextContent("Cabinet", file->GetID(), "a.txt", 1, text);
         }},
        {"ModifyFile", Needs::Full,
         [](HSharedFolder*, HSharedFolder* folder, HTarget* file, uint32_t) {
             HCabinetLogic::ModifyFile(file->GetID(), "Renamed", "", "", 0, "", folder->GetID());
         }},
        {"MoveFile", Needs::Full,
         [](HSharedFolder*, HSharedFolder*, HTarget* file, uint32_t empty) {
             HCabinetLogic::MoveFile(file->GetID(), empty, false);
         }},
        {"RemoveFile", Needs::Full,
         [](HSharedFolder*, HSharedFolder*, HTarget* file, uint32_t) {
             HCabinetLogic::RemoveFile(file->GetID(), "", false, false);
         }},
        {"SubscribeFolder", Needs::Read,
         [](HSharedFolder*, HSharedFolder* folder, HTarget*, uint32_t) {
             HCabinetLogic::SubscribeFolder(folder->GetID(), true, true);
         }},
    };
    return cases;
}

TEST_F(CabinetAccessTest, EveryRoleMeetsTheFolderRights)
{
    struct Role {
        const char* name;
        HTarget* user;
        bool isAdmin;
        int readCode;
        int fullCode;
    };
    const std::vector<Role> roles = {
        {"guest", nullptr, false, 10102, 10102},  {"second user", second, false, 10103, 10103},
        {"administrator", admin, true, 10103, 10103}, {"member", member, false, -1, 10103},
        {"owner", owner, false, -1, -1},
    };
    for (const Case& each : Cases()) {
        As(owner);
        HSharedFolder* folder = NewFolder(each.name, team);
        HTarget* file = NewFile(folder, "Plan");
        const uint32_t empty = NewFolder("Empty", folder)->GetID();
        for (const Role& role : roles) {
            As(role.user, role.isAdmin);
            const int expected = each.needs == Needs::Read ? role.readCode : role.fullCode;
            EXPECT_EQ(Code([&] { each.call(team, folder, file, empty); }), expected) << each.name << " as " << role.name;
        }
    }
}

TEST_F(CabinetAccessTest, ChangesOfRightsAndDeletionsWantAFormPost)
{
    HSharedFolder* folder = NewFolder("Sub", team);
    HTarget* file = NewFile(folder, "Plan");
    const uint32_t empty = HCabinetLogic::CreateFolder("Empty", "", folder->GetID(), true);
    system.formPost = false;
    EXPECT_EQ(Code([&] { HCabinetLogic::SetFolderAccess(team->GetID(), CabinetArgs{{"All", "100"}}); }), 14011);
    EXPECT_EQ(Code([&] { HCabinetLogic::SetFileAccess(file->GetID(), CabinetArgs{{"All", "100"}}); }), 14011);
    EXPECT_EQ(Code([&] { HCabinetLogic::DeleteFolder(empty); }), 14011);
    // The manage right is checked first: a user without it learns nothing more.
    As(second);
    EXPECT_EQ(Code([&] { HCabinetLogic::SetFolderAccess(team->GetID(), CabinetArgs{{"All", "100"}}); }), 10103);
}

TEST_F(CabinetAccessTest, SetFolderAccessWritesTheRightsTheSubtreeThenHolds)
{
    // Ids, not objects: the reload frees what was loaded.
    const uint32_t folderID = NewFolder("Sub", team)->GetID();
    std::string secondID = std::to_string(second->GetID());
    std::string ownerID = std::to_string(owner->GetID());
    EXPECT_EQ(HCabinetLogic::SetFolderAccess(team->GetID(),
                                             CabinetArgs{{secondID.c_str(), "10"}, {ownerID.c_str(), "100"}, {"x", "100"}}),
              1);
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    As(second);
    HSharedFolder* folder = HCabinetLogic::GetFolder(folderID);
    EXPECT_TRUE(HCabinetLogic::IsFolderReadable(folder));
    EXPECT_EQ(Code([&] { HCabinetLogic::CheckFolderFullAccess(folder); }), 10103);
    // The member's group lost its entry.
    As(member);
    EXPECT_FALSE(HCabinetLogic::IsFolderReadable(HCabinetLogic::GetFolder(folderID)));
}

TEST_F(CabinetAccessTest, ReadsOfUnreadableFilesAnswerAsIfThereWereNone)
{
    HSharedFolder* folder = NewFolder("Sub", team);
    HTarget* file = NewFile(folder, "Plan");
    file->SetProperty("CTime", HValue().SetTimeStamp(system.requestTime - 10));
    file->SetProperty("UID", owner->GetID());
    As(second);
    // Subscribed before the rights were narrowed: still told nothing.
    HValues* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, "Items"));
    subscribes->Add(HValue().SetInt(static_cast<int32_t>(second->GetID())));
    HBasicString<> name;
    EXPECT_EQ(HCabinetLogic::GetFileFolderName(file->GetID(), name), 0);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(HCabinetLogic::IsFileUpdated(file->GetID()));
    As(member);
    EXPECT_EQ(HCabinetLogic::GetFileFolderName(file->GetID(), name), 1);
    EXPECT_STREQ(name.GetText(), "Sub");
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::GetFileFolderName(file->GetID(), name); }), 10102);
    EXPECT_EQ(Code([&] { HCabinetLogic::IsFileUpdated(file->GetID()); }), 10102);
}

TEST_F(CabinetAccessTest, AdminSubscriptionsNeedTheAdministratorMode)
{
    CabinetArgs everybody{{"UID", "0"}};
    As(admin);
    EXPECT_EQ(HCabinetLogic::AdminSubscribeFolder(0, team->GetID(), everybody), 0);
    EXPECT_EQ(team->GetObject("AdminSubscribes"), nullptr);
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::AdminSubscribeFolder(0, team->GetID(), everybody); }), 10102);
    AsAdmin();
    EXPECT_EQ(HCabinetLogic::AdminSubscribeFolder(0, team->GetID(), everybody), 1);
    EXPECT_TRUE(HCabinetLogic::IsForceSubscribed(team, second->GetID()));
}

TEST_F(CabinetAccessTest, AUserIdThatIsNoIntegerForcesNobody)
{
    AsAdmin();
    CabinetArgs listed{{"UID", "x"}, {"UID", ""}, {"uid", std::to_string(owner->GetID()).c_str()}};
    EXPECT_EQ(HCabinetLogic::AdminSubscribeFolder(0, team->GetID(), listed), 1);
    EXPECT_TRUE(HCabinetLogic::IsForceSubscribed(team, owner->GetID()));
    EXPECT_FALSE(HCabinetLogic::IsForceSubscribed(team, second->GetID()));
}

}  // namespace
