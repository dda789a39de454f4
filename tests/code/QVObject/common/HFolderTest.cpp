// The folder base in a real SQLite store: path, first-level ancestor,
// parent name and hidden test along the "Parent" links, the request-only
// rank, indentation and open state, the size in megabytes, and the walk over
// the open sub-tree, with the broken trees a store may hold (a missing
// parent, a parent that is no folder, a folder that is its own parent, a
// cycle, a chain deeper than the walk goes).
#include "QVObject/common/HFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "objects/model/HRelationList.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Kept outside the fixture so that a lookup without captures can read it. Assigning another folder
// changes the answer without installing the lookup again.
HObject* g_hiddenRoot = nullptr;

// Every test gets its own store in its own directory; the helpers build trees in it through real
// relations.
class HFolderTest : public ::testing::Test {
protected:
    HFolderTest()
    {
        // The folder classes are registered before the store creates objects, so that a name such
        // as HFolder::kClassName yields an HFolder.
        RegisterFolderClasses();
        // The cabinet's classes install a process-wide lookup of their own.
        HFolder::SetHiddenCabinetRootLookup(nullptr);
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(store.Create((scratch / "folders.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
    }
    ~HFolderTest() override
    {
        // The lookup is process-wide and would otherwise reach into the tests that follow.
        HFolder::SetHiddenCabinetRootLookup(nullptr);
        // Closed in the destructor's body, before the members go, so the database is shut while
        // its directory still exists.
        store.Close(nullptr);
    }

    // A stored folder, linked below parent when one is given.
    HFolder* Folder(const std::string& name, HTarget* parent = nullptr, const char* className = HFolder::kClassName)
    {
        // The new object is attached to the root under n1, n2 and so on, in order of creation. A
        // test that reopens the store finds its folders by these names. With another class name
        // the final cast may give null.
        auto* folder = dynamic_cast<HTarget*>(store.CreateObject(className));
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(("n" + std::to_string(++m_count)).c_str(), folder), 1);
        folder->SetProperty("Name", name.c_str());
        if (parent)
            Link(folder, parent);
        return dynamic_cast<HFolder*>(folder);
    }
    static void Link(HTarget* folder, HTarget* parent)
    {
        // Called for its effect on the parent, whose "Folders" list is set up before the child's
        // "Parent" link refers to it.
        GetRelationObject(parent, "Folders", RELATION_LIST, "Parent", HRelationList::kClassName);
        // ASSERT needs a function returning void. A failure leaves only this helper, and the test
        // itself goes on.
        ASSERT_TRUE(folder->AddRelation("Parent", parent, "Folders", RELATION_LIST_LINK));
    }
    static std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetString(); }
    static int32_t Int(HObject* object, const char* name) { return object->GetProperty(name)->GetInt(); }
    static void Set(HObject* object, const char* name, int32_t value)
    {
        HValue v;
        object->SetProperty(name, v.SetInt(value));
    }
    // "name:rank" of every folder the walk yields.
    static std::vector<std::string> Walk(HFolder* folder)
    {
        std::vector<std::string> seen;
        HIterator* walk = InterfaceOf<HCollection>(folder)->GetIterator();
        // The bound keeps a walk that never ends from hanging the test run.
        while (walk->HasNext() && seen.size() < 1000) {
            HObject* next = walk->GetNext();
            seen.push_back(Text(next, "Name") + ":" + std::to_string(Int(next, "Rank")));
        }
        return seen;
    }

    // Declared before the store, so it is created first and removed last.
    ScratchDirectory scratch;
    HSQLiteDatabase store;

private:
    int m_count = 0;
};

} // namespace

TEST_F(HFolderTest, UpwardQuestionsAlongATree)
{
    HFolder* root = Folder("Root");
    HFolder* first = Folder("Work", root);
    HFolder* second = Folder("2026", first);
    HFolder* third = Folder("December", second);
    // The path leaves out the root, except that the root's own path is its name. The parent name
    // is that of the first-level ancestor and not of the direct parent: for "December" below
    // "2026" it is "Work".
    const struct {
        HFolder* folder;
        const char* path;
        HFolder* topLevel;
        const char* parentName;
    } cases[] = {
        {root, "Root", nullptr, "Root"},
        {first, "Work", first, "Work"},
        {second, "Work > 2026", first, "Work"},
        {third, "Work > 2026 > December", first, "Work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Text(c.folder, "Path"), c.path);
        EXPECT_EQ(Text(c.folder, "path"), c.path) << "names compare without regard to case";
        EXPECT_EQ(c.folder->GetTopLevel(), c.topLevel);
        // The property read by scripts must give the very same object as the C++ method.
        EXPECT_EQ(c.folder->GetObject("TopLevel"), c.topLevel);
        EXPECT_EQ(Text(c.folder, "GetParentname"), c.parentName);
        EXPECT_EQ(Int(c.folder, "IsHidden"), 0) << "no hidden root is known";
    }

    // The hidden test climbs to the folder without parent and compares that one with the lookup's
    // answer, so the root itself and everything below it count as hidden.
    g_hiddenRoot = root;
    HFolder::SetHiddenCabinetRootLookup([] { return g_hiddenRoot; });
    for (HFolder* folder : {root, first, second, third})
        EXPECT_EQ(Int(folder, "IsHidden"), 1) << Text(folder, "Name");
    // "Work" has a parent and is never where the climb ends, so not even "Work" itself is hidden.
    g_hiddenRoot = first;
    for (HFolder* folder : {root, first, second, third})
        EXPECT_EQ(Int(folder, "IsHidden"), 0) << "only a folder without parent is the hidden root";
}

TEST_F(HFolderTest, BrokenChainsEndEveryUpwardWalk)
{
    // A parent that is no folder.
    auto* plain = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    static_cast<HTarget*>(store.GetRoot())->SetObject("plain", plain);
    plain->SetProperty("Name", "Plain");
    // The link exists but leads to an object that is no folder, so the climb ends at Orphan. In
    // contrast to a real root, Orphan then appears in the path of the folder below it, and neither
    // of the two has a top level.
    HFolder* orphan = Folder("Orphan", plain);
    HFolder* below = Folder("Below", orphan);
    EXPECT_EQ(orphan->GetTopLevel(), nullptr);
    EXPECT_EQ(below->GetTopLevel(), nullptr);
    EXPECT_EQ(Text(orphan, "Path"), "Orphan");
    EXPECT_EQ(Text(below, "Path"), "Orphan > Below");
    EXPECT_EQ(Text(below, "GetParentname"), "Orphan");
    EXPECT_EQ(Int(below, "IsHidden"), 0);

    // Two folders that are each other's parent.
    HFolder* a = Folder("A");
    HFolder* b = Folder("B", a);
    // Closes the cycle after both folders exist. Each path names the other folder once and stops
    // on coming back to its start.
    Link(a, b);
    EXPECT_EQ(Text(a, "Path"), "B > A");
    EXPECT_EQ(Text(b, "Path"), "A > B");
    EXPECT_NE(a->GetTopLevel(), nullptr);
    EXPECT_EQ(Int(a, "IsHidden"), 0);
    EXPECT_FALSE(Text(a, "GetParentname").empty());
    // A is listed as the child of B, but its own children are not visited again.
    EXPECT_EQ(Walk(a), (std::vector<std::string>{"B:1", "A:2"})) << "A is on the walk's path: not entered again";

    // A folder that is its own parent.
    HFolder* self = Folder("Self");
    // The folder becomes a member of its own list, so it is both the start of a walk and one of
    // its results.
    Link(self, self);
    HFolder* child = Folder("Child", self);
    EXPECT_EQ(self->GetTopLevel(), self);
    EXPECT_EQ(child->GetTopLevel(), self);
    EXPECT_EQ(Text(self, "Path"), "Self");
    EXPECT_EQ(Text(child, "GetParentname"), "Child");
    EXPECT_EQ(Int(child, "IsHidden"), 0);
    // The two entries are Self, listed but not entered again, and Child.
    EXPECT_EQ(Walk(self).size(), 2u);
}

TEST_F(HFolderTest, RequestOnlySettingsAndSize)
{
    HFolder* folder = Folder("Folder");
    EXPECT_EQ(Int(folder, "Rank"), 0);
    // A folder on which nothing was set counts as open, so a walk enters it.
    EXPECT_EQ(Int(folder, "IsOpen"), 1) << "open until set";
    EXPECT_EQ(Text(folder, "Indent"), "");
    EXPECT_EQ(Int(folder, "TotalSizeMB"), 0);

    // The rows run in order on one folder and build on each other. Rank 3 gives three blanks; a
    // base of 1 takes one off; a base of -4 counts as 0 and brings back three. A negative rank is
    // held as 0, and any non-zero open state reads as 1.
    const struct {
        const char* name;
        int32_t value;
        const char* read;
        std::string expected;
    } cases[] = {
        {"Rank", 3, "Indent", "   "},
        {"IndentBase", 1, "Indent", "  "},
        {"IndentBase", -4, "Indent", "   "},
        {"Rank", -5, "Rank", "0"},
        {"Rank", -5, "Indent", ""},
        {"IsOpen", 0, "IsOpen", "0"},
        {"IsOpen", 7, "IsOpen", "1"},
        {"isopen", 0, "ISOPEN", "0"},
    };
    for (const auto& c : cases) {
        Set(folder, c.name, c.value);
        EXPECT_EQ(Text(folder, c.read), c.expected) << c.name << "=" << c.value;
    }
    // The qualified call goes past HFolder's own handling and reads what the stored object holds.
    for (const char* name : {"Rank", "IndentBase", "IsOpen"})
        EXPECT_STREQ(folder->HTarget::GetProperty(name)->GetString(), "") << name << " is not stored";

    // The division drops the remainder: one byte short of three megabytes gives 2. The last size,
    // over five thousand million bytes, does not fit a 32-bit integer, which is why bytes are
    // handled as doubles.
    const struct {
        double bytes;
        int32_t megabytes;
    } sizes[] = {{3.0 * 1048576 - 1, 2}, {3.0 * 1048576, 3}, {0, 0}, {5000.0 * 1048576 + 7, 5000}};
    for (const auto& s : sizes) {
        folder->SetProperty("TotalSize", s.bytes);
        EXPECT_EQ(Int(folder, "TotalSizeMB"), s.megabytes) << s.bytes;
    }
    EXPECT_EQ(folder->GetProperty("TotalSize")->GetDouble(), 5000.0 * 1048576 + 7);
}

TEST_F(HFolderTest, WalkYieldsTheOpenSubTreeInOrder)
{
    // Children come in the order they were linked, each followed by its own open sub-tree before
    // its next sibling.
    HFolder* root = Folder("R");
    HFolder* closed = Folder("X", root);
    Folder("X1", closed);
    HFolder* open = Folder("Y", root);
    HFolder* inner = Folder("Y1", open);
    Folder("Y11", inner);
    // A member of the list that is no folder is passed over.
    auto* plain = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    static_cast<HTarget*>(store.GetRoot())->SetObject("plain", plain);
    // The plain object is linked between Y and Z, so the walk has to get past it to reach Z.
    Link(plain, root);
    Folder("Z", root);
    // A closed folder is still listed; only what lies below it is left out, here X1.
    Set(closed, "IsOpen", 0);

    const std::vector<std::string> expected{"X:1", "Y:1", "Y1:2", "Y11:3", "Z:1"};
    EXPECT_EQ(Walk(root), expected);
    EXPECT_EQ(Walk(root), expected) << "a second walk starts afresh";
    EXPECT_EQ(Walk(Folder("Empty")), std::vector<std::string>{});

    // Asking twice before taking gives the same folder.
    HIterator* walk = root->GetIterator();
    // HasNext may look ahead for the next folder, but must not use it up.
    ASSERT_TRUE(walk->HasNext());
    ASSERT_TRUE(walk->HasNext());
    EXPECT_EQ(Text(walk->GetNext(), "Name"), "X");
    ASSERT_TRUE(walk->HasNext());
    ASSERT_TRUE(walk->HasNext());
    EXPECT_EQ(Text(walk->GetNext(), "Name"), "Y");
}

TEST_F(HFolderTest, DeepChainStopsAtTheWalkAndTopLevelBounds)
{
    HFolder* top = Folder("F0");
    std::vector<HFolder*> chain{top};
    // Each folder is placed below the one before, which gives a single line of 61 folders from F0
    // to F60.
    for (int i = 1; i <= 60; ++i)
        chain.push_back(Folder("F" + std::to_string(i), chain.back()));
    const std::vector<std::string> walked = Walk(top);
    // F0 is the start and is not listed. The walk yields F1 to F51, so the nine deepest folders
    // are cut off.
    ASSERT_EQ(walked.size(), 51u);
    EXPECT_EQ(walked.front(), "F1:1");
    EXPECT_EQ(walked.back(), "F51:51");
    // Fifty steps up from F60 reach F10.
    EXPECT_EQ(chain[60]->GetTopLevel(), chain[10]);
    // Within the bound the result is the real first level, the folder just below the root.
    EXPECT_EQ(chain[5]->GetTopLevel(), chain[1]);
    // The path is not held to the fifty steps: it still begins at F1, where the top level of the
    // same folder stopped at F10. Searching backwards from position 0 tests only the start of the
    // text.
    EXPECT_EQ(Text(chain[60], "Path").rfind("F1 > F2 > ", 0), 0u);
    // The hidden test climbs at most 51 levels to a root.
    g_hiddenRoot = top;
    HFolder::SetHiddenCabinetRootLookup([] { return g_hiddenRoot; });
    // F50 and F51 are 50 and 51 links below F0 and reach it. F52 needs one more and reads as not
    // hidden, although its root is the hidden one.
    EXPECT_EQ(Int(chain[50], "IsHidden"), 1);
    EXPECT_EQ(Int(chain[51], "IsHidden"), 1);
    EXPECT_EQ(Int(chain[52], "IsHidden"), 0);
}

TEST_F(HFolderTest, StoredFoldersComeBackAsFolders)
{
    HFolder* root = Folder("Root");
    Folder("Work", root);
    // Only committed objects can be expected after the store is closed and opened again.
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
    store.Close(nullptr);
    ASSERT_TRUE(store.Open((scratch / "folders.odbx").c_str(), 3, nullptr, 0, nullptr));
    // The folder is looked up by name, as the second one made by the helper, and not through a
    // pointer from before the close. The cast shows that the stored class name leads back to an
    // HFolder.
    auto* work = dynamic_cast<HFolder*>(store.GetObject("n2"));
    ASSERT_NE(work, nullptr);
    EXPECT_STREQ(work->ClassName(), "Folder");
    EXPECT_EQ(Text(work, "Path"), "Work");
    EXPECT_EQ(Text(work, "GetParentname"), "Work");
}
