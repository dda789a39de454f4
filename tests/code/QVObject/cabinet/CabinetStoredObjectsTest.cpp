// The cabinet's stored objects: the lookups that make the sets and root
// folders on first use, folder names and paths (group folders, deleted
// groups, loops), top-level folders and the rights they resolve, file
// rights over folder rights, the file wrapper, the file list's sort orders,
// the folder search and the logs.
#include <string>
#include <vector>

#include "CabinetTestSupport.h"
#include "objects/model/HArgs.h"
#include "objects/model/HMap.h"

namespace {

class CabinetStoredObjectsTest : public CabinetTest {
protected:
    static bool Denied(HObject* object, const char* level)
    {
        const HValue* answer = object->GetProperty(level);
        return !answer->IsEmpty() && answer->GetInt() != 0;
    }
    // The subjects of the folder's files as its list walks them.
    std::vector<std::string> Walk(HSharedFolder* folder, const char* sort, bool reverse = false)
    {
        auto* list = dynamic_cast<HFileList*>(folder->GetRelation("Files", RELATION_LIST, nullptr));
        list->SetProperty("Sort", HValue().SetString(sort));
        list->SetProperty("Reverse", HValue().SetInt(reverse ? 1 : 0));
        std::vector<std::string> subjects;
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            subjects.push_back(Text(it->GetNext(), "Subject"));
        return subjects;
    }
};

TEST_F(CabinetStoredObjectsTest, MakesItsSetsAndRootsOnceAndKeepsThemOverACommit)
{
    HSharedFolder* root = HCabinetLogic::GetRootFolder();
    HSharedFolder* hidden = HCabinetLogic::GetHiddenRoot();
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    EXPECT_NE(root, hidden);
    EXPECT_EQ(HCabinetLogic::GetRootFolder(), root);
    EXPECT_EQ(HCabinetLogic::GetFolder(0), root);
    EXPECT_EQ(HCabinetLogic::GetGroupFolder(sales->GetID()), group);
    EXPECT_EQ(group->GetProperty("GID")->GetDWord(), sales->GetID());
    EXPECT_EQ(HCabinetLogic::GetFoldersSet()->GetCount(), 3);
    const uint32_t ids[] = {root->GetID(), hidden->GetID(), group->GetID()};
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    EXPECT_EQ(HCabinetLogic::GetRootFolder()->GetID(), ids[0]);
    EXPECT_EQ(HCabinetLogic::GetHiddenRoot()->GetID(), ids[1]);
    EXPECT_EQ(HCabinetLogic::GetGroupFolder(sales->GetID())->GetID(), ids[2]);
    EXPECT_EQ(HCabinetLogic::GetFolder(ids[2])->GetID(), ids[2]);
    EXPECT_EQ(HCabinetLogic::GetFoldersSet()->GetCount(), 3);
}

TEST_F(CabinetStoredObjectsTest, LooksUpByIdOrFailsWith501)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* file = NewFile(folder, "Plan");
    EXPECT_EQ(HCabinetLogic::GetFile(file->GetID()), file);
    EXPECT_EQ(HCabinetLogic::FindFile(file->GetID()), file);
    EXPECT_EQ(HCabinetLogic::FindFile(file->GetID() + 100), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::GetFile(file->GetID() + 100); }), 501);
    // A file is no folder.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::GetFolder(file->GetID()); }), 501);
    EXPECT_EQ(HCabinetLogic::ResolveFolder(sales->GetID(), folder->GetID()), folder);
    EXPECT_EQ(HCabinetLogic::ResolveFolder(sales->GetID(), 0), HCabinetLogic::GetGroupFolder(sales->GetID()));
    EXPECT_EQ(HCabinetLogic::ResolveFolderID(0, 0), HCabinetLogic::GetRootFolder()->GetID());
    system.storeHidden = true;
    EXPECT_EQ(ThrownCode<HToolsException>([] { HCabinetLogic::GetRootFolder(); }), 501);
}

TEST_F(CabinetStoredObjectsTest, UserEntriesAndPersonalConfigAreMadeOnFirstUse)
{
    HTarget* entry = HCabinetLogic::GetUserEntry(second->GetID());
    EXPECT_EQ(entry->GetProperty("UID")->GetDWord(), second->GetID());
    EXPECT_EQ(HCabinetLogic::GetUserEntry(second->GetID()), entry);
    HTarget* config = HCabinetLogic::GetPersonalConfig();
    EXPECT_EQ(HCabinetLogic::GetPersonalConfig(), config);
    EXPECT_EQ(LoginUserPersonal(main, owner)->GetObject("File"), config);
    As(nullptr);
    EXPECT_EQ(Code([] { HCabinetLogic::GetPersonalConfig(); }), 10102);
}

TEST_F(CabinetStoredObjectsTest, GroupFolderNamesFollowTheGroupsAndTheDeletedGroups)
{
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    EXPECT_EQ(Text(group, "Name"), "Sales");
    // The group is deleted: it moves to "DeleteGroups" with its name.
    auto* deleteGroups = dynamic_cast<HContainerList*>(GetChildObject(config, "DeleteGroups", IFACE_COLLECTION, "List"));
    ASSERT_EQ(groups->Detach(sales), 1);
    ASSERT_EQ(deleteGroups->AddStored(sales), 1);
    EXPECT_EQ(Text(group, "Name"), "(Sales)");
    ASSERT_EQ(deleteGroups->RemoveByID(sales->GetID()), 1);
    EXPECT_TRUE(group->GetProperty("Name")->IsEmpty());
    // A stored name wins.
    group->SetProperty("Name", "Own");
    EXPECT_EQ(Text(group, "Name"), "Own");
}

TEST_F(CabinetStoredObjectsTest, PathsLeaveTheSharedRootOutButNotAGroupFolder)
{
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    HSharedFolder* c = NewFolder("C", b);
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    HSharedFolder* inGroup = NewFolder("Minutes", group);
    const struct {
        HSharedFolder* folder;
        const char* path;
    } cases[] = {
        {a, "A"}, {b, "A > B"}, {c, "A > B > C"}, {inGroup, "Sales > Minutes"}, {HCabinetLogic::GetRootFolder(), ""},
    };
    for (const auto& each : cases)
        EXPECT_EQ(Text(each.folder, "Path"), each.path);
}

TEST_F(CabinetStoredObjectsTest, ALoopInTheTreeStillGivesAPathAndATop)
{
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    // A becomes B's child: A > B > A ... with no way to the root.
    GetRelationObject(b, "Folders", RELATION_LIST, "Parent", "Relation");
    ASSERT_EQ(a->AddRelation("Parent", b, "Folders", RELATION_LIST_LINK), 1);
    EXPECT_EQ(Text(b, "Path"), "A > B");
    EXPECT_NE(b->GetTopLevel(), nullptr);
    // A folder that is its own parent is its own top.
    HSharedFolder* self = NewFolder("Self");
    GetRelationObject(self, "Folders", RELATION_LIST, "Parent", "Relation");
    ASSERT_EQ(self->AddRelation("Parent", self, "Folders", RELATION_LIST_LINK), 1);
    EXPECT_EQ(self->GetTopLevel(), self);
    EXPECT_EQ(Text(self, "Path"), "Self");
}

TEST_F(CabinetStoredObjectsTest, TopLevelFoldersCarryTheRightsOfTheirSubtree)
{
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    HSharedFolder* inGroup = NewFolder("G1", group);
    EXPECT_EQ(a->GetTopLevel(), a);
    EXPECT_EQ(b->GetTopLevel(), a);
    EXPECT_EQ(group->GetTopLevel(), group);
    EXPECT_EQ(inGroup->GetTopLevel(), group);
    EXPECT_EQ(HCabinetLogic::GetRootFolder()->GetTopLevel(), nullptr);

    Grant(a, {{owner, HAccess::kFull}, {sales, HAccess::kRead}});
    // Rights on B itself do not count in the shared area.
    Grant(b, {{second, HAccess::kFull}});
    const struct {
        HTarget* who;
        bool readDenied;
        bool fullDenied;
    } cases[] = {{owner, false, false}, {member, false, true}, {second, true, true}};
    const uint32_t bID = b->GetID();
    for (const auto& each : cases) {
        As(each.who);
        // Fresh loads, so that no earlier resolution is kept.
        ASSERT_TRUE(cabinet.CommitAndReload(0));
        HSharedFolder* below = HCabinetLogic::GetFolder(bID);
        EXPECT_EQ(Denied(below, "DenyRead"), each.readDenied) << each.who->GetProperty("Name")->GetString();
        EXPECT_EQ(Denied(below, "DenyFull"), each.fullDenied) << each.who->GetProperty("Name")->GetString();
    }
    // A folder without rights anywhere denies nothing.
    EXPECT_TRUE(HCabinetLogic::GetRootFolder()->GetProperty("DenyFull")->IsEmpty());
}

TEST_F(CabinetStoredObjectsTest, HiddenFoldersTakeTheNearestRightsAndTheHiddenRootDeniesAll)
{
    HSharedFolder* hidden = HCabinetLogic::GetHiddenRoot();
    HSharedFolder* app = NewFolder("Personal", hidden);
    HSharedFolder* keyed = NewFolder("7", app);
    HSharedFolder* below = NewFolder("x", keyed);
    EXPECT_EQ(keyed->GetProperty("IsHidden")->GetInt(), 1);
    EXPECT_TRUE(Denied(below, "DenyRead"));
    Grant(keyed, {{second, HAccess::kFull}});
    const uint32_t ids[] = {below->GetID(), app->GetID()};
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    below = HCabinetLogic::GetFolder(ids[0]);
    app = HCabinetLogic::GetFolder(ids[1]);
    EXPECT_TRUE(Denied(below, "DenyRead"));
    EXPECT_TRUE(Denied(app, "DenyRead"));
    As(second);
    EXPECT_FALSE(Denied(below, "DenyFull"));
    EXPECT_TRUE(Denied(app, "DenyRead"));
}

TEST_F(CabinetStoredObjectsTest, AFilesOwnRightsOpenButNeverClose)
{
    HSharedFolder* closed = NewFolder("Closed");
    HSharedFolder* open = NewFolder("Open");
    Grant(closed, {{owner, HAccess::kFull}});
    Grant(open, {}, HAccess::kFull);
    HTarget* opened = NewFile(closed, "Opened");
    Grant(opened, {{second, HAccess::kRead}});
    HTarget* closing = NewFile(open, "Closing");
    Grant(closing, {{owner, HAccess::kRead}});
    As(second);
    EXPECT_FALSE(Denied(HCabinetLogic::GetSharedFileObject(opened->GetID()), "DenyRead"));
    EXPECT_TRUE(Denied(HCabinetLogic::GetSharedFileObject(opened->GetID()), "DenyFull"));
    EXPECT_FALSE(Denied(HCabinetLogic::GetSharedFileObject(closing->GetID()), "DenyRead"));
    EXPECT_EQ(Text(HCabinetLogic::GetSharedFileObject(closing->GetID()), "Subject"), "Closing");
}

TEST_F(CabinetStoredObjectsTest, TheFileWrapperAnswersOnlyAReaderAndOnlyAFileWithAFolder)
{
    HSharedFolder* closed = NewFolder("Closed");
    Grant(closed, {{owner, HAccess::kFull}});
    HTarget* file = NewFile(closed, "Secret");
    HSharedFile* wrapper = HCabinetLogic::GetSharedFileObject(file->GetID());
    EXPECT_EQ(wrapper->GetFile(), file);
    EXPECT_EQ(wrapper->GetObject("Access"), file->GetObject("Access"));
    As(second);
    EXPECT_EQ(Code([&] { HCabinetLogic::GetSharedFileObject(file->GetID()); }), 10103);
    As(nullptr);
    EXPECT_EQ(Code([&] { HCabinetLogic::GetSharedFileObject(file->GetID()); }), 10102);
    As(owner);
    HSharedFile empty;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { empty.GetProperty("Subject"); }), 501);
    auto* loose = dynamic_cast<HTarget*>(cabinet.CreateObject("Object"));
    ASSERT_EQ(HCabinetLogic::GetFiles()->Add(loose), 1);
    empty.SetFile(loose);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { empty.GetProperty("DenyRead"); }), 501);
}

TEST_F(CabinetStoredObjectsTest, FileListsSortByEachKeyBothWays)
{
    HSharedFolder* folder = NewFolder("A");
    HTarget* b = NewFile(folder, "beta", "z.txt", 300);
    HTarget* a = NewFile(folder, "", "Alpha.txt", 20);
    HTarget* c = NewFile(folder, "Gamma", "m.txt", 1);
    b->SetProperty("CTime", HValue().SetTimeStamp(300));
    a->SetProperty("CTime", HValue().SetTimeStamp(100));
    c->SetProperty("CTime", HValue().SetTimeStamp(50));
    c->SetProperty("MTime", HValue().SetTimeStamp(500));
    b->SetProperty("Creator", "carol");
    a->SetProperty("Creator", "Zed");
    a->SetProperty("Modifier", "bob");
    c->SetProperty("Creator", "alice");
    c->SetProperty("MTime", HValue().SetTimeStamp(500));
    c->SetProperty("Modifier", "Yuri");
    // "User" is the modifier only of a modified file: a (never modified)
    // counts as Zed, c as Yuri.
    const struct {
        const char* sort;
        std::vector<std::string> order;
    } cases[] = {
        {"Subject", {"", "beta", "Gamma"}},
        {"filename", {"", "Gamma", "beta"}},
        {"User", {"beta", "Gamma", ""}},
        {"TimeStamp", {"", "beta", "Gamma"}},
        {"Size", {"Gamma", "", "beta"}},
        {"unknown", {"", "beta", "Gamma"}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(Walk(folder, each.sort), each.order) << each.sort;
        std::vector<std::string> reversed(each.order.rbegin(), each.order.rend());
        EXPECT_EQ(Walk(folder, each.sort, true), reversed) << each.sort;
    }
    // The list is loaded once: a file added later in the request stays out.
    NewFile(folder, "Late");
    EXPECT_EQ(Walk(folder, "Subject").size(), 3u);
}

TEST_F(CabinetStoredObjectsTest, HitTestNeedsASearchTextAndAnObject)
{
    HSharedFolder* folder = NewFolder("Quarterly Reports");
    folder->SetProperty("Memo", "numbers");
    HValue name;
    folder->GetSearchItems().Add(name.SetString("Name"));
    HArgs none;
    EXPECT_TRUE(folder->Call("HitTest", none)->IsEmpty());
    folder->SetProperty("SearchText", HValue().SetString("quarterly"));
    EXPECT_FALSE(folder->Call("HitTest", none)->IsEmpty());
    HArgs notObject;
    notObject.Add(HValue().SetInt(3));
    EXPECT_TRUE(folder->Call("HitTest", notObject)->IsEmpty());
    HSharedFolder* other = NewFolder("Minutes");
    HArgs withOther;
    withOther.Add(HValue().SetObject(other));
    EXPECT_TRUE(folder->Call("HitTest", withOther)->IsEmpty());
    EXPECT_TRUE(folder->Call("Other", none)->IsEmpty());
    EXPECT_STREQ(folder->ClassName(), "SharedFolder");
}

TEST_F(CabinetStoredObjectsTest, LogsRecordTheActorAndWhatTheObjectShowed)
{
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    HTarget* file = NewFile(group, "Plan", "plan.pdf", 4096);
    file->SetProperty("ExifOrientation", 6);
    HTarget* fileEntry = HCabinetLogic::AddFileLog(file, "Create", "first", "");
    EXPECT_EQ(Text(fileEntry, "Command"), "Create");
    EXPECT_EQ(Text(fileEntry, "Name"), "Owner");
    EXPECT_EQ(fileEntry->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_EQ(fileEntry->GetProperty("Size")->GetInt(), 4096);
    EXPECT_EQ(fileEntry->GetProperty("ExifOrientation")->GetInt(), 6);
    EXPECT_EQ(Text(fileEntry, "Data"), "first");
    EXPECT_TRUE(fileEntry->GetProperty("Group")->IsEmpty());
    EXPECT_EQ(fileEntry->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);

    HTarget* folderEntry = HCabinetLogic::AddFolderLog(group, "Create", nullptr);
    EXPECT_EQ(Text(folderEntry, "FolderName"), "Sales");
    HTarget* removal = HCabinetLogic::AddFolderFileLog(group, file, "FileRemove", nullptr);
    EXPECT_EQ(Text(removal, "FileName"), "plan.pdf");
    EXPECT_TRUE(removal->GetProperty("FolderName")->IsEmpty());
    EXPECT_EQ(Ids(group->GetObject("Logs")), (std::vector<uint32_t>{folderEntry->GetID(), removal->GetID()}));

    As(nullptr);
    HTarget* anonymous = HCabinetLogic::AddFolderLog(group, "Rename", nullptr);
    EXPECT_TRUE(anonymous->GetProperty("UID")->IsEmpty());
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::AddFileLog(file, "Text", "x", nullptr); }), 10102);
}

}  // namespace
