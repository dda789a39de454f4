// Folder edits on the real catalogue: names under a parent, moves (never
// into the folder's own tree) that carry or drop the access settings of the
// tree below, deletion of folders that hold nothing live, access handed
// down without "Creator", open ancestors, colours, and who may change
// folders with nothing written on a refusal.
#include <gtest/gtest.h>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/catalogue/DBFolderEdits.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace {

// Checks folder edits by running them as different users and reading back the folder's "Parent"
// relation, its access object or the error code thrown. Folders are made through AddDBFolder
// rather than by hand, so what a test finds on a child is what the creation code put there. The
// order of steps inside a test matters: a grant has to be on the parent before the child is made,
// and later steps build on the tree that earlier ones left.
class DBFolderEditsTest : public DBTest {
protected:
    // The tests begin as the owner. Those that expect a refusal switch to another user with As and
    // switch back before they edit again.
    void SetUp() override
    {
        DBTest::SetUp();
        As(owner);
    }
    static HDBFolder* ParentOf(HDBFolder* folder) { return dynamic_cast<HDBFolder*>(folder->GetRelation("Parent")); }
    static HDBAccess* AccessOf(HDBFolder* folder) { return FindAccess(folder); }
};

TEST_F(DBFolderEditsTest, FoldersTakeTheirParentsGrantsButNotCreator)
{
    // Parent id 0 stands for the root, as the next check shows; a null last argument gives no HTML
    // memo.
    HDBFolder* sales = AddDBFolder(0, "Sales", "memo", nullptr);
    EXPECT_EQ(ParentOf(sales), root);
    HDBAccess* guarded = Grant(sales, 0);
    Entry(guarded, owner, 15);
    Entry(guarded, member, 1);
    // "Creator" is set on the parent so that its absence from the copy proves that it was left
    // out, not that there was nothing to copy.
    guarded->SetProperty("Creator", 15);
    HDBFolder* east = AddDBFolder(sales->GetID(), "East", "", "<b>x</b>");
    HDBAccess* copied = AccessOf(east);
    ASSERT_NE(copied, nullptr);
    // The member's 1 differs from the owner's 15, so a copy that gave everyone the same value
    // would fail here.
    EXPECT_EQ(copied->GetValue(member->GetID())->GetInt(), 1);
    EXPECT_TRUE(copied->GetProperty("Creator")->IsEmpty());
    EXPECT_STREQ(east->GetProperty("MemoHtml")->GetText(), "<b>x</b>");
    // Three refusals with a code each: a name already used under this parent, the lone byte FF,
    // which no UTF-8 text can contain, and a parent id that names no folder.
    EXPECT_EQ(ThrownCode([&] { AddDBFolder(sales->GetID(), "East", "", nullptr); }), 13701);
    EXPECT_EQ(ThrownCode([&] { AddDBFolder(0, "\xff", "", nullptr); }), 10204);
    EXPECT_EQ(ThrownCode([&] { AddDBFolder(999999, "X", "", nullptr); }), 501);
}

TEST_F(DBFolderEditsTest, MovesCarryOrDropTheAccessOfTheTree)
{
    HDBFolder* open = AddDBFolder(0, "Open", "", nullptr);
    HDBFolder* guarded = AddDBFolder(0, "Guarded", "", nullptr);
    // The grant comes before the children are made, because a new folder copies its parent's
    // settings at creation. "Below" gets them through "Moving".
    Entry(Grant(guarded, 0), owner, 15);
    HDBFolder* moving = AddDBFolder(guarded->GetID(), "Moving", "", nullptr);
    HDBFolder* below = AddDBFolder(moving->GetID(), "Below", "", nullptr);
    ASSERT_NE(AccessOf(below), nullptr);

    // "Below" lies under "Moving", so this move would cut both off in a ring. It is answered with
    // false and not with a thrown code, as are the two other moves that change nothing.
    EXPECT_FALSE(MoveDBFolder(moving, below->GetID())) << "not into its own tree";
    EXPECT_EQ(ParentOf(moving), guarded);
    EXPECT_NE(AccessOf(below), nullptr) << "and nothing changes";
    EXPECT_FALSE(MoveDBFolder(moving, guarded->GetID())) << "the same parent";
    EXPECT_FALSE(MoveDBFolder(root, open->GetID())) << "the root stays";

    // One call moves the folder, renames it and sets its memo. The later name clash relies on the
    // new name "Moved".
    ModifyDBFolder(moving->GetID(), open->GetID(), "Moved", "m", nullptr);
    EXPECT_EQ(ParentOf(moving), open);
    EXPECT_STREQ(moving->GetProperty("Name")->GetText(), "Moved");
    EXPECT_EQ(AccessOf(moving), nullptr) << "an open parent drops the settings of the tree";
    EXPECT_EQ(AccessOf(below), nullptr);
    // The move has also opened the new parent and the root in the user's list, so the moved folder
    // can be seen in its new place.
    HVector* opened = GetOpenFolderList();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->Contains(HValue().SetInt(static_cast<int32_t>(open->GetID()))));
    EXPECT_TRUE(opened->Contains(HValue().SetInt(static_cast<int32_t>(root->GetID()))));

    EXPECT_TRUE(MoveDBFolder(moving, guarded->GetID()));
    EXPECT_NE(AccessOf(below), nullptr) << "a guarded parent hands its settings down";
    As(second);
    // The guarded folder has an entry for the owner alone, so the second user may not move
    // anything into it; the code differs from the 13790 given for other folder edits.
    EXPECT_EQ(ThrownCode([&] { MoveDBFolder(open, guarded->GetID()); }), 13791);
    EXPECT_EQ(ParentOf(open), root);
    As(owner);
    // A second "Moved" under the target makes the name clash, and the refused move must leave the
    // parent as it was.
    AddDBFolder(open->GetID(), "Moved", "", nullptr);
    EXPECT_EQ(ThrownCode([&] { MoveDBFolder(moving, open->GetID()); }), 13701);
    EXPECT_EQ(ParentOf(moving), guarded);
}

TEST_F(DBFolderEditsTest, OnlyEmptyFoldersGo)
{
    HDBFolder* folder = AddDBFolder(0, "Old", "", nullptr);
    HDBDatabase* database = NewDatabase("Kept", folder);
    EXPECT_EQ(ThrownCode([&] { DeleteDBFolder(folder->GetID()); }), 10103);
    // A "DeleteInfo" object is what marks a database as deleted. With it the database no longer
    // holds the folder back, so the next refusal comes from the subfolder alone.
    GetChildObject(database, "DeleteInfo", IFACE_TARGET, "Object");
    HDBFolder* sub = AddDBFolder(folder->GetID(), "Sub", "", nullptr);
    EXPECT_EQ(ThrownCode([&] { DeleteDBFolder(folder->GetID()); }), 10103);
    DeleteDBFolder(sub->GetID());
    // The deleted folder's object goes with it: its id is kept apart.
    const uint32_t gone = folder->GetID();
    DeleteDBFolder(gone);
    EXPECT_EQ(ThrownCode([&] { DeleteDBFolder(gone); }), 501);
}

TEST_F(DBFolderEditsTest, AccessFromTheEditPageReachesEveryFolderBelow)
{
    HDBFolder* top = AddDBFolder(0, "Top", "", nullptr);
    HDBFolder* mid = AddDBFolder(top->GetID(), "Mid", "", nullptr);
    HDBFolder* low = AddDBFolder(mid->GetID(), "Low", "", nullptr);
    // Shaped like the posted form: "All" holds the right for everyone and a user's id, written as
    // text, is the key of that user's right.
    HProperties parameters;
    parameters.Add("All")->GetValue().SetString("1");
    parameters.Add(std::to_string(owner->GetID()).c_str())->GetValue().SetString("15");
    SetDBFolderAccess(top, parameters);
    for (HDBFolder* folder : {top, mid, low}) {
        ASSERT_NE(AccessOf(folder), nullptr);
        EXPECT_EQ(AccessOf(folder)->GetValue(owner->GetID())->GetInt(), 15);
        EXPECT_EQ(AccessOf(folder)->GetProperty("All")->GetInt(), 1);
    }
    // Works downwards from the folder given: "Mid" and "Low" lose their settings while "Top" above
    // them keeps its own.
    RemoveAccessTree(mid);
    EXPECT_EQ(AccessOf(mid), nullptr);
    EXPECT_EQ(AccessOf(low), nullptr);
    EXPECT_NE(AccessOf(top), nullptr);

    As(second);
    // The second user has just the 1 that "All" gives, which is too little to set access, add a
    // subfolder or delete.
    EXPECT_EQ(ThrownCode([&] { SetDBFolderAccess(top, parameters); }), 13790);
    EXPECT_EQ(ThrownCode([&] { AddDBFolder(top->GetID(), "Mine", "", nullptr); }), 13790);
    EXPECT_EQ(ThrownCode([&] { DeleteDBFolder(top->GetID()); }), 13790);
    As(owner);
    system.formPost = false;
    // The owner's full right does not help when the request is not a posted form.
    EXPECT_EQ(ThrownCode([&] { SetDBFolderAccess(top, parameters); }), 14011);
}

TEST_F(DBFolderEditsTest, CreatingFoldersNeedsTheCreationRight)
{
    // The administrator flag is raised for this one call and dropped before the checks, which
    // would otherwise run with his rights.
    system.admin = true;
    SetCreateAccessEntry("All", false, true);
    system.admin = false;
    EXPECT_EQ(ThrownCode([&] { AddDBFolder(0, "Denied", "", nullptr); }), 13793);
    // Folder id 0 addresses the root here, so changing the root's memo needs the creation right as
    // well.
    EXPECT_EQ(ThrownCode([&] { ModifyDBFolder(0, 0, "", "root memo", nullptr); }), 13793);
}

TEST_F(DBFolderEditsTest, ColoursAreThreeOrSixHexadecimalDigits)
{
    // Both letter cases pass, four digits fall between the two allowed lengths, and a leading "#"
    // is refused, so callers have to pass the bare digits.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"abc", true}, {"A0f9C1", true}, {"abcd", false}, {"", false}, {"ggg", false}, {"#abc", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsValidColor(c.text), c.valid) << c.text;
}

} // namespace
