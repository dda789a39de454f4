// The command object "DBFolder" on real stores: folders added, renamed,
// moved and deleted from the request, the open-folder state of users and
// of guests (their cookie), the test for a live database, and who may
// change the shared tree.
#include <gtest/gtest.h>

#include <string>

#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBFolderCommand.h"
#include "QVObject/db/catalogue/DBFolderEdits.h"
#include "QVObject/db/catalogue/DBOpenFolders.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "objects/model/HVector.h"

namespace {

class HDBFolderCommandTest : public DBCommandFixture {
protected:
    static HValue ID(HObject* object) { return Int(static_cast<int32_t>(object->GetID())); }
    HDBFolder* FolderNamed(const char* name)
    {
        HDBFolder* found = nullptr;
        EveryCollectionMember(folders, [&](HObject* member) {
            auto* folder = dynamic_cast<HDBFolder*>(member);
            const char* text = folder ? folder->GetProperty("Name")->GetText() : nullptr;
            if (!found && text && std::string(text) == name)
                found = folder;
        });
        return found;
    }
    // The logged-in user's open folders, in list order.
    std::string OpenList()
    {
        HVector* list = GetOpenFolderList();
        std::string text;
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            text += (text.empty() ? "" : ":") + std::to_string(list->GetAt(i)->GetInt());
        return text;
    }
    HDBFolderCommand command;
};

TEST_F(HDBFolderCommandTest, EveryNameInAnyCase)
{
    ExpectEveryNameInAnyCase(command, {{"Add", 0},
                                       {"Modify", 0},
                                       {"Delete", 0},
                                       {"Open", 0},
                                       {"SetAccess", 0},
                                       {"ExistAliveDatabase", 0}});
}

TEST_F(HDBFolderCommandTest, AddedFoldersGoUnderTheirParentWithNamesUniqueThere)
{
    HDBFolder* parent = NewFolder("Sales");
    EXPECT_EQ(Call(command, "Add", {{"Name", Text("2026")}, {"Memo", Text("m")}, {"ID", ID(parent)}}), "(null)");
    HDBFolder* added = FolderNamed("2026");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetRelation("Parent"), parent);
    EXPECT_STREQ(added->GetProperty("Memo")->GetText(), "m");
    const int32_t count = folders->GetCount();
    struct Case {
        Parameters request;
        const char* answer;
    } cases[] = {
        {{{"Name", Text("2026")}, {"ID", ID(parent)}}, "code 13701"},
        {{{"Name", Text("Orders")}, {"ID", Int(0)}}, "code 13701"},  // the database in the root folder
        {{{"Name", Text("\xff")}, {"ID", Int(0)}}, "code 10204"},
        {{{"Name", Text("x")}, {"ID", Int(999999)}}, "code 501"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call(command, "Add", c.request), c.answer);
        EXPECT_EQ(folders->GetCount(), count);
    }
    // The same name under another parent is another folder.
    EXPECT_EQ(Call(command, "Add", {{"Name", Text("2026")}, {"ID", Int(0)}}), "(null)");
    EXPECT_EQ(folders->GetCount(), count + 1);
}

TEST_F(HDBFolderCommandTest, ModifyRenamesMovesAndOpensTheWayUp)
{
    HDBFolder* a = NewFolder("A");
    HDBFolder* b = NewFolder("B", a);
    HDBFolder* c = NewFolder("C");
    NewFolder("Taken", c);
    EXPECT_EQ(Call(command, "Modify",
                   {{"ID", ID(c)}, {"PID", ID(b)}, {"Name", Text("C2")}, {"Memo", Text("moved")}}),
              "(null)");
    EXPECT_EQ(c->GetRelation("Parent"), b);
    EXPECT_STREQ(c->GetProperty("Name")->GetText(), "C2");
    EXPECT_STREQ(c->GetProperty("Memo")->GetText(), "moved");
    EXPECT_EQ(OpenList(), std::to_string(b->GetID()) + ":" + std::to_string(a->GetID()) + ":" +
                              std::to_string(root->GetID()));
    HDBFolder* sibling = NewFolder("Sibling", b);
    EXPECT_EQ(Call(command, "Modify", {{"ID", ID(sibling)}, {"PID", ID(b)}, {"Name", Text("C2")}}), "code 13701");
    EXPECT_STREQ(sibling->GetProperty("Name")->GetText(), "Sibling");
    // The root keeps its name; only its memo changes.
    EXPECT_EQ(Call(command, "Modify", {{"ID", Int(0)}, {"Name", Text("New")}, {"Memo", Text("top")}}), "(null)");
    EXPECT_STREQ(root->GetProperty("Name")->GetText(), "Root");
    EXPECT_STREQ(root->GetProperty("Memo")->GetText(), "top");
}

TEST_F(HDBFolderCommandTest, DeleteRefusesAFolderThatHoldsSomethingAlive)
{
    HDBFolder* outer = NewFolder("Outer");
    NewFolder("Inner", outer);
    HDBFolder* archive = NewFolder("Archive");
    HDBDatabase* old = NewDatabase("Old", archive);
    HDBFolder* busy = NewFolder("Busy");
    NewDatabase("Live", busy);
    EXPECT_EQ(Call(command, "Delete", {{"ID", ID(outer)}}), "code 10103");
    EXPECT_EQ(Call(command, "Delete", {{"ID", ID(busy)}}), "code 10103");
    EXPECT_EQ(Call(command, "Delete", {{"ID", ID(archive)}}), "code 10103");
    old->SetObject("DeleteInfo", main.CreateObject("Object"));
    const int32_t count = folders->GetCount();
    EXPECT_EQ(Call(command, "Delete", {{"ID", ID(archive)}}), "(null)");
    EXPECT_EQ(folders->GetCount(), count - 1);
    EXPECT_EQ(FolderNamed("Archive"), nullptr);
}

TEST_F(HDBFolderCommandTest, OpenFollowsTheFirstPrefixedParameter)
{
    HDBFolder* a = NewFolder("A");
    HDBFolder* b = NewFolder("B", a);
    const std::string aID = std::to_string(a->GetID());
    const std::string bID = std::to_string(b->GetID());
    struct Step {
        Parameters request;
        const char* answer;  // "$a"/"$b" for the folders' ids
        std::string open;
    } steps[] = {
        {{{"Plus" + aID, Text("")}, {"Minus" + bID, Text("")}, {"ID", Text("x")}}, "x", aID},
        {{{"Plusx", Text("")}, {"Open" + bID, Text("")}, {"ID", ID(b)}}, "$b", aID + ":" + bID},
        {{{"Minus", Text("")}, {"ID", Int(5)}}, "(null)", ""},
        {{{"Plus", Text("")}, {"ID", Int(5)}}, "5", std::to_string(root->GetID()) + ":" + aID},
        // Closing a folder above the one the page names hides it: the
        // page shows the closed folder instead.
        {{{"MINUS" + aID, Text("")}, {"ID", ID(b)}}, "$a", std::to_string(root->GetID())},
        {{{"minus" + aID, Text("")}, {"ID", Text("t")}}, "t", std::to_string(root->GetID())},
        {{{"Other", Text("")}}, "(null)", std::to_string(root->GetID())},
    };
    for (const Step& step : steps) {
        std::string expected = step.answer;
        if (expected == "$a")
            expected = aID;
        if (expected == "$b")
            expected = bID;
        EXPECT_EQ(Call(command, "Open", step.request), expected) << step.request.front().first;
        EXPECT_EQ(OpenList(), step.open) << step.request.front().first;
    }
}

std::string g_cookie;

TEST_F(HDBFolderCommandTest, AGuestsOpenFoldersAreWrittenToTheCookie)
{
    GetDBShellHooks().getCookie = [](const char*, HBasicString<>& value) {
        value = "";
        return true;
    };
    GetDBShellHooks().setCookie = [](const char* name, const char* value) {
        g_cookie = std::string(name) + "=" + value;
    };
    As(nullptr);
    EXPECT_EQ(Call(command, "Open", {{"Minus", Text("")}}), "(null)");
    EXPECT_EQ(g_cookie, "DBFolder=");
    Call(command, "Open", {{"Plus3", Text("")}});
    Call(command, "Open", {{"Plus7", Text("")}});
    EXPECT_EQ(g_cookie, "DBFolder=3:7");
    Call(command, "Open", {{"Minus3", Text("")}, {"ID", Text("t")}});
    EXPECT_EQ(g_cookie, "DBFolder=7");
    Call(command, "Open", {{"Minus", Text("")}});
}

TEST_F(HDBFolderCommandTest, ExistAliveDatabaseLooksOnlyAtLiveDatabasesOfAFolderObject)
{
    HDBFolder* empty = NewFolder("Empty");
    HDBFolder* dusty = NewFolder("Dusty");
    NewDatabase("Gone", dusty)->SetObject("DeleteInfo", main.CreateObject("Object"));
    HDBFolder* live = NewFolder("Live");
    NewDatabase("Here", live);
    const struct {
        HValue argument;
        const char* answer;
    } cases[] = {
        {HValue().SetObject(empty), "0"},
        {HValue().SetObject(dusty), "0"},
        {HValue().SetObject(live), "1"},
        {HValue().SetObject(database), "0"},
        {ID(live), "0"},
        {Text("Live"), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(command, "ExistAliveDatabase", {}, {c.argument}), c.answer);
    EXPECT_EQ(Call(command, "ExistAliveDatabase"), "code 301");
}

TEST_F(HDBFolderCommandTest, SetAccessReplacesTheFoldersSettingAndHandsItDown)
{
    HDBFolder* top = NewFolder("Top");
    HDBFolder* below = NewFolder("Below", top);
    EXPECT_EQ(Call(command, "SetAccess", {{"ID", ID(top)}, {"All", Int(1)}}), "(null)");
    auto* access = dynamic_cast<HDBBaseAccess*>(top->GetObject("Access"));
    ASSERT_NE(access, nullptr);
    auto* handed = dynamic_cast<HDBBaseAccess*>(below->GetObject("Access"));
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->GetProperty("All")->GetInt(), access->GetProperty("All")->GetInt());
    EXPECT_EQ(Call(command, "SetAccess", {{"ID", Int(999999)}}), "code 501");
}

TEST_F(HDBFolderCommandTest, ChangesOfTheTreeNeedThePostedFormAndTheFoldersRights)
{
    HDBFolder* closed = NewFolder("Closed");
    Entry(Grant(closed, 0), owner, HDBBaseAccess::kAll);
    HDBFolder* inside = NewFolder("Inside", closed);
    Entry(Grant(inside, 0), owner, HDBBaseAccess::kAll);
    Entry(Grant(NewFolder("Spare", closed), 0), owner, HDBBaseAccess::kAll);
    // Stored objects get their ids at the commit.
    CommitAll();
    closed = FolderNamed("Closed");
    inside = FolderNamed("Inside");
    HDBFolder* spare = FolderNamed("Spare");
    ASSERT_NE(closed->GetID(), 0U);
    const struct {
        const char* method;
        Parameters request;
    } calls[] = {
        {"Add", {{"Name", Text("New")}, {"ID", ID(closed)}}},
        {"Modify", {{"ID", ID(inside)}, {"PID", ID(closed)}, {"Name", Text("Renamed")}}},
        {"Delete", {{"ID", ID(spare)}}},
        // Last: it opens the folder to everybody.
        {"SetAccess", {{"ID", ID(inside)}, {"All", Int(15)}}},
    };
    for (const auto& call : calls) {
        ExpectFormPostRequired(call.method, [&] { return Call(command, call.method, call.request); });
        for (const bool guest : {true, false}) {
            CommitAll();
            // After the commit: it reloads the users.
            As(guest ? nullptr : second);
            const std::vector<uint64_t> before = ChangeCounts();
            EXPECT_EQ(Call(command, call.method, call.request), "code 13790") << call.method;
            EXPECT_FALSE(AnyStoreChanged(before)) << call.method;
        }
        As(owner);
        EXPECT_EQ(Call(command, call.method, call.request), "(null)") << call.method;
    }
}

} // namespace

namespace {

TEST_F(HDBFolderCommandTest, AFolderAddedUnderALimitedParentTakesItsAccess)
{
    HDBFolder* limited = NewFolder("Limited");
    HDBAccess* setting = Grant(limited, 0);
    Entry(setting, owner, HDBBaseAccess::kAll);
    Entry(setting, member, HDBBaseAccess::kRead);
    // Stored objects get their ids at the commit.
    CommitAll();
    limited = FolderNamed("Limited");
    As(owner);
    EXPECT_EQ(Call(command, "Add", {{"Name", Text("Child")}, {"ID", ID(limited)}}), "(null)");
    HDBFolder* child = FolderNamed("Child");
    ASSERT_NE(child, nullptr);
    auto* access = dynamic_cast<HDBBaseAccess*>(child->GetObject("Access"));
    ASSERT_NE(access, nullptr);
    EXPECT_NE(access, limited->GetObject("Access")) << "a copy, not the parent's own setting";
    EXPECT_EQ(access->GetValue(owner->GetID())->GetInt(), static_cast<int>(HDBBaseAccess::kAll));
    EXPECT_EQ(access->GetValue(member->GetID())->GetInt(), static_cast<int>(HDBBaseAccess::kRead));
    EXPECT_TRUE(access->GetValue(second->GetID())->IsEmpty());
    // A parent without a setting hands none down.
    EXPECT_EQ(Call(command, "Add", {{"Name", Text("Open child")}, {"ID", Int(0)}}), "(null)");
    EXPECT_EQ(FolderNamed("Open child")->GetObject("Access"), nullptr);
}

} // namespace
