// The table cells of the list columns: the exact cell markup around the
// value (class, id, nowrap, tt, extra class, condition classes), the
// column lists built for views, all fields and calendar views, the script
// methods, and hostile stored values and script arguments read back with
// libxml2's HTML parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "DBListColumnTestSupport.h"
#include "HtmlFragmentCheck.h"
#include "ThrownCode.h"

namespace {

// Builds the tag viewer collections from a view, from a field list and from a calendar view, and
// checks their columns, script methods and cells. Most tests list columns in the view, call Build,
// and run "View" on a column with the numbered record. The expected value inside a cell is taken
// from the column's own value viewer, so only the markup around it is spelled out here. The last
// test parses the cells as HTML instead of comparing text. The collections are shared, so a
// browser set in one case stays until it is set again.
class DBRecordTagViewerTest : public DBListColumnTest {};

TEST_F(DBRecordTagViewerTest, CellMarkup)
{
    // One field for each cause of different markup: a plain text, a number that must not wrap, a
    // text whose cell format forbids wrapping, and a text with a condition.
    HDBField* title = NewField("String");
    HDBField* amount = NewField("Number");
    HDBField* wrapped = NewField("String");
    HDBField* flagged = NewField("String");
    numbered->SetValue(title->GetID(), Str("Tea"));
    numbered->SetValue(amount->GetID(), Int(5));
    numbered->SetValue(wrapped->GetID(), Str("Long"));
    numbered->SetValue(flagged->GetID(), Str("hot"));
    // Set in this view's format of the field, so wrapped and title differ in their cells although
    // both are String fields.
    dynamic_cast<HTarget*>(GetChildObject(view->GetFieldFormat(wrapped), "Cell", IFACE_TARGET, "Object"))
        ->SetProperty("NoWrap", 1);
    HDBConditionFormat* hot = WhenEqual(flagged, "hot");
    // A matching condition adds its own ID to the field's class: field 12 with condition 3 gives
    // "record-value-12-3".
    const std::string hotClass = Cls(flagged) + "-" + std::to_string(hot->GetID());
    ShowColumns({Str("Creater"), Str("RNumber"), Id(title), Id(amount), Id(wrapped), Id(flagged)});
    // As the cases below show, either of the first two flags is enough for nowrap, and the third
    // puts tt around text values. With no flag set, neither is written.
    const HDBCellBrowser modern{true, false, false};
    const HDBCellBrowser explorer{false, true, false};
    const HDBCellBrowser macNetscape{true, false, true};
    const HDBCellBrowser old{};
    // Column 0 is the record number, 1 the creator, then the fields in order.
    const struct {
        const char* what;
        HDBCellBrowser browser;
        size_t column;
        // Null means the call passes the record alone. Otherwise the mode, a plain flag of 0 and
        // the extra class follow it.
        const char* mode;
        const char* extra;
        std::string start;
        std::string end;
    } cases[] = {
        {"text, old browser", old, 2, nullptr, nullptr,
         "<td class=\"" + Cls(title) + "\" id=\"" + Cls(title) + "" + n + "\">", "</td>\n"},
        {"text never wraps by its type", modern, 2, nullptr, nullptr,
         "<td class=\"" + Cls(title) + "\" id=\"" + Cls(title) + "" + n + "\">", "</td>\n"},
        {"number, Netscape 4 or later", modern, 3, nullptr, nullptr,
         "<td class=\"" + Cls(amount) + "\" id=\"" + Cls(amount) + "" + n + "\" nowrap>", "</td>\n"},
        {"number, Explorer 5", explorer, 3, nullptr, nullptr,
         "<td class=\"" + Cls(amount) + "\" id=\"" + Cls(amount) + "" + n + "\" nowrap>", "</td>\n"},
        {"number, old browser wraps", old, 3, nullptr, nullptr,
         "<td class=\"" + Cls(amount) + "\" id=\"" + Cls(amount) + "" + n + "\">", "</td>\n"},
        {"the cell format's NoWrap", modern, 4, nullptr, nullptr,
         "<td class=\"" + Cls(wrapped) + "\" id=\"" + Cls(wrapped) + "" + n + "\" nowrap>", "</td>\n"},
        {"the cell format's NoWrap, old browser", old, 4, nullptr, nullptr,
         "<td class=\"" + Cls(wrapped) + "\" id=\"" + Cls(wrapped) + "" + n + "\">", "</td>\n"},
        {"text on a Mac Netscape is tt", macNetscape, 2, nullptr, nullptr,
         "<td class=\"" + Cls(title) + "\" id=\"" + Cls(title) + "" + n + "\"><tt>", "</tt></td>\n"},
        {"a matching condition changes the class, not the id", old, 5, nullptr, nullptr,
         "<td class=\"" + hotClass + "\" id=\"" + Cls(flagged) + "" + n + "\">", "</td>\n"},
        {"extra class", old, 2, "", "mine",
         "<td class=\"" + Cls(title) + " mine\" id=\"" + Cls(title) + "" + n + "\">", "</td>\n"},
        {"mode 0 is the full cell", old, 2, "0", "mine",
         "<td class=\"" + Cls(title) + " mine\" id=\"" + Cls(title) + "" + n + "\">", "</td>\n"},
        {"mode 1 is the text cell, without the extra class", old, 2, "1", "mine",
         "<td class=\"" + Cls(title) + "\" id=\"" + Cls(title) + "" + n + "\">", "</td>\n"},
        {"record number", modern, 0, nullptr, nullptr,
         "<td class=\"record-value-number\" id=\"record-value-number" + n + "\" nowrap>", "</td>\n"},
        {"creator on a Mac Netscape", macNetscape, 1, nullptr, nullptr,
         "<td class=\"record-value-creator\" id=\"record-value-creator" + n + "\"><tt>", "</tt></td>\n"},
        {"creator never wraps by its kind", modern, 1, nullptr, nullptr,
         "<td class=\"record-value-creator\" id=\"record-value-creator" + n + "\">", "</td>\n"},
    };
    for (const auto& c : cases) {
        HDBRecordTagViewers& viewers = GetDBRecordTagViewers();
        // Set before Build, so that the columns are made for this case's browser.
        viewers.SetBrowser(c.browser);
        viewers.Build(view, true, 0);
        // Guards the indexes 0 to 5 used by the cases.
        ASSERT_EQ(viewers.GetCount(), 6) << c.what;
        HDBRecordTagViewer* column = viewers.GetAt(c.column);
        // Only the text "1" asks for the text form here; "0" and the empty text give the full
        // form. The record viewers differ, where a mode of 0 already means the text form.
        const bool text = c.mode && std::string(c.mode) == "1";
        const std::string value = text ? ShowText(column->GetValueViewer(), numbered)
                                       : Show(column->GetValueViewer(), numbered);
        std::string got;
        if (c.mode)
            got = Call(column, "View", {Object(numbered), Str(c.mode), Int(0), Str(c.extra)});
        else
            got = Call(column, "view", {Object(numbered)});
        EXPECT_EQ(got, c.start + value + c.end) << c.what;
    }
}

// Columns made without a browser set are written for the request's
// browser, as the program's binding tells it.
TEST_F(DBRecordTagViewerTest, WithoutABrowserSetTheCellsAreWrittenForTheRequestsBrowser)
{
    // A text field, because tt is written around texts and so tells the two browsers apart.
    HDBField* amount = NewField("String");
    numbered->SetValue(amount->GetID(), Str("5"));
    ShowColumns({Id(amount)});
    // Static, so that the source function below can read it without capturing anything.
    static HDBCellBrowser s_request;
    SetDBCellBrowserSource([] { return s_request; });
    const struct {
        HDBCellBrowser request;
        std::string start;
        std::string end;
    } cases[] = {
        {{}, "<td class=\"" + Cls(amount) + "\" id=\"" + Cls(amount) + n + "\">", "</td>\n"},
        {{true, false, true}, "<td class=\"" + Cls(amount) + "\" id=\"" + Cls(amount) + n + "\"><tt>", "</tt></td>\n"},
    };
    for (const auto& c : cases) {
        s_request = c.request;
        // A collection of its own with no SetBrowser call, so the only browser it can learn of is
        // the one the source returns.
        HDBRecordTagViewers viewers;
        viewers.Build(view, true, 0);
        ASSERT_EQ(viewers.GetCount(), 1);
        HDBRecordTagViewer* column = viewers.GetAt(0);
        EXPECT_EQ(Call(column, "View", {Object(numbered)}), c.start + Show(column->GetValueViewer(), numbered) + c.end);
        viewers.Clear();
    }
    // The source is global. Left in place, it would go on answering with this test's last browser
    // in later tests.
    SetDBCellBrowserSource(nullptr);
}

TEST_F(DBRecordTagViewerTest, ScriptMethods)
{
    HDBField* flagged = NewField("String");
    numbered->SetValue(flagged->GetID(), Str("hot"));
    HDBConditionFormat* hot = WhenEqual(flagged, "hot");
    ShowColumns({Str("MTime"), Id(flagged)});
    HDBRecordTagViewers& viewers = GetDBRecordTagViewers();
    viewers.Build(view, true, 0);
    ASSERT_EQ(viewers.GetCount(), 2);
    // Record info columns come before field columns, so MTime is 0 and the field is 1.
    HDBRecordTagViewer* info = viewers.GetAt(0);
    HDBRecordTagViewer* field = viewers.GetAt(1);

    const HValue* result = nullptr;
    // A field column answers with its numeric ID, an info column with its name as text, so a
    // caller has to look at the kind of value it gets.
    Call(field, "FieldID", {}, &result);
    EXPECT_EQ(result->GetInt(), static_cast<int32_t>(flagged->GetID()));
    Call(info, "FIELDID", {}, &result);
    EXPECT_STREQ(result->GetText(), "MTime");

    Call(field, "HitConditionFormat", {Object(numbered)}, &result);
    // The result is the very condition object made above, not a copy, hence the comparison of
    // pointers.
    EXPECT_EQ(result->GetObject(), hot);
    // The condition is tested against the record's present value, so the column needs no new Build
    // to stop matching.
    numbered->SetValue(flagged->GetID(), Str("cold"));
    Call(field, "HitConditionFormat", {Object(numbered)}, &result);
    EXPECT_EQ(result->GetObject(), nullptr);
    // An argument that is not a record is no error: nothing is written and the result is an empty
    // value.
    EXPECT_EQ(Call(field, "HitConditionFormat", {Str("not a record")}, &result), "");
    EXPECT_TRUE(result->IsEmpty());

    // ViewValue writes the bare value, without the td around it that View adds.
    EXPECT_EQ(Call(field, "ViewValue", {Object(numbered)}), "cold");
    EXPECT_EQ(Call(field, "View", {Str("not a record")}), "");
    EXPECT_EQ(Call(field, "Unknown", {Object(numbered)}, &result), "");
    EXPECT_TRUE(result->IsEmpty());

    // The plain flag is set from argument 2 only when there are three.
    Call(field, "View", {Object(numbered), Str(""), Int(1)});
    EXPECT_EQ(field->GetValueViewer()->IsPlain(), 1);
    // With two arguments the flag stays at 1 from the call before. It is state of the column's
    // value viewer and not of a single call.
    Call(field, "View", {Object(numbered), Str("")});
    EXPECT_EQ(field->GetValueViewer()->IsPlain(), 1);
    // A text that is no number counts as 0, so the flag goes from 1 back to 0.
    Call(field, "View", {Object(numbered), Str(""), Str("yes")});
    EXPECT_EQ(field->GetValueViewer()->IsPlain(), 0);
}

TEST_F(DBRecordTagViewerTest, ViewColumnsAndAllFields)
{
    HDBField* first = NewField("String");
    HDBField* gone = NewField("String");
    HDBField* hidden = NewField("String");
    HDBField* last = NewField("Number");
    const uint32_t goneID = gone->GetID();
    // Rights of 0 for everybody shut out the owner too, as the first Build below shows.
    Grant(hidden, 0);
    // The names and IDs are mixed and out of order on purpose, to tell the fixed order of the info
    // columns from the listed order of the fields.
    ShowColumns({Str("MTime"), Id(last), Str("RNumber"), HValue().SetInt(static_cast<int32_t>(goneID)), Id(hidden),
                 Str("Modifier"), Id(first), Str("CTime"), Str("Creater")});
    // Removed only after its ID was listed, so the view still holds an ID with no field behind it.
    // Build has to pass over it, with or without the check of rights.
    ASSERT_EQ(fields->Remove(gone), 1);
    ASSERT_EQ(FindField(inner, goneID), nullptr);

    HDBRecordTagViewers& viewers = GetDBRecordTagViewers();
    // Info columns come in this order whatever the view lists: MTime was added first but is
    // written fourth.
    const std::string infos = "record-value-number record-value-create-time record-value-creator "
                              "record-value-modify-time record-value-modifier";
    viewers.Build(view, true, 0);
    EXPECT_EQ(Columns(viewers), infos + " " + Cls(last) + " " + Cls(first)) << "no one may read the hidden field";

    As(second);
    viewers.Build(view, true, 0);
    EXPECT_EQ(Columns(viewers), infos + " " + Cls(last) + " " + Cls(first));
    // With false, Build does not ask whether the user may read a field, so the hidden one gets a
    // column in its listed place.
    viewers.Build(view, false, 0);
    ASSERT_EQ(Columns(viewers), infos + " " + Cls(last) + " " + Cls(hidden) + " " + Cls(first));
    numbered->SetValue(hidden->GetID(), Str("secret"));
    // Five info columns take 0 to 4 and last takes 5, so 6 is the hidden field. Having a column
    // does not reveal the value, because the right to read is checked again when the cell is
    // written.
    const std::string cell = Call(viewers.GetAt(6), "View", {Object(numbered)});
    EXPECT_EQ(cell.find("secret"), std::string::npos) << cell;

    // Built from the field collection, the columns follow the order in which the fields were added
    // and not the view's list, and there are no info columns.
    viewers.BuildFromFields(fields, true);
    EXPECT_EQ(Columns(viewers), Cls(first) + " " + Cls(last));
    viewers.BuildFromFields(fields, false);
    EXPECT_EQ(Columns(viewers), Cls(first) + " " + Cls(hidden) + " " + Cls(last));
    EXPECT_EQ(viewers.GetAt(0)->GetView(), nullptr);

    EXPECT_EQ(InterfaceOf<HCollection>(&viewers), static_cast<HCollection*>(&viewers));
    EXPECT_EQ(viewers.GetInterface(IFACE_TARGET), nullptr);
    HIterator* walk = viewers.GetIterator();
    // Uses up the three columns of the last build. One more GetNext throws code 1 instead of
    // returning null.
    for (int i = 0; i < 3; ++i)
        walk->GetNext();
    EXPECT_EQ(walk->HasNext(), 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { walk->GetNext(); }), 1);
    viewers.Clear();
    EXPECT_EQ(viewers.GetIterator()->HasNext(), 0);
}

TEST_F(DBRecordTagViewerTest, CalendarKeyColumnComesFirstOnce)
{
    HDBField* day = NewField("Date");
    HDBField* title = NewField("String");
    const uint32_t dayID = day->GetID();
    // The date field is listed after the title, so a build that only kept the listed order would
    // not put it first.
    ShowColumns({Id(title), Str("CTime"), Id(day), Str("MTime"), Str("RNumber")});
    HDBCalendarRecordTagViewers& calendar = GetDBCalendarRecordTagViewers();
    const std::string created = "record-value-create-time";
    const std::string modified = "record-value-modify-time";
    const std::string number = "record-value-number";
    const struct {
        const char* what;
        HValue key;
        std::string columns;
        // The kind is 2 for the creation time and 4 for the modification time, both with a field
        // ID of 0. A date field has kind 0 and its own ID, so the two numbers must be read
        // together.
        uint32_t kind;
        uint32_t fid;
    } cases[] = {
        {"no key: the creation time", HValue(),
         created + " " + number + " " + modified + " " + Cls(title) + " " + Cls(day), 2, 0},
        {"the modification time", Str("MTime"),
         modified + " " + number + " " + created + " " + Cls(title) + " " + Cls(day), 4, 0},
        {"a date field", Id(day), Cls(day) + " " + number + " " + created + " " + modified + " " + Cls(title), 0,
         dayID},
    };
    for (const auto& c : cases) {
        // An empty value takes the key away again, and Build then falls back on the creation time.
        view->SetProperty("DateFID", c.key);
        calendar.Build(view, true, 0);
        // The key moves to the front and is left out at its usual place. Keyed on MTime, the order
        // is modified, number, created, title, day.
        EXPECT_EQ(Columns(calendar), c.columns) << c.what;
        EXPECT_EQ(calendar.GetKeyKind(), c.kind) << c.what;
        EXPECT_EQ(calendar.GetKeyFieldID(), c.fid) << c.what;
    }

    // Keyed on a date field that was deleted: the creation time, once.
    view->SetProperty("DateFID", Id(day));
    // The view keeps the ID of the removed field as its key. Build must notice that the field is
    // gone and report field ID 0, not the old ID.
    ASSERT_EQ(fields->Remove(day), 1);
    calendar.Build(view, true, 0);
    EXPECT_EQ(Columns(calendar), created + " " + number + " " + modified + " " + Cls(title));
    EXPECT_EQ(calendar.GetKeyKind(), 2u);
    EXPECT_EQ(calendar.GetKeyFieldID(), 0u);

    // Changes nothing: the four columns are those of the Build before, namely created, number,
    // modified and title.
    calendar.BuildFromFields(fields, true);
    EXPECT_EQ(calendar.GetCount(), 4) << "a calendar is built from its view only";
}

// Hostile stored values and script arguments: the cell holds only the
// table cell the viewer writes and what the value viewers write, and the
// extra class reads back as given.
TEST_F(DBRecordTagViewerTest, HostileValuesAndArgumentsStayInsideTheCell)
{
    // Each text tries another way out of its place: a new element, a closing quote of either kind,
    // a closing table, a script URL, ready-made entities, and comment or CDATA marks.
    const char* const hostile[] = {
        "<script>alert(1)</script>",
        "\"><img src=x onerror=alert(1)>",
        "' onmouseover='alert(1)",
        "x\" onclick=\"alert(1)",
        "</td></tr></table><iframe src=//evil.example>",
        "javascript:alert(1)",
        "&quot; style=&quot;x",
        "-->\x3c!--<![CDATA[x]]>",
    };
    HDBField* text = NewField("Text");
    HDBField* link = NewField("URL");
    HDBField* flagged = NewField("String");
    ShowColumns({Str("RNumber"), Id(text), Id(link), Id(flagged)});
    // Starts from what the value viewers may write and adds only the three attributes of the cell
    // itself. Anything else found in a cell must have come from the data.
    std::set<std::pair<std::string, std::string>> allowed = kViewerAttributes;
    allowed.insert({{"td", "class"}, {"td", "id"}, {"td", "nowrap"}});
    std::set<std::string> elements = kViewerElements;
    elements.insert({"table", "tbody", "tr", "td", "tt"});
    for (const char* value : hostile) {
        // Makes the flagged column match, so its class carries a condition ID as well. Conditions
        // of earlier rounds remain, but they compare with other texts and do not match this one.
        WhenEqual(flagged, value);
        for (HDBField* field : {text, link, flagged})
            numbered->SetValue(field->GetID(), Str(value));
        HDBRecordTagViewers& viewers = GetDBRecordTagViewers();
        // This browser gets both nowrap and tt, so the fullest form of the cell is parsed.
        viewers.SetBrowser({true, false, true});
        viewers.Build(view, true, 0);
        for (size_t i = 0; i < static_cast<size_t>(viewers.GetCount()); ++i) {
            // The empty mode writes the full cell with the extra class, "1" the text cell without
            // it.
            for (const char* mode : {"", "1"}) {
                HDBRecordTagViewer* column = viewers.GetAt(i);
                const std::string cell =
                    Call(column, "View", {Object(numbered), Str(mode), Int(0), Str(value)});
                // A td has its place only in a table row, so the cell is wrapped before it is
                // parsed.
                const HtmlFragment read = ParseHtmlFragment("<table><tr>" + cell + "</tr></table>");
                ASSERT_TRUE(read.parsed) << cell;
                for (const std::string& element : read.elements)
                    EXPECT_TRUE(elements.count(HtmlLower(element))) << element << " in " << cell;
                int cells = 0;
                for (const HtmlAttribute& attribute : read.attributes) {
                    EXPECT_TRUE(allowed.count({HtmlLower(attribute.element), HtmlLower(attribute.name)}))
                        << attribute.element << "." << attribute.name << " in " << cell;
                    if (attribute.element == "td" && attribute.name == "class") {
                        ++cells;
                        // The parser decodes entities, so the attribute must read back as the
                        // exact text passed in. A text that already holds &quot; comes back
                        // unchanged only if its ampersand was escaped too.
                        const std::string expected = std::string(column->GetCSSClass(numbered)) +
                                                     (*mode ? "" : std::string(" ") + value);
                        EXPECT_EQ(attribute.value, expected) << cell;
                    }
                    if (attribute.element == "td" && attribute.name == "id") {
                        // The id is built from the column's class and the record number, so
                        // neither a matching condition nor the extra class shows up in it.
                        EXPECT_EQ(attribute.value, std::string(column->GetColumnCSSClass()) + n);
                    }
                }
                // Exactly one class attribute on a td, and one td in all: the value neither closed
                // the cell early nor opened another.
                EXPECT_EQ(cells, 1) << cell;
                EXPECT_EQ(std::count(read.elements.begin(), read.elements.end(), "td"), 1) << cell;
            }
        }
    }
}

} // namespace
