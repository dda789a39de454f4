// The hidden application folders and the size limits: finding and making
// application and keyed folders once, the hidden root's rights closing what
// sets none, the owning application's rights, removing empty hidden folders
// only, readable files outside the trash, the limits' settings and checks
// (64-bit sizes past 2 GiB), and the drafts over a limit as they lie on disk.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "CabinetTestSupport.h"
#include "objects/access/AccessArguments.h"

namespace {

class CabinetHiddenFoldersTest : public CabinetTest {
protected:
    std::string Id(HObject* object) { return std::to_string(object->GetID()); }
    static int Limit(HObject* config, const char* name)
    {
        HObject* settings = config->GetObject("Cabinet");
        return settings ? settings->GetProperty(name)->GetInt() : -1;
    }
};

TEST_F(CabinetHiddenFoldersTest, HiddenFoldersAreFoundByNameAndKeyAndMadeOnce)
{
    EXPECT_EQ(HCabinetLogic::FindHiddenFolder("Personal", 0), nullptr);
    HSharedFolder* keyed = HCabinetLogic::GetOrCreateHiddenFolder("Personal", 42);
    HSharedFolder* application = HCabinetLogic::FindHiddenFolder("personal", 0);
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(HCabinetLogic::GetOrCreateHiddenFolder("Personal", 42), keyed);
    EXPECT_EQ(HCabinetLogic::FindHiddenFolder("PERSONAL", 42), keyed);
    EXPECT_EQ(HCabinetLogic::FindHiddenFolder("Personal", 5), nullptr);
    EXPECT_EQ(HCabinetLogic::FindHiddenFolder("Forum", 42), nullptr);
    EXPECT_STREQ(keyed->GetProperty("Name")->GetString(), "42");
    EXPECT_EQ(keyed->GetProperty("IsHidden")->GetInt(), 1);
    // Root, hidden root, application folder and keyed folder.
    EXPECT_EQ(HCabinetLogic::GetFoldersSet()->GetCount(), 4);
    auto* logs = InterfaceOf<HCollection>(keyed->GetObject("Logs"));
    ASSERT_NE(logs, nullptr);
    EXPECT_EQ(logs->GetCount(), 1);
    const uint32_t keyedID = keyed->GetID();
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    EXPECT_EQ(HCabinetLogic::FindHiddenFolder("Personal", 42)->GetID(), keyedID);
}

TEST_F(CabinetHiddenFoldersTest, NobodyReadsAHiddenFileUntilItsApplicationGivesRights)
{
    HSharedFolder* keyed = HCabinetLogic::GetOrCreateHiddenFolder("Personal", owner->GetID());
    HTarget* file = NewFile(keyed, "attached");
    AsAdmin();
    EXPECT_FALSE(HCabinetLogic::IsFileReadable(file));
    As(owner);
    EXPECT_FALSE(HCabinetLogic::IsFileReadable(file));
    // The user's own rights need the owning application, not the user's rights.
    EXPECT_EQ(Code([&] { HCabinetLogic::SetFolderAccess(keyed->GetID(), CabinetArgs{{Id(owner).c_str(), "100"}}); }),
              10103);
    HCabinetLogic::SetHiddenFolderAccess(keyed, CabinetArgs{{Id(owner).c_str(), "100"}});
    EXPECT_TRUE(HCabinetLogic::IsFileReadable(file));
    As(second);
    EXPECT_FALSE(HCabinetLogic::IsFileReadable(file));
    As(owner);
    HCabinetLogic::SetHiddenFileAccess(file, CabinetArgs{{Id(second).c_str(), "10"}});
    As(second);
    EXPECT_TRUE(HCabinetLogic::IsFileReadable(file));
    // Never in the shared area, never for the hidden root itself.
    HSharedFolder* shared = NewFolder("Shared");
    HTarget* sharedFile = NewFile(shared, "s");
    EXPECT_EQ(Code([&] { HCabinetLogic::SetHiddenFolderAccess(shared, CabinetArgs{{"All", "100"}}); }), 10103);
    EXPECT_EQ(Code([&] { HCabinetLogic::SetHiddenFileAccess(sharedFile, CabinetArgs{{"All", "100"}}); }), 10103);
    EXPECT_EQ(Code([&] { HCabinetLogic::SetHiddenFolderAccess(HCabinetLogic::GetHiddenRoot(), CabinetArgs{{"All", "100"}}); }),
              10103);
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::SetHiddenFolderAccess(keyed, CabinetArgs{{"All", "100"}}); }), 10102);
}

// In the hidden area full control is what the application gave for using
// the object; its rights are rewritten through the pages only by its owner
// (whose "Personal" folder holds it, or who added the file) and by the
// administrator, and never on the hidden root.
TEST_F(CabinetHiddenFoldersTest, OnlyTheOwnerAndTheAdministratorRewriteHiddenRights)
{
    HSharedFolder* personal = HCabinetLogic::GetOrCreateHiddenFolder("Personal", owner->GetID());
    HCabinetLogic::SetHiddenFolderAccess(personal, CabinetArgs{{Id(owner).c_str(), "100"}, {Id(second).c_str(), "100"}});
    HSharedFolder* box = HCabinetLogic::GetOrCreateHiddenFolder("Forum", 7);
    HCabinetLogic::SetHiddenFolderAccess(box, CabinetArgs{{Id(owner).c_str(), "100"}, {Id(second).c_str(), "100"}});
    HSharedFolder* messages = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    HTarget* ownFile = NewFile(messages, "attached");
    ownFile->SetProperty("UID", owner->GetID());
    HCabinetLogic::SetHiddenFileAccess(ownFile, CabinetArgs{{Id(owner).c_str(), "100"}, {Id(second).c_str(), "100"}});
    HTarget* boxFile = NewFile(box, "posted");
    boxFile->SetProperty("UID", member->GetID());
    // Each call writes the rights the object has, so later ones meet the same.
    const auto folderAgain = [](HSharedFolder* folder) {
        HProperties rights;
        CopyAccessToArgs(folder, nullptr, rights);
        HCabinetLogic::SetFolderAccess(folder->GetID(), rights);
    };
    const auto fileAgain = [](HTarget* file) {
        HProperties rights;
        CopyAccessToArgs(file, nullptr, rights);
        HCabinetLogic::SetFileAccess(file->GetID(), rights);
    };
    const struct {
        const char* name;
        std::function<void()> call;
        // guest, second (full control), member (none), owner, administrator; -1: done
        int codes[5];
    } cases[] = {
        {"the owner's personal folder", [&] { folderAgain(personal); },
         {10102, 10103, 10103, -1, -1}},
        {"a bulletin box's folder", [&] { folderAgain(box); },
         {10102, 10103, 10103, 10103, -1}},
        {"the hidden root", [&] { folderAgain(HCabinetLogic::GetHiddenRoot()); },
         {10102, 10103, 10103, 10103, 10103}},
        {"a file the owner added", [&] { fileAgain(ownFile); },
         {10102, 10103, 10103, -1, -1}},
        {"another's file in a box", [&] { fileAgain(boxFile); },
         {10102, 10103, 10103, 10103, -1}},
    };
    const struct {
        const char* name;
        HTarget* user;
        bool isAdmin;
    } actors[] = {{"guest", nullptr, false}, {"second user", second, false}, {"member", member, false},
                  {"owner", owner, false}, {"administrator", admin, true}};
    for (const auto& c : cases)
        for (size_t i = 0; i < std::size(actors); ++i) {
            As(actors[i].user, actors[i].isAdmin);
            EXPECT_EQ(Code(c.call), c.codes[i]) << c.name << " as " << actors[i].name;
        }
    // What the owner writes holds.
    As(owner);
    HCabinetLogic::SetFolderAccess(personal->GetID(), CabinetArgs{{Id(owner).c_str(), "100"}});
    As(second);
    EXPECT_FALSE(HCabinetLogic::IsFolderReadable(HCabinetLogic::FindHiddenFolder("Personal", owner->GetID())));
}

TEST_F(CabinetHiddenFoldersTest, OnlyEmptyHiddenFoldersAreRemoved)
{
    HSharedFolder* keyed = HCabinetLogic::GetOrCreateHiddenFolder("Personal", 7);
    HSharedFolder* application = HCabinetLogic::FindHiddenFolder("Personal", 0);
    HTarget* file = NewFile(keyed, "kept");
    HSharedFolder* shared = NewFolder("Shared");
    EXPECT_EQ(HCabinetLogic::RemoveEmptyHiddenFolder(keyed->GetID()), 0);
    EXPECT_EQ(HCabinetLogic::RemoveEmptyHiddenFolder(application->GetID()), 0);
    EXPECT_EQ(HCabinetLogic::RemoveEmptyHiddenFolder(shared->GetID()), 0);
    EXPECT_EQ(HCabinetLogic::RemoveEmptyHiddenFolder(0), 0);
    EXPECT_TRUE(HCabinetLogic::IsFileInHiddenFolder(file->GetID()));
    EXPECT_FALSE(HCabinetLogic::IsFileInHiddenFolder(NewFile(shared, "s")->GetID()));
    EXPECT_FALSE(HCabinetLogic::IsFileInHiddenFolder(99999));
    ASSERT_EQ(HCabinetLogic::GetFiles()->RemoveByID(file->GetID()), 1);
    const uint32_t keyedID = keyed->GetID();
    EXPECT_NE(HCabinetLogic::RemoveEmptyHiddenFolder(keyedID), 0);
    EXPECT_EQ(HCabinetLogic::FindHiddenFolder("Personal", 7), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::GetFolder(keyedID); }), 501);
}

TEST_F(CabinetHiddenFoldersTest, ReadableFilesAreThoseOutsideTheTrash)
{
    HSharedFolder* closed = NewFolder("Closed");
    Grant(closed, {{owner, HAccess::kFull}});
    HTarget* file = NewFile(closed, "f");
    HTarget* trashed = NewFile(closed, "t");
    // In the trash a file keeps its link to the folder it came from.
    GetRelationObject(HCabinetLogic::GetRoot(), "Trush", RELATION_LIST, "Folder", "Relation");
    ASSERT_EQ(HCabinetLogic::GetRoot()->ChangeListMember("Trush", RELATION_LIST, nullptr, trashed, true), 1);
    EXPECT_TRUE(HCabinetLogic::IsFileRemoved(trashed->GetID()));
    EXPECT_FALSE(HCabinetLogic::IsFileRemoved(file->GetID()));
    uint32_t unused = 0;
    bool unusedFlag = true;
    EXPECT_EQ(HCabinetLogic::GetReadableFile(trashed->GetID(), unused, unusedFlag), nullptr);
    uint32_t folderID = 0;
    bool readable = true;
    As(second);
    EXPECT_EQ(HCabinetLogic::GetReadableFile(file->GetID(), folderID, readable), file);
    EXPECT_EQ(folderID, closed->GetID());
    EXPECT_FALSE(readable);
    folderID = 77;
    readable = true;
    EXPECT_EQ(HCabinetLogic::GetReadableFile(99999, folderID, readable), nullptr);
    EXPECT_EQ(folderID, 77u);
    EXPECT_TRUE(readable);
}

TEST_F(CabinetHiddenFoldersTest, LimitsAreSetTogetherByTheAdministratorOnly)
{
    AsAdmin();
    const struct {
        const char* name;
        const char* value;
        int code;
    } steps[] = {
        {"StandardFileLimit", "100", 10201},  // no attachment limit yet
        {"AttachedFileLimit", "50", -1},       {"StandardFileLimit", "100", -1},
        {"AttachedFileLimit", "200", 10201},   // larger than the standard one
        {"AttachedFileLimit", "0", 10201},     {"AttachedFileLimit", "100", -1},
        {"StandardFileLimit", "0", -1},        {"AttachedFileLimit", "2048000", -1},
        {"AttachedFileLimit", "2048001", 10201}, {"AttachedFileLimit", "-1", 10201},
        {"AttachedFileLimit", "12x", 10201},   {"AttachedFileLimit", "", 10201},
        {"StandardFileLimit", "99999999999", 10201}, {"StandardFileLimit", "0", -1},
    };
    for (const auto& step : steps) {
        CabinetArgs args{{step.name, step.value}};
        const bool standard = std::string(step.name) == "StandardFileLimit";
        EXPECT_EQ(Code([&] { standard ? HCabinetLogic::SetFileLimit(args) : HCabinetLogic::SetAttachFileLimit(args); }),
                  step.code)
            << step.name << "=" << step.value;
        if (step.code == -1) {
            EXPECT_EQ(Limit(config, step.name), std::stoi(step.value)) << step.name << "=" << step.value;
        }
    }
    CabinetArgs args{{"AttachedFileLimit", "10"}};
    As(owner);
    EXPECT_EQ(Code([&] { HCabinetLogic::SetAttachFileLimit(args); }), 10104);
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::SetAttachFileLimit(args); }), 10102);
    AsAdmin();
    system.formPost = false;
    EXPECT_EQ(Code([&] { HCabinetLogic::SetAttachFileLimit(args); }), 14011);
}

TEST_F(CabinetHiddenFoldersTest, FolderLimitsRefuseWhatIsLargerInSixtyFourBits)
{
    HSharedFolder* shared = NewFolder("Shared");
    HSharedFolder* hidden = HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    EXPECT_EQ(HCabinetLogic::GetFileSizeLimit(false), 0);
    HCabinetLogic::CheckFolderSizeLimit(shared, int64_t{5} << 32);
    AsAdmin();
    HCabinetLogic::SetAttachFileLimit(CabinetArgs{{"AttachedFileLimit", "1"}});
    HCabinetLogic::SetFileLimit(CabinetArgs{{"StandardFileLimit", "2"}});
    EXPECT_EQ(HCabinetLogic::GetFileSizeLimit(false), 2048);
    EXPECT_EQ(HCabinetLogic::GetFolderFileSizeLimit(hidden->GetID()), 1024);
    EXPECT_EQ(HCabinetLogic::GetFolderFileSizeLimit(shared->GetID()), 2048);
    const struct {
        HSharedFolder* folder;
        int64_t size;
        int code;
    } cases[] = {
        {shared, 2048, -1}, {shared, 2049, 14905}, {hidden, 1024, -1}, {hidden, 1025, 14906},
        // 4 GiB + 1 024 bytes would wrap to 1 024 in 32 bits.
        {hidden, (int64_t{1} << 32) + 1024, 14906}, {shared, (int64_t{1} << 31) + 1, 14905},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::CheckFolderSizeLimit(each.folder, each.size); }),
                  each.code)
            << each.size;
    // The largest limit is 2048000 KiB: 2 097 152 000 bytes, and 1 more is over it.
    HCabinetLogic::SetFileLimit(CabinetArgs{{"StandardFileLimit", "0"}});
    HCabinetLogic::SetAttachFileLimit(CabinetArgs{{"AttachedFileLimit", "2048000"}});
    HCabinetLogic::SetFileLimit(CabinetArgs{{"StandardFileLimit", "2048000"}});
    EXPECT_EQ(HCabinetLogic::GetFileSizeLimit(false), int64_t{2097152000});
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::CheckFolderSizeLimit(shared, 2097152001); }), 14905);
}

TEST_F(CabinetHiddenFoldersTest, DraftFilesOverTheLimitAreFoundOnDisk)
{
    HObject* personal = LoginUserPersonal(main, owner);
    HObject* draft = GetChildObject(personal, "Draft", IFACE_TARGET, "Object");
    auto* files = InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
    std::vector<uint32_t> ids;
    const std::filesystem::path folder = std::filesystem::path(scratch / "file") / "Personal" / std::to_string(owner->GetID());
    std::filesystem::create_directories(folder);
    system.fileDirectory = scratch / "file";
    for (size_t size : {100u, 3000u, 0u}) {
        HPersist* entry = CreateObjectByClassName("Object", draft);
        ASSERT_EQ(files->Add(entry), 1);
        ids.push_back(entry->GetID());
        if (size)
            std::ofstream(folder / std::to_string(entry->GetID()), std::ios::binary) << std::string(size, 'x');
    }
    EXPECT_TRUE(HCabinetLogic::IsDraftFileOverLimit(ids, 2048));
    EXPECT_FALSE(HCabinetLogic::IsDraftFileOverLimit(ids, 3000));
    EXPECT_FALSE(HCabinetLogic::IsDraftFileOverLimit(ids, 0));
    // The draft without bytes on disk is skipped.
    EXPECT_FALSE(HCabinetLogic::IsDraftFileOverLimit({ids[2]}, 1));
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::IsDraftFileOverLimit({99999}, 1); }), 501);
    // Another user's drafts are not the acting user's.
    As(second);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::IsDraftFileOverLimit({ids[1]}, 1); }), 501);
}

}  // namespace
