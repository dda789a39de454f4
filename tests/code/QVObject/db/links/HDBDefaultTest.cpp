// Database defaults on real stores: the move of an older store's defaults,
// the targets the edit page writes to, which object a user's defaults come
// from (his own, his group's, every user's, a guest's), entries made stale
// by a new connection of the user directory, the effective ids once their
// objects are gone, and the design right of every change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"

namespace {

// Fixture on top of the design-right store: Page builds the answers that SetFromParameters reads,
// and Defaults looks the object up through inner, so a test can fetch it again after CommitAll
// instead of using an earlier pointer.
class HDBDefaultTest : public DBDesignRightTest {
protected:
    // The defaults edit page's answers.
    HProperties& Page(const char* firstTab, int32_t vid, int32_t qid, int32_t fvid, int32_t tid)
    {
        // The vector owns the pages through unique_ptr, so a reference returned earlier stays
        // valid when a later call makes the vector grow.
        pages.push_back(std::make_unique<HProperties>());
        HProperties& page = *pages.back();
        page.Add("FirstTab")->GetValue().SetString(firstTab);
        // SID and Rev are the same on every page; a test that later reads "m" or 1 is reading a
        // page's answer.
        page.Add("SID")->GetValue().SetString("m");
        page.Add("Rev")->GetValue().SetInt(1);
        page.Add("VID")->GetValue().SetInt(vid);
        page.Add("FVID")->GetValue().SetInt(fvid);
        page.Add("QID")->GetValue().SetInt(qid);
        page.Add("TID")->GetValue().SetInt(tid);
        return page;
    }
    std::vector<std::unique_ptr<HProperties>> pages;
    HDBDefault* Defaults() { return FindDBDefault(inner); }
    std::string Tab() { return Text(ResolveDefaults(did), "FirstTab"); }
    static std::string Text(HObject* object, const char* name)
    {
        // GetText may give null, which std::string must not be built from; it reads as an empty
        // text here.
        const char* text = object->GetProperty(name)->GetText();
        return text ? text : "";
    }
    // A member of a plain list under the name, standing in for the
    // totaling and graph lists whose elements only count by id here.
    uint32_t ListMember(const char* list)
    {
        auto* collection = InterfaceOf<HCollection>(GetChildObject(inner, list, IFACE_COLLECTION, "List"));
        HPersist* member = store->CreateObject("Object");
        // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
        // value.
        EXPECT_EQ(collection->Add(member), 1);
        return member->GetID();
    }
};

TEST_F(HDBDefaultTest, AnOlderStoresDefaultsMoveIntoTheNewObject)
{
    // The older layout keeps the values on the inner object itself. FVID and QID are left unset,
    // so an id that was never stored is covered too.
    inner->SetProperty("VID", 7);
    inner->SetProperty("SID", "12");
    inner->SetProperty("Rev", 1);
    // Asked before GetDBDefaultByDID, because that call makes the Default object and would end
    // this state.
    EXPECT_EQ(ResolveDefaults(did), inner) << "no Default yet: the inner object answers";
    HDBDefault* made = GetDBDefaultByDID(did);
    CommitAll();
    made = Defaults();
    ASSERT_NE(made, nullptr);
    // The empty target here and the null one on the next line both mean the database's own
    // defaults, not an entry for a user or group.
    EXPECT_EQ(made->GetVID(""), 7);
    EXPECT_EQ(made->GetRev(nullptr), 1);
    EXPECT_EQ(Text(made, "SID"), "12");
    EXPECT_EQ(made->GetQID(""), 0);
    // The values are moved, not copied: once the new object holds them, the inner object must
    // answer empty for each name.
    for (const char* name : {"SID", "Rev", "VID", "FVID", "QID"})
        EXPECT_TRUE(inner->GetProperty(name)->IsEmpty()) << name << " left on the inner object";
    EXPECT_EQ(GetDBDefault(inner), made) << "made once";
    EXPECT_EQ(FindDBDefaultByDID(did), made);
}

TEST_F(HDBDefaultTest, EachUserGetsHisOwnHisGroupsEveryUsersOrTheGuestsDefaults)
{
    HDBDefault* defaults = GetDBDefaultByDID(did);
    const std::string memberID = std::to_string(member->GetID());
    const std::string salesID = std::to_string(sales->GetID());
    const std::string ownerID = std::to_string(owner->GetID());
    // Target words match in any case: they are added as "user" and "GUEST" and found below as
    // "User" and "Guest".
    for (const char* target : {"user", "GUEST"})
        defaults->AddTarget(target);
    // A group or a single user is named by its id as decimal text; any other word, like "everyone"
    // below, is refused with 101.
    defaults->AddTarget(salesID.c_str());
    defaults->AddTarget(ownerID.c_str());
    EXPECT_EQ(ThrownCode([&] { defaults->AddTarget("everyone"); }), 101);
    // The tabs are mixed on purpose: "totaling" in small letters must be stored as "Totaling",
    // while "graph" must fall back to "View".
    defaults->SetFromParameters("", Page("View", 0, 0, 0, 0));
    defaults->SetFromParameters("User", Page("Totaling", 0, 0, 0, 0));
    defaults->SetFromParameters("Guest", Page("graph", 0, 0, 0, 0));
    defaults->SetFromParameters(salesID.c_str(), Page("totaling", 0, 0, 0, 0));
    defaults->SetFromParameters(ownerID.c_str(), Page("", 0, 0, 0, 0));
    // Every page carries Rev 1, so setting only the owner's to 0 shows that the value is kept per
    // target: the owner reads 0, sales still 1.
    defaults->SetRev(ownerID.c_str(), 0);
    CommitAll();
    defaults = Defaults();
    EXPECT_EQ(Text(defaults->GetObject("User"), "FirstTab"), "Totaling");
    EXPECT_EQ(Text(defaults->GetObject("Guest"), "FirstTab"), "View") << "any text but Totaling is View";
    EXPECT_EQ(Text(defaults->GetObject(salesID.c_str()), "FirstTab"), "Totaling");
    EXPECT_EQ(defaults->GetRev(ownerID.c_str()), 0);
    EXPECT_EQ(defaults->GetRev(salesID.c_str()), 1);
    // An id without an entry gives null; this one is above the signed 32-bit range, yet still fits
    // uint32_t.
    EXPECT_EQ(defaults->GetObject("4000000000"), nullptr);
    // The lookup runs from the narrowest entry to the widest. The member has none of his own and
    // gets the one of sales, second matches no id and gets "User", and a null user is a guest.
    struct Case {
        const char* who;
        HObject* user;
        HObject* expected;
    } cases[] = {
        {"owner, own entry", owner, defaults->GetObject(ownerID.c_str())},
        {"member, through sales", member, defaults->GetObject(salesID.c_str())},
        {"second, every user", second, defaults->GetObject("User")},
        {"guest", nullptr, defaults->GetObject("Guest")},
    };
    for (const Case& c : cases) {
        As(c.user);
        // Compared by pointer, so the check tells which object answers and not merely that the
        // settings look alike.
        EXPECT_EQ(ResolveDefaults(did), c.expected) << c.who;
    }
    // The last case left a guest acting, and removing a target needs the design right, so the
    // owner has to act again.
    As(owner);
    defaults->RemoveTarget("Guest");
    // Removing a target that doesn't exist passes without an exception.
    defaults->RemoveTarget("nobody");
    As(nullptr);
    EXPECT_EQ(ResolveDefaults(did), defaults) << "a guest without Guest gets the database's";
    As(owner);
    // Clear drops the sales entry as well, so the member falls back to the database's own object.
    defaults->Clear();
    As(member);
    EXPECT_EQ(ResolveDefaults(did), defaults);
}

TEST_F(HDBDefaultTest, ANewConnectionOfTheUserDirectoryVoidsPerUserEntries)
{
    // The three times decide the outcome: entries made at 1700000000 are void once the directory
    // connects at 1700000500, and a change at 1700000600 makes the object valid again.
    system.requestTime = 1700000000;
    HDBDefault* defaults = GetDBDefaultByDID(did);
    const std::string memberID = std::to_string(member->GetID());
    defaults->AddTarget("User");
    defaults->AddTarget(memberID.c_str());
    defaults->SetFromParameters(memberID.c_str(), Page("Totaling", 0, 0, 0, 0));
    EXPECT_TRUE(defaults->IsUserValid());
    HValue connected;
    connected.SetTimeStamp(1700000500);
    db->SetProperty("ConnectTime", connected);
    As(member);
    EXPECT_FALSE(defaults->IsUserValid());
    EXPECT_EQ(defaults->GetProperty("IsUserValid")->GetInt(), 0);
    // The member has an entry of his own, but while it is void the lookup goes on to "User", which
    // stays usable.
    EXPECT_EQ(ResolveDefaults(did), defaults->GetObject("User")) << "his entry is skipped";
    // The qualified call reads the stored "Map" directly and passes by any override in HDBDefault.
    EXPECT_NE(defaults->HTarget::GetObject("Map"), nullptr) << "skipped, not dropped";
    As(owner);
    system.requestTime = 1700000600;
    // A change to another target is enough: writing "User" drops the whole map of void per-user
    // entries.
    defaults->SetFromParameters("User", Page("View", 0, 0, 0, 0));
    EXPECT_EQ(defaults->HTarget::GetObject("Map"), nullptr) << "the next change drops them";
    EXPECT_TRUE(defaults->IsUserValid());
}

TEST_F(HDBDefaultTest, IdsOfObjectsThatAreGoneAnswerZero)
{
    auto* formViews = InterfaceOf<HCollection>(GetChildObject(inner, "FormViews", IFACE_COLLECTION, "DBFormViews"));
    HPersist* formView = store->CreateObject("DBFormView");
    ASSERT_EQ(formViews->Add(formView), 1);
    const uint32_t fvid = formView->GetID();
    HDBQuery* query = GetOrCreateQueries(inner)->NewQuery();
    const uint32_t qid = query->GetID();
    // One graph and one totaling, because a TID may name a member of either list.
    const uint32_t graph = ListMember("Graphs");
    const uint32_t totaling = ListMember("Totalings");
    HDBDefault* defaults = GetDBDefaultByDID(did);
    // The ids are passed in the order view, query, form view, totaling or graph; the view stays 0
    // until one is made below.
    defaults->SetFromParameters("", Page("Totaling", 0, qid, fvid, graph));
    EXPECT_EQ(GetDefaultFVID(did), fvid);
    EXPECT_EQ(GetDefaultQID(did), qid);
    EXPECT_EQ(GetDefaultTID(did), graph);
    EXPECT_EQ(Text(GetDefaultFirstTab(did) ? ResolveDefaults(did) : inner, "FirstTab"), "Totaling");
    EXPECT_EQ(GetDefaultRev(did), 1);
    EXPECT_STREQ(GetDefaultSID(did)->GetText(), "m");
    defaults->SetTID("", HValue().SetInt(static_cast<int32_t>(totaling)));
    EXPECT_EQ(GetDefaultTID(did), totaling);
    // The form view exists, but its id is in neither list, so being the id of a live object isn't
    // enough.
    defaults->SetTID("", HValue().SetInt(static_cast<int32_t>(fvid)));
    EXPECT_EQ(GetDefaultTID(did), 0u) << "not a totaling or graph";
    defaults->SetVID("", static_cast<int32_t>(qid));
    EXPECT_EQ(GetDefaultVID(did), 0u) << "no view of that id";
    HDBViews* views = GetOrCreateViews(inner);
    HDBView* view = views->NewView();
    const uint32_t vid = view->GetID();
    defaults->SetVID("", static_cast<int32_t>(vid));
    EXPECT_EQ(GetDefaultVID(did), vid);
    // The grant gives everybody nothing and the entry gives the owner all, so the same stored VID
    // answers 0 for second and the view's id for the owner.
    Entry(Grant(view, 0), owner, HDBBaseAccess::kAll);
    As(second);
    EXPECT_EQ(GetDefaultVID(did), 0u) << "its access leaves him out";
    As(owner);
    EXPECT_EQ(GetDefaultVID(did), vid);
    // The stored ids aren't touched by the removals; each getter looks for the object again and
    // answers 0 when it is gone.
    views->Remove(view);
    EXPECT_EQ(GetDefaultVID(did), 0u) << "deleted";
    formViews->Remove(formView);
    GetOrCreateQueries(inner)->Remove(query);
    CommitAll();
    EXPECT_EQ(GetDefaultFVID(did), 0u);
    EXPECT_EQ(GetDefaultQID(did), 0u);
}

TEST_F(HDBDefaultTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    HDBDefault* defaults = GetDBDefaultByDID(did);
    const std::string memberID = std::to_string(member->GetID());
    defaults->AddTarget("Guest");
    defaults->AddTarget(memberID.c_str());
    // Looked up at every call, so no row works on a pointer from before a commit.
    auto current = [&] { return Defaults(); };
    ExpectDesignRightTable({
        {"AddTarget", [&] { current()->AddTarget("User"); }},
        {"RemoveTarget", [&] { current()->RemoveTarget("Guest"); }},
        {"SetFromParameters", [&] { current()->SetFromParameters("", Page("View", 1, 2, 3, 4)); }},
        {"SetVID", [&] { current()->SetVID(memberID.c_str(), 9); }},
        {"SetFirstTab", [&] { current()->SetFirstTab("", "Totaling"); }},
        {"GetOrCreateMapEntry", [&] { current()->GetOrCreateMapEntry(second->GetID()); }},
        {"RemoveMapEntry", [&] { current()->RemoveMapEntry(member->GetID()); }},
        {"Clear", [&] { current()->Clear(); }},
    });
    // The first database already has its Default object, so only a new one can show that making it
    // counts as a change.
    const uint32_t freshID = NewDatabase("Fresh")->GetID();
    Entry(Grant(FindDatabase(freshID), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    ExpectDesignRightTable({{"GetDBDefault makes the object", [&] { GetDBDefaultByDID(freshID); }}});
}

} // namespace
