// The open folders of the catalogue tree for a logged-in user (his
// "OpenFolders") and for a guest (the cookie list): which folders show,
// what the page shows after closing one, and opening the whole tree but
// the folders the user may not fully use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DBTestSupport.h"
#include "QVObject/db/catalogue/DBFolderEdits.h"
#include "QVObject/db/catalogue/DBOpenFolders.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "objects/model/HVector.h"

namespace {

// Drives the open-folder functions over one small tree and compares the resulting lists item by
// item, order included. The functions take the list as their first argument: a user's vector from
// GetOpenFolderList, or null for the guest's cookie list. Both kinds of list keep their contents
// between calls, so a test that goes through several cases clears them first.
class DBFolderTreeTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        As(owner);
        // root > a > b > c, root > d
        a = AddDBFolder(0, "a", "", nullptr);
        b = AddDBFolder(a->GetID(), "b", "", nullptr);
        c = AddDBFolder(b->GetID(), "c", "", nullptr);
        d = AddDBFolder(0, "d", "", nullptr);
        // The list belongs to the user who is current at this call, here the owner. A test that
        // switches users has to fetch the other user's list itself.
        list = GetOpenFolderList();
        ClearOpenFolderCookie();
    }
    // Keeps the order of the list, so the comparisons also fix the order in which folders are
    // opened and not just which ones.
    std::vector<uint32_t> Ids(HVector* vector)
    {
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < vector->GetCount(); ++i)
            ids.push_back(vector->GetAt(i)->GetDWord());
        return ids;
    }
    // A folder id in the form CloseFolder takes for what the page should show next.
    static HValue Id(HDBFolder* folder) { return HValue().SetInt(static_cast<int32_t>(folder->GetID())); }

    HDBFolder *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    HVector* list = nullptr;
};

TEST_F(DBFolderTreeTest, AFolderShowsWhenEveryFolderAboveItButTheRootIsOpen)
{
    ASSERT_NE(list, nullptr);
    // Each letter of "open" is a folder to open, so "ab" opens both. With "b" alone, c stays
    // hidden because a is closed, and b does too: a folder's own open state does not count towards
    // its being shown.
    struct Case {
        const char* open;
        HDBFolder* folder;
        bool visible;
    } cases[] = {
        {"", a, true},   {"", d, true},    {"", root, true}, {"", b, false},  {"a", b, true},
        {"a", c, false}, {"ab", c, true},  {"b", c, false},  {"b", b, false},
    };
    for (const Case& c : cases) {
        ClearOpenFolders(list);
        for (const char* name = c.open; *name; ++name)
            AddOpenFolder(list, (*name == 'a' ? a : b)->GetID());
        EXPECT_EQ(IsFolderVisible(list, c.folder), c.visible) << c.open << " / " << c.folder->GetProperty("Name")->GetText();
        // The guest's cookie list answers the same.
        ClearOpenFolders(nullptr);
        for (const char* name = c.open; *name; ++name)
            AddOpenFolder(nullptr, (*name == 'a' ? a : b)->GetID());
        EXPECT_EQ(IsFolderVisible(nullptr, c.folder), c.visible) << "guest " << c.open;
    }
    // An object of another kind and a null both answer false, so callers need no check of their
    // own before asking.
    EXPECT_FALSE(IsFolderVisible(list, owner)) << "not a folder";
    EXPECT_FALSE(IsFolderVisible(list, nullptr));
}

TEST_F(DBFolderTreeTest, ClosingAFolderShowsTheNextOneOnlyWhenItIsVisible)
{
    for (HDBFolder* folder : {a, b})
        AddOpenFolder(list, folder->GetID());
    // The third argument is what the page would like to show next. A text that is no folder id
    // comes back unchanged.
    EXPECT_EQ(CloseFolder(list, b->GetID(), HValue().SetString("t")).GetText(), std::string("t"));
    EXPECT_EQ(Ids(list), std::vector<uint32_t>{a->GetID()});
    AddOpenFolder(list, b->GetID());
    // Closing a leaves b in the list, but c needs both, so the answer falls back to the folder
    // just closed.
    EXPECT_EQ(CloseFolder(list, a->GetID(), Id(c)).GetDWord(), a->GetID()) << "c is hidden once a closes";
    EXPECT_EQ(Ids(list), std::vector<uint32_t>{b->GetID()});
    // d lies directly under the root and is visible with nothing open, so it is returned as asked.
    EXPECT_EQ(CloseFolder(list, b->GetID(), Id(d)).GetDWord(), d->GetID());
    // b is already closed at this point; closing it again does no harm and its id is still the
    // fallback for an unknown folder.
    EXPECT_EQ(CloseFolder(list, b->GetID(), HValue().SetInt(999999)).GetDWord(), b->GetID()) << "no such folder";
    EXPECT_TRUE(list->IsEmpty());
    AddOpenFolder(nullptr, a->GetID());
    CloseFolder(nullptr, a->GetID(), HValue());
    EXPECT_FALSE(IsFolderOpenInCookie(a->GetID()));
}

TEST_F(DBFolderTreeTest, OpeningAllSkipsFoldersTheUserMayNotFullyUse)
{
    HDBFolder* e = AddDBFolder(d->GetID(), "e", "", nullptr);
    // Gives e a subfolder. Without one e would be passed over for having nothing to show, and its
    // absence would prove nothing about rights.
    AddDBFolder(e->GetID(), "f", "", nullptr);
    Entry(Grant(d, 0), owner, HDBBaseAccess::kAll);
    Entry(Grant(e, 0), owner, HDBBaseAccess::kAll);
    // Both lists start with c. Its absence from the second user's result shows that opening all
    // replaces the list rather than adding to it.
    AddOpenFolder(list, c->GetID());
    As(second);
    HVector* secondList = GetOpenFolderList();
    AddOpenFolder(secondList, c->GetID());
    OpenAllFolders(secondList);
    EXPECT_EQ(Ids(secondList), (std::vector<uint32_t>{root->GetID(), a->GetID(), b->GetID()}))
        << "c holds nothing; d and e are closed to him";
    // IsOpen answers for the current user, here the second one.
    EXPECT_TRUE(a->IsOpen());
    EXPECT_FALSE(e->IsOpen());
    EXPECT_EQ(Ids(list), std::vector<uint32_t>{c->GetID()}) << "the owner's list is his own";
    As(owner);
    OpenAllFolders(list);
    // With full rights on d and e the owner gets them too; c and f stay out because neither has a
    // subfolder.
    EXPECT_EQ(Ids(list), (std::vector<uint32_t>{root->GetID(), a->GetID(), b->GetID(), d->GetID(), e->GetID()}));
}

} // namespace
