// Event menus against a real "Calendar" store: the stored form read back
// into the event's three properties, the choice between personal, system
// and free menus, the administrator's system list (refusals leave the store
// as it was), the upgrade of the old list and the personal list.
#include "QVObject/schedule/CalendarEventMenus.h"

#include "QVObject/schedule/ListedEvent.h"
#include "ScheduleAccessFixture.h"
#include "objects/model/HIterator.h"

namespace {

// SystemList and PersonalList read the stored objects directly, the first from "Events" on the
// root and the second from "Events" below "Personal" and "Calendar". The checks therefore do not
// lean on the menu functions they test.
class EventMenus : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        ASSERT_EQ(Root()->SetObject("Personal", store.CreateObject("Object")), 1);
    }
    HTarget* Root() { return static_cast<HTarget*>(store.GetRoot()); }
    HCalendarEvent* BlankEvent() { return NewEvent({Id(alice)}, {}); }

    // The system list as (name, colour) pairs in list order.
    std::vector<std::pair<std::string, std::string>> SystemList()
    {
        std::vector<std::pair<std::string, std::string>> menus;
        HCollection* list = InterfaceOf<HCollection>(Root()->GetObject("Events"));
        // A root without a list gives the same empty result as a list without entries. Tests that
        // must tell the two apart look at the root object itself.
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* menu = it->GetNext();
            menus.emplace_back(menu->GetProperty("Name")->GetString(), menu->GetProperty("BgColor")->GetString());
        }
        return menus;
    }
    std::vector<std::string> PersonalList()
    {
        std::vector<std::string> names;
        HObject* calendar = Root()->GetObject("Personal")->GetObject("Calendar");
        HVector* menus = calendar ? InterfaceOf<HVector>(calendar->GetObject("Events")) : nullptr;
        for (int32_t i = 0; menus && i < menus->GetCount(); ++i)
            names.push_back(menus->GetAt(i)->GetString());
        return names;
    }
    uint32_t AdminAdds(const char* name, const char* colour)
    {
        // The login stays in force after the call: whatever a test does next still runs as Alice
        // with administrator rights until it logs in someone else.
        As(alice, true);
        return AddEventMenu(name, colour);
    }
};

// How each form splits is listed with the event texts (event creation).
TEST_F(EventMenus, EveryStoredFormReadsBackAsItWasWritten)
{
    // The forms cover a personal menu, a system menu with a colour, a free text, an empty free
    // text and a system menu without a colour. The last two would break a reader that expects a
    // name or a colour to be there.
    for (const char* form : {"p,Visit", "s#ff0000,Meeting", "dd,Lunch", "dd,", "s,x"}) {
        // Each form gets a new event, so a property left by the form before it cannot make the
        // result look right.
        HCalendarEvent* event = BlankEvent();
        ApplyEventMenu(event, form);
        EXPECT_EQ(FormatEventMenu(event), form);
    }
    EXPECT_EQ(MakeDefaultMenuForm("Lunch"), "dd,Lunch");
}

TEST_F(EventMenus, ChosenNamesPreferThePersonalSpellingThenTheSystemMenu)
{
    // The system menu "visit" and the personal "Visit" differ only in case. For Alice both
    // spellings of the question end at "p,Visit"; "meeting" takes the name and colour of the
    // system menu, and "Lunch", which is in neither list, keeps the spelling it was asked with.
    AdminAdds("visit", "#ff0000");
    AdminAdds("Meeting", "#00f");
    As(alice);
    SetPersonalEventMenus("Visit\n");
    const struct {
        const char* chosen;
        const char* form;
    } cases[] = {
        {"VISIT", "p,Visit"},
        {"visit", "p,Visit"},
        {"meeting", "s#00f,Meeting"},
        {"Lunch", "dd,Lunch"},
        {"", "dd,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeEventMenu(c.chosen), c.form) << c.chosen;
    // A guest has no personal menus; nothing is made for the question.
    As(nullptr);
    EXPECT_EQ(NormalizeEventMenu("VISIT"), "s#ff0000,visit");
}

TEST_F(EventMenus, NormalizingWithoutAnyListMakesNoList)
{
    // Alice is logged in, so the personal list is asked for as well as the system list. Neither
    // exists yet, and a mere question must not write them to the store.
    As(alice);
    EXPECT_EQ(NormalizeEventMenu("Visit"), "dd,Visit");
    EXPECT_EQ(Root()->GetObject("Events"), nullptr);
    EXPECT_EQ(Root()->GetObject("Personal")->GetObject("Calendar"), nullptr);
}

TEST_F(EventMenus, TheAdministratorKeepsTheSystemListInOrder)
{
    const uint32_t meeting = AdminAdds("Meeting", "#00f");
    const uint32_t visit = AdminAdds("Visit", "#0f0");
    const uint32_t out = AdminAdds("Out", "");
    // A renamed menu keeps its id and its place: it is still second in the list, between "Meeting"
    // and "Out". An empty colour, as "Out" has, is accepted.
    ModifyEventMenu(visit, "Customer visit", "#ff0");
    using Menus = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(SystemList(), (Menus{{"Meeting", "#00f"}, {"Customer visit", "#ff0"}, {"Out", ""}}));
    // The unknown id 999999 is passed over. The two known ids are still deleted and the result is
    // still 1.
    EXPECT_EQ(DeleteEventMenus({meeting, out, 999999}), 1);
    EXPECT_EQ(SystemList(), (Menus{{"Customer visit", "#ff0"}}));
    EXPECT_EQ(DeleteEventMenu(visit), 1);
    EXPECT_TRUE(SystemList().empty());
    // Alice is still the administrator here, so 501 is the answer to an id that no longer exists,
    // or to 0, and not to missing rights.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyEventMenu(visit, "Gone", ""); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyEventMenu(0, "None", ""); }), 501);
}

TEST_F(EventMenus, OnlyTheAdministratorChangesTheSystemList)
{
    const uint32_t menu = AdminAdds("Meeting", "#00f");
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"add", [] { AddEventMenu("Visit", "#0f0"); }},
        {"modify", [&] { ModifyEventMenu(menu, "Renamed", "#fff"); }},
        {"delete", [&] { DeleteEventMenu(menu); }},
        {"delete several", [&] { DeleteEventMenus({menu}); }},
    };
    for (const auto& [name, call] : calls) {
        // A guest is refused with 10102, and Bob, who is logged in but no administrator, with
        // 10104. The list is compared after each pair of calls, so a change made before the
        // refusal would show.
        EXPECT_EQ(Code(nullptr, call), 10102) << name;
        EXPECT_EQ(Code(bob, call), 10104) << name;
        using Menus = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(SystemList(), (Menus{{"Meeting", "#00f"}})) << name;
    }
    // The same calls run once more as administrator, which shows that the refusals above came from
    // the login and not from the arguments. The order counts: the third call deletes the menu, and
    // the fourth must accept its id although it is gone.
    for (const auto& [name, call] : calls)
        EXPECT_EQ(Code(alice, call, true), -1) << name;
}

TEST_F(EventMenus, TheOldListOfNamesBecomesMenusWithoutColour)
{
    HPersist* old = store.CreateObject("Items");
    for (const char* name : {"会議", "外出", "Visit"})
        InterfaceOf<HVector>(old)->Add(HValue().SetString(name));
    // The old list sits under the same name "Events" but holds plain strings. After the conversion
    // SystemList can read "Name" and "BgColor" from each entry, which it could not do with
    // strings.
    ASSERT_EQ(Root()->SetObject("Events", old), 1);
    ConvertEventMenuList();
    using Menus = std::vector<std::pair<std::string, std::string>>;
    const Menus converted{{"会議", ""}, {"外出", ""}, {"Visit", ""}};
    EXPECT_EQ(SystemList(), converted);
    ASSERT_TRUE(store.Commit(0));
    // The list in its new form is left alone.
    ConvertEventMenuList();
    EXPECT_EQ(SystemList(), converted);
}

TEST_F(EventMenus, PersonalMenusAreTheNonEmptyLinesOfTheText)
{
    As(alice);
    SetPersonalEventMenus("Old\n");
    // The text mixes both line endings, has two blank lines and ends without a newline. " 出張 "
    // keeps its spaces, "last" counts as a line, and "Old" from the call before is replaced, not
    // added to.
    SetPersonalEventMenus("Visit\r\nLunch\n\n\r\n 出張 \nlast");
    EXPECT_EQ(PersonalList(), (std::vector<std::string>{"Visit", "Lunch", " 出張 ", "last"}));
    SetPersonalEventMenus("");
    EXPECT_TRUE(PersonalList().empty());
    // A text is stored first so that the refused guest call has something it could wrongly
    // overwrite.
    SetPersonalEventMenus("Kept");
    EXPECT_EQ(Code(nullptr, [] { SetPersonalEventMenus("Guest"); }), 10102);
    As(alice);
    EXPECT_EQ(PersonalList(), std::vector<std::string>{"Kept"});
}

} // namespace
