// The "FormView" command on a real database: its method names, the choice
// of the layout a record page uses, the form-view edits (fields, dividers,
// items, rows), cell and condition formats, the format dialog's flags, and
// who may change what (the design right, the form key).
#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "../../../support/CapturedOutput.h"
#include "command/CommandDispatchCheck.h"
#include "DBSettingsCommandTestSupport.h"
#include "db/styles/StyleSheetTestSupport.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QV/dbcommand/HDBFormViewCommand.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/formats/DBConditionFormatLookups.h"
#include "QVObject/db/formats/HDBConditionFormats.h"
#include "QVObject/db/forms/DBFormViewSettings.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "QVObject/db/links/HDBDefault.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"

namespace {

// A null list reads as an empty one, so a check for "no fields" passes both for a form view that
// has no order yet and for one whose order is empty.
std::vector<std::string> Texts(HVector* list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        out.emplace_back(list->GetAt(i)->GetString());
    return out;
}

// Every test starts with a text, a number and an image field, because the answers depend on the
// type: a number value does not wrap, and only the image gets a thumbnail flag of 2. The ids are
// kept instead of the field objects, and form views are looked up again by id after each call.
class HDBFormViewCommandTest : public DBSettingsCommandTest {
protected:
    void SetUp() override
    {
        DBSettingsCommandTest::SetUp();
        title = NewField("String")->GetID();
        amount = NewField("Number")->GetID();
        picture = NewField("Image")->GetID();
    }
    std::string D() const { return std::to_string(did); }
    // Hides the base class's Outcome, so the call inside has to be qualified. The result is text
    // in one of three shapes: "code N" for a refused call, "(null)" when the method returns no
    // value, or else the returned value itself, such as "1" or a new id.
    std::string Outcome(const char* method, const Parameters& parameters, const std::vector<HValue>& arguments = {})
    {
        return DBSettingsCommandTest::Outcome(command, method, parameters, arguments);
    }
    uint32_t AddFormView(const char* name)
    {
        // A refused Add gives text such as "code 13850", on which std::stoul throws. The test then
        // ends here instead of going on with a wrong id.
        return static_cast<uint32_t>(std::stoul(Outcome("Add", {{"Name", name}})));
    }
    // Null means either that the database has no form views at all or that none has this id.
    // Callers that expect a form view use the pointer unchecked.
    HDBFormView* FormView(uint32_t id)
    {
        HDBFormViews* views = FindFormViews(inner);
        return views ? views->GetFormView(id) : nullptr;
    }
    // The form view must exist, since its pointer is used without a check. The ids are read afresh
    // on every call, which matters because Modify can create and delete dividers.
    std::vector<uint32_t> Dividers(uint32_t id)
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = FormView(id)->GetDividers()->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    // Ids pass through here as 32-bit integers; a larger number would be narrowed by the cast.
    static HValue Int(int64_t number) { return HValue().SetInt(static_cast<int32_t>(number)); }
    static HValue Text(const char* text) { return HValue().SetString(text); }

    HDBFormViewCommand command;
    uint32_t title = 0, amount = 0, picture = 0;
};

TEST_F(HDBFormViewCommandTest, EveryMethodNameInAnyCaseReachesItsMethod)
{
    // Without a posted form the changing methods stop with code 14011. That answer shows the name
    // reached its method, while nothing in the database is touched.
    system.formPost = false;
    const struct {
        const char* name;
        std::string outcome;
    } rows[] = {
        {"IsNoWrapValue", "(null)"},
        {"IsNoWrapFieldName", "(null)"},
        {"GetTagClassName", "(null)"},
        {"CheckFieldLayoutID", "all"},
        {"RecordViewCSS", "(null)"},
        {"RecordViewPrintCSS", "(null)"},
        {"RecordEditCSS", "(null)"},
        {"Add", "code 14011"},
        {"Modify", "code 14011"},
        {"Copy", "code 14011"},
        {"Delete", "code 14011"},
        {"SetName", "code 14011"},
        {"MaxCellSize", "2"},
        {"IsRightmostField", "1"},
        {"AddField", "code 14011"},
        {"RemoveField", "code 14011"},
        {"Format", "code 14011"},
        {"AddCondFormat", "code 14011"},
        {"ModifyCondFormat", "code 14011"},
        {"DeleteCondFormat", "code 14011"},
        {"CopyCondFormat", "code 14011"},
        {"SetAccess", "code 14011"},
        {"SetFormatsFlag", "(null) SetComment"},
        {"SetFormats", "code 14011"},
        {"SetDivider", "code 14011"},
    };
    std::vector<DispatchRow> expected;
    for (const auto& row : rows)
        expected.push_back({row.name, -1});
    ExpectEveryRowFoundInAnyCase(command, expected);
    // Whatever the set-up left pending is written first, so the counts taken next can only be
    // moved by the calls in the loop.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    // "all" in the second and third arguments answers without a form view.
    const std::vector<HValue> arguments = {Text(""), Text("all"), Text("all")};
    // The same three arguments serve all rows: CheckFieldLayoutID takes the empty first one and
    // answers "all", MaxCellSize reads "all" in the second place, and IsRightmostField reads it in
    // the third.
    for (const auto& row : rows) {
        for (const std::string& name : NameSpellings(row.name)) {
            std::string got = Outcome(name.c_str(), {{"FIDS", "RNumber"}}, arguments);
            // SetFormatsFlag returns no value, so its answer alone looks like that of an unknown
            // name. The argument it leaves in the request is what tells the two apart. The
            // SetFormats row after it expects no such mark, so each call has to start with fresh
            // request arguments.
            if (GetRequestArgs().Find("SetComment"))
                got += " SetComment";
            EXPECT_EQ(got, row.outcome) << name;
        }
    }
    // An unknown name also answers "(null)", so the rows with that answer prove little here.
    // TheRecordPageMethodsAnswerInAnyCase calls those six methods again with arguments that give a
    // value or write output.
    EXPECT_EQ(Outcome("NoSuchMethod", {}), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBFormViewCommandTest, FormViewsAreAddedRenamedCopiedAndDeleted)
{
    const uint32_t id = AddFormView("Input");
    ASSERT_NE(FormView(id), nullptr);
    // A name can be used once only. The second Add with the same name is refused and returns no
    // id.
    EXPECT_EQ(Outcome("Add", {{"Name", "Input"}}), "code 13850");
    EXPECT_EQ(Outcome("SetName", {{"FVID", std::to_string(id)}, {"Name", "Entry"}}), "(null)");
    EXPECT_STREQ(FormView(id)->GetProperty("Name")->GetString(), "Entry");
    const std::string copy = Outcome("Copy", {{"FVID", std::to_string(id)}});
    ASSERT_NE(FormView(std::stoul(copy)), nullptr);
    // The copy cannot keep the name of its source, so it gets a number added: "Entry" becomes
    // "Entry - 1".
    EXPECT_STREQ(FormView(std::stoul(copy))->GetProperty("Name")->GetString(), "Entry - 1");
    // Form view 0 is no error for Copy: it answers "0", meaning nothing was copied, where an id of
    // 99999 gives code 501 in other methods.
    EXPECT_EQ(Outcome("Copy", {{"FVID", "0"}}), "0");
    EXPECT_EQ(Outcome("Delete", {{"FVID", std::to_string(id)}}), "(null)");
    EXPECT_EQ(FormView(id), nullptr);
}

TEST_F(HDBFormViewCommandTest, ModifySetsFieldsDividersItemsRowsAndLayout)
{
    // Modify replaces the whole layout with what the request sends. The steps below therefore
    // build on each other only through the form view's id, not through fields or dividers sent
    // earlier.
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id), t = std::to_string(title), a = std::to_string(amount);
    // The amount follows a divider, so it cannot share the divider's row.
    EXPECT_EQ(Outcome("Modify", {{"FVID", f}, {"AID", t}, {"AID", "d"}, {"AID", a}, {"Appose", a},
                                 {"RItem", "CTime"}, {"Layout", "0"}}),
              "(null)");
    // The "d" sent between the two fields has created a divider. Its new id stands in the stored
    // order where "d" was, giving title, divider, amount.
    const std::vector<uint32_t> dividers = Dividers(id);
    ASSERT_EQ(dividers.size(), 1u);
    EXPECT_EQ(Texts(GetFIDList(FormView(id))), (std::vector<std::string>{t, std::to_string(dividers[0]), a}));
    // The wish to share a row is dropped without an error: Modify answered "(null)" and still kept
    // the amount in its place in the order.
    EXPECT_TRUE(Texts(GetApposeFIDList(FormView(id))).empty());
    // An item sent as RItem is switched off and stored as 0; the next call sends it as AItem,
    // which turns it on again.
    EXPECT_EQ(FormView(id)->GetProperty("CTime")->GetInt(), 0);
    // Beside the title, the amount shares its row.
    EXPECT_EQ(Outcome("Modify", {{"FVID", f}, {"AID", t}, {"AID", a}, {"Appose", a}, {"AItem", "CTime"}}), "(null)");
    EXPECT_EQ(Texts(GetApposeFIDList(FormView(id))), (std::vector<std::string>{a}));
    EXPECT_NE(FormView(id)->GetProperty("CTime")->GetInt(), 0);
    // The second request had no "d", so the divider of the first one is deleted along with its
    // place in the order.
    EXPECT_TRUE(Dividers(id).empty());

    // No field sent empties the order; a required field refuses that.
    EXPECT_EQ(Outcome("Modify", {{"FVID", f}}), "(null)");
    EXPECT_TRUE(Texts(GetFIDList(FormView(id))).empty());
    // Only this property changes between the two identical requests. The empty order accepted a
    // moment ago is now refused with code 13851, because the title would be missing from it.
    FindField(inner, title)->SetProperty("Necessary", 1);
    EXPECT_EQ(Outcome("Modify", {{"FVID", f}}), "code 13851");
    EXPECT_EQ(Outcome("Modify", {{"FVID", "99999"}, {"AID", t}}), "code 501");
}

TEST_F(HDBFormViewCommandTest, FieldsAreAddedToAndRemovedFromTheChosenFormViews)
{
    const uint32_t first = AddFormView("First");
    const uint32_t second = AddFormView("Second");
    const std::string a = std::to_string(amount);
    // The 0 in the middle stands for no form view. It is passed over and does not stop the loop,
    // so the second form view after it still gets the field.
    EXPECT_EQ(Outcome("AddField", {{"FID", a}, {"AFVID", std::to_string(first)}, {"AFVID", "0"},
                                   {"AFVID", std::to_string(second)}}),
              "(null)");
    EXPECT_EQ(Texts(GetFIDList(FormView(first))), (std::vector<std::string>{a}));
    EXPECT_EQ(Texts(GetFIDList(FormView(second))), (std::vector<std::string>{a}));
    EXPECT_EQ(Outcome("RemoveField", {{"FID", a}, {"RFVID", std::to_string(second)}}), "(null)");
    EXPECT_TRUE(Texts(GetFIDList(FormView(second))).empty());
    EXPECT_EQ(Texts(GetFIDList(FormView(first))), (std::vector<std::string>{a}));
    // With no RFVID in the request no form view is chosen. The call succeeds and leaves the field
    // where it is.
    EXPECT_EQ(Outcome("RemoveField", {{"FID", a}}), "(null)");
    EXPECT_EQ(Texts(GetFIDList(FormView(first))), (std::vector<std::string>{a}));
    // A required field stays in every form view.
    FindField(inner, amount)->SetProperty("Necessary", 1);
    EXPECT_EQ(Outcome("RemoveField", {{"FID", a}, {"RFVID", std::to_string(first)}}), "code 13851");
    EXPECT_EQ(Texts(GetFIDList(FormView(first))), (std::vector<std::string>{a}));
}

TEST_F(HDBFormViewCommandTest, TheRecordPageUsesTheFirstLayoutTheUserMayUse)
{
    const uint32_t closed = AddFormView("Closed");
    const uint32_t open = AddFormView("Open");
    // Only the owner gets an entry in this form view's access list, and the same goes for the
    // "FieldLayout" list, which governs the layout called "all". The other user is thus shut out
    // of both and left with the form view "Open".
    Entry(Grant(FormView(closed), 0), owner, HDBBaseAccess::kAll);
    Entry(GetOrCreateAccessChild(GetOrCreateAllAccess(inner), "FieldLayout"), owner, HDBBaseAccess::kAll);
    As(second);
    const std::string o = std::to_string(open);
    // Without an argument the method searches: "Closed" was added first but is refused to this
    // user, so it moves on to "Open". With an argument it never falls back to another layout. A
    // refused one gives code 13852 and an unknown id gives code 501, and "all" is matched in any
    // case.
    const struct {
        std::vector<HValue> arguments;
        std::string outcome;
    } cases[] = {
        {{}, o},
        {{Text("all")}, "code 13852"},
        {{Text("ALL")}, "code 13852"},
        {{Int(closed)}, "code 13852"},
        {{Int(open)}, o},
        {{Int(99999)}, "code 501"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome("CheckFieldLayoutID", {}, c.arguments), c.outcome)
            << (c.arguments.empty() ? "" : c.arguments[0].GetString());
    As(owner);
    // The owner may use the "all" layout, and with no default set it comes before the form views.
    // The user without that right got "Open" from the same call.
    EXPECT_EQ(Outcome("CheckFieldLayoutID", {}, {}), "all");
    // The default form view comes first while the user may use it.
    GetDBDefault(inner)->SetFVID("", static_cast<int32_t>(closed));
    EXPECT_EQ(Outcome("CheckFieldLayoutID", {}, {}), std::to_string(closed));
    As(second);
    EXPECT_EQ(Outcome("CheckFieldLayoutID", {}, {}), o) << "closed to him: the first he may use";
    As(owner);
    Entry(Grant(FormView(open), 0), owner, HDBBaseAccess::kAll);
    As(second);
    // Nothing is left for this user: "all" and both form views are closed to him. The code differs
    // from 13852, which stands for one named layout being refused.
    EXPECT_EQ(Outcome("CheckFieldLayoutID", {}, {}), "code 13853");
}

TEST_F(HDBFormViewCommandTest, RowsAndCells)
{
    const uint32_t id = AddFormView("Input");
    const std::string t = std::to_string(title), a = std::to_string(amount);
    // The amount goes beside the title, so the form view has a single row with two fields. The
    // checks below compare this with "all", where every field has its own row.
    Outcome("Modify", {{"FVID", std::to_string(id)}, {"AID", t}, {"AID", a}, {"Appose", a}});
    // The size counts two cells for each field in the widest row: two fields side by side give 4,
    // and one field to a row gives 2.
    EXPECT_EQ(Outcome("MaxCellSize", {}, {Int(did), Int(id)}), "4");
    EXPECT_EQ(Outcome("MaxCellSize", {}, {Int(did), Text("All")}), "2");
    // The title has the amount to its right, so it answers 0 and the amount answers 1. In the
    // "all" layout the title is alone in its row and is therefore the rightmost.
    EXPECT_EQ(Outcome("IsRightmostField", {}, {Int(did), Int(title), Int(id), Int(0)}), "0");
    EXPECT_EQ(Outcome("IsRightmostField", {}, {Int(did), Int(amount), Int(id), Int(0)}), "1");
    EXPECT_EQ(Outcome("IsRightmostField", {}, {Int(did), Int(title), Text("all"), Int(0)}), "1");
}

TEST_F(HDBFormViewCommandTest, FormatsComeFromTheCellFormatForm)
{
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id);
    // The form view has no format entry for the title yet. Format creates it, and the lookup on
    // the next line would otherwise be null.
    EXPECT_EQ(Outcome("Format", {{"FVID", f}, {"FID", std::to_string(title)}, {"Align", "center"}}), "(null)");
    HTarget* entry = FormView(id)->FindFieldFormatByID(title);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetProperty("Align")->GetString(), "center");
    EXPECT_FALSE(entry->GetProperty("NoWrap")->IsEmpty()) << "no Wrap sent: no wrapping";
    EXPECT_EQ(Outcome("Format", {{"FVID", f}, {"FID", "CTime"}, {"Color", "#111111"}}), "(null)");
    // Items such as CTime have no field id. Format takes them by name, and their formats are kept
    // apart from the field entries, to be read with GetInfoFormat.
    ASSERT_NE(FormView(id)->GetInfoFormat(HDBFormView::kCTime), nullptr);
    EXPECT_STREQ(FormView(id)->GetInfoFormat(HDBFormView::kCTime)->GetProperty("Color")->GetString(), "#111111");
    EXPECT_EQ(Outcome("Format", {{"FVID", f}, {"FID", "99999"}}), "code 501");
    EXPECT_EQ(Outcome("Format", {{"FVID", "99999"}, {"FID", std::to_string(title)}}), "code 501");

    // One request sets the same values on every FIDS entry, and fields and named items may be
    // mixed in it.
    EXPECT_EQ(Outcome("SetFormats", {{"FVID", f}, {"FIDS", std::to_string(amount)}, {"FIDS", "MTime"},
                                     {"Size", "5"}}),
              "(null)");
    EXPECT_STREQ(FormView(id)->FindFieldFormatByID(amount)->GetProperty("Size")->GetString(), "5");
    EXPECT_STREQ(FormView(id)->GetInfoFormat(HDBFormView::kMTime)->GetProperty("Size")->GetString(), "5");
    // The values after a missing field are not taken.
    EXPECT_EQ(Outcome("SetFormats", {{"FVID", f}, {"FIDS", "99999"}, {"FIDS", std::to_string(picture)},
                                     {"Size", "6"}}),
              "code 501");
    EXPECT_EQ(FormView(id)->FindFieldFormatByID(picture), nullptr);
}

// Whatever colours and alignments a designer stored through the cell
// format and condition forms, the record pages' sheets stay rules of
// declarations inside their style element (read back by libxml2's HTML
// parser).
TEST_F(HDBFormViewCommandTest, HostileStoredColoursStayInsideTheirDeclarations)
{
    std::vector<std::string> hostile(std::begin(kHostileStyleTexts), std::end(kHostileStyleTexts));
    for (const char* more : {"red;}</style><script>alert(1)</script>", "#12345678", "'red'", "red\" onmouseover=\"x",
                             "red;background:url(javascript:alert(1))"})
        hostile.emplace_back(more);
    // The counter makes each form view's name new. Add refuses a name already in use, and the id
    // could not be read from that answer.
    int views = 0;
    // Puts one text into every colour and another into every alignment, for two fields and one
    // named item, and adds a condition format with the same colour. Each call gets a form view of
    // its own, so no setting carries over from the text before.
    const auto store = [&](const std::string& color, const std::string& align) {
        const uint32_t id = AddFormView(("Input " + std::to_string(++views)).c_str());
        const std::string f = std::to_string(id);
        for (const std::string& column : {std::to_string(title), std::to_string(amount), std::string("CTime")}) {
            EXPECT_EQ(Outcome("Format", {{"FVID", f}, {"FID", column}, {"Color", color}, {"BgColor", color},
                                         {"FieldNameColor", color}, {"FieldNameBgColor", color},
                                         {"CommentColor", color}, {"Align", align}, {"VAlign", align},
                                         {"FieldNameAlign", align}, {"FieldNameVAlign", align},
                                         {"CommentVAlign", align}, {"Size", "2"}}),
                      "(null)")
                << column;
        }
        const std::string condition =
            Outcome("AddCondFormat", {{"FVID", f}, {"FID", std::to_string(amount)}, {"Name", "Big"}, {"Value", "1"},
                                      {"Expr", "GE"}, {"BgColor", color}, {"Color", color}});
        // Only a match at position 0 counts as a refusal. A created condition answers with its id,
        // which is digits only.
        EXPECT_EQ(condition.rfind("code", 0), std::string::npos) << condition;
        return id;
    };
    // Writes fifteen sheets, five for each of the three columns, in a fixed order. Sheets with the
    // same index can therefore be compared between two form views.
    const auto sheets = [&](uint32_t id) {
        std::vector<std::string> out;
        const auto written = [&](const char* method, const std::vector<HValue>& arguments) {
            // The capture lives for one call only, so each entry holds the output of a single
            // sheet.
            CapturedOutput output;
            EXPECT_EQ(Outcome(method, {{"FVID", std::to_string(id)}}, arguments), "(null)") << method;
            out.push_back(output.Text());
        };
        for (const HValue& column : {Int(title), Int(amount), Text("CTime")}) {
            written("RecordViewCSS", {Int(id), column, Text("")});
            written("RecordViewCSS", {Int(id), column, Text("view")});
            written("RecordViewPrintCSS", {Int(id), column, Int(10), Int(1), Int(0)});
            written("RecordViewPrintCSS", {Int(id), column, Int(10), Int(0), Int(1)});
            written("RecordEditCSS", {Int(id), column});
        }
        return out;
    };
    // Takes one line end as one rule. The number found in the plain sheet is what the matching
    // sheet with a hostile text has to show.
    const auto rules = [](const std::string& sheet) {
        return static_cast<int>(std::count(sheet.begin(), sheet.end(), '\n'));
    };
    const std::vector<std::string> plain = sheets(store("#123456", "center"));
    // The plain colour has to appear in the first sheet. If nothing were written, the counts taken
    // from these sheets would be zero and the comparison below would mean nothing.
    ASSERT_NE(plain[0].find("#123456"), std::string::npos) << plain[0];
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        const std::vector<std::string> out = sheets(store(text, text));
        // This has to stop the test on failure, because the loop uses one index for both lists.
        ASSERT_EQ(out.size(), plain.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_TRUE(IsRuleSheet(out[i], rules(plain[i]))) << "sheet " << i;
            EXPECT_TRUE(StaysInsideStyleElement(out[i])) << "sheet " << i;
        }
    }
}

// A cell format or a divider is the form view's own change: the
// database's modification time stays.
TEST_F(HDBFormViewCommandTest, FormatsAndDividersLeaveTheDatabasesTime)
{
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id), t = std::to_string(title);
    Outcome("Modify", {{"FVID", f}, {"AID", t}, {"AID", "d"}});
    const std::string divider = std::to_string(Dividers(id)[0]);
    // Set after Add and Modify, so that any time they stored is overwritten. A call below that
    // touched the database's time would replace the 1000.
    inner->SetProperty("MTime", HValue().SetTimeStamp(1000));
    const Parameters calls[] = {
        {{"FVID", f}, {"FID", t}, {"Align", "center"}},
        {{"FVID", f}, {"FIDS", t}, {"FIDS", "CTime"}, {"Size", "3"}},
        {{"FVID", f}, {"FID", divider}, {"DividerType", "1"}, {"Memo", "m"}},
    };
    // Paired with the request of the same index above: the two arrays must keep the same order and
    // length.
    const char* methods[] = {"Format", "SetFormats", "SetDivider"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Outcome(methods[i], calls[i]), "(null)") << methods[i];
        EXPECT_EQ(inner->GetProperty("MTime")->GetTimeStamp(), 1000) << methods[i];
    }
}

TEST_F(HDBFormViewCommandTest, SetFormatsFlagMarksWhatAppliesToTheChosenItems)
{
    // Reads the flags in a fixed order and leaves out those that were not set. The compared text
    // thus also shows which flags are absent.
    const auto flags = [&](const Parameters& fids) {
        Outcome("SetFormatsFlag", fids);
        std::string out;
        for (const char* name : {"SetComment", "SetDateTimeFormat", "SetWrap", "SetFontSize", "SetFontColor",
                                 "SetFontStyle", "SetFontUnderLine", "SetThumbnail", "SetChop", "SetEnableRichText"})
            if (const HProperty* found = GetRequestArgs().Find(name))
                out += std::string(name) + "=" + found->GetValue().GetString() + " ";
        return out;
    };
    // In the expected values 1 means the setting applies to none of the chosen items, 2 that it
    // applies to all of them, and 3 that it applies to some. An image alone has a thumbnail (2)
    // but no wrapping (1). For the title with CTime, wrapping suits only the title and a date
    // format only CTime, so both give 3.
    EXPECT_EQ(flags({{"FIDS", std::to_string(picture)}}),
              "SetComment=2 SetDateTimeFormat=1 SetWrap=1 SetFontSize=1 SetFontColor=1 SetFontStyle=1 "
              "SetFontUnderLine=1 SetThumbnail=2 ");
    EXPECT_EQ(flags({{"FIDS", std::to_string(title)}, {"FIDS", "CTime"}}),
              "SetComment=3 SetDateTimeFormat=3 SetWrap=3 SetFontSize=2 SetFontColor=2 SetFontStyle=2 "
              "SetFontUnderLine=2 SetThumbnail=1 ");
    // No item is left after the skip, so no flag is set at all, not even to 1.
    EXPECT_EQ(flags({{"FIDS", "99999"}}), "") << "a missing field is skipped";
}

TEST_F(HDBFormViewCommandTest, ConditionFormatsOfAFormViewsEntries)
{
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id), a = std::to_string(amount);
    const std::string big = Outcome("AddCondFormat", {{"FVID", f}, {"FID", a}, {"Name", "Big"}, {"Value", "10"}});
    // Fetched only after the first AddCondFormat, which creates the field's entry. The same
    // pointer then serves for the checks after the copy and the deletion.
    HDBConditionFormats* list = GetFormViewFieldFormatConditions(did, id, amount);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetConditionFormat(std::stoul(big)), nullptr);
    EXPECT_EQ(Outcome("AddCondFormat", {{"FVID", f}, {"FID", a}, {"Name", "Big"}}), "code 13752");
    const std::string copy = Outcome("CopyCondFormat", {{"FVID", f}, {"FID", a}}, {Int(std::stoul(big))});
    EXPECT_STREQ(list->GetConditionFormat(std::stoul(copy))->GetName(), "Big - 1");
    // The condition's own name is "Big", and the wanted name belongs to the copy. Modify applies
    // the same rule of unique names as Add, so the copy must still exist at this point.
    EXPECT_EQ(Outcome("ModifyCondFormat", {{"FVID", f}, {"FID", a}, {"Name", "Big - 1"}, {"Value", "3"}},
                      {Int(std::stoul(big))}),
              "code 13752");
    EXPECT_EQ(Outcome("DeleteCondFormat", {{"FVID", f}, {"FID", a}}, {Int(std::stoul(copy))}), "(null)");
    EXPECT_EQ(list->GetConditionFormat(std::stoul(copy)), nullptr);
    // No format was ever stored for "Modifier" in this form view, so there is no condition list to
    // delete from.
    EXPECT_EQ(Outcome("DeleteCondFormat", {{"FVID", f}, {"FID", "Modifier"}}, {Int(1)}), "code 501");
}

TEST_F(HDBFormViewCommandTest, SetAccessReplacesTheChosenSettings)
{
    const uint32_t id = AddFormView("Input");
    // One request sets two targets: the form view with this id and, through "ALL", the
    // "FieldLayout" list of the database. The right of a single user is sent as a parameter named
    // by the user's id, here the owner with 15, while "All" with 0 leaves the others without any.
    EXPECT_EQ(Outcome("SetAccess", {{"FVIDs", std::to_string(id)}, {"FVIDs", "ALL"}, {"All", "0"},
                                    {std::to_string(owner->GetID()), "15"}}),
              "(null)");
    EXPECT_NE(FindAccess(FormView(id)), nullptr);
    EXPECT_NE(FindDBAccessChild(FindAllAccess(inner), "FieldLayout"), nullptr);
    As(second);
    EXPECT_EQ(Outcome("CheckFieldLayoutID", {}, {Int(id)}), "code 13852");
    EXPECT_EQ(Outcome("CheckFieldLayoutID", {}, {Text("all")}), "code 13852");
    As(owner);
    EXPECT_EQ(Outcome("SetAccess", {{"FVIDs", "99999"}}), "code 501");
}

TEST_F(HDBFormViewCommandTest, SetDividerChangesAnExistingDivider)
{
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id);
    // SetDivider does not create dividers, so one is made through Modify first.
    Outcome("Modify", {{"FVID", f}, {"AID", "d"}});
    ASSERT_EQ(Dividers(id).size(), 1u);
    const std::string divider = std::to_string(Dividers(id)[0]);
    EXPECT_EQ(Outcome("SetDivider", {{"FVID", f}, {"FID", divider}, {"DividerType", "1"}, {"Memo", "Notes"}}),
              "(null)");
    HObject* stored = FormView(id)->GetDividers()->GetByID(Dividers(id)[0]);
    EXPECT_EQ(stored->GetProperty("DividerType")->GetInt(), 1);
    EXPECT_STREQ(stored->GetProperty("Memo")->GetString(), "Notes");
    // Type 0 is a plain line: the memo stays as it was.
    EXPECT_EQ(Outcome("SetDivider", {{"FVID", f}, {"FID", divider}, {"DividerType", "0"}, {"Memo", "Other"}}),
              "(null)");
    // Looked up again by id after the call, so the checks read the divider as it is stored now.
    stored = FormView(id)->GetDividers()->GetByID(Dividers(id)[0]);
    EXPECT_EQ(stored->GetProperty("DividerType")->GetInt(), 0);
    EXPECT_STREQ(stored->GetProperty("Memo")->GetString(), "Notes");
    EXPECT_EQ(Outcome("SetDivider", {{"FVID", f}, {"FID", "99999"}, {"DividerType", "1"}}), "code 501");
    EXPECT_EQ(Outcome("SetDivider", {{"FVID", "99999"}, {"FID", divider}, {"DividerType", "1"}}), "code 501");
}

TEST_F(HDBFormViewCommandTest, WrappingAnswersFollowTheTypeAndTheEntry)
{
    const uint32_t id = AddFormView("Input");
    // The answers depend on the browser named by the request, so one is set for the whole test. A
    // second one takes its place near the end.
    UserAgent agent("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Text("all"), Int(amount)}), "1") << "a number never wraps";
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Text("all"), Int(title)}), "(null)") << "no form view decides";
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Text("all"), Text("CTime")}), "1");
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Text("all"), Text("Creator")}), "(null)");
    // The answer has three states: "1" for no wrapping, "0" for wrapping, and "(null)" when
    // nothing decides. The form view exists here but has no entry for the title, hence "(null)".
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Int(id), Int(title)}), "(null)") << "no entry";
    // Sending neither Wrap nor FieldNameWrap creates an entry that forbids both. The field's value
    // and its name then answer "1" until the later Format sends the two parameters.
    EXPECT_EQ(Outcome("Format", {{"FVID", std::to_string(id)}, {"FID", std::to_string(title)}}), "(null)");
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Int(id), Int(title)}), "1") << "no Wrap sent";
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Int(id), Int(title)}), "1");
    EXPECT_EQ(Outcome("Format", {{"FVID", std::to_string(id)}, {"FID", std::to_string(title)}, {"Wrap", "1"},
                                 {"FieldNameWrap", "1"}}),
              "(null)");
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Int(id), Int(title)}), "0");
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Int(id), Int(title)}), "0");
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Text(""), Int(title)}), "1");
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Int(99999), Int(title)}), "(null)");
    // The same number field that answered "1" above gives no answer for this older browser.
    UserAgent old("Mozilla/3.0 (X11; I; Linux)");
    EXPECT_EQ(Outcome("IsNoWrapValue", {}, {Text("all"), Int(amount)}), "(null)");
    EXPECT_EQ(Outcome("IsNoWrapFieldName", {}, {Text("all"), Int(amount)}), "(null)");
}

TEST_F(HDBFormViewCommandTest, TheValueClassNamesTheConditionTheRecordMeets)
{
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id), t = std::to_string(title);
    const std::string first = Outcome("AddCondFormat", {{"FVID", f}, {"FID", t}, {"Name", "A"}, {"Value", "x"},
                                                        {"Expr", "EQ"}});
    // The record holding "late" meets only this second condition. The class name must end in its
    // id, which shows that the search goes past a first condition that does not match.
    const std::string second = Outcome("AddCondFormat", {{"FVID", f}, {"FID", t}, {"Name", "B"}, {"Value", "late"},
                                                         {"Expr", "EQ"}});
    HDBRecord* late = NewRecordInDatabase(inner, 0);
    late->SetValue(title, HValue().SetString("late"));
    HDBRecord* other = NewRecordInDatabase(inner, 0);
    other->SetValue(title, HValue().SetString("other"));
    const auto object = [](HObject* o) { return HValue().SetObject(o); };
    EXPECT_EQ(Outcome("GetTagClassName", {}, {object(late), Int(title), object(FormView(id))}),
              "record-value-" + t + "-" + second);
    EXPECT_EQ(Outcome("GetTagClassName", {}, {object(other), Int(title), object(FormView(id))}), "record-value-" + t);
    // Without a form view no conditions are looked at. The same record gets the plain class name,
    // just as a record that meets none of them does.
    EXPECT_EQ(Outcome("GetTagClassName", {}, {object(late), Int(title), Int(0)}), "record-value-" + t);
    EXPECT_EQ(Outcome("GetTagClassName", {}, {object(late), Int(99999), object(FormView(id))}), "(null)");
    // A first argument that is not a record gives no class name, and neither does an unknown
    // field.
    EXPECT_EQ(Outcome("GetTagClassName", {}, {Int(1), Int(title), object(FormView(id))}), "(null)");
    EXPECT_NE(Outcome("GetTagClassName", {}, {object(late), Text("CTime"), Int(0)}), "(null)");
    (void)first;
}

TEST_F(HDBFormViewCommandTest, TheRecordPageMethodsAnswerInAnyCase)
{
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id), t = std::to_string(title);
    ASSERT_EQ(Outcome("Format", {{"FVID", f}, {"FID", t}, {"Color", "#abcdef"}}), "(null)");
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    UserAgent agent("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
    const struct {
        const char* name;
        std::vector<HValue> arguments;
        std::string answer;
        bool writes;
    } rows[] = {
        {"IsNoWrapValue", {Text("all"), Int(amount)}, "1", false},
        {"IsNoWrapFieldName", {Text("all"), Int(amount)}, "1", false},
        {"GetTagClassName", {HValue().SetObject(record), Int(title), Int(0)}, "record-value-" + t, false},
        {"RecordViewCSS", {Text(""), Int(title), Text("")}, "(null)", true},
        {"RecordViewPrintCSS", {Text(""), Int(title), Int(10), Int(1), Int(0)}, "(null)", true},
        {"RecordEditCSS", {Text(""), Int(title)}, "(null)", true},
    };
    for (const auto& row : rows) {
        std::vector<std::string> outputs;
        // The checks after the loop need three spellings for each name. All of them must give the
        // same answer and write the same text.
        for (const std::string& name : NameSpellings(row.name)) {
            CapturedOutput output;
            EXPECT_EQ(Outcome(name.c_str(), {{"FVID", f}}, row.arguments), row.answer) << name;
            outputs.push_back(output.Text());
        }
        EXPECT_EQ(outputs[0].empty(), !row.writes) << row.name;
        EXPECT_EQ(outputs[1], outputs[0]) << row.name;
        EXPECT_EQ(outputs[2], outputs[0]) << row.name;
    }
}

TEST_F(HDBFormViewCommandTest, StyleSheetsOfTheRecordPages)
{
    const uint32_t id = AddFormView("Input");
    const std::string f = std::to_string(id), t = std::to_string(title);
    Outcome("Format", {{"FVID", f}, {"FID", t}, {"Color", "#abcdef"}});
    const auto written = [&](const char* method, const std::vector<HValue>& arguments) {
        CapturedOutput output;
        EXPECT_EQ(Outcome(method, {{"FVID", f}}, arguments), "(null)") << method;
        return output.Text();
    };
    // The form view argument is empty, so the one in the request's FVID is used; the colour stored
    // for it by Format appears in the sheet.
    const std::string rules = written("RecordViewCSS", {Text(""), Int(title), Text("")});
    EXPECT_NE(rules.find("record-value-" + t), std::string::npos) << rules;
    EXPECT_NE(rules.find("#abcdef"), std::string::npos) << rules;
    EXPECT_NE(written("RecordViewPrintCSS", {Text(""), Int(title), Int(10), Int(1), Int(0)}), "");
    EXPECT_NE(written("RecordEditCSS", {Text(""), Int(title)}), "");
    // Nothing is written for an item that has no edit rules, nor for an unknown field in the view
    // sheet below. Both calls still answer "(null)".
    EXPECT_EQ(written("RecordEditCSS", {Text(""), Text("CTime")}), "");
    EXPECT_EQ(written("RecordViewCSS", {Text(""), Int(99999), Text("")}), "");
}

TEST_F(HDBFormViewCommandTest, OnlyTheDesignerChangesFormViewsAndOnlyWithTheFormKey)
{
    const uint32_t id = AddFormView("Existing");
    const std::string f = std::to_string(id), a = std::to_string(amount);
    // The divider and the condition are made in advance, because the operations that change them
    // need existing ids.
    Outcome("Modify", {{"FVID", f}, {"AID", "d"}});
    const std::string divider = std::to_string(Dividers(id)[0]);
    const HValue condition = Int(std::stoul(Outcome("AddCondFormat", {{"FVID", f}, {"FID", a}, {"Name", "Kept"}})));
    int added = 0;
    // The operation runs later, after this lambda has returned, so the method name, parameters and
    // arguments are captured by value. Each run adds DID to a fresh copy of the parameters;
    // otherwise a second run would send it twice.
    const auto run = [this](const char* method, Parameters parameters, std::vector<HValue> arguments = {}) {
        return DesignOperation{method, [this, method, parameters, arguments] {
                                   Parameters all = parameters;
                                   all.insert(all.begin(), {"DID", D()});
                                   Request(all);
                                   Call(command, method, arguments);
                               }};
    };
    // The order matters. The condition is modified and copied before it is deleted, the divider is
    // changed before Modify sends a layout without it, and Delete comes last because the others
    // need the form view.
    const std::vector<DesignOperation> operations = {
        {"Add",
         [&] {
             // The number makes the name new on every run, so that a repeated Add is not refused
             // for a name already in use.
             Request({{"DID", D()}, {"Name", "New " + std::to_string(++added)}});
             Call(command, "Add");
         }},
        run("SetName", {{"FVID", f}, {"Name", "Existing"}}),
        run("Copy", {{"FVID", f}}),
        run("AddField", {{"FID", a}, {"AFVID", f}}),
        run("RemoveField", {{"FID", a}, {"RFVID", f}}),
        run("Format", {{"FVID", f}, {"FID", a}, {"Size", "2"}}),
        run("SetFormats", {{"FVID", f}, {"FIDS", a}, {"Size", "2"}}),
        run("AddCondFormat", {{"FVID", f}, {"FID", a}, {"Name", "c"}}),
        run("ModifyCondFormat", {{"FVID", f}, {"FID", a}, {"Name", "Kept"}}, {condition}),
        run("CopyCondFormat", {{"FVID", f}, {"FID", a}}, {condition}),
        run("DeleteCondFormat", {{"FVID", f}, {"FID", a}}, {condition}),
        run("SetAccess", {{"FVIDs", f}, {"All", "15"}}),
        run("SetDivider", {{"FVID", f}, {"FID", divider}, {"DividerType", "0"}}),
        run("Modify", {{"FVID", f}, {"AID", a}}),
        run("Delete", {{"FVID", f}}),
    };
    ExpectFormKeyThenDesignRight(operations);
}

} // namespace
