// Who may reach the personal settings: a guest is refused every operation
// with 10102, a second user reaches only his own objects (the owner's ids
// are unknown to him), and changes of groups and of the user entry need a
// posted form; each refusal leaves the store as it was.
#include <gtest/gtest.h>

#include <functional>

#include "PersonalFixture.h"

namespace {

// Gives the owner one object of each kind the operations below try to change, so that a change
// slipping through has something to damage. The ids are kept because the operations must aim at
// exactly these objects.
class PersonalAccessTest : public PersonalFixture {
protected:
    PersonalAccessTest()
    {
        AddRootChild<HContainerList>(store, "Groups", "List");
        HPersonalLogic::CopyTopPageLayoutFromDefault();
        group = HPersonalLogic::AddGroup("g", {second}, {}, false);
        menu = HPersonalLogic::AddStartMenuModule("m", "Mail");
        HPersonalLogic::AddHeaderMenuModule("m", "Mail");
        mark = HPersonalLogic::AddMark("Star", 3, 0, HValue());
        portlet = HPersonalLogic::AddPortlet("Left", "Mail", false);
        Commit();
    }

public:
    // Public because the lambdas in kOperations are defined outside the class and read these ids
    // through a reference to the fixture.
    uint32_t group = 0;
    uint32_t menu = 0;
    uint32_t mark = 0;
    uint32_t portlet = 0;
};

// The fixture is passed in at the call since the table is built once, before any test has created
// its objects and ids.
struct Operation {
    const char* name;
    std::function<void(PersonalAccessTest&)> call;
};

// The second test runs these in order on one store for each actor, so later entries act on what
// earlier ones left behind. RemoveMark names the key of the owner's mark (Star, 3, 0), while
// AddMark uses 5 to stay clear of it.
const Operation kOperations[] = {
    {"GetDraftFileSlot", [](auto&) { HPersonalLogic::GetDraftFileSlot(); }},
    {"SetIDDraft", [](auto&) { HPersonalLogic::SetIDDraft({1}); }},
    {"AddMark", [](auto&) { HPersonalLogic::AddMark("Star", 5, 0, HValue()); }},
    {"RemoveMark", [](auto&) { HPersonalLogic::RemoveMark("Star", 3, 0); }},
    {"ResetAllMarks", [](auto&) { HPersonalLogic::ResetAllMarks(); }},
    {"SetSearchCondition", [](auto&) { HPersonalLogic::SetSearchCondition(1, "Mail", 1, 0, 0, Args({}), ""); }},
    {"ReadWelcomePage", [](auto&) { HPersonalLogic::ReadWelcomePage(); }},
    {"SetTaskRead", [](auto&) { HPersonalLogic::SetTaskRead("Mail"); }},
    {"SetDatabaseDisplay", [](auto&) { HPersonalLogic::SetDatabaseDisplay({1}, {}); }},
    {"SetLinkView", [](auto&) { HPersonalLogic::SetLinkView(Args({})); }},
    {"ClearTopPageLayout", [](auto&) { HPersonalLogic::ClearTopPageLayout(); }},
    {"MovePortlet", [](auto& t) { HPersonalLogic::MovePortlet("Left", t.portlet, "Right"); }},
    {"RemovePortlet", [](auto& t) { HPersonalLogic::RemovePortlet("Left", t.portlet); }},
    {"ModifyGroup", [](auto& t) { HPersonalLogic::ModifyGroup(t.group, "x", {}, {}, false); }},
    {"DeleteGroup", [](auto& t) { HPersonalLogic::DeleteGroup(t.group); }},
    {"ModifyUserGroup", [](auto& t) { HPersonalLogic::ModifyUserGroup(t.group); }},
    {"ModifyUser", [](auto&) { HPersonalLogic::ModifyUser("", "x@y", "", "", 0, nullptr, false); }},
    {"HalveListColumnSettings", [](auto&) { HPersonalLogic::HalveListColumnSettings(); }},
    {"ModifyStartMenuModule", [](auto& t) { HPersonalLogic::ModifyStartMenuModule(t.menu, "x", "ToDo"); }},
    {"DeleteStartMenu", [](auto& t) { HPersonalLogic::DeleteStartMenu(t.menu); }},
    {"InitMenu", [](auto&) { HPersonalLogic::InitMenu(); }},
    {"UpdateToolMenuTimestamp", [](auto&) { HPersonalLogic::UpdateToolMenuTimestamp(); }},
};

TEST_F(PersonalAccessTest, AGuestIsRefusedEverything)
{
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        ActAs(0);
        // Taken anew for each operation, after the switch to the guest, so a difference can only
        // come from the call that follows and the trace names it.
        StoreSnapshot before(store);
        EXPECT_EQ(Code([&] { operation.call(*this); }), 10102);
        EXPECT_TRUE(before.Unchanged());
        EXPECT_TRUE(system.actions.actions.empty());
    }
}

// A second user and the administrator act on their own trees: the owner's
// objects stay as they were whatever they do, and his ids name nothing of
// theirs.
TEST_F(PersonalAccessTest, NoOtherUserReachesTheOwnersSettings)
{
    // The group was created with the second user in its list, so this also shows that being named
    // there gives no right to change or delete it.
    for (uint32_t actor : {second, administrator}) {
        ActAs(actor);
        for (const Operation& operation : kOperations) {
            SCOPED_TRACE(operation.name);
            const int code = Code([&] { operation.call(*this); });
            // The refusal code of a guest, 10102, is not accepted here: these actors must get past
            // that check. Whether the owner was touched is judged by the state below, not by the
            // code.
            EXPECT_TRUE(code == -1 || code == 501 || code == 101 || code == 14208) << code;
        }
        Commit();
    }
    // The lookups below work on the tree of the acting user, so without this switch they would
    // examine the administrator's objects.
    ActAs(owner);
    EXPECT_EQ(HPersonalLogic::FindMark("Star", 3, 0)->GetID(), mark);
    EXPECT_EQ(Ids(HPersonalLogic::GetConfig()->GetObject("StartMenus")), std::vector<uint32_t>{menu});
    EXPECT_EQ(Ids(HPersonalLogic::GetConfig()->GetObject("HeaderMenus")).size(), 1u);
    // MovePortlet aimed at "Right" and RemovePortlet at this same id, so "Left" rules out both.
    // The group name "g" and the empty Mail do the same for the "x" and "x@y" the operations tried
    // to write.
    EXPECT_EQ(HPersonalLogic::GetPortletPart(portlet), std::string("Left"));
    HObject* groups = users->GetByID(owner)->GetObject("MyGroups");
    EXPECT_EQ(Ids(groups), std::vector<uint32_t>{group});
    EXPECT_EQ(Text(InterfaceOf<HCollection>(groups)->GetByID(group), "Name"), "g");
    EXPECT_TRUE(HPersonalLogic::GetConfig()->GetProperty("WelcomePageLastAccessVer")->IsEmpty());
    EXPECT_TRUE(users->GetByID(owner)->GetProperty("Mail")->IsEmpty());
}

TEST_F(PersonalAccessTest, GroupAndProfileChangesNeedAPostedForm)
{
    // Cleared only now, because the constructor has already added the group, which itself needs a
    // posted form.
    system.formPost = false;
    const std::function<void()> calls[] = {
        [] { HPersonalLogic::AddGroup("x", {}, {}, false); },
        [this] { HPersonalLogic::ModifyGroup(group, "x", {}, {}, false); },
        [this] { HPersonalLogic::DeleteGroup(group); },
        [] { HPersonalLogic::ModifyUserGroup(0); },
        [] { HPersonalLogic::ModifyUser("", "x@y", "", "", 0, nullptr, false); },
    };
    for (const auto& call : calls) {
        StoreSnapshot before(store);
        // The user who created the group is still acting, so the missing form is what causes the
        // refusal, not a lack of rights.
        EXPECT_EQ(Code(call), 14011);
        EXPECT_TRUE(before.Unchanged());
    }
}

} // namespace
