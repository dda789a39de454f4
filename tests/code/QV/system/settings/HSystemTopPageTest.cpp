// The default top page's portlet columns: moving between columns keeps the
// portlet object, resetting the columns follows the listed order, who may
// change them (stores unchanged after a refusal), and the settings objects
// that replace older text properties.
#include "QV/system/settings/HSystemLogic.h"

#include <gtest/gtest.h>

#include "system/AdministrationFixture.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Seeds a top page layout of six named portlets as the administrator, then checks each change by
// reading the store file back. Requests run through As, whose status the tests expect to be 0, and
// their results come out as lines that Note writes and Notes reads. The map ids ties a portlet's
// letter to its object id, so tests can name portlets by letter and Columns can tell a moved
// portlet from a copy. Notes pile up across requests, so a test that wants one request's output
// removes the notes file first.
class SystemTopPage : public AdministrationFixture {
protected:
    void SetUp() override
    {
        AdministrationFixture::SetUp();
        // Portlets "a" to "f": a b c left, d e middle, f right.
        ASSERT_EQ(As(kAdmin, [&] {
                      const std::pair<const char*, const char*> portlets[] = {
                          {"Left", "a"}, {"Left", "b"}, {"Left", "c"}, {"Middle", "d"}, {"Middle", "e"}, {"Right", "f"}};
                      // Fetching the layout also makes it when there is none, so the column lists
                      // below have a parent even in a fresh store.
                      HObject* layout = HSystemLogic::GetTopPageLayout();
                      for (const auto& [column, name] : portlets) {
                          HObject* list = GetChildObject(layout, column, IFACE_COLLECTION, "List");
                          HObject* portlet = CreateObjectByClassName("Object", list);
                          portlet->SetProperty("Name", name);
                          InterfaceOf<HCollection>(list)->Add(portlet);
                          // The id exists only once the portlet does, so it is passed out of the
                          // request as a line such as "a=17".
                          Note(std::string(name) + "=" + std::to_string(portlet->GetID()));
                      }
                  }),
                  0);
        std::istringstream in(Notes());
        // The split relies on one-letter names: "a=17" gives the key "a" from position 0 and the
        // number 17 from position 2 on. A longer name would need another way to cut the line.
        for (std::string line; std::getline(in, line);)
            ids[line.substr(0, 1)] = std::stoul(line.substr(2));
        // Without this the first Notes() of a test would begin with the six id lines.
        std::filesystem::remove(scratch / "notes");
    }
    // "L:abc M:de R:f" from the stored layout; each portlet with its id.
    std::string Columns()
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* layout = store.GetObject("Quaden")->GetObject("TopPage")->GetObject("Layout");
            // Only a missing Layout is reported by this text. The company and its TopPage object
            // must be there, also after the layout was cleared.
            if (!layout)
                return std::string("(no layout)");
            std::string text;
            for (const char* column : {"Left", "Middle", "Right"}) {
                // The text is empty only before the first column, so blanks stand between columns
                // and none leads. The column's first letter is its label.
                text += std::string(text.empty() ? "" : " ") + column[0] + ":";
                HCollection* list = InterfaceOf<HCollection>(layout->GetObject(column));
                // A column without a stored list reads like an empty one, for example "R:".
                for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                    HObject* portlet = it->GetNext();
                    const std::string name = portlet->GetProperty("Name")->GetString();
                    // A copy under the same name would give the right text but another id, and
                    // fails here. A name that was not seeded looks up as 0, so this method suits
                    // only the portlets made in SetUp.
                    EXPECT_EQ(portlet->GetID(), ids[name]) << "the portlet keeps its object";
                    text += name;
                }
            }
            return text;
        });
    }
    std::map<std::string, uint32_t> ids;
};

} // namespace

TEST_F(SystemTopPage, MovingBetweenColumns)
{
    // The steps share one store, so each row starts from the layout of the row before. A moved
    // portlet goes to the end of its new column (b after f gives "R:fb"), but a move within one
    // column leaves its place alone. Column names match in any case. The result is 0 when the
    // portlet is not in the named source column, the target is no column, or the source is null.
    const struct {
        const char* from;
        const char* portlet;
        const char* to;
        int result;
        const char* columns;
    } steps[] = {
        {"Left", "b", "left", 1, "L:abc M:de R:f"},
        {"Left", "b", "Right", 1, "L:ac M:de R:fb"},
        {"middle", "d", "MIDDLE", 1, "L:ac M:de R:fb"},
        {"Left", "d", "Right", 0, "L:ac M:de R:fb"},
        {"Middle", "d", "Top", 0, "L:ac M:de R:fb"},
        {"Middle", "e", "left", 1, "L:ace M:d R:fb"},
        {nullptr, "a", "Right", 0, "L:ace M:d R:fb"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(As(kAdmin, [&] {
                      Note(std::to_string(HSystemLogic::MoveSystemPortlet(step.from, ids[step.portlet], step.to)));
                  }),
                  0);
        EXPECT_EQ(Notes(), std::to_string(step.result) + "\n") << step.portlet << " to " << step.to;
        // Left in place, the file would hold "1\n1\n" at the second step.
        std::filesystem::remove(scratch / "notes");
        // Checked after refusals too: a move that took d out of Middle before finding that "Top"
        // does not exist would show up here.
        EXPECT_EQ(Columns(), step.columns) << step.portlet << " to " << step.to;
    }
}

TEST_F(SystemTopPage, ResettingTheColumns)
{
    ASSERT_EQ(As(kAdmin, [&] {
                  // The lists are applied left to right: first "L:bca M:de R:f", then "L:bc M:deaf
                  // R:", then "L:bc M:eaf R:d". So a portlet listed twice ends up in the later
                  // column, and 9999, the id of no seeded portlet, is passed over.
                  HSystemLogic::ResetSystemPortletLayout({ids["c"], ids["a"], 9999}, {ids["a"], ids["f"]}, {ids["d"]});
              }),
              0);
    // c and a listed under Left, then a taken by Middle with f, then d to Right;
    // b and e stay before the listed ones of their columns.
    EXPECT_EQ(Columns(), "L:bc M:eaf R:d");
}

TEST_F(SystemTopPage, RemovingClearingAndWhoMay)
{
    // The calls name portlets that really are where they say. With a wrong id or column the store
    // would stay the same for anybody, and the refusal would prove nothing.
    const std::function<void()> changes[] = {
        [&] { HSystemLogic::MoveSystemPortlet("Left", ids["a"], "Right"); },
        [&] { HSystemLogic::RemoveSystemPortlet("Left", ids["a"]); },
        [&] { HSystemLogic::ResetSystemPortletLayout({}, {}, {ids["a"]}); },
        [] { HSystemLogic::ClearTopPageLayout(); },
    };
    for (const auto& change : changes)
        ExpectOnlyTheAdministratorsForm(change);
    // One comparison covers all four changes: each would move or drop a, or drop the layout, and
    // none of the later ones would bring back the order "abc".
    EXPECT_EQ(Columns(), "L:abc M:de R:f");

    ASSERT_EQ(As(kAdmin, [&] {
                  // The three results share one line: 1 for b, 0 for d because it sits in Middle,
                  // and 0 for the null column, hence "100".
                  Note(std::to_string(HSystemLogic::RemoveSystemPortlet("Left", ids["b"])) +
                       std::to_string(HSystemLogic::RemoveSystemPortlet("Left", ids["d"])) +
                       std::to_string(HSystemLogic::RemoveSystemPortlet(nullptr, ids["a"])));
              }),
              0);
    EXPECT_EQ(Notes(), "100\n");
    EXPECT_EQ(Columns(), "L:ac M:de R:f");
    ASSERT_EQ(As(kAdmin, [] { HSystemLogic::ClearTopPageLayout(); }), 0);
    EXPECT_EQ(Columns(), "(no layout)");
    ASSERT_EQ(As(kGuest, [&] {
                  // Asking must not create anything, while fetching does. The same question
                  // therefore gets two answers around the GetTopPageLayout call.
                  Note(HSystemLogic::HasTopPageLayout() ? "layout" : "none");
                  HSystemLogic::GetTopPageLayout();
                  Note(HSystemLogic::HasTopPageLayout() ? "layout" : "none");
              }),
              0);
    // The first line is still the administrator's note from above, as the file was not removed in
    // between.
    EXPECT_EQ(Notes(), "100\nnone\nlayout\n");
}

TEST_F(SystemTopPage, OlderTextSettingsMakeWayForObjects)
{
    ASSERT_EQ(As(kAdmin, [] {
                  HObject* company = HSystem::GetInstance().GetObject("Quaden");
                  // The text sits under the same name that the settings object later uses as a
                  // child, so both the property and the child have to be looked at.
                  company->SetProperty("TopPageInfo", "old text");
                  company->SetProperty("LoginPageInfo", "old login");
              }),
              0);
    ASSERT_EQ(As(kGuest, [&] {
                  // This call has to come before the property is read, since fetching the settings
                  // is what drops the old text.
                  HObject* info = HSystemLogic::GetTopPageInfo();
                  HObject* company = HSystem::GetInstance().GetObject("Quaden");
                  Note(std::string(company->GetProperty("TopPageInfo")->IsEmpty() ? "dropped" : "kept") +
                       (info && info == company->GetObject("TopPageInfo") ? " object" : " none") +
                       (HSystemLogic::GetLoginPageInfo() && HSystemLogic::GetLoginPage() ? " login" : ""));
              }),
              0);
    EXPECT_EQ(Notes(), "dropped object login\n");
}

// New portlets come from the personal top page's factory: its kinds (any
// case, stored as given), "IsHidden" for a schedule only, appended to the
// column. The default layout has no "Top" column.
TEST_F(SystemTopPage, AddingPortlets)
{
    const struct {
        const char* column;
        const char* kind;
        bool hidden;
        const char* added;  // "Type/IsHidden" of the new portlet, or "null"
    } cases[] = {
        {"middle", "todo", false, "todo/"},
        {"Right", "Schedule", true, "Schedule/1"},
        {"Left", "Calendar", true, "Calendar/"},
        {"Top", "Schedule", false, "null"},
        {"Left", "Weather", false, "null"},
        {nullptr, "Link", false, "null"},
        {"Left", nullptr, false, "null"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(As(kAdmin, [&] {
                      HObject* portlet = HSystemLogic::AddSystemPortlet(c.column, c.kind, c.hidden);
                      Note(portlet ? std::string(portlet->GetProperty("Type")->GetString()) + "/" +
                                         (portlet->GetProperty("IsHidden")->IsEmpty() ? "" : "1") + " " +
                                         std::to_string(portlet->GetID())
                                   : "null");
                  }),
                  0);
        std::istringstream note(Notes());
        std::string added;
        // Reading stops at the blank, so the id is left in the stream for the second read.
        note >> added;
        EXPECT_EQ(added, c.added) << (c.column ? c.column : "null") << " " << (c.kind ? c.kind : "null");
        if (added != "null")
            note >> ids["+" + std::string(c.kind)];
        std::filesystem::remove(scratch / "notes");
    }
    // The stored columns, new portlets by their kind.
    const std::string columns = ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
        HObject* layout = store.GetObject("Quaden")->GetObject("TopPage")->GetObject("Layout");
        std::string text;
        for (const char* column : {"Left", "Middle", "Right"}) {
            text += std::string(text.empty() ? "" : " ") + column[0] + ":";
            for (HIterator* it = InterfaceOf<HCollection>(layout->GetObject(column))->GetIterator(); it->HasNext();) {
                HObject* portlet = it->GetNext();
                const HValue* name = portlet->GetProperty("Name");
                text += name->IsEmpty() ? std::string("[") + portlet->GetProperty("Type")->GetString() + "]"
                                        : std::string(name->GetString());
                if (name->IsEmpty()) {
                    // The key is the kind as it was passed in, so this also needs the stored type
                    // to keep its spelling. It proves that the returned object is the stored one.
                    EXPECT_EQ(portlet->GetID(), ids["+" + std::string(portlet->GetProperty("Type")->GetString())]);
                }
            }
        }
        return text;
    });
    EXPECT_EQ(columns, "L:abc[Calendar] M:de[todo] R:f[Schedule]");
}

TEST_F(SystemTopPage, AddingIsTheAdministratorsAndABadKindMakesNoLayout)
{
    ExpectOnlyTheAdministratorsForm([] { HSystemLogic::AddSystemPortlet("Left", "Link", false); });
    EXPECT_EQ(Columns(), "L:abc M:de R:f");

    // Without a layout every user gets the built-in one; a refused portlet
    // must not replace it by an empty one.
    ASSERT_EQ(As(kAdmin, [] { HSystemLogic::ClearTopPageLayout(); }), 0);
    ASSERT_EQ(As(kAdmin, [] {
                  // One call has a good column and a bad kind, the other a bad column and a good
                  // kind. Both must be turned down before a layout is made.
                  HSystemLogic::AddSystemPortlet("Left", "Weather", false);
                  HSystemLogic::AddSystemPortlet("Top", "Link", false);
              }),
              0);
    EXPECT_EQ(Columns(), "(no layout)");
    // The same call with a valid column and kind does create the layout, so the empty result above
    // came from the refusals.
    ASSERT_EQ(As(kAdmin, [] { HSystemLogic::AddSystemPortlet("Left", "Link", false); }), 0);
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            HObject* layout = store.GetObject("Quaden")->GetObject("TopPage")->GetObject("Layout");
                            HCollection* left = InterfaceOf<HCollection>(layout->GetObject("Left"));
                            return std::string(left->GetIterator()->GetNext()->GetProperty("Type")->GetString());
                        }),
              "Link");
}
