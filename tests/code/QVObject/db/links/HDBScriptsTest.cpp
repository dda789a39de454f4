// Scripts on a real database store: adding, changing and deleting them
// (names unique, sort fields as numbers or texts), the denial test of the
// record-list entry for a user, what reads back after a reload, and the
// design right of every change.
#include <gtest/gtest.h>

#include <string>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBScriptEdits.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/sorts/DBSortDefinitions.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/SharedValues.h"

namespace {

// Fixture on top of the design-right store. List and Script look the objects up at each call, so
// tests keep script ids and not pointers across commits and changes of user; List is null before
// the first script.
class HDBScriptsTest : public DBDesignRightTest {
protected:
    HDBScripts* List() { return FindScripts(inner); }
    HDBScript* Script(uint32_t id) { return List()->GetScript(id); }
    // Yes-or-no properties such as "deny" and "CheckAlive" answer an integer, and only 1 counts as
    // true.
    static bool IsTrue(const HValue* value) { return value->GetInt() == 1; }
};

TEST_F(HDBScriptsTest, SettingsAreStoredAndReadBack)
{
    system.requestTime = 1700000300;
    // The sort field is always passed as text: "12" must be stored as an integer, "MTime" as a
    // string.
    const uint32_t first = AddScript(did, "Open orders", 11, 0, "12", true)->GetID();
    EXPECT_EQ(inner->GetProperty("MTime")->GetInt(), 1700000300);
    const uint32_t second = AddScript(did, "By name", 0, 0, "MTime", false)->GetID();
    // A name already in the list gives 13880, text that isn't valid UTF-8 gives 10204. Both must
    // be found before a script is added, as the count of 2 below shows.
    EXPECT_EQ(ThrownCode([&] { AddScript(did, "Open orders", 0, 0, "", false); }), 13880);
    EXPECT_EQ(ThrownCode([&] { AddScript(did, "\xc3", 0, 0, "", false); }), 10204);
    EXPECT_EQ(List()->GetCount(), 2) << "a refused name adds nothing";
    CommitAll();
    struct Case {
        uint32_t id;
        const char* name;
        uint32_t query;
        int32_t tag;
        std::string sort;
        bool order;
    } cases[] = {{first, "Open orders", 11, HValue::kInteger, "12", true},
                 {second, "By name", 0, HValue::kString, "MTime", false}};
    for (const Case& c : cases) {
        HDBScript* script = Script(c.id);
        ASSERT_NE(script, nullptr);
        EXPECT_STREQ(script->GetName(), c.name);
        EXPECT_EQ(script->GetQuery(), c.query);
        // The tag is checked first because it decides which getter the next comparison may use.
        EXPECT_EQ(script->GetSortField()->GetTag(), c.tag) << c.name;
        EXPECT_EQ(c.tag == HValue::kInteger ? std::to_string(script->GetSortField()->GetInt())
                                            : std::string(script->GetSortField()->GetText()),
                  c.sort);
        EXPECT_EQ(script->GetOrder(), c.order);
        // The qualified call reads what is stored and not what an override would answer: a false
        // order is kept as a missing property, a true one as a value.
        EXPECT_EQ(script->HTarget::GetProperty("Order")->IsEmpty(), !c.order) << "false removes Order";
    }
    // The unique-name rule leaves out the script being changed: another script's name is refused,
    // its own may be passed again.
    EXPECT_EQ(ThrownCode([&] { ModifyScript(did, first, "By name", 0, 0, "", false); }), 13880);
    EXPECT_EQ(ThrownCode([&] { ModifyScript(did, first, "Open orders", 3, 0, "", false); }), 0) << "own name";
    // The sort field was the integer 12 before this call, so an empty argument deletes the old
    // value and doesn't leave it as it was.
    EXPECT_TRUE(Script(first)->GetSortField()->IsEmpty()) << "an empty sort field is removed";
    EXPECT_EQ(ThrownCode([&] { ModifyScript(did, 999999, "X", 0, 0, "", false); }), 501);
    DeleteScript(did, second);
    CommitAll();
    EXPECT_EQ(List()->GetCount(), 1);
    EXPECT_EQ(List()->GetScript(999999), nullptr);
    EXPECT_EQ(FindScriptsByDID(did), List());
}

// IsDenied and IsAlive answer different questions. A script is denied if its query, view or sort
// field is gone or closed to the acting user; it is alive as long as its query and view exist,
// whoever asks.
TEST_F(HDBScriptsTest, ADeniedPartDeniesTheEntry)
{
    HDBField* readable = NewField("String");
    HDBQueries* queries = GetOrCreateQueries(inner);
    HDBQuery* open = queries->NewQuery();
    HDBQuery* closed = queries->NewQuery();
    Grant(closed, 0);
    // The ids are taken before the commit, and nothing after it uses the pointers.
    const uint32_t openID = open->GetID(), closedID = closed->GetID(), readableID = readable->GetID();
    CommitAll();

    // The running count makes the names differ (s0, s1, s2 and so on), since a repeated name would
    // be refused. The count is 0 while there is no list.
    auto make = [&](uint32_t query, uint32_t view, const std::string& sort) {
        return AddScript(did, ("s" + std::to_string(List() ? List()->GetCount() : 0)).c_str(), query, view,
                         sort.c_str(), false)
            ->GetID();
    };
    const uint32_t plain = make(0, 0, "");
    const uint32_t withOpen = make(openID, 0, std::to_string(readableID));
    const uint32_t withClosed = make(closedID, 0, "");
    // Ids that match nothing are accepted when the script is added; they show only when it is
    // asked about.
    const uint32_t missingQuery = make(999999, 0, "");
    const uint32_t missingView = make(0, 999999, "");
    const uint32_t missingField = make(0, 0, "999998");
    const uint32_t textSort = make(0, 0, "MTime");
    // Only now, because adding scripts needs the design right; the denials are meant for a user
    // without it.
    As(second);
    struct Case {
        const char* name;
        uint32_t id;
        bool denied;
        bool alive;
    } cases[] = {
        {"built-in view and query", plain, false, true},
        {"open query, readable sort field", withOpen, false, true},
        {"query denied to the user", withClosed, true, true},
        {"query gone", missingQuery, true, false},
        {"view gone", missingView, true, false},
        {"sort field gone", missingField, true, true},
        {"sort by a record property", textSort, false, true},
    };
    for (const Case& c : cases) {
        HDBScript* script = Script(c.id);
        EXPECT_EQ(script->IsDenied(), c.denied) << c.name;
        EXPECT_EQ(IsTrue(script->GetProperty("deny")), c.denied) << c.name;
        EXPECT_EQ(script->IsAlive(), c.alive) << c.name;
        EXPECT_EQ(IsTrue(script->GetProperty("CheckAlive")), c.alive) << c.name;
    }
    // Built-in entries that the user may not use deny a script without its
    // own view or query, for him only.
    As(owner);
    // Query 0 and view 0 stand for the built-in entries, whose rights come from the access for
    // all. Taking the query bits away hits "plain", but not "withOpen", which names a query of its
    // own.
    GetOrCreateAllAccess(inner)->GetOrCreateQueryAccess()->SetAllBits(0);
    As(second);
    EXPECT_TRUE(Script(plain)->IsDenied());
    EXPECT_FALSE(Script(withOpen)->IsDenied()) << "its own query";
    As(owner);
    EXPECT_FALSE(Script(plain)->IsDenied()) << "the designer";
    // The query bits are given back first, so the denial below can only come from the built-in
    // view.
    GetOrCreateAllAccess(inner)->GetOrCreateQueryAccess()->SetAllBits(HDBBaseAccess::kAll);
    GetOrCreateAllAccess(inner)->GetOrCreateViewAccess()->SetAllBits(0);
    As(second);
    EXPECT_TRUE(Script(plain)->IsDenied()) << "built-in view";
}

TEST_F(HDBScriptsTest, AViewThatIsGoneOrDeniedDeniesTheEntry)
{
    HDBViews* views = GetOrCreateViews(inner);
    const uint32_t open = views->NewView()->GetID();
    HDBView* closed = views->NewView();
    // Nobody gets a right by the grant and the owner gets all by his entry, so the same script is
    // denied to second and open to the owner.
    Entry(Grant(closed, 0), owner, HDBBaseAccess::kAll);
    const uint32_t closedID = closed->GetID();
    HDBView* doomed = views->NewView();
    const uint32_t doomedID = doomed->GetID();
    const uint32_t withOpen = AddScript(did, "open", 0, open, "", false)->GetID();
    const uint32_t withClosed = AddScript(did, "closed", 0, closedID, "", false)->GetID();
    const uint32_t withDoomed = AddScript(did, "doomed", 0, doomedID, "", false)->GetID();
    // Removed after its script was added, so the script is left with the id of a view that no
    // longer exists.
    views->Remove(doomed);
    CommitAll();
    As(second);
    EXPECT_FALSE(Script(withOpen)->IsDenied());
    EXPECT_TRUE(Script(withClosed)->IsDenied());
    EXPECT_TRUE(Script(withClosed)->IsAlive()) << "access is not asked";
    EXPECT_TRUE(Script(withDoomed)->IsDenied());
    EXPECT_FALSE(Script(withDoomed)->IsAlive());
    As(owner);
    EXPECT_FALSE(Script(withClosed)->IsDenied());
}

TEST_F(HDBScriptsTest, ASortFieldTheUserMayNotReadDeniesTheEntry)
{
    HDBField* hidden = NewField("String");
    Entry(Grant(hidden, 0), owner, HDBBaseAccess::kAll);
    const uint32_t hiddenID = hidden->GetID();
    // The field's id goes in as decimal text, the form that is taken as a field number and not as
    // the name of a record property.
    const uint32_t script = AddScript(did, "Hidden sort", 0, 0, std::to_string(hiddenID).c_str(), false)->GetID();
    As(second);
    EXPECT_TRUE(Script(script)->IsDenied());
    As(owner);
    // The field exists all along, so the different answers come from the read right of the acting
    // user.
    EXPECT_FALSE(Script(script)->IsDenied());
}

TEST_F(HDBScriptsTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    // Two scripts, so that deleting one leaves the other for the rows that change it.
    const uint32_t script = AddScript(did, "Kept", 0, 0, "", false)->GetID();
    const uint32_t doomed = AddScript(did, "Doomed", 0, 0, "", false)->GetID();
    // SetScriptSettings is called on the script directly, past the functions that take a database
    // id, so the right must be checked at that level as well.
    ExpectDesignRightTable({
        {"AddScript", [&] { AddScript(did, "New", 0, 0, "", false); }},
        {"ModifyScript", [&] { ModifyScript(did, script, "Renamed", 1, 0, "5", true); }},
        {"SetScriptSettings", [&] { SetScriptSettings(List(), Script(script), "Again", 0, 0, "", false); }},
        {"DeleteScript", [&] { DeleteScript(did, doomed); }},
    });
}

} // namespace
