// The catalogue: databases found by id with their stores opened once
// through the data system, the administrator and recycle tests, the entry's
// script properties, and the folder tree's walk, paths, read rule and open
// state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DBTestSupport.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBOpenFolders.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HArgs.h"
#include "objects/model/HValues.h"
#include "objects/model/SharedValues.h"

namespace {

// Names and ranks of a folder's walk, "name:rank" each.
std::vector<std::string> Walk(HDBFolder* folder)
{
    std::vector<std::string> seen;
    // Rank is read straight after GetNext because it counts from the folder the walk began at: the
    // same folder can be 2 in a walk from the root and 1 in a walk from its parent.
    for (HIterator* walk = folder->GetIterator(); walk->HasNext();) {
        HObject* next = walk->GetNext();
        seen.push_back(std::string(next->GetProperty("Name")->GetString()) + ":" +
                       std::to_string(next->GetProperty("Rank")->GetInt()));
    }
    return seen;
}

std::string Text(const HValue* value) { return value->GetString(); }

} // namespace

TEST_F(DBTest, ADatabaseIsFoundByIdAndItsStoreOpenedOnce)
{
    HDBDatabase* database = NewDatabase("Orders");
    const uint32_t did = database->GetID();
    EXPECT_EQ(FindDatabase(did), database);
    // The Find call answers null for an id nobody has, while the Get call beside it throws 501 for
    // the same id.
    EXPECT_EQ(FindDatabase(did + 1000), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetDatabase(did + 1000); }), 501);
    HObject* inner = GetDatabaseInner(did, 1);
    EXPECT_EQ(inner, InnerOf(database));
    EXPECT_EQ(openModes.at(did), 1);
    EXPECT_EQ(GetDatabaseInner(did, 0), inner) << "cached: the first opening decides";
    EXPECT_EQ(database->GetObject("Inner"), inner);
    // Any object inside the store leads back to the store's inner object; here the start is its
    // "Fields" child.
    EXPECT_EQ(GetDatabaseInnerOf(GetChildObject(inner, "Fields", IFACE_TARGET, "Object")), inner);
    EXPECT_EQ(GetDatabaseInnerOf(nullptr), nullptr);
    EXPECT_EQ(GetDatabaseParentFolder(did), root);
    EXPECT_EQ(FindDatabaseParentFolder(inner), root);

    HArgs none;
    // Close drops the cached store, so the next opening decides the mode anew: the entry in
    // openModes goes from 1 to none to 2. Without the close, GetInner(2) would get the store
    // opened with 1.
    EXPECT_EQ(database->Call("Close", none)->GetInt(), 1);
    EXPECT_EQ(openModes.count(did), 0u);
    EXPECT_TRUE(database->Call("Close", none)->IsEmpty()) << "nothing open any more";
    database->GetInner(2);
    EXPECT_EQ(openModes.at(did), 2);
}

TEST_F(DBTest, AStoreThatDoesNotOpenIs401AndAMissingRootIs501)
{
    const uint32_t id = NewDatabase("Orders")->GetID();
    // Only the store is taken away; the catalogue entry stays. It has to go before the first
    // opening, since a store once opened would be answered from the cache.
    stores.erase(id);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { GetDatabaseInner(id, 0); }), 401);
    main.GetRoot()->RemoveObject("DB");
    EXPECT_EQ(FindDatabase(id), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetDBRoot(); }), 501);
}

TEST_F(DBTest, EditRightsAndTheRecycleState)
{
    HDBDatabase* database = NewDatabase("Orders");
    As(second);
    EXPECT_EQ(IsEditAllowed(database, nullptr), 1) << "no EditAccess";
    HDBAccess* edit = Grant(database, 0, "EditAccess");
    // 15 and 7 differ only in the bit of value 8, so that bit alone separates the owner, who may
    // edit, from the second user, who may not.
    Entry(edit, owner, 15);
    Entry(edit, second, 7);
    EXPECT_EQ(IsEditAllowed(database, nullptr), 0);
    EXPECT_EQ(database->GetProperty("AdminIsMe")->GetInt(), 0);
    // A null user means the logged-in one. Here the second user is still logged in, yet the owner
    // passed in is the one judged.
    EXPECT_EQ(IsEditAllowed(database, owner), 1) << "the given user";
    As(owner);
    EXPECT_EQ(IsEditAllowedByDID(database->GetID(), nullptr), 1);
    EXPECT_EQ(database->GetProperty("AdminIsMe")->GetInt(), 1);
    // The setting stays but its bits are cleared. A missing "EditAccess" lets everybody edit, as
    // "Other" shows, whereas a present one without grants refuses even the owner.
    edit->SetAllBits(0);
    EXPECT_EQ(IsEditAllowed(NewDatabase("Other"), nullptr), 1);
    EXPECT_EQ(IsEditAllowed(database, nullptr), 0) << "a setting that grants nobody anything";

    EXPECT_EQ(IsDatabaseDeleted(database->GetID()), 0);
    // GetChildObject makes the missing child, and the presence of "DeleteInfo" is enough to count
    // the database as deleted; nothing is written into it.
    GetChildObject(database, "DeleteInfo", IFACE_TARGET, "Object");
    EXPECT_EQ(IsDatabaseDeleted(database->GetID()), 1);
}

TEST_F(DBTest, UnitNamesAndStoreSize)
{
    HDBDatabase* database = NewDatabase("Orders");
    HObject* inner = InnerOf(database);
    EXPECT_EQ(Text(database->GetProperty("Unit")), "レコード");
    EXPECT_EQ(Text(database->GetProperty("UnitNumber")), "レコード番号");
    inner->SetProperty("UnitString", "案件");
    EXPECT_EQ(Text(database->GetProperty("UnitNumber")), "案件番号");
    // "UnitString" is still set, so this shows that "UnitOption" goes before it.
    inner->SetProperty("UnitOption", "注文");
    EXPECT_EQ(Text(database->GetProperty("Unit")), "注文");

    EXPECT_TRUE(database->GetProperty("Size")->IsEmpty()) << "no store file";
    HBasicString<> path;
    ASSERT_TRUE(MakeDatabasePath(path, "db", database->GetID(), "dbmx"));
    // The path is cut at its last slash to get the directory, which must exist first because an
    // ofstream creates none.
    HBasicString<> folder(path.GetText(), static_cast<int>(std::string(path.GetText()).rfind('/')));
    ASSERT_TRUE(std::filesystem::create_directories(folder.GetText()));
    // 3 * 1048576 / 2 is 1572864 bytes, or 1.5 MB. The unnamed stream closes at the end of the
    // statement, so the whole size is on disk when it is read.
    std::ofstream(path.GetText()) << std::string(3 * 1048576 / 2, 'x');
    EXPECT_EQ(database->GetProperty("Size")->GetInt(), 3 * 1048576 / 2);
    EXPECT_DOUBLE_EQ(database->GetProperty("SizeMB")->GetDouble(), 1.5);

    // A sparse store file beyond 2 GiB keeps its size instead of wrapping.
    std::filesystem::resize_file(path.GetText(), 3ull << 30);
    // 3 << 30 is 3221225472, above the int32 maximum of 2147483647, so the size is read as a
    // double.
    EXPECT_DOUBLE_EQ(database->GetProperty("Size")->GetDouble(), static_cast<double>(3ull << 30));
    EXPECT_DOUBLE_EQ(database->GetProperty("SizeMB")->GetDouble(), 3072.0);
    std::filesystem::remove(path.GetText());
}

TEST_F(DBTest, TheWalkYieldsOpenBranchesDepthFirstWithRanks)
{
    HDBFolder* a = NewFolder("A");
    HDBFolder* a1 = NewFolder("A1", a);
    NewFolder("A1x", a1);
    HDBFolder* b = NewFolder("B");
    NewFolder("B1", b);
    NewDatabase("not a folder", a);
    As(owner);
    // The open folders are a list of ids below the logged-in user's "Personal" root, so the login
    // must come before this lookup.
    auto* open = dynamic_cast<HValues*>(
        GetChildObject(GetChildObject(system.GetObject("Personal"), "DB", IFACE_TARGET, "Object"), "OpenFolders",
                       IFACE_VECTOR, "Items"));
    ASSERT_NE(open, nullptr);
    open->Add(HValue().SetInt(static_cast<int32_t>(a->GetID())));
    open->Add(HValue().SetInt(static_cast<int32_t>(a1->GetID())));
    // B is yielded but not B1, as B's id is not in the list; the database below A is passed over.
    EXPECT_EQ(Walk(root), (std::vector<std::string>{"A:1", "A1:2", "A1x:3", "B:1"}));
    b->SetProperty("IsOpen", HValue().SetInt(1));
    // A state set on the folder overrides the list, which still holds A1's id.
    a1->SetProperty("IsOpen", HValue().SetInt(0));
    EXPECT_EQ(Walk(root), (std::vector<std::string>{"A:1", "A1:2", "B:1", "B1:2"}));
    // A negative rank is kept as 0.
    a->SetProperty("Rank", HValue().SetInt(-4));
    EXPECT_EQ(a->GetProperty("Rank")->GetInt(), 0);
    EXPECT_EQ(Walk(a), (std::vector<std::string>{"A1:1"}));
}

TEST_F(DBTest, TheWalkDoesNotDescendBelowRankTen)
{
    HDBFolder* parent = root;
    for (int level = 1; level <= 13; ++level) {
        parent = NewFolder(("L" + std::to_string(level)).c_str(), parent);
        // Every level is opened so that nothing but the rank limit can end the walk; L12 and L13
        // are then missing.
        parent->SetProperty("IsOpen", HValue().SetInt(1));
    }
    std::vector<std::string> expected;
    for (int level = 1; level <= 11; ++level)
        expected.push_back("L" + std::to_string(level) + ":" + std::to_string(level));
    EXPECT_EQ(Walk(root), expected) << "the children of a rank-10 folder are yielded, theirs not";
}

TEST_F(DBTest, PathsLeaveOutTheRootFolderAndStopAtALoop)
{
    HDBFolder* a = NewFolder("A");
    HDBFolder* b = NewFolder("B", a);
    HDBFolder* c = NewFolder("C", b);
    EXPECT_EQ(Text(a->GetProperty("Path")), "A");
    EXPECT_EQ(Text(c->GetProperty("Path")), "A > B > C");
    c->SetProperty("Rank", HValue().SetInt(3));
    EXPECT_EQ(Text(c->GetProperty("Indent")), "   ");

    // B and C parent each other: the chain never reaches the root.
    HDBFolder* d = NewFolder("D");
    HDBFolder* e = NewFolder("E", d);
    // D leaves its old parent first, and E needs a "Folders" list before D can be linked into it.
    // From E the path takes E, then D, then meets E again and stops, giving "D > E".
    d->RemoveRelation("Parent");
    GetRelationObject(e, "Folders", RELATION_LIST, "Parent", "Relation");
    ASSERT_EQ(d->AddRelation("Parent", e, "Folders", RELATION_LIST_LINK), 1);
    EXPECT_EQ(Text(e->GetProperty("Path")), "D > E");
}

TEST_F(DBTest, AFolderIsReadableUnlessItsOwnSettingRefuses)
{
    HDBFolder* folder = NewFolder("Sales");
    As(second);
    EXPECT_EQ(folder->GetProperty("DenyRead")->GetInt(), 0) << "no Access";
    Grant(folder, 0);
    EXPECT_EQ(folder->GetProperty("DenyRead")->GetInt(), 1) << "grants nobody anything";
    HDBFolder* owners = NewFolder("Owners");
    Entry(Grant(owners, 0), owner, 15);
    EXPECT_EQ(owners->GetProperty("DenyRead")->GetInt(), 1);
    // The second user may not read this folder, yet the state set here is returned without asking
    // the read rule.
    owners->SetProperty("IsOpen", HValue().SetInt(1));
    EXPECT_EQ(owners->GetProperty("IsOpen")->GetInt(), 1) << "a state set answers directly";
    EXPECT_EQ(NewFolder("Closed")->GetProperty("IsOpen")->GetInt(), 0);
    As(owner);
    EXPECT_EQ(owners->GetProperty("DenyRead")->GetInt(), 0);
    Grant(folder, 0);
    EXPECT_EQ(folder->GetProperty("IsOpen")->GetInt(), 0) << "an unreadable folder is closed";
    EXPECT_EQ(root->GetProperty("DenyRead")->GetInt(), 0) << "outside the tree";
}

TEST_F(DBTest, AGuestsOpenFoldersComeFromTheCookie)
{
    // The hook lambdas capture nothing, so the strings they share with the test are static.
    static std::string s_written;
    HDBFolder* a = NewFolder("A");
    HDBFolder* b = NewFolder("B");
    // Ids are separated by colons, and the empty parts made by the doubled ones are skipped on
    // loading.
    const std::string cookie = "::" + std::to_string(b->GetID()) + "::7";
    static std::string s_cookie;
    s_cookie = cookie;
    GetDBShellHooks().getCookie = [](const char*, HBasicString<>& value) {
        value = s_cookie.c_str();
        return true;
    };
    GetDBShellHooks().setCookie = [](const char* name, const char* value) {
        s_written = std::string(name) + "=" + value;
    };
    As(nullptr);
    ClearOpenFolderCookie();
    LoadOpenFolderCookie();
    EXPECT_EQ(a->GetProperty("IsOpen")->GetInt(), 0);
    EXPECT_EQ(b->GetProperty("IsOpen")->GetInt(), 1);
    AddOpenFolderToCookie(a->GetID());
    RemoveOpenFolderFromCookie(7);
    SaveOpenFolderCookie();
    // The order is that of loading, then adding: B from the cookie, A appended, 7 removed.
    EXPECT_EQ(s_written, "DBFolder=" + std::to_string(b->GetID()) + ":" + std::to_string(a->GetID()));
    ClearOpenFolderCookie();
    // An empty list is still written, as a name without a value, so the former cookie gets
    // replaced.
    SaveOpenFolderCookie();
    EXPECT_EQ(s_written, "DBFolder=");
}
