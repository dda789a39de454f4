// The cabinet's folder tree: making folders (with the parent's subscribers
// that are still users), renaming, describing and moving them (never into
// their own subtree), deleting only empty ones, finding and repairing loops
// of parent links, the folder names of files and the group folders of
// deleted groups.
#include <functional>
#include <string>
#include <vector>

#include "CabinetTestSupport.h"
#include "objects/model/HValues.h"

namespace {

// Builds small folder trees, calls HCabinetLogic on them and reads parents, names, logs and
// subscribers back through the static helpers. A test acts as owner until As() switches the user;
// refusals come either as a return of 0 or as a thrown code, where -1 means nothing was thrown.
// Subscribe() and Link() write to the store directly, which lets a test set up states such as
// loops of parents that the folder calls refuse to make. After a reload of the store, folders have
// to be looked up again by ID.
class CabinetFoldersTest : public CabinetTest {
protected:
    // Gives null for a folder without a parent link, since the cast passes null through.
    static HSharedFolder* Parent(HSharedFolder* folder)
    {
        return dynamic_cast<HSharedFolder*>(folder->GetRelation("Parent", RELATION_LIST_LINK, nullptr));
    }
    // The "Command" of the log entries in stored order, oldest first; a folder without a log gives
    // an empty list.
    static std::vector<std::string> Commands(HObject* folder)
    {
        std::vector<std::string> commands;
        auto* logs = InterfaceOf<HCollection>(folder->GetObject("Logs"));
        for (HIterator* it = logs ? logs->GetIterator() : nullptr; it && it->HasNext();)
            commands.push_back(Text(it->GetNext(), "Command"));
        return commands;
    }
    // Adds the bare ID without looking for duplicates or asking whether the user exists, so an ID
    // can stay listed after its user is removed.
    static void Subscribe(HSharedFolder* folder, HObject* user)
    {
        auto* subscribes = dynamic_cast<HValues*>(GetChildObject(folder, "Subscribes", IFACE_VECTOR, "Items"));
        subscribes->Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    }
    static std::vector<int32_t> Subscribers(HSharedFolder* folder)
    {
        std::vector<int32_t> ids;
        auto* subscribes = dynamic_cast<HValues*>(folder->GetObject("Subscribes"));
        for (HVectorIterator* it = subscribes ? subscribes->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetInt());
        return ids;
    }
    // Sets the parent without the subtree check that ModifyFolder makes, so a folder can be put
    // below itself. The first call is made for its effect on the parent, not for its result. A
    // failed ASSERT leaves only this helper; the test that called it runs on.
    void Link(HSharedFolder* folder, HSharedFolder* parent)
    {
        GetRelationObject(parent, "Folders", RELATION_LIST, "Parent", "Relation");
        ASSERT_EQ(folder->AddRelation("Parent", parent, "Folders", RELATION_LIST_LINK), 1);
    }
};

TEST_F(CabinetFoldersTest, CreateFolderLinksLogsAndCopiesLivingSubscribersBelowFirstLevelFolders)
{
    HSharedFolder* top = NewFolder("Top");
    Subscribe(top, second);
    Subscribe(top, member);
    HSharedFolder* root = HCabinetLogic::GetRootFolder();
    // Gives the root a subscriber, so that the empty list of "First" below shows that the root's
    // subscribers are not handed down.
    Subscribe(root, second);
    // A subscriber that is no user any more is left behind.
    const uint32_t goneID = admin->GetID();
    // Subscribed first and removed afterwards, which leaves the ID of a removed user in the list
    // of "Top". The ID is read beforehand because the user is not to be touched after the removal.
    Subscribe(top, admin);
    ASSERT_EQ(users->RemoveByID(goneID), 1);

    auto* child = HCabinetLogic::GetFolder(HCabinetLogic::CreateFolder("Child", "notes", top->GetID(), false));
    EXPECT_EQ(Parent(child), top);
    EXPECT_EQ(Text(child, "Memo"), "notes");
    // The order of the parent's list is kept: of second, member and the removed user, the first
    // two remain.
    EXPECT_EQ(Subscribers(child), (std::vector<int32_t>{static_cast<int32_t>(second->GetID()),
                                                       static_cast<int32_t>(member->GetID())}));
    EXPECT_EQ(Commands(child), std::vector<std::string>{"Create"});
    // A parent ID of 0 means the root folder.
    auto* first = HCabinetLogic::GetFolder(HCabinetLogic::CreateFolder("First", "", 0, false));
    EXPECT_EQ(Parent(first), root);
    EXPECT_TRUE(Subscribers(first).empty());
    // The root adds nothing to the path, so a first-level folder's path is just its name.
    EXPECT_EQ(Text(first, "Path"), "First");
}

TEST_F(CabinetFoldersTest, NamesThatAreNotUtf8AreRefusedBeforeAnythingIsMade)
{
    HSharedFolder* top = NewFolder("Top");
    // The byte 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte character whose second byte
    // is absent here.
    EXPECT_EQ(Code([&] { HCabinetLogic::CreateFolder("bad\xff", "", top->GetID(), false); }), 10204);
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFolderName(top->GetID(), "\xc3"); }), 10204);
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFolder(top->GetID(), "\xc3", "", 0); }), 10204);
    // The name is valid this time, so the 501 comes from the parent ID, which no folder has.
    EXPECT_EQ(Code([&] { HCabinetLogic::CreateFolder("x", "", top->GetID() + 999, false); }), 501);
}

// Only the root, the hidden root and group folders go without a name: a
// made or renamed folder needs one that is more than white space, and the
// rights are checked first, so that a user without them learns nothing.
TEST_F(CabinetFoldersTest, EmptyAndBlankNamesAreRefusedOnMakeAndRename)
{
    HSharedFolder* top = NewFolder("Top");
    Grant(top, {{owner, HAccess::kFull}});
    const uint32_t topID = top->GetID();
    const struct {
        const char* name;
        const char* text;
    } names[] = {
        {"null", nullptr}, {"empty", ""}, {"spaces", "  "}, {"ideographic space", "\xe3\x80\x80"},
        {"tab and line break", "\t\r\n"},
    };
    // The name column is more than a label for messages: the expected code below is chosen by
    // comparing it, so renaming an entry changes what is tested.
    const struct {
        const char* name;
        std::function<void(const char*)> call;
    } calls[] = {
        {"CreateFolder", [&](const char* text) { HCabinetLogic::CreateFolder(text, "memo", topID, false); }},
        {"CreateFolder in the root", [&](const char* text) { HCabinetLogic::CreateFolder(text, "", 0, false); }},
        {"ModifyFolder", [&](const char* text) { HCabinetLogic::ModifyFolder(topID, text, "memo", 0); }},
        {"ModifyFolderName", [&](const char* text) { HCabinetLogic::ModifyFolderName(topID, text); }},
    };
    for (const auto& call : calls) {
        for (const auto& name : names) {
            As(owner);
            EXPECT_EQ(Code([&] { call.call(name.text); }), 10204) << call.name << " with " << name.name;
            As(second);
            // Only "Top" has granted rights. Second fails there with 10103 before the name is
            // looked at, but he may make folders in the root, so that call gets as far as the name
            // and gives 10204.
            const int expected = std::string(call.name) == "CreateFolder in the root" ? 10204 : 10103;
            EXPECT_EQ(Code([&] { call.call(name.text); }), expected) << call.name << " with " << name.name;
            As(nullptr);
            EXPECT_EQ(Code([&] { call.call(name.text); }), 10102) << call.name << " with " << name.name;
        }
    }
    As(owner);
    // Four calls with five names and three users make 60 refusals, and none of them may have
    // touched the name.
    EXPECT_EQ(Text(HCabinetLogic::GetFolder(topID), "Name"), "Top");
    // A name with white space around it is a name.
    EXPECT_EQ(HCabinetLogic::ModifyFolderName(topID, " Top "), 1);
    // The name is stored as given, with both spaces: the blank test does not trim it.
    EXPECT_EQ(Text(HCabinetLogic::GetFolder(topID), "Name"), " Top ");
}

// Earlier builds let a folder be made or renamed without a name; DeleteAll
// then deleted its named parent and left it outside the tree, open to all
// and in no total. Written here as those builds left the store: the repair
// puts each such folder below the root under its last name, closed to all
// but its creator, and a second run finds nothing to do.
TEST_F(CabinetFoldersTest, FoldersLeftWithoutANameGoBelowTheRootWithTheirCreatorsRights)
{
    HSharedFolder* team = NewFolder("Team");
    Grant(team, {{owner, HAccess::kFull}, {member, HAccess::kRead}});
    HSharedFolder* old = NewFolder("Old", team);
    HSharedFolder* orphan = HCabinetLogic::GetFolder(HCabinetLogic::CreateFolder("Drafts", "", old->GetID(), false));
    // Written straight to the property, because CreateFolder and the rename calls refuse an empty
    // name.
    orphan->SetProperty("Name", "");
    HCabinetLogic::AddFolderLog(orphan, "Rename", nullptr);
    // The file's 40 bytes are booked on the folder by hand; they are what the root's total must
    // show after the repair.
    HCabinetLogic::AddFolderSize(orphan, NewFile(orphan, "Plan", "a.txt", 40)->GetProperty("Size")->GetDWord(), false);
    // DeleteFolder would keep a folder that holds another, so the parent is taken out of the set
    // directly. The orphan's parent chain then no longer reaches "Team" and its rights.
    ASSERT_EQ(HCabinetLogic::GetFoldersSet()->RemoveByID(old->GetID()), 1);
    // NewFolder accepts a blank name and writes no log entry, so no earlier name can be found for
    // this folder. Unlike the orphan, it still has a living parent.
    HSharedFolder* blank = NewFolder("  ", team);
    // A properly named neighbour, which the repair must leave where it is.
    HSharedFolder* named = NewFolder("Named", team);
    // Made before the repair, which must pass them over.
    HCabinetLogic::GetGroupFolder(sales->GetID());
    HCabinetLogic::GetOrCreateHiddenFolder("Message", 0);
    HSharedFolder* root = HCabinetLogic::GetRootFolder();
    // Ids, not objects: the reloads free what was loaded.
    const uint32_t orphanID = orphan->GetID();
    const uint32_t blankID = blank->GetID();
    const uint32_t teamID = team->GetID();
    const uint32_t namedID = named->GetID();
    As(second);
    ASSERT_TRUE(HCabinetLogic::IsFolderReadable(orphan)) << "the damage: open to everybody";
    ASSERT_EQ(HCabinetLogic::GetFolderTotalSize(root), 0u) << "the damage: in no total";
    // Writes the damage out and loads it afresh, so that the repair works on what is stored and
    // not on objects this test has just changed.
    ASSERT_TRUE(cabinet.CommitAndReload(0));

    // Counts the orphan and the blank folder only; the named, group and hidden folders are not
    // included.
    EXPECT_EQ(HCabinetLogic::RepairUnnamedFolders(), 2);
    ASSERT_TRUE(cabinet.CommitAndReload(0));
    orphan = HCabinetLogic::GetFolder(orphanID);
    blank = HCabinetLogic::GetFolder(blankID);
    root = HCabinetLogic::GetRootFolder();
    EXPECT_EQ(Text(orphan, "Name"), "Drafts");
    EXPECT_EQ(Text(blank, "Name"), HCabinetLogic::kUntitledFolderName);
    for (HSharedFolder* folder : {orphan, blank})
        EXPECT_EQ(Parent(folder), root) << Text(folder, "Name");
    // The blank folder must be gone from the old parent's list as well, not just point to a new
    // parent.
    EXPECT_EQ(Ids(HCabinetLogic::GetFolder(teamID)->GetRelation("Folders", RELATION_LIST, nullptr)),
              std::vector<uint32_t>{namedID});
    // The total was 0 before the repair, so the 40 bytes are those of the file in the orphan.
    EXPECT_EQ(HCabinetLogic::GetFolderTotalSize(root), 40u);
    // Member could read "Team", but the moved folders no longer take its rights, and being an
    // administrator does not open them either. Owner reads the orphan because he made it through
    // CreateFolder; the blank folder has no such entry in its log and stays closed to him too.
    const struct {
        const char* who;
        HTarget* user;
        bool isAdmin;
        bool readsOrphan;
    } readers[] = {
        {"creator", owner, false, true}, {"second user", second, false, false},
        {"team reader", member, false, false}, {"administrator", admin, true, false},
    };
    for (const auto& reader : readers) {
        As(reader.user, reader.isAdmin);
        EXPECT_EQ(HCabinetLogic::IsFolderReadable(HCabinetLogic::GetFolder(orphanID)), reader.readsOrphan) << reader.who;
        EXPECT_FALSE(HCabinetLogic::IsFolderReadable(HCabinetLogic::GetFolder(blankID))) << reader.who;
    }
    // The creator can name it again now, and it counts as named.
    As(owner);
    // Renaming takes more than reading, so the creator was given full control.
    EXPECT_EQ(HCabinetLogic::ModifyFolderName(orphanID, "Drafts 2"), 1);
    EXPECT_FALSE(HCabinetLogic::IsUnnamedFolderID(orphanID));
    // The folders that go without a name stay so.
    EXPECT_TRUE(HCabinetLogic::IsUnnamedFolder(HCabinetLogic::GetGroupFolder(sales->GetID())));
    EXPECT_TRUE(HCabinetLogic::IsUnnamedFolder(HCabinetLogic::GetHiddenRoot()));
    EXPECT_EQ(Text(HCabinetLogic::FindHiddenFolder("Message", 0), "Name"), "Message");

    ASSERT_TRUE(cabinet.Commit(0));
    // Taken after a commit, so that it holds the finished repair. The comparison also catches a
    // write that the returned count would not show.
    const StoreSnapshot before(cabinet);
    EXPECT_EQ(HCabinetLogic::RepairUnnamedFolders(), 0);
    EXPECT_TRUE(before.Unchanged());
}

TEST_F(CabinetFoldersTest, ModifyFolderRenamesMovesAndRefusesItsOwnSubtree)
{
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    HSharedFolder* c = NewFolder("C", b);
    HSharedFolder* d = NewFolder("D");
    // A marker: the refused call below passes "m", so a memo written too early would show.
    a->SetProperty("Memo", "keep");
    // Below its own grandchild: refused before even the name changes.
    EXPECT_EQ(Code([&] { EXPECT_EQ(HCabinetLogic::ModifyFolder(a->GetID(), "A2", "m", c->GetID()), 0); }), -1);
    // The refusal is a return of 0 and not a thrown code, which is why the inner check expects 0
    // and the outer one -1.
    EXPECT_EQ(Text(a, "Name"), "A");
    EXPECT_EQ(Text(a, "Memo"), "keep");
    // A folder counts as part of its own subtree, so naming itself as the new parent is refused in
    // the same way.
    EXPECT_EQ(HCabinetLogic::ModifyFolder(a->GetID(), "A", "m", a->GetID()), 0);
    // Same name: no log entry; a new parent: moved.
    EXPECT_EQ(HCabinetLogic::ModifyFolder(b->GetID(), "B", "memo", d->GetID()), 1);
    EXPECT_EQ(Parent(b), d);
    EXPECT_TRUE(Commands(b).empty());
    // C was not part of the call, yet its path follows the move of B, from below A to below D.
    EXPECT_EQ(Text(c, "Path"), "D > B > C");
    EXPECT_EQ(HCabinetLogic::ModifyFolder(b->GetID(), "B2", "memo", 0), 1);
    // The single entry comes from the change to "B2"; the move before it left none.
    EXPECT_EQ(Commands(b), std::vector<std::string>{"Rename"});
    // Unnamed folders are never renamed or moved.
    HSharedFolder* group = HCabinetLogic::GetGroupFolder(sales->GetID());
    // Returned as 0 instead of thrown, although the name and the new parent are both valid. ID 0
    // below is the root, which is treated alike.
    EXPECT_EQ(HCabinetLogic::ModifyFolder(group->GetID(), "X", "", d->GetID()), 0);
    EXPECT_EQ(HCabinetLogic::ModifyFolderName(0, "X"), 0);
    EXPECT_TRUE(HCabinetLogic::IsUnnamedFolderID(0));
    EXPECT_TRUE(HCabinetLogic::IsUnnamedFolder(group));
    EXPECT_FALSE(HCabinetLogic::IsUnnamedFolderID(d->GetID()));
}

TEST_F(CabinetFoldersTest, AMoveNeedsFullControlOfTheNewParentToo)
{
    HSharedFolder* mine = NewFolder("Mine");
    HSharedFolder* theirs = NewFolder("Theirs");
    HSharedFolder* moving = NewFolder("Moving", mine);
    // Owner can read the new parent but not change it, while nothing restricts him in "Mine",
    // where the folder comes from.
    Grant(theirs, {{second, HAccess::kFull}, {owner, HAccess::kRead}});
    EXPECT_EQ(Code([&] { HCabinetLogic::ModifyFolder(moving->GetID(), "Renamed", "", theirs->GetID()); }), 10103);
    // The new name alone would have been allowed, but the call is refused as a whole: both rights
    // are checked before anything is written.
    EXPECT_EQ(Text(moving, "Name"), "Moving");
    EXPECT_EQ(Parent(moving), mine);
}

TEST_F(CabinetFoldersTest, AMovedFolderTakesTheRightsOfItsNewTopAtOnce)
{
    HSharedFolder* closed = NewFolder("Closed");
    HSharedFolder* open = NewFolder("Open");
    Grant(closed, {{owner, HAccess::kFull}});
    HSharedFolder* moving = NewFolder("Moving", closed);
    // Two levels below the top, so the new rights must reach a folder that the move itself does
    // not name.
    HSharedFolder* below = NewFolder("Below", moving);
    As(second);
    // Asked before the move on purpose: if the loaded folder remembers its top or its rights, the
    // old answer is in place by now and would show up below.
    EXPECT_FALSE(HCabinetLogic::IsFolderReadable(below));
    As(owner);
    EXPECT_EQ(HCabinetLogic::ModifyFolder(moving->GetID(), "Moving", "", open->GetID()), 1);
    // The same loaded folders, in the same request.
    As(second);
    EXPECT_EQ(below->GetTopLevel(), open);
    EXPECT_TRUE(HCabinetLogic::IsFolderReadable(below));
    As(owner);
    // Rights set on the new top after the move must reach the folder at once as well. Only owner
    // is listed, so second loses his access.
    EXPECT_EQ(HCabinetLogic::SetFolderAccess(open->GetID(), CabinetArgs{{std::to_string(owner->GetID()).c_str(), "100"}}), 1);
    As(second);
    EXPECT_FALSE(HCabinetLogic::IsFolderReadable(below));
}

TEST_F(CabinetFoldersTest, NameAndMemoAreChangedApart)
{
    HSharedFolder* a = NewFolder("A");
    a->SetProperty("Memo", "old");
    // Unlike ModifyFolder, this call logs a "Rename" even when the name stays the same, and it
    // empties the memo.
    EXPECT_EQ(HCabinetLogic::ModifyFolderName(a->GetID(), "A"), 1);
    EXPECT_TRUE(a->GetProperty("Memo")->IsEmpty());
    EXPECT_EQ(Commands(a), std::vector<std::string>{"Rename"});
    EXPECT_EQ(HCabinetLogic::ModifyFolderMemo(a->GetID(), "new"), 1);
    EXPECT_EQ(Text(a, "Memo"), "new");
    EXPECT_EQ(Text(a, "Name"), "A");
    // Still the one entry from before: a change of the memo is not logged.
    EXPECT_EQ(Commands(a), std::vector<std::string>{"Rename"});
}

TEST_F(CabinetFoldersTest, DeleteFolderKeepsTheRootAndFoldersThatHoldSomething)
{
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    HSharedFolder* withFile = NewFolder("F");
    NewFile(withFile, "Plan");
    // ID 0 is the root. "A" is kept for the folder in it and "F" for its file; in all three cases
    // the answer is 0 and nothing is thrown.
    EXPECT_EQ(HCabinetLogic::DeleteFolder(0), 0);
    EXPECT_EQ(HCabinetLogic::DeleteFolder(a->GetID()), 0);
    EXPECT_EQ(HCabinetLogic::DeleteFolder(withFile->GetID()), 0);
    // Read before the deletion, after which the object must not be used.
    const uint32_t bID = b->GetID();
    EXPECT_NE(HCabinetLogic::DeleteFolder(bID), 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { HCabinetLogic::GetFolder(bID); }), 501);
    // The parent's list has to drop the deleted folder too, and the store must still commit
    // afterwards.
    EXPECT_TRUE(Ids(a->GetRelation("Folders", RELATION_LIST, nullptr)).empty());
    ASSERT_TRUE(cabinet.Commit(0));
}

TEST_F(CabinetFoldersTest, TwoFoldersThatAreEachOthersParentAreFoundAndRepaired)
{
    HSharedFolder* target = NewFolder("Target");
    HSharedFolder* a = NewFolder("A");
    HSharedFolder* b = NewFolder("B", a);
    EXPECT_EQ(HCabinetLogic::CheckHierarchy(), 0);
    EXPECT_FALSE(HCabinetLogic::CheckHierarchyToRoot(b));
    // B already lies below A, so this closes the ring A, B, A and cuts both off from the root.
    Link(a, b);
    EXPECT_EQ(HCabinetLogic::CheckHierarchy(), 1);
    EXPECT_TRUE(HCabinetLogic::CheckHierarchyToRoot(b));
    EXPECT_EQ(HCabinetLogic::RepairHierarchy(target->GetID()), 1);
    EXPECT_EQ(HCabinetLogic::CheckHierarchy(), 0);
    EXPECT_FALSE(HCabinetLogic::CheckHierarchyToRoot(a));
    EXPECT_FALSE(HCabinetLogic::CheckHierarchyToRoot(b));
    // One of them now lies directly below the target, the other below it.
    const bool aBelowTarget = Parent(a) == target;
    // Which of the two links the repair cuts is left open; the folder that was not moved must keep
    // its old parent. If A went below the target, B is still below A, and the other way round.
    EXPECT_EQ(aBelowTarget ? Parent(b) : Parent(a), aBelowTarget ? a : b);
}

TEST_F(CabinetFoldersTest, AFolderThatIsItsOwnParentAndALongerLoopAreRepaired)
{
    HSharedFolder* target = NewFolder("Target");
    HSharedFolder* self = NewFolder("Self");
    Link(self, self);
    HSharedFolder* x = NewFolder("X");
    HSharedFolder* y = NewFolder("Y", x);
    HSharedFolder* z = NewFolder("Z", y);
    // Closes a ring of three: X lies below Z, Z below Y and Y below X.
    Link(x, z);
    // The answer is 1 with two separate loops, just as with one: it tells that there is a loop,
    // not how many.
    EXPECT_EQ(HCabinetLogic::CheckHierarchy(), 1);
    EXPECT_TRUE(HCabinetLogic::CheckHierarchyToRoot(self));
    // One call has to clear both loops, which the checks on all four folders below confirm.
    EXPECT_EQ(HCabinetLogic::RepairHierarchy(target->GetID()), 1);
    EXPECT_EQ(Parent(self), target);
    EXPECT_EQ(HCabinetLogic::CheckHierarchy(), 0);
    for (HSharedFolder* folder : {self, x, y, z})
        EXPECT_FALSE(HCabinetLogic::CheckHierarchyToRoot(folder)) << Text(folder, "Name");
}

TEST_F(CabinetFoldersTest, FileFolderNamesShowTheRootAndGroupsByName)
{
    HSharedFolder* a = NewFolder("A");
    // The root and group folders have no name of their own, so a fixed text stands in for the root
    // and the group's name for its folder.
    const struct {
        HSharedFolder* folder;
        const char* name;
    } cases[] = {
        {a, "A"},
        {HCabinetLogic::GetRootFolder(), "（ルートフォルダ）"},
        {HCabinetLogic::GetGroupFolder(sales->GetID()), "Sales"},
    };
    for (const auto& each : cases) {
        HTarget* file = NewFile(each.folder, "f");
        HBasicString<> name;
        EXPECT_EQ(HCabinetLogic::GetFileFolderName(file->GetID(), name), 1);
        EXPECT_STREQ(name.GetText(), each.name);
    }
    // Starts with text in it to show that a failed lookup empties the result instead of leaving
    // the caller an old name.
    HBasicString<> name = "stale";
    EXPECT_EQ(HCabinetLogic::GetFileFolderName(9999, name), 0);
    EXPECT_TRUE(name.IsEmpty());
}

TEST_F(CabinetFoldersTest, AskingForAGroupFolderChangesNoSettings)
{
    // Commits what the fixture set up, so that the snapshot compares only what the question itself
    // might write.
    ASSERT_TRUE(main.Commit(0));
    const StoreSnapshot before(main);
    EXPECT_FALSE(HCabinetLogic::IsAvailableGroupFolder(4242));
    // Looking for the unknown group among the deleted ones must not create the list on the way.
    EXPECT_EQ(config->GetObject("DeleteGroups"), nullptr);
    EXPECT_TRUE(before.Unchanged());
}

TEST_F(CabinetFoldersTest, ADeletedGroupsFolderStaysAvailableWhileItHoldsSomething)
{
    HTarget* gone = NewGroup("Gone");
    // The folder is made while the group still exists, and it outlives the group's move to the
    // deleted ones below.
    HSharedFolder* folder = HCabinetLogic::GetGroupFolder(gone->GetID());
    EXPECT_TRUE(HCabinetLogic::IsAvailableGroupFolder(gone->GetID()));
    EXPECT_FALSE(HCabinetLogic::IsAvailableGroupFolder(0));
    auto* deleted = dynamic_cast<HContainerList*>(GetChildObject(config, "DeleteGroups", IFACE_COLLECTION, "List"));
    // Detached and then added to the other list, so the group object lives on and its ID can still
    // be asked for.
    ASSERT_EQ(groups->Detach(gone), 1);
    ASSERT_EQ(deleted->AddStored(gone), 1);
    // The group is now deleted and its folder empty, which makes it unavailable; one file in it is
    // enough to bring it back.
    EXPECT_FALSE(HCabinetLogic::IsAvailableGroupFolder(gone->GetID()));
    HTarget* file = NewFile(folder, "kept");
    EXPECT_TRUE(HCabinetLogic::IsAvailableGroupFolder(gone->GetID()));
    (void)file;
    // Unknown everywhere.
    EXPECT_FALSE(HCabinetLogic::IsAvailableGroupFolder(gone->GetID() + 999));
}

}  // namespace
