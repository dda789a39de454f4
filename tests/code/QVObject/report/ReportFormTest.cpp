// The report form (fixed items, free items of five types, deleting a file
// item with its files) and the personal report settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QVObject/report/ReportForm.h"
#include "ReportTestSupport.h"
#include "objects/model/HRecord.h"

namespace {

// Each test goes through the public form calls and then reads the stored form again with these
// helpers, so what counts is what was kept and not what a call returned.
class ReportFormTest : public ReportTest {
protected:
    // The collection is fetched anew on each call. An id that is no longer in the form gives null,
    // which the deletion test relies on.
    HObject* Item(uint32_t id) { return InterfaceOf<HCollection>(GetFormItems())->GetByID(id); }
    int32_t ItemCount() { return InterfaceOf<HCollection>(GetFormItems())->GetCount(); }
    // A null string reads as "", so this helper cannot tell a missing value from an empty one.
    // Tests that care about the difference ask IsEmpty on the property instead.
    std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
};

// The two flags are switching off and necessary, in that order. Of the two properties at most one
// is filled after a call.
TEST_F(ReportFormTest, FixedItemOffClearsNecessary)
{
    SetFixedItem("Partner", false, true);
    HObject* partner = GetForm()->GetObject("Partner");
    ASSERT_NE(partner, nullptr);
    EXPECT_FALSE(partner->GetProperty("Necessary")->IsEmpty());
    EXPECT_TRUE(partner->GetProperty("Disable")->IsEmpty());
    // Both flags are asked for, but switching off wins: "Necessary", which the call before had
    // stored, is emptied again.
    SetFixedItem("Partner", true, true);
    EXPECT_FALSE(partner->GetProperty("Disable")->IsEmpty());
    EXPECT_TRUE(partner->GetProperty("Necessary")->IsEmpty());
    // Switching the item on again does not bring the old "Necessary" back; it takes its value from
    // this call's arguments.
    SetFixedItem("Partner", false, false);
    EXPECT_TRUE(partner->GetProperty("Disable")->IsEmpty());
    EXPECT_TRUE(partner->GetProperty("Necessary")->IsEmpty());
}

// Each item is given arguments that its type does not use, and these must be dropped without an
// error: "Menu" for a text, "Default" for a select or a file, "Necessary" for a check box.
TEST_F(ReportFormTest, ItemsOfEachTypeKeepTheirOwnValues)
{
    // "Disable" is stored as a flag, so the 2 passed here is read back as 1.
    const uint32_t text = AddFormItem(ReportArgs{{"Type", "Text"}, {"Name", "Notes"}, {"Default", "n/a"},
                                                 {"Necessary", "1"}, {"Cols", "20"}, {"Rows", "3"},
                                                 {"Menu", "ignored"}, {"Disable", "2"}});
    // The menu text becomes one entry per line that is not blank. "Visit\r\n\nCall\nMail\n" gives
    // Visit, Call and Mail: the carriage return goes, and neither the empty line nor the final
    // line break makes an entry.
    const uint32_t select = AddFormItem(ReportArgs{
        {"Type", "Select"}, {"Name", "Kind"}, {"Default", "ignored"}, {"Menu", "Visit\r\n\nCall\nMail\n"}});
    const uint32_t check = AddFormItem(ReportArgs{{"Type", "Check"}, {"Name", "Done"}, {"Necessary", "1"},
                                                  {"Default", "1"}});
    const uint32_t file = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}, {"Default", "x"}});
    ASSERT_EQ(ItemCount(), 4);

    HObject* notes = Item(text);
    EXPECT_EQ(Text(notes, "Type"), "Text");
    EXPECT_EQ(Text(notes, "Default"), "n/a");
    EXPECT_EQ(Text(notes, "Cols"), "20");
    EXPECT_EQ(Text(notes, "Rows"), "3");
    EXPECT_EQ(notes->GetProperty("Disable")->GetInt(), 1);
    // The unused menu must not even leave an empty "Menu" object behind.
    EXPECT_EQ(notes->GetObject("Menu"), nullptr);

    HObject* kind = Item(select);
    EXPECT_TRUE(kind->GetProperty("Default")->IsEmpty());
    EXPECT_EQ(kind->GetProperty("Disable")->GetInt(), 0);
    auto* menu = InterfaceOf<HVector>(kind->GetObject("Menu"));
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < menu->GetCount(); ++i)
        lines.emplace_back(menu->GetAt(i)->GetString());
    EXPECT_EQ(lines, (std::vector<std::string>{"Visit", "Call", "Mail"}));

    EXPECT_EQ(Text(Item(check), "Default"), "1");
    EXPECT_TRUE(Item(check)->GetProperty("Necessary")->IsEmpty());
    EXPECT_TRUE(Item(file)->GetProperty("Default")->IsEmpty());
    EXPECT_EQ(Text(Item(file), "Type"), "File");
}

// A refusal has to come before the item joins the form, so the count is read after every case and
// not just at the end.
TEST_F(ReportFormTest, RefusedItemsAreNeverMade)
{
    struct Case {
        const char* what;
        // The table holds plain name and value pairs; the ReportArgs are built from them inside
        // the call.
        ReportArgValues arguments;
        int code;
    };
    // Missing numbers count as zero: a text without "Rows" is refused with the same 10201 as one
    // with "Rows" 0. A menu of nothing but line breaks is refused like an empty one, since no
    // entry is left.
    const std::vector<Case> cases = {
        {"no name", ReportArgValues{{"Type", "String"}}, 10204},
        {"unknown type", ReportArgValues{{"Type", "Date"}, {"Name", "When"}}, 16704},
        {"no type", ReportArgValues{{"Name", "When"}}, 16704},
        {"text with Cols 0", ReportArgValues{{"Type", "Text"}, {"Name", "N"}, {"Cols", "0"}, {"Rows", "2"}}, 10201},
        {"text with Rows 0", ReportArgValues{{"Type", "Text"}, {"Name", "N"}, {"Cols", "20"}, {"Rows", "0"}}, 10201},
        {"text without Rows", ReportArgValues{{"Type", "Text"}, {"Name", "N"}, {"Cols", "20"}}, 10201},
        {"select, empty menu", ReportArgValues{{"Type", "Select"}, {"Name", "K"}, {"Menu", ""}}, 10204},
        {"select, blank lines", ReportArgValues{{"Type", "Select"}, {"Name", "K"}, {"Menu", "\r\n\n"}}, 10204},
    };
    GetFormItems();
    for (const Case& c : cases) {
        EXPECT_EQ(Code([&] { AddFormItem(ReportArgs(c.arguments)); }), c.code) << c.what;
        EXPECT_EQ(ItemCount(), 0) << c.what;
    }
}

// Covers two rules of changing an item: its type is fixed once made, and a refused change stores
// nothing.
TEST_F(ReportFormTest, ModifyKeepsTheTypeAndRefusesWholly)
{
    const uint32_t id =
        AddFormItem(ReportArgs{{"Type", "Text"}, {"Name", "Notes"}, {"Cols", "20"}, {"Rows", "3"}});
    // The stored type decides which values are read. Although "File" is passed, "Cols" and "Rows"
    // are taken as for a text.
    ModifyFormItem(id, ReportArgs{{"Type", "File"}, {"Name", "Remarks"}, {"Cols", "40"}, {"Rows", "5"}});
    EXPECT_EQ(Text(Item(id), "Type"), "Text");
    EXPECT_EQ(Text(Item(id), "Name"), "Remarks");
    EXPECT_EQ(Text(Item(id), "Cols"), "40");
    // The name is valid and comes first, but the zero "Rows" refuses the whole call. The name must
    // still be "Remarks" afterwards, so the values have to be checked before the first one is
    // written.
    EXPECT_EQ(Code([&] { ModifyFormItem(id, ReportArgs{{"Name", "Other"}, {"Cols", "30"}, {"Rows", "0"}}); }),
              10201);
    EXPECT_EQ(Text(Item(id), "Name"), "Remarks");
    // Changing an unknown id is an error, while deleting one is quietly accepted (see the end of
    // the next test).
    EXPECT_EQ(Code([&] { ModifyFormItem(id + 1000, ReportArgs{{"Name", "X"}}); }), 501);
}

// Each report gets two files but names just one of them in its value for the file item. Deletion
// must take that one and leave the other.
TEST_F(ReportFormTest, DeletingAFileItemTakesItsFilesFromEveryReport)
{
    const uint32_t photo = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}});
    const uint32_t label = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "Label"}});
    // Each report with the id of the file that must survive.
    std::vector<std::pair<HReport*, uint32_t>> kept;
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        HReport* made = NewReport(writer);
        auto* files = InterfaceOf<HCollection>(GetChildObject(made, "Files", IFACE_COLLECTION, "List"));
        HPersist* file = CreateObjectByClassName("Object", made);
        ASSERT_EQ(files->AddTail(file), 1);
        HPersist* other = CreateObjectByClassName("Object", made);
        ASSERT_EQ(files->AddTail(other), 1);
        // The item's value holds the file's id. This is the link from the form item to an entry in
        // the report's "Files".
        made->SetValue(photo, HValue().SetInt(static_cast<int32_t>(file->GetID())));
        made->SetValue(label, HValue().SetString("tag"));
        expected.push_back("remove /nonexistent/Report/" + std::to_string(file->GetID()));
        kept.emplace_back(made, other->GetID());
    }
    NewReport(writer);  // no files at all
    DeleteFormItem(photo);
    // The order in which the reports are visited is not part of the rule, so both lists are sorted
    // before they are compared.
    std::sort(system.actions.actions.begin(), system.actions.actions.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(system.actions.actions, expected);
    for (const auto& [made, other] : kept) {
        auto* files = InterfaceOf<HCollection>(made->GetObject("Files"));
        EXPECT_EQ(files->GetCount(), 1);
        EXPECT_TRUE(files->ContainsID(other));
    }
    EXPECT_EQ(Item(photo), nullptr);
    // Emptied so that the next check sees just what deleting the string item does.
    system.actions.actions.clear();
    DeleteFormItem(label);
    EXPECT_TRUE(system.actions.actions.empty());
    // The form item is gone, but the value stored under its id stays in the report; files are
    // removed for file items only.
    EXPECT_STREQ(kept[0].first->GetValue(label)->GetString(), "tag");
    // An unknown id neither throws nor changes the form. The count is 0 because both items were
    // deleted above.
    DeleteFormItem(999999);
    EXPECT_EQ(ItemCount(), 0);
}

// The item is made before "Authorize" is set, so that the change and the deletion have something
// to work on.
TEST_F(ReportFormTest, FormChangesAreForManagers)
{
    const uint32_t id = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "Label"}});
    GetReportRoot()->SetProperty("Authorize", 1);
    InterfaceOf<HVector>(GetChildObject(GetReportRoot(), "Managers", IFACE_VECTOR, "Items"))
        ->Add(HValue().SetInt(static_cast<int32_t>(writer->GetID())));
    // The order matters for the manager, whose calls really run: the change needs the item that
    // the deletion after it removes. With the two swapped the change would end in 501.
    const std::vector<std::function<void()>> calls = {
        [] { SetFixedItem("Time", true, false); },
        [] { AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "X"}}); },
        [id] { ModifyFormItem(id, ReportArgs{{"Name", "X"}}); },
        [id] { DeleteFormItem(id); },
    };
    struct Actor {
        const char* who;
        HTarget* user;
        bool isAdmin;
        int code;
    };
    // Not being logged in and not being a manager have different codes; -1 stands for a call that
    // threw nothing. The manager comes last because his deletion uses up the item.
    const std::vector<Actor> actors = {
        {"guest", nullptr, false, 10102},
        {"second user", second, false, 16701},
        {"listed manager", writer, false, -1},
    };
    for (const Actor& a : actors) {
        for (size_t i = 0; i < calls.size(); ++i) {
            As(a.user, a.isAdmin);
            EXPECT_EQ(Code(calls[i]), a.code) << a.who << ", call " << i;
        }
    }
    // An administrator may change the form although "Managers" lists just the writer.
    AsAdmin();
    EXPECT_EQ(Code([] { AddFormItem(ReportArgs{{"Type", "Check"}, {"Name", "Y"}}); }), -1);
}

// Follows the settings through a change of user and through reopening the main storage, which
// shows what was really stored.
TEST_F(ReportFormTest, PersonalArgumentsAreTheUsersOwnAndClearingIsStored)
{
    SetPersonalArg("Sort", "CTime");
    SetPersonalArg("Rows", "20");
    // Neither of these two names may cause an exception; outside Code or ThrownCode it would fail
    // the test here.
    SetPersonalArg("", "x");
    SetPersonalArg(" \t\xE3\x80\x80", "x");
    // Names are found whatever their case, and an argument that is not set reads as "" and not as
    // null.
    EXPECT_STREQ(GetPersonalArg("sort"), "CTime");
    As(second);
    EXPECT_STREQ(GetPersonalArg("Sort"), "");
    As(writer);
    ClearPersonalArgs();
    EXPECT_STREQ(GetPersonalArg("Sort"), "");
    // Reopening discards what was merely held in memory. If clearing were not stored, "CTime" and
    // "20" would come back here.
    ReopenMain();
    EXPECT_STREQ(GetPersonalArg("Sort"), "");
    EXPECT_STREQ(GetPersonalArg("Rows"), "");
    SetPersonalArg("Rows", "50");
    ReopenMain();
    EXPECT_STREQ(GetPersonalArg("Rows"), "50");
    // Without a user there is nobody to own the setting, so writing it is refused.
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([] { SetPersonalArg("Rows", "1"); }), 10102);
}

TEST_F(ReportFormTest, PersonalViewStoresZeroForEveryAbsentColumn)
{
    const uint32_t label = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "Label"}});
    const uint32_t photo = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}});
    SetPersonalView(ReportArgs{});
    // The record is fetched once and read again after the second SetPersonalView, so that call
    // must update this record and not put a new one in its place.
    auto* view = dynamic_cast<HRecord*>(GetPersonalReport()->GetObject("View"));
    ASSERT_NE(view, nullptr);
    const char* const columns[] = {"Company", "Partner", "SetDate", "Time",    "Member",
                                   "Creator", "CTime",   "Modifier", "MTime", "Comment"};
    for (const char* column : columns) {
        // IsEmpty is asked apart from the number, because the zero has to be stored and not just
        // read from a missing value.
        EXPECT_FALSE(view->GetProperty(column)->IsEmpty()) << column;
        EXPECT_EQ(view->GetProperty(column)->GetInt(), 0) << column;
    }
    EXPECT_TRUE(view->HasValue(label));
    EXPECT_EQ(view->GetValue(photo)->GetInt(), 0);
    // Columns of free items are named by the item's id in decimal. The string is kept in a
    // variable because the argument list is given a pointer into it.
    const std::string labelName = std::to_string(label);
    // "Member" is passed but empty and the photo column is left out; both end as 0.
    SetPersonalView(ReportArgs{{"Company", "1"}, {"MTime", "2"}, {labelName.c_str(), "3"}, {"Member", ""}});
    EXPECT_EQ(view->GetProperty("Company")->GetInt(), 1);
    EXPECT_EQ(view->GetProperty("MTime")->GetInt(), 2);
    EXPECT_EQ(view->GetValue(label)->GetInt(), 3);
    EXPECT_EQ(view->GetProperty("Member")->GetInt(), 0);
    EXPECT_EQ(view->GetValue(photo)->GetInt(), 0);
}

}  // namespace
