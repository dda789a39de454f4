// The "View" command on a real database: its method names, the choice of
// the view a list shows, the view edits, condition formats, the format
// dialog's flags, the calendar and category settings, and who may change
// what (the design right, the form key).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "../../../support/CapturedOutput.h"
#include "command/CommandDispatchCheck.h"
#include "DBSettingsCommandTestSupport.h"
#include "HtmlFragmentCheck.h"
#include "db/styles/StyleSheetTestSupport.h"
#include "QV/dbcommand/HDBViewCommand.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/formats/DBConditionFormatLookups.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/formats/HDBRowConditionFormats.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/links/HDBScripts.h"
#include "QVObject/db/views/HDBCalendarRecordIDArray.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"

namespace {

// Every test starts with a fresh command object and five fields of different types, but no view; a
// test makes the views it needs with AddView. Expected answers are compared as text: "(null)" for
// a null answer, "code N" for a refusal, "(object)" for an object, otherwise the value itself.
class HDBViewCommandTest : public DBSettingsCommandTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the five fields are added to what it
        // prepares.
        DBSettingsCommandTest::SetUp();
        // Just the IDs are kept, since requests and views name a field by its ID. A test that
        // needs the field object looks it up again through FieldList().
        title = NewField("String")->GetID();
        amount = NewField("Number")->GetID();
        memo = NewField("Text")->GetID();
        day = NewField("Date")->GetID();
        choice = NewField("Select")->GetID();
    }
    std::string D() const { return std::to_string(did); }
    // Hides the base class's method of the same name and passes it this fixture's command, so that
    // a test states just the method, the request parameters and the call arguments.
    std::string Outcome(const char* method, const Parameters& parameters, const std::vector<HValue>& arguments = {})
    {
        return DBSettingsCommandTest::Outcome(command, method, parameters, arguments);
    }
    uint32_t AddView(const char* name)
    {
        // The answer to "Add" is the new view's ID. A refusal such as "code 13750" starts with a
        // letter, so std::stoul throws and the test fails here instead of going on with a wrong
        // ID.
        return static_cast<uint32_t>(std::stoul(Outcome("Add", {{"Name", name}})));
    }
    // Looks the view up anew on each call, so the answer reflects the command that ran last. It is
    // null when the database has no view collection or no view of that ID, which the delete test
    // relies on.
    HDBView* View(uint32_t id)
    {
        HDBViews* views = FindViews(inner);
        return views ? views->GetView(id) : nullptr;
    }
    // The field columns of a view in list order, as ID texts that compare directly with
    // std::to_string of a field ID. The view must exist, because its pointer is used unchecked.
    // Record-information columns are kept under "RIs" and do not show up here.
    std::vector<std::string> Columns(uint32_t id)
    {
        std::vector<std::string> columns;
        HVector* list = InterfaceOf<HVector>(View(id)->GetObject("FIDs"));
        // The null test in the condition turns a missing "FIDs" list into an empty column vector.
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            columns.emplace_back(list->GetAt(i)->GetString());
        return columns;
    }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    // Noon of the local date, as the request's moment.
    void Today(int year, int month, int dayOfMonth)
    {
        std::tm parts{};
        // std::tm counts years from 1900 and months from 0, so 2026 and 3 become 126 and 2.
        parts.tm_year = year - 1900;
        parts.tm_mon = month - 1;
        parts.tm_mday = dayOfMonth;
        parts.tm_hour = 12;
        // A negative value lets mktime work out whether summer time applies on that date. With
        // noon as the hour, a shift of an hour could not move the moment to another day.
        parts.tm_isdst = -1;
        system.requestTime = static_cast<int32_t>(std::mktime(&parts));
    }

    HDBViewCommand command;
    uint32_t title = 0, amount = 0, memo = 0, day = 0, choice = 0;
};

TEST_F(HDBViewCommandTest, EveryMethodNameInAnyCaseReachesItsMethod)
{
    // Without the form key every change is refused, which shows that the
    // name reached its method; the reads answer what a database without
    // views has.
    system.formPost = false;
    const struct {
        const char* name;
        std::string outcome;
    } rows[] = {
        {"CheckViewID", "all"},
        {"IsUsableView", "0"},
        {"IsNoWrapFieldName", "(null)"},
        {"RecordListCSS", "(null)"},
        {"RecordListCondCSS", "(null)"},
        {"RecordListPrintCSS", "(null)"},
        {"RecordListPrintCondCSS", "(null)"},
        {"CategoryFieldCSS", "(null)"},
        {"CategoryFieldPrintCSS", "(null)"},
        {"Add", "code 14011"},
        {"Modify", "code 14011"},
        {"Copy", "code 14011"},
        {"SetName", "code 14011"},
        {"Delete", "code 14011"},
        {"Format", "code 14011"},
        {"SetAllView", "code 14011"},
        {"SetAccess", "code 14011"},
        {"AddField", "code 14011"},
        {"RemoveField", "code 14011"},
        {"AddCondFormat", "code 14011"},
        {"ModifyCondFormat", "code 14011"},
        {"DeleteCondFormat", "code 14011"},
        {"CopyCondFormat", "code 14011"},
        {"SetFormatsFlag", "(null) SetWrap"},
        {"SetFormats", "code 14011"},
        {"GetStartDate", "code 501"},
        {"GetCalendarRecordIDArray", "code 501"},
        {"GetCalendarListRecordIDArray", "code 501"},
        {"SetCalendarView", "code 14011"},
        {"SetCategoryView", "code 14011"},
        {"IsEnableCategoryField", "0"},
        {"ExistEnableCategoryField", "1"},
        {"AddRowCondFormat", "code 14011"},
        {"ModifyRowCondFormat", "code 14011"},
        {"CopyRowCondFormat", "code 14011"},
        {"DeleteRowCondFormat", "code 14011"},
        {"GetHitRowCondClass", ""},
        {"InlineStyle", "(null)"},
        {"RowCondFormatCSS", "(null)"},
        {"RowCondFormatPrintCSS", "(null)"},
    };
    // The dispatch check gets its names from the same table as the outcomes below, so a row added
    // to the table is covered by both.
    std::vector<DispatchRow> expected;
    for (const auto& row : rows)
        expected.push_back({row.name, -1});
    ExpectEveryRowFoundInAnyCase(command, expected);
    // The set-up's own changes are committed before the counts are taken, so the comparison at the
    // end sees what the calls did and nothing else.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        for (const std::string& name : NameSpellings(row.name)) {
            // One request and one argument list serve all the methods: two empty texts and a 0.
            // For CheckViewID the empty texts mean that neither a view nor a script is named,
            // hence "all". No "VID" is sent, hence 501 from the calendar reads.
            std::string got = Outcome(name.c_str(), {{"FIDS", "RNumber"}}, {Text(""), Text(""), Int(0)});
            // An unknown name answers null as well, so for SetFormatsFlag the null alone would not
            // show that the method ran. The argument it leaves in the request does.
            if (GetRequestArgs().Find("SetWrap"))
                got += " SetWrap";
            EXPECT_EQ(got, row.outcome) << name;
        }
    }
    EXPECT_EQ(Outcome("NoSuchMethod", {}), "(null)");
    // The beginning of a real name is not enough: "CheckView" must not reach CheckViewID.
    EXPECT_EQ(Outcome("CheckView", {}), "(null)");
    // The two that need three arguments answer null with two.
    EXPECT_EQ(Outcome("DeleteRowCondFormat", {}, {Int(0), Int(0)}), "(null)");
    // With three arguments the same method answered the empty text in the table above, so null
    // here marks the missing argument and not a record without a match.
    EXPECT_EQ(Outcome("GetHitRowCondClass", {}, {Int(0), Int(0)}), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBViewCommandTest, ViewsAreAddedRenamedCopiedAndDeleted)
{
    const uint32_t list = AddView("List");
    ASSERT_NE(View(list), nullptr);
    EXPECT_STREQ(View(list)->GetProperty("Name")->GetString(), "List");
    // A view name is unique within the database, and a second "List" gets a code of its own. The
    // byte 0xff in the next request occurs in no valid UTF-8 text, and such a name is refused with
    // a different code.
    EXPECT_EQ(Outcome("Add", {{"Name", "List"}}), "code 13750");
    EXPECT_EQ(Outcome("Add", {{"Name", "\xff"}}), "code 10204");

    EXPECT_EQ(Outcome("SetName", {{"VID", std::to_string(list)}, {"Name", "Orders"}}), "(null)");
    EXPECT_STREQ(View(list)->GetProperty("Name")->GetString(), "Orders");

    // The copy is made after the renaming, so its name comes from the current one: "Orders" gives
    // "Orders - 1".
    const std::string copy = Outcome("Copy", {{"VID", std::to_string(list)}});
    ASSERT_NE(View(std::stoul(copy)), nullptr);
    EXPECT_STREQ(View(std::stoul(copy))->GetProperty("Name")->GetString(), "Orders - 1");
    // A view ID of 0 is no refusal here: the answer is 0, meaning that no copy was made.
    EXPECT_EQ(Outcome("Copy", {{"VID", "0"}}), "0");

    EXPECT_EQ(Outcome("Delete", {{"VID", std::to_string(list)}}), "(null)");
    EXPECT_EQ(View(list), nullptr);
    // The copy is a view in its own right and outlives the view it was made from.
    EXPECT_NE(View(std::stoul(copy)), nullptr);
}

TEST_F(HDBViewCommandTest, SetAllViewSwitchesInlineEditingOfTheAllFieldsList)
{
    // On first, then off: the second round shows that an existing "AllView" setting is
    // overwritten, and that 0 is stored as a value and not passed over.
    for (const char* inlineEdit : {"1", "0"}) {
        EXPECT_EQ(Outcome("SetAllView", {{"InlineEdit", inlineEdit}}), "(null)");
        HObject* allView = inner->GetObject("AllView");
        ASSERT_NE(allView, nullptr);
        EXPECT_EQ(allView->GetProperty("InlineEdit")->GetInt(), std::atoi(inlineEdit));
        // Changing the all-fields list counts as a change of the database itself, whose
        // modification time becomes the moment of the request.
        EXPECT_EQ(inner->GetProperty("MTime")->GetInt(), system.requestTime);
    }
}

TEST_F(HDBViewCommandTest, ModifyEndsTheColumnsWithTheAddedOnesInRequestOrder)
{
    const uint32_t id = AddView("List");
    const std::string t = std::to_string(title), a = std::to_string(amount), m = std::to_string(memo);
    // "AVID" may be repeated, one for each view that is to get the field. The 0 beside the real ID
    // does not turn the call into a refusal, and the field still reaches the list.
    EXPECT_EQ(Outcome("AddField", {{"FID", a}, {"AVID", std::to_string(id)}, {"AVID", "0"}}), "(null)");
    EXPECT_EQ(Outcome("AddField", {{"FID", t}, {"AVID", std::to_string(id)}}), "(null)");
    EXPECT_EQ(Columns(id), (std::vector<std::string>{a, t}));
    // amount was in the list already: it still moves behind memo.
    EXPECT_EQ(Outcome("Modify", {{"VID", std::to_string(id)}, {"AID", m}, {"AID", a}}), "(null)");
    // Traced: the list was amount, title; the request adds memo, amount. Amount leaves its old
    // place, title is left, and the two added ones follow in request order: title, memo, amount.
    EXPECT_EQ(Columns(id), (std::vector<std::string>{t, m, a}));
    // "RID" takes a column out in the same method in which "AID" puts one in; the other columns
    // keep their order.
    EXPECT_EQ(Outcome("Modify", {{"VID", std::to_string(id)}, {"RID", t}}), "(null)");
    EXPECT_EQ(Columns(id), (std::vector<std::string>{m, a}));
    // A record-information column joins "RIs"; the field order stays.
    EXPECT_EQ(Outcome("Modify", {{"VID", std::to_string(id)}, {"AID", "CTime"}}), "(null)");
    EXPECT_EQ(Columns(id), (std::vector<std::string>{m, a}));
    // Record information such as the creation time has no field ID, so it is stored by name in a
    // separate list.
    HVector* items = InterfaceOf<HVector>(View(id)->GetObject("RIs"));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetCount(), 1);
    EXPECT_STREQ(items->GetAt(0)->GetString(), "CTime");
    // RemoveField names its view in "RVID", while AddField uses "AVID". The parameter names are
    // not interchangeable.
    EXPECT_EQ(Outcome("RemoveField", {{"FID", m}, {"RVID", std::to_string(id)}}), "(null)");
    EXPECT_EQ(Columns(id), (std::vector<std::string>{a}));
    // No view named: nothing happens.
    EXPECT_EQ(Outcome("RemoveField", {{"FID", a}}), "(null)");
    EXPECT_EQ(Columns(id), (std::vector<std::string>{a}));
}

TEST_F(HDBViewCommandTest, TheListShowsTheFirstViewTheUserMayUse)
{
    const uint32_t closed = AddView("Closed");
    const uint32_t open = AddView("Open");
    // The second user may use neither the closed view nor the all-fields
    // list.
    Entry(Grant(View(closed), 0), owner, HDBBaseAccess::kAll);
    // The owner is the one user with an entry in either setting. Nothing is entered for the second
    // user, and that is what shuts him out of both while the owner still passes.
    Entry(GetOrCreateAccessChild(GetOrCreateAllAccess(inner), "View"), owner, HDBBaseAccess::kAll);
    // The user is switched after the views and their access are in place, so that the closed view
    // can be set up at all before the checks run as somebody without a right to it.
    As(second);
    const std::string c = std::to_string(closed), o = std::to_string(open);
    // The first argument is a view ID or "all" in any case, the second a script ID; an empty text
    // counts as not given. The codes differ: 13751 is a view that exists but is closed to the
    // user, 501 an ID that is not there. The final 5 is a script ID in a database without scripts.
    const struct {
        std::vector<HValue> arguments;
        std::string outcome;
    } cases[] = {
        {{}, o},
        {{Text(""), Text("")}, o},
        {{Text("all")}, "code 13751"},
        {{Text("ALL")}, "code 13751"},
        {{Int(static_cast<int32_t>(closed))}, "code 13751"},
        {{Int(static_cast<int32_t>(open))}, o},
        {{Int(99999)}, "code 501"},
        {{Text(""), Int(5)}, "code 501"},
    };
    for (const auto& c2 : cases)
        EXPECT_EQ(Outcome("CheckViewID", {}, c2.arguments), c2.outcome)
            << (c2.arguments.empty() ? "" : c2.arguments[0].GetString());
    // The same access rule as in CheckViewID, but asked as a question: a closed view answers 0
    // here instead of a refusal.
    EXPECT_EQ(Outcome("IsUsableView", {}, {Int(static_cast<int32_t>(closed))}), "0");
    EXPECT_EQ(Outcome("IsUsableView", {}, {Int(static_cast<int32_t>(open))}), "1");
    EXPECT_EQ(Outcome("IsUsableView", {}, {Text("all")}), "0");
    // The owner may use the all-fields list.
    As(owner);
    // Without a view, a script or a default, the all-fields list comes first for a user who may
    // use it, ahead of the views.
    EXPECT_EQ(Outcome("CheckViewID", {}, {}), "all");
    EXPECT_EQ(Outcome("IsUsableView", {}, {Text("all")}), "1");
    // With every view closed to the second user there is none to show.
    Entry(Grant(View(open), 0), owner, HDBBaseAccess::kAll);
    As(second);
    // Nothing was asked for by name, so the code is 13753, no usable view at all, and not the
    // 13751 of a chosen view that is closed.
    EXPECT_EQ(Outcome("CheckViewID", {}, {}), "code 13753");
}

// A menu entry names the view it opens (none: the all-fields list), and the
// list without either opens the user's default view first; each answer
// passes the view's own access.
TEST_F(HDBViewCommandTest, AScriptOrTheDefaultChoosesTheViewOfTheList)
{
    const uint32_t closed = AddView("Closed");
    const uint32_t open = AddView("Open");
    Entry(Grant(View(closed), 0), owner, HDBBaseAccess::kAll);
    HObject* scripts = store->CreateObject("DBScripts");
    // The collection is attached to the database before the lambda below fills it, because
    // CheckViewID has to find the scripts starting from the database.
    ASSERT_EQ(inner->SetObject("Scripts", scripts), 1);
    // Makes a script entry for the given view and answers its ID as a call argument. A view of 0
    // leaves the entry without a view, which is the case that opens the all-fields list.
    const auto script = [&](uint32_t view) {
        auto* entry = dynamic_cast<HDBScript*>(store->CreateObject("DBScript"));
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this lambda
        // has to return one.
        EXPECT_NE(entry, nullptr);
        EXPECT_EQ(InterfaceOf<HCollection>(scripts)->Add(entry), 1);
        if (view)
            entry->SetView(view);
        return Int(static_cast<int32_t>(entry->GetID()));
    };
    const HValue onClosed = script(closed), onOpen = script(open), onAll = script(0);
    const std::string o = std::to_string(open), c = std::to_string(closed);
    As(second);
    // The last row tells the two arguments apart: if the script were consulted, its closed view
    // would give 13751, but the view ID decides and the open view is the answer.
    const struct {
        const char* what;
        std::vector<HValue> arguments;
        std::string outcome;
    } cases[] = {
        {"the script's view", {Text(""), onOpen}, o},
        {"a script on a view the user may not use", {Text(""), onClosed}, "code 13751"},
        {"a script without a view", {Text(""), onAll}, "all"},
        {"no such script", {Text(""), Int(99999)}, "code 501"},
        {"a view id wins over the script", {Int(static_cast<int32_t>(open)), onClosed}, o},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Outcome("CheckViewID", {}, row.arguments), row.outcome) << row.what;
    // A script without a view, when the all-fields list is closed.
    Entry(GetOrCreateAccessChild(GetOrCreateAllAccess(inner), "View"), owner, HDBBaseAccess::kAll);
    // A script's choice is binding: although the second user may use the open view, a closed
    // all-fields list is refused and not replaced by it. The default view further down behaves
    // differently.
    EXPECT_EQ(Outcome("CheckViewID", {}, {Text(""), onAll}), "code 13751");

    // The default view comes before the all-fields list, while the user may
    // use it.
    As(owner);
    EXPECT_EQ(Outcome("CheckViewID", {}, {}), "all");
    // The default is set to the view that is closed to the second user, so that one setting serves
    // both checks: the owner gets it, the other user has to be passed on.
    GetDBDefault(inner)->SetVID("", static_cast<int32_t>(closed));
    EXPECT_EQ(Outcome("CheckViewID", {}, {}), c);
    As(second);
    // The whole fallback for the second user: the default view is closed to him, so is the
    // all-fields list, and the first view he may use is the open one. A default that is closed is
    // skipped without a refusal.
    EXPECT_EQ(Outcome("CheckViewID", {}, {}), o) << "the default is closed to him: the first he may use";
}

TEST_F(HDBViewCommandTest, SetAccessReplacesTheChosenSettings)
{
    const uint32_t id = AddView("List");
    // "All" has two roles here. As a value of "VIDs" it names the all-fields list; as a parameter
    // name it carries the right of everybody without an entry, here 0. The owner's ID as a
    // parameter name gives him 15. Both chosen targets get the same setting.
    EXPECT_EQ(Outcome("SetAccess", {{"VIDs", std::to_string(id)}, {"VIDs", "All"}, {"All", "0"},
                                    {std::to_string(owner->GetID()), "15"}}),
              "(null)");
    EXPECT_NE(FindAccess(View(id)), nullptr);
    // The all-fields list has no view object to hold its access, so the setting is found below the
    // database's own access under "View".
    EXPECT_NE(FindDBAccessChild(FindAllAccess(inner), "View"), nullptr);
    As(second);
    EXPECT_EQ(Outcome("IsUsableView", {}, {Int(static_cast<int32_t>(id))}), "0");
    EXPECT_EQ(Outcome("IsUsableView", {}, {Text("all")}), "0");
    As(owner);
    EXPECT_EQ(Outcome("SetAccess", {{"VIDs", "99999"}}), "code 501");
}

TEST_F(HDBViewCommandTest, ConditionFormatsAreAddedEditedCopiedAndDeleted)
{
    const uint32_t id = AddView("List");
    const std::string v = std::to_string(id), a = std::to_string(amount);
    // The answer is the new format's ID, which is its key for the later edit, copy and delete
    // calls.
    const std::string big = Outcome("AddCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Big"}, {"Value", "100"},
                                                      {"Expr", "GE"}, {"BgColor", "#ff0000"}});
    // Condition formats are kept per view and per field, so a lookup needs the database, the view
    // and the field.
    HDBConditionFormats* list = GetViewFieldFormatConditions(did, id, amount);
    ASSERT_NE(list, nullptr);
    HDBConditionFormat* format = list->GetConditionFormat(std::stoul(big));
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->GetName(), "Big");
    EXPECT_EQ(format->GetValue()->GetDouble(), 100.0);
    EXPECT_STREQ(format->GetBgColor(), "#ff0000");

    // Refusals change nothing, not even the list.
    CommitAll();
    // The list is looked up again after the commit, so the checks that follow do not depend on the
    // pointer taken before it.
    list = GetViewFieldFormatConditions(did, id, amount);
    const std::vector<uint64_t> before = ChangeCounts();
    // 13752 is a name already used in this list, 13754 a value that the number field cannot take.
    // The 501 answers below cover a missing view, field, list or format.
    EXPECT_EQ(Outcome("AddCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Big"}, {"Value", "1"}}), "code 13752");
    EXPECT_EQ(Outcome("AddCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Bad"}, {"Value", "x"}}), "code 13754");
    EXPECT_EQ(Outcome("AddCondFormat", {{"VID", "99999"}, {"FID", a}, {"Name", "X"}}), "code 501");
    EXPECT_EQ(Outcome("ModifyCondFormat", {{"VID", v}, {"FID", a}, {"Name", "X"}}, {Int(99999)}), "code 501");
    // The title field exists but never had a condition format, so there is no list to delete from.
    // That is refused just like an unknown format ID.
    EXPECT_EQ(Outcome("DeleteCondFormat", {{"VID", v}, {"FID", std::to_string(title)}}, {Int(1)}), "code 501");
    EXPECT_EQ(Outcome("AddCondFormat", {{"VID", v}, {"FID", "99999"}, {"Name", "X"}}), "code 501") << "no such field";
    EXPECT_EQ(Outcome("DeleteCondFormat", {{"VID", v}, {"FID", a}}, {Int(99999)}), "code 501");
    EXPECT_EQ(Outcome("CopyCondFormat", {{"VID", v}, {"FID", a}}, {Int(99999)}), "code 501");
    EXPECT_EQ(Outcome("CopyCondFormat", {{"VID", "99999"}, {"FID", a}}, {Int(1)}), "code 501");
    EXPECT_FALSE(AnyStoreChanged(before));

    const HValue bigID = Int(std::stoi(big));
    // The format is saved under the name it already has. The check for duplicates must leave out
    // the format being edited, or no edit could keep its name.
    EXPECT_EQ(Outcome("ModifyCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Big"}, {"Value", "200"}}, {bigID}),
              "(null)");
    format = list->GetConditionFormat(std::stoul(big));
    EXPECT_EQ(format->GetValue()->GetDouble(), 200.0) << "its own name passes";
    // The copy is made after the edit, so it has to carry 200 and not the first value of 100. Its
    // name gets the same " - 1" ending as a copied view's.
    const std::string copy = Outcome("CopyCondFormat", {{"VID", v}, {"FID", a}}, {bigID});
    ASSERT_NE(list->GetConditionFormat(std::stoul(copy)), nullptr);
    EXPECT_STREQ(list->GetConditionFormat(std::stoul(copy))->GetName(), "Big - 1");
    EXPECT_EQ(list->GetConditionFormat(std::stoul(copy))->GetValue()->GetDouble(), 200.0);
    // Deleting the original must not take the copy along; the two are told apart by ID.
    EXPECT_EQ(Outcome("DeleteCondFormat", {{"VID", v}, {"FID", a}}, {bigID}), "(null)");
    EXPECT_EQ(list->GetConditionFormat(std::stoul(big)), nullptr);
    EXPECT_NE(list->GetConditionFormat(std::stoul(copy)), nullptr);

    // A record-information item has a list of its own.
    const std::string onTime = Outcome("AddCondFormat", {{"VID", v}, {"FID", "CTime"}, {"Name", "Recent"},
                                                         {"Value", "Today"}});
    // The request names the item by the text "CTime", the lookup by the constant. The list found
    // is not the one of the amount field.
    HDBConditionFormats* timeList = GetViewInfoFormatConditions(did, id, HDBView::kCTime);
    ASSERT_NE(timeList, nullptr);
    EXPECT_NE(timeList->GetConditionFormat(std::stoul(onTime)), nullptr);
}

TEST_F(HDBViewCommandTest, SetFormatsFlagTellsWhichAttributesApplyToAllSomeOrNone)
{
    // SetFormatsFlag answers null and leaves its results as arguments of the request, so the
    // lambda runs it first and then reads the nine arguments into one line of text.
    const auto flags = [&](const Parameters& fids) {
        Outcome("SetFormatsFlag", fids);
        std::string out;
        for (const char* name : {"SetChop", "SetDateTimeFormat", "SetWrap", "SetFontSize", "SetFontColor",
                                 "SetFontStyle", "SetFontUnderLine", "SetThumbnail", "SetEnableRichText"})
            out += std::string(name) + "=" + GetRequestArgs().GetValue(name).GetString() + " ";
        return out;
    };
    const std::string flagsOf = flags({{"FIDS", std::to_string(amount)}, {"FIDS", std::to_string(memo)}});
    // The blank after the number is part of the search, so that 3 cannot match the start of a
    // longer number. The values read: 1 when the attribute applies to none of the columns, 2 to
    // all of them, 3 to some. Wrapping fits memo but not amount, hence 3 for the pair and 2 for
    // memo alone.
    EXPECT_NE(flagsOf.find("SetWrap=3 "), std::string::npos) << flagsOf;
    EXPECT_NE(flagsOf.find("SetEnableRichText=3 "), std::string::npos) << flagsOf;
    EXPECT_NE(flagsOf.find("SetThumbnail=1 "), std::string::npos) << flagsOf;
    const std::string one = flags({{"FIDS", std::to_string(memo)}});
    EXPECT_NE(one.find("SetWrap=2 "), std::string::npos) << one;
    // No column: nothing is written.
    Outcome("SetFormatsFlag", {});
    // The arguments written for the earlier request must not show up in this one, so a missing
    // "SetWrap" means that this call wrote nothing.
    EXPECT_EQ(GetRequestArgs().Find("SetWrap"), nullptr);
    EXPECT_EQ(Outcome("SetFormatsFlag", {{"FIDS", "99999"}}), "code 501");
}

TEST_F(HDBViewCommandTest, TheCalendarStartsWhereTheViewSays)
{
    const uint32_t id = AddView("Calendar");
    const std::string v = std::to_string(id);
    Today(2026, 3, 15);
    // From 15 March 2026 a named setting leads to the first day of a month. The upper-case row
    // shows that case does not matter and crosses the year: three months before March is December
    // 2025. An empty setting means the current month; an unknown one gives the request's own date,
    // the 15th.
    const struct {
        const char* setting;
        std::string date;
    } cases[] = {
        {"", "2026/03/01"},         {"lastmonth", "2026/02/01"}, {"before2", "2026/01/01"},
        {"BEFORE3", "2025/12/01"},  {"nextmonth", "2026/04/01"}, {"after2", "2026/05/01"},
        {"after3", "2026/06/01"},   {"other", "2026/03/15"},
    };
    for (const auto& c : cases) {
        View(id)->SetStartMonth(c.setting);
        const std::string got = Outcome("GetStartDate", {{"VID", v}});
        HDate expected = HDate::None();
        int y = 0, m = 0, d = 0;
        ASSERT_EQ(std::sscanf(c.date.c_str(), "%d/%d/%d", &y, &m, &d), 3);
        expected.Set(y, m, d);
        // The expected date is turned into text by the same HValue conversion as the answer, so
        // the test does not fix the date format.
        EXPECT_EQ(got, HValue().SetDate(expected).GetString()) << c.setting;
    }
    // The last day of January tests two things at once: going back three months crosses into 2025,
    // and day 31 must not spill into a neighbouring month. The result is 1 October 2025.
    Today(2026, 1, 31);
    View(id)->SetStartMonth("before3");
    HDate october = HDate::None();
    october.Set(2025, 10, 1);
    EXPECT_EQ(Outcome("GetStartDate", {{"VID", v}}), HValue().SetDate(october).GetString());
    // "pos" starts at a fixed year and month kept in the view, so today's date no longer matters.
    View(id)->SetStartMonth("pos");
    View(id)->SetStartPos(2024, 7);
    HDate july = HDate::None();
    july.Set(2024, 7, 1);
    EXPECT_EQ(Outcome("GetStartDate", {{"VID", v}}), HValue().SetDate(july).GetString());
    // A "Head" in the request wins over the view's setting; otherwise paging through the calendar
    // would keep returning to the start.
    EXPECT_EQ(Outcome("GetStartDate", {{"VID", v}, {"Head", "2024/01/01"}}), "2024/01/01");
    EXPECT_EQ(Outcome("GetStartDate", {{"VID", "99999"}}), "code 501");
}

// The calendar pages' record arrays get the request's database, the view
// and the month of the date argument, the current month when it is empty;
// a list of months takes the view's "DateUnit" when no count is given.
TEST_F(HDBViewCommandTest, TheCalendarArraysCoverTheMonthsAsked)
{
    const uint32_t id = AddView("Calendar");
    const std::string v = std::to_string(id);
    Today(2026, 3, 15);
    // The unit of 3 is what the list of months must fall back on at the end of this test, so the
    // set-up has to succeed before anything else is checked.
    ASSERT_EQ(Outcome("SetCalendarView", {{"VID", v}, {"Unit", "3"}, {"DateFieldID", std::to_string(day)}}), "(null)");
    // Calls the method directly instead of through Outcome, because the test needs the object
    // itself and not just the text "(object)". The request carries the database's ID, which the
    // empty first argument of the calls relies on.
    const auto made = [&](const char* method, const std::vector<HValue>& arguments) {
        Request({{"DID", D()}});
        HObject* object = nullptr;
        EXPECT_EQ(CallAnswer(command, method, arguments, &object), "(object)") << method;
        return object;
    };
    const auto date = [](int year, int month, int dayOfMonth) {
        HDate d = HDate::None();
        d.Set(year, month, dayOfMonth);
        return d;
    };
    const auto grid = [&](const HValue& start) {
        auto* array = dynamic_cast<HDBCalendarRecordIDArray*>(
            made("GetCalendarRecordIDArray", {HValue(), Int(static_cast<int32_t>(id)), start, Text("")}));
        EXPECT_NE(array, nullptr);
        return array;
    };
    HDBCalendarRecordIDArray* march = grid(HValue());
    ASSERT_NE(march, nullptr);
    // A month page may begin before the first of the month, but by a week at most: later than 21
    // February means 22 February at the earliest, seven days before 1 March.
    EXPECT_LE(march->GetFirstDay().Compare(date(2026, 3, 1)), 0);
    EXPECT_GT(march->GetFirstDay().Compare(date(2026, 2, 21)), 0) << "a week before at most";
    EXPECT_GE(march->GetLastDay().Compare(date(2026, 3, 31)), 0);
    // A date in the middle of a month stands for the whole month: 20 May must still cover 1 to 31
    // May, with 24 April as the earliest first day.
    HDBCalendarRecordIDArray* may = grid(HValue().SetDate(date(2026, 5, 20)));
    ASSERT_NE(may, nullptr);
    EXPECT_LE(may->GetFirstDay().Compare(date(2026, 5, 1)), 0);
    EXPECT_GE(may->GetLastDay().Compare(date(2026, 5, 31)), 0);
    EXPECT_GT(may->GetFirstDay().Compare(date(2026, 4, 23)), 0);

    const auto months = [&](const HValue& count) {
        auto* list = dynamic_cast<HDBCalendarListRecordIDArray*>(made(
            "GetCalendarListRecordIDArray", {HValue(), Int(static_cast<int32_t>(id)), HValue(), Text(""), count}));
        // If the answer is not a list of months, -1 comes back, which matches none of the expected
        // counts.
        return list ? list->GetPeriodCount() : -1;
    };
    EXPECT_EQ(months(Int(2)), 2);
    // A count of 0 is treated like no count at all: both take the 3 stored by SetCalendarView.
    EXPECT_EQ(months(Int(0)), 3) << "the view's unit";
    EXPECT_EQ(months(HValue()), 3) << "the view's unit";
}

TEST_F(HDBViewCommandTest, SetCalendarViewStoresTheSettingsAndIndexesTheDateField)
{
    const uint32_t id = AddView("Calendar");
    const std::string v = std::to_string(id);
    Today(2026, 3, 15);
    // The position is given by month alone. The missing year is filled in from the request's
    // moment, which is why the date is set before this call.
    EXPECT_EQ(Outcome("SetCalendarView", {{"VID", v}, {"DefaultCalendar", "month"}, {"Unit", "2"},
                                          {"TitleFieldID", std::to_string(title)}, {"StartMonth", "pos"},
                                          {"StartPosMonth", "7"}, {"DateFieldID", std::to_string(day)}}),
              "(null)");
    HDBView* view = View(id);
    EXPECT_STREQ(view->GetDefaultCalendar(), "month");
    EXPECT_EQ(view->GetDateUnit(), 2);
    EXPECT_EQ(view->GetTitleFID(), title);
    // The date column is stored either as a field ID, read as a number here, or as the name of a
    // record item, read as text further down.
    EXPECT_EQ(view->GetDateFID()->GetDWord(), day);
    HDate july = HDate::None();
    july.Set(2026, 7, 1);
    EXPECT_EQ(view->GetStartPos().Compare(july), 0) << "an empty year is this year's";
    // A calendar looks records up by date, so choosing the field also indexes it as part of the
    // same command.
    EXPECT_TRUE(IsIndexedField(FieldList()->GetByID(day)));

    EXPECT_EQ(Outcome("SetCalendarView", {{"VID", v}, {"StartMonth", "after2"}, {"DateFieldID", "CTime"}}),
              "(null)");
    EXPECT_STREQ(View(id)->GetDateFID()->GetString(), "CTime");
    EXPECT_FALSE(View(id)->GetStartPos().IsValid()) << "another start month clears the position";
    // The creation time is no field and cannot be indexed like one; its index belongs to the
    // database.
    EXPECT_TRUE(HasCreateTimeIndex(inner));

    // The date field is no title of its own entries.
    EXPECT_EQ(Outcome("SetCalendarView", {{"VID", v}, {"TitleFieldID", std::to_string(day)},
                                          {"TitleFieldID2", std::to_string(memo)}, {"DateFieldID", std::to_string(day)}}),
              "(null)");
    // The first title equals the date field and is stored as 0, no title. The call still succeeds,
    // and the second title and the date field are kept.
    EXPECT_EQ(View(id)->GetTitleFID(), 0u);
    EXPECT_EQ(View(id)->GetTitleFID2(), memo);
    EXPECT_EQ(View(id)->GetDateFID()->GetDWord(), day);

    // The date column is required: left out, unknown, or sent for a view that does not exist, it
    // is refused with 501. The message prints the last parameter's value to tell the three apart.
    for (const Parameters& bad : {Parameters{{"VID", v}}, Parameters{{"VID", v}, {"DateFieldID", "99999"}},
                                  Parameters{{"VID", "99999"}, {"DateFieldID", "CTime"}}})
        EXPECT_EQ(Outcome("SetCalendarView", bad), "code 501") << bad.back().second;
}

TEST_F(HDBViewCommandTest, SetCategoryViewTakesOnlyAFieldThatCanGroup)
{
    // This local pointer hides the fixture's field ID of the same name, so the ID has to be
    // reached through this->choice.
    auto* choice = dynamic_cast<HDBField*>(FieldList()->GetByID(this->choice));
    const uint32_t id = AddView("Category");
    const std::string v = std::to_string(id);
    ASSERT_EQ(Outcome("IsEnableCategoryField", {}, {Int(static_cast<int32_t>(choice->GetID()))}), "1");
    EXPECT_EQ(Outcome("ExistEnableCategoryField", {}), "1");
    EXPECT_EQ(Outcome("IsEnableCategoryField", {}, {Int(99999)}), "0");
    // As with the calendar's date field, choosing the column that groups the records also indexes
    // it.
    EXPECT_EQ(Outcome("SetCategoryView", {{"VID", v}, {"CategoryFID", std::to_string(choice->GetID())}}), "(null)");
    EXPECT_EQ(View(id)->GetCategoryFID()->GetDWord(), choice->GetID());
    EXPECT_TRUE(IsIndexedField(choice));
    // Unlike the calendar's date column, the category has to be a field: the record item "Creator"
    // is refused just like an unknown ID or none at all.
    for (const Parameters& bad : {Parameters{{"VID", v}, {"CategoryFID", "Creator"}},
                                  Parameters{{"VID", v}, {"CategoryFID", "99999"}}, Parameters{{"VID", v}}})
        EXPECT_EQ(Outcome("SetCategoryView", bad), "code 501") << bad.back().second;

    // Grouping by a current-time calculation indexes the field it reads:
    // its second operand when the first is no field.
    HDBField* sinceDay = NewField("CurTimeCalc");
    // The calculation is today minus the day field. "Today" is no field, so there is nothing to
    // index in the first operand and the command has to go on to the second.
    HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(sinceDay);
    calculator->SetProperty("CalcType", "Operation");
    calculator->SetProperty("Operand1", "Today");
    calculator->SetProperty("Operator", "Minus");
    calculator->SetProperty("Operand2", static_cast<int>(day));
    HDBField* dayField = dynamic_cast<HDBField*>(FieldList()->GetByID(day));
    // The field must not be indexed yet, or the check at the end would pass without the command
    // having done anything.
    ASSERT_FALSE(IsIndexedField(dayField));
    EXPECT_EQ(Outcome("SetCategoryView", {{"VID", v}, {"CategoryFID", std::to_string(sinceDay->GetID())}}), "(null)");
    EXPECT_EQ(View(id)->GetCategoryFID()->GetDWord(), sinceDay->GetID());
    EXPECT_TRUE(IsIndexedField(dynamic_cast<HDBField*>(FieldList()->GetByID(day))));
}

TEST_F(HDBViewCommandTest, RowFormatsColourTheRowsTheirQueryFinds)
{
    const uint32_t id = AddView("List");
    const std::string v = std::to_string(id), t = std::to_string(title);
    // Adds a format with a full look and a query of one condition: "CC" is 1, and the condition's
    // parts carry the number 0 in FID0, Text0 and Expr0. The answer is the new ID or a "code"
    // text.
    const auto rowOn = [&](const char* name, const char* text) {
        return Outcome("AddRowCondFormat", {{"VID", v}, {"Name", name}, {"BgColor", "#ffeeee"}, {"Color", "#ff0000"},
                                            {"Size", "2"}, {"Bold", "1"}, {"CC", "1"}, {"FID0", t},
                                            {"Text0", text}, {"Expr0", "EQ"}});
    };
    const std::string late = rowOn("Late", "late");
    HDBRowConditionFormats* rows = FindRowConditionFormats(did, id);
    ASSERT_NE(rows, nullptr);
    HDBRowConditionFormat* format = rows->GetRowConditionFormat(std::stoul(late));
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->GetProperty("Name")->GetString(), "Late");
    EXPECT_STREQ(format->GetProperty("BgColor")->GetString(), "#ffeeee");
    // The query is stored along with the look; without it the format could not find the rows it
    // colours.
    ASSERT_NE(format->GetQuery(), nullptr);
    // Row formats refuse a name already in use with the same code as a column's condition formats.
    EXPECT_EQ(rowOn("Late", "x"), "code 13752");
    EXPECT_EQ(rowOn("\xff", "x"), "code 10204");
    EXPECT_EQ(Outcome("AddRowCondFormat", {{"VID", "99999"}, {"Name", "x"}}), "code 501");

    HDBRecord* lateRecord = NewRecordInDatabase(inner, 0);
    lateRecord->SetValue(title, HValue().SetString("late"));
    HDBRecord* doneRecord = NewRecordInDatabase(inner, 0);
    doneRecord->SetValue(title, HValue().SetString("done"));
    // Asks for the CSS class of a record's row. The record goes in as an object in the third
    // argument, after the database and the view.
    const auto hit = [&](HObject* record) {
        HValue object;
        object.SetObject(record);
        return Outcome("GetHitRowCondClass", {}, {Int(did), Int(id), object});
    };
    // The class name ends in the format's ID, so for an ID of 7 it would be "record-cond-7".
    EXPECT_EQ(hit(lateRecord), "record-cond-" + late);
    EXPECT_EQ(hit(doneRecord), "") << "no match: the empty text";
    // A third argument that is not a record is treated like a record without a match, not as an
    // error.
    EXPECT_EQ(Outcome("GetHitRowCondClass", {}, {Int(did), Int(id), Text("x")}), "");

    // A copy takes the look and the query under a new name; editing keeps
    // its own name.
    const std::string copy = Outcome("CopyRowCondFormat", {{"VID", v}, {"RCF", late}});
    // The list pointer from the start of the test is used again: the copy joins the same list.
    ASSERT_NE(rows->GetRowConditionFormat(std::stoul(copy)), nullptr);
    EXPECT_STREQ(rows->GetRowConditionFormat(std::stoul(copy))->GetProperty("Name")->GetString(), "Late - 1");
    EXPECT_EQ(Outcome("ModifyRowCondFormat", {{"VID", v}, {"RCF", copy}, {"Name", "Done"}, {"CC", "1"},
                                              {"FID0", t}, {"Text0", "done"}, {"Expr0", "EQ"}}),
              "(null)");
    // The edit replaced the copied query, so the copy now finds "done" where it used to look for
    // "late", and the class carries the copy's ID.
    EXPECT_EQ(hit(doneRecord), "record-cond-" + copy);
    // "Late" still belongs to the original, so the copy cannot take it. Keeping one's own name is
    // allowed, taking another format's is not.
    EXPECT_EQ(Outcome("ModifyRowCondFormat", {{"VID", v}, {"RCF", copy}, {"Name", "Late"}}), "code 13752");
    EXPECT_EQ(Outcome("ModifyRowCondFormat", {{"VID", v}, {"RCF", "99999"}, {"Name", "x"}}), "code 501");

    // Ten at most.
    for (int i = 2; i < 10; ++i)
        ASSERT_NE(rowOn(("Row " + std::to_string(i)).c_str(), "x").rfind("code", 0), 0u) << i;
    // "Late" and its copy make two, and the loop from 2 to 9 adds eight, so the list is full with
    // ten. A refusal shows as a text starting with "code", which rfind with position 0 tests.
    EXPECT_EQ(rowOn("Eleventh", "x"), "code 13757");
    // Copying counts against the same limit as adding; otherwise it would be a way past ten.
    EXPECT_EQ(Outcome("CopyRowCondFormat", {{"VID", v}, {"RCF", late}}), "code 13757");

    // Delete reads its database from its first argument.
    EXPECT_EQ(Outcome("DeleteRowCondFormat", {{"DID", "99999"}}, {Int(did), Int(id), Int(std::stol(late))}),
              "(null)");
    EXPECT_EQ(rows->GetRowConditionFormat(std::stoul(late)), nullptr);
    // The limit goes by the formats present, not by how many were ever added: nine are left after
    // the deletion, so one more fits.
    EXPECT_NE(rowOn("Tenth", "x").rfind("code", 0), 0u) << "room again for a tenth";

    // A view that never had row formats has none to change.
    const std::string plain = std::to_string(AddView("Plain"));
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Outcome("CopyRowCondFormat", {{"VID", plain}, {"RCF", late}}), "code 501");
    EXPECT_EQ(Outcome("ModifyRowCondFormat", {{"VID", plain}, {"RCF", late}, {"Name", "x"}}), "code 501");
    // Deleting where there is no list answers null without a refusal, while copying and editing
    // need a format to work on and answer 501.
    EXPECT_EQ(Outcome("DeleteRowCondFormat", {}, {Int(did), Int(std::stoi(plain)), Int(1)}), "(null)");
    // Not even an empty list of row formats may be created by these three calls.
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBViewCommandTest, StyleSheetsAreWrittenForExistingColumnsOnly)
{
    const uint32_t id = AddView("List");
    const std::string v = std::to_string(id), a = std::to_string(amount);
    // The stored colour gives the sheet something recognisable to write, which the checks below
    // search for.
    ASSERT_EQ(Outcome("Format", {{"VID", v}, {"FID", a}, {"Color", "#123456"}, {"Size", "3"}}), "(null)");
    // The style methods write their text to the output and answer null, so the text has to be
    // captured while the call runs. The capture lasts for one call, which keeps the sheets apart.
    const auto written = [&](const char* method, const std::vector<HValue>& arguments) {
        CapturedOutput output;
        EXPECT_EQ(Outcome(method, {}, arguments), "(null)") << method;
        return output.Text();
    };
    const std::string rule = written("RecordListCSS", {Int(id), Int(amount), Int(0), Text("")});
    EXPECT_NE(rule.find("record-value-" + a), std::string::npos) << rule;
    EXPECT_NE(rule.find("#123456"), std::string::npos) << rule;
    // A record-information column gets its rule even though nothing was stored for it in this
    // view.
    EXPECT_NE(written("RecordListCSS", {Int(id), Text("CTime"), Int(0), Text("")}), "");
    EXPECT_NE(written("RecordListPrintCSS", {Int(id), Int(amount), Int(10), Int(1), Int(0)}), "");
    // An unknown field, view or unsuitable column is passed over in silence: the answer stays null
    // and nothing is written, so a page that embeds the sheet is not broken off.
    EXPECT_EQ(written("RecordListCSS", {Int(id), Int(99999), Int(0), Text("")}), "") << "no such field";
    EXPECT_EQ(written("RecordListCSS", {Int(99999), Int(amount), Int(0), Text("")}), "") << "no such view";
    EXPECT_EQ(written("CategoryFieldCSS", {Int(id), Text("CTime"), Text("")}), "") << "a category is a field";
    EXPECT_EQ(written("RowCondFormatCSS", {Int(99999), Text("")}), "");
    // This text goes into a style attribute, where selectors and braces have no place.
    const std::string inlineStyle = written("InlineStyle", {Int(id), Int(amount), Int(0), Text(""), Int(0)});
    EXPECT_EQ(inlineStyle.find('{'), std::string::npos) << "declarations only: " << inlineStyle;
}

// The colours and alignments the format, condition and row forms store
// are free text: whatever a designer stored, every sheet the list pages
// embed stays rules of declarations inside its style element (read back by
// libxml2's HTML parser), and the inline declarations stay one style
// attribute.
TEST_F(HDBViewCommandTest, HostileStoredColoursStayInsideTheirDeclarations)
{
    // The shared texts are extended with some that would close the rule, the style element or the
    // quoted attribute, and some that merely look like colours: eight hex digits, or a name in
    // quotes.
    std::vector<std::string> hostile(std::begin(kHostileStyleTexts), std::end(kHostileStyleTexts));
    for (const char* more : {"red;}</style><script>alert(1)</script>", "#12345678", "'red'", "red\" onmouseover=\"x",
                             "red;background:url(javascript:alert(1))"})
        hostile.emplace_back(more);
    const std::string a = std::to_string(amount);
    const auto written = [&](const char* method, const std::vector<HValue>& arguments) {
        CapturedOutput output;
        EXPECT_EQ(Outcome(method, {}, arguments), "(null)") << method;
        return output.Text();
    };
    // Every place a stored colour or alignment reaches, through the
    // commands that store them; the sheets and the inline declarations.
    int views = 0;
    // Stores one text in all the places at once. The counter gives the view a new name on each
    // call, because a name already in use would be refused. The commands are expected to accept
    // the texts as they are, so the guarantee has to come from the writing side.
    const auto store = [&](const std::string& color, const std::string& align) {
        const uint32_t id = AddView(("List " + std::to_string(++views)).c_str());
        const std::string v = std::to_string(id);
        EXPECT_EQ(Outcome("Format", {{"VID", v}, {"FID", a}, {"Color", color}, {"BgColor", color},
                                     {"FieldNameColor", color}, {"FieldNameBgColor", color}, {"Align", align},
                                     {"VAlign", align}, {"FieldNameAlign", align}, {"FieldNameVAlign", align},
                                     {"Size", "2"}}),
                  "(null)");
        EXPECT_EQ(Outcome("Format", {{"VID", v}, {"FID", "CTime"}, {"Color", color}, {"BgColor", color},
                                     {"Align", align}}),
                  "(null)");
        const std::string condition =
            Outcome("AddCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Big"}, {"Value", "1"}, {"Expr", "GE"},
                                      {"BgColor", color}, {"Color", color}});
        EXPECT_EQ(condition.rfind("code", 0), std::string::npos) << condition;
        const std::string row = Outcome("AddRowCondFormat", {{"VID", v}, {"Name", "Row"}, {"BgColor", color},
                                                            {"Color", color}, {"Size", "1"}, {"Bold", "1"}});
        EXPECT_EQ(row.rfind("code", 0), std::string::npos) << row;
        return id;
    };
    struct Written {
        std::vector<std::string> sheets;
        std::vector<std::string> declarations;
    };
    // Writes the sheets in a fixed order, because the caller compares sheet i of one view with
    // sheet i of another. A call added here shifts both alike.
    const auto writeAll = [&](uint32_t id) {
        Written out;
        const HValue view = Int(static_cast<int32_t>(id));
        for (const HValue& column : {Int(static_cast<int32_t>(amount)), Text("CTime")}) {
            out.sheets.push_back(written("RecordListCSS", {view, column, Int(0), Text("")}));
            out.sheets.push_back(written("RecordListCSS", {view, column, Int(1), Text("wide")}));
            out.sheets.push_back(written("RecordListCondCSS", {view, column, Text("")}));
            out.sheets.push_back(written("RecordListPrintCSS", {view, column, Int(10), Int(1), Int(0)}));
            out.sheets.push_back(written("RecordListPrintCondCSS", {view, column, Int(10), Int(1), Int(1)}));
        }
        out.sheets.push_back(written("CategoryFieldCSS", {view, Int(static_cast<int32_t>(amount)), Text("")}));
        out.sheets.push_back(written("RowCondFormatCSS", {view, Text("")}));
        out.sheets.push_back(written("RowCondFormatPrintCSS", {view, Int(10), Int(1), Int(0)}));
        HDBConditionFormats* conditions = GetViewFieldFormatConditions(did, id, amount);
        HValue condition;
        // Takes the first condition format of the column, which is the one that store() made.
        // Without a list the value holds no object.
        condition.SetObject(conditions ? dynamic_cast<HObject*>(conditions->GetIterator()->GetNext()) : nullptr);
        for (int32_t part = 0; part < 3; ++part) {
            // The inline text is taken without and with a matching condition, because the
            // condition brings in colours of its own.
            for (const HValue& with : {HValue(), condition}) {
                out.declarations.push_back(
                    written("InlineStyle", {view, Int(static_cast<int32_t>(amount)), Int(part), with, Int(0)}));
                out.declarations.push_back(written("InlineStyle", {view, Text("CTime"), Int(part), with, Int(1)}));
            }
        }
        return out;
    };
    // Counts the line ends of a sheet and takes them as its number of rules, which holds as long
    // as a rule ends its own line.
    const auto rules = [](const std::string& sheet) {
        return static_cast<int>(std::count(sheet.begin(), sheet.end(), '\n'));
    };
    // Matches nothing but a row of "name:value;" pairs whose values hold no semicolon, brace,
    // angle bracket, parenthesis, backslash or double quote. "color:red;" passes; in "color:red;}"
    // the brace fits neither a name nor a value. An empty text passes too.
    static const std::regex kDeclarations(R"(^ *(_?[a-z-]+:[^;{}<>()\\"]*;)*$)");
    // A view with ordinary values sets the measure: a sheet written from any other text must have
    // just as many rules as its counterpart here.
    const Written plain = writeAll(store("#123456", "center"));
    // Without these two checks the test could pass on sheets that leave the stored values out
    // altogether.
    ASSERT_NE(plain.sheets[0].find("#123456"), std::string::npos) << plain.sheets[0];
    ASSERT_NE(plain.sheets[0].find("center"), std::string::npos) << plain.sheets[0];
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        const Written out = writeAll(store(text, text));
        ASSERT_EQ(out.sheets.size(), plain.sheets.size());
        for (size_t i = 0; i < out.sheets.size(); ++i) {
            EXPECT_TRUE(IsRuleSheet(out.sheets[i], rules(plain.sheets[i]))) << "sheet " << i;
            EXPECT_TRUE(StaysInsideStyleElement(out.sheets[i])) << "sheet " << i;
        }
        for (const std::string& declarations : out.declarations) {
            EXPECT_TRUE(std::regex_match(declarations, kDeclarations)) << declarations;
            // The real test of the attribute is to parse it: if a quote in the text ended it
            // early, the parser would find another attribute, another element or a shorter value.
            const HtmlFragment parsed = ParseHtmlFragment("<span style=\"" + declarations + "\">x</span>");
            EXPECT_EQ(parsed.elements, std::vector<std::string>{"span"}) << declarations;
            ASSERT_EQ(parsed.attributes.size(), 1u) << declarations;
            EXPECT_EQ(parsed.attributes[0].name, "style");
            EXPECT_EQ(parsed.attributes[0].value, declarations);
        }
    }
}

TEST_F(HDBViewCommandTest, TheStyleSheetMethodsAnswerInAnyCase)
{
    const uint32_t id = AddView("List");
    const std::string v = std::to_string(id), a = std::to_string(amount);
    ASSERT_EQ(Outcome("Format", {{"VID", v}, {"FID", a}, {"Color", "#123456"}}), "(null)");
    // A condition format is needed for RecordListCondCSS and a row format for RowCondFormatCSS;
    // without them these methods would have nothing to write.
    ASSERT_NE(Outcome("AddCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Big"}, {"Value", "1"}, {"Expr", "GE"},
                                        {"Color", "#654321"}}).rfind("code", 0), 0u);
    ASSERT_NE(Outcome("AddRowCondFormat", {{"VID", v}, {"Name", "Row"}, {"BgColor", "#eeeeee"}}).rfind("code", 0),
              0u);
    // IsNoWrapFieldName answers by browser, so the agent is set for the rest of the test to one
    // that gets an answer.
    UserAgent agent("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    const struct {
        const char* name;
        std::vector<HValue> arguments;
        std::string answer;
    } rows[] = {
        {"IsNoWrapFieldName", {Text("all"), Int(amount)}, "1"},
        {"RecordListCSS", {Int(id), Int(amount), Int(0), Text("")}, "(null)"},
        {"RecordListCondCSS", {Int(id), Int(amount), Text("")}, "(null)"},
        {"RecordListPrintCSS", {Int(id), Int(amount), Int(10), Int(1), Int(0)}, "(null)"},
        {"RecordListPrintCondCSS", {Int(id), Int(amount), Int(10), Int(1), Int(0)}, "(null)"},
        {"CategoryFieldCSS", {Int(id), Int(amount), Text("")}, "(null)"},
        {"CategoryFieldPrintCSS", {Int(id), Int(amount), Int(10), Int(1), Int(0)}, "(null)"},
        {"InlineStyle", {Int(id), Int(amount), Int(0), Text(""), Int(0)}, "(null)"},
        {"RowCondFormatCSS", {Int(id), Text("")}, "(null)"},
        {"RowCondFormatPrintCSS", {Int(id), Int(10), Int(1), Int(0)}, "(null)"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> outputs;
        for (const std::string& name : NameSpellings(row.name)) {
            CapturedOutput output;
            EXPECT_EQ(Outcome(name.c_str(), {}, row.arguments), row.answer) << name;
            outputs.push_back(output.Text());
        }
        // A null answer is also what an unknown name gives, so the written text is the proof that
        // the method ran. IsNoWrapFieldName proves it by its answer and writes nothing.
        if (row.answer == "(null)") {
            EXPECT_NE(outputs[0], "") << row.name << " wrote nothing";
        }
        // The spellings must give the same text byte for byte, not merely some text. NameSpellings
        // has to supply at least three for these two lines.
        EXPECT_EQ(outputs[1], outputs[0]) << row.name;
        EXPECT_EQ(outputs[2], outputs[0]) << row.name;
    }
}

TEST_F(HDBViewCommandTest, IsNoWrapFieldNameAnswersNewerBrowsersOnly)
{
    const uint32_t id = AddView("List");
    const std::string v = std::to_string(id);
    UserAgent agent("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Text("all"), Int(amount)}), "1");
    // Not wrapping is the default: as long as the column has no entry for its field name, or the
    // view does not exist, the answer is 1.
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Int(id), Int(amount)}), "1") << "no format entry";
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Int(99999), Int(amount)}), "1") << "no such view";
    HTarget* entry = View(id)->GetFieldFormatByID(amount);
    ASSERT_NE(entry, nullptr);
    HObject* name = store->CreateObject("Object");
    entry->SetObject("FieldName", name);
    // Once the entry exists, its own setting counts, and a missing "NoWrap" reads as 0. Creating
    // an empty entry therefore turns the answer round.
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Int(id), Int(amount)}), "0");
    // The entry is already attached to the view, so setting the property on it is enough for the
    // next call to see it.
    name->SetProperty("NoWrap", 1);
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Int(id), Int(amount)}), "1");
    UserAgent old("Mozilla/3.0 (X11; I; Linux)");
    // For the older browser the answer is null, not 0, even for the all-fields list that answered
    // 1 above.
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Text("all"), Int(amount)}), "(null)");
}

TEST_F(HDBViewCommandTest, OnlyTheDesignerChangesViewsAndOnlyWithTheFormKey)
{
    const uint32_t id = AddView("Existing");
    const std::string v = std::to_string(id), a = std::to_string(amount);
    // The two formats are made before the operations are listed, because their IDs go into the
    // parameters. std::stoi throws on a refusal, so the list is never built with a wrong ID.
    const HValue condition = Int(std::stoi(Outcome("AddCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Kept"}})));
    const std::string row = Outcome("AddRowCondFormat", {{"VID", v}, {"Name", "Kept row"}});
    ASSERT_EQ(row.rfind("code", 0), std::string::npos) << row;
    int added = 0;
    // Wraps a call in an operation that runs later. The closure copies the method name's pointer,
    // the parameters and the arguments, because the caller's temporaries are gone by then. It adds
    // the database's ID to a copy, so it can run more than once with the same request.
    const auto run = [&](const char* method, Parameters parameters, std::vector<HValue> arguments = {}) {
        return DesignOperation{method, [this, method, parameters, arguments] {
                                   Parameters all = parameters;
                                   all.insert(all.begin(), {"DID", D()});
                                   Request(all);
                                   Call(command, method, arguments);
                               }};
    };
    // The order matters when these run one after another: the edits and copies of a format come
    // before its deletion, and "Delete" of the view they all name comes last.
    std::vector<DesignOperation> operations = {
        {"Add",
         [&] {
             // The name is built when the operation runs, not when it is listed, so running it
             // again asks for a new name and does not meet the refusal of a duplicate. It refers
             // to a local counter, so it must run within this test.
             Request({{"DID", D()}, {"Name", "New " + std::to_string(++added)}});
             Call(command, "Add");
         }},
        run("Modify", {{"VID", v}, {"AID", a}}),
        run("Copy", {{"VID", v}}),
        run("SetName", {{"VID", v}, {"Name", "Existing"}}),
        run("Format", {{"VID", v}, {"FID", a}, {"Size", "2"}}),
        run("SetAllView", {{"InlineEdit", "1"}}),
        run("SetAccess", {{"VIDs", v}, {"All", "15"}}),
        run("AddField", {{"FID", a}, {"AVID", v}}),
        run("RemoveField", {{"FID", a}, {"RVID", v}}),
        run("AddCondFormat", {{"VID", v}, {"FID", a}, {"Name", "c"}}),
        run("SetFormats", {{"VID", v}, {"FIDS", a}, {"Size", "2"}}),
        run("SetCalendarView", {{"VID", v}, {"DateFieldID", std::to_string(day)}}),
        run("SetCategoryView", {{"VID", v}, {"CategoryFID", std::to_string(choice)}}),
        run("AddRowCondFormat", {{"VID", v}, {"Name", "Row"}}),
        run("ModifyCondFormat", {{"VID", v}, {"FID", a}, {"Name", "Kept"}}, {condition}),
        run("CopyCondFormat", {{"VID", v}, {"FID", a}}, {condition}),
        run("DeleteCondFormat", {{"VID", v}, {"FID", a}}, {condition}),
        run("ModifyRowCondFormat", {{"VID", v}, {"RCF", row}, {"Name", "Kept row"}}),
        run("CopyRowCondFormat", {{"VID", v}, {"RCF", row}}),
        run("DeleteRowCondFormat", {}, {Int(did), Int(id), Int(std::stoi(row))}),
        run("Delete", {{"VID", v}}),
    };
    ExpectFormKeyThenDesignRight(operations);
}

} // namespace
