// The record form's input per field type: the exact markup of each type, the
// value each mode shows, and hostile stored values read back through
// libxml2's HTML parser (a reader we did not write), which must build the
// same elements and attributes as for a harmless value and give the value
// back unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CapturedOutput.h"
#include "DBCommandTestSupport.h"
#include "HtmlFragmentCheck.h"
#include "ScopedTimeZone.h"
#include "QV/dbcommand/DBFieldInputHtml.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBRecord.h"
#include "TXTools/values/HDateTime.h"
#include "db/DBTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "script/ScriptVariables.h"

namespace {

// Replaces every occurrence of from and works on its own copy of text. With {F} as from and 12 as
// to, id="vn_fld{F}" becomes id="vn_fld12". from must not be empty, because an empty string is
// found at every position and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The next search starts behind the text just put in, so a replacement that contains the
    // searched text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Starts with a space so that it can follow a closing quote directly. Key code 13 is Enter; the
// handler returns false for it, which cancels the key press in the single-line inputs.
const char* const kNoEnter = " onKeyPress=\"return event.keyCode != 13;\"";

} // namespace

// Shared ground for the tests: Field and Options build a field, Record stores a value for it, and
// Write returns the markup as a string. The base class supplies the store, the users and the
// system state that the tests change.
class DBFieldInputHtmlTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the lines below use its users and its system
        // state.
        DBOneDatabaseTest::SetUp();
        As(owner);
        // 2023-11-15 07:13:20 in Tokyo.
        system.requestTime = 1700000000;
        // The expected icons start with /img/, which comes from this variable.
        SetVariable("IMG_PATH", HValue().SetString("/img"));
    }
    void TearDown() override
    {
        // Variables and request arguments are reached through free functions and not held by the
        // fixture, so they are emptied here lest a later test see them.
        SetVariable("IMG_PATH", HValue());
        GetRequestArgs().DeleteAll();
        DBOneDatabaseTest::TearDown();
    }

    // Makes a field of the given type and then applies the settings in the order listed. Without
    // settings the field keeps whatever NewField gives it.
    HDBField* Field(const char* type, std::initializer_list<std::pair<const char*, HValue>> settings = {})
    {
        HDBField* field = NewField(type);
        for (const auto& [name, value] : settings)
            field->SetProperty(name, value);
        return field;
    }
    static void Options(HObject* field, std::initializer_list<const char*> items)
    {
        // The result is used without a check, so the call has to deliver a list even for a field
        // that was made a moment ago.
        HVector* list = InterfaceOf<HVector>(GetChildObject(field, "Options", IFACE_VECTOR, "Items"));
        for (const char* item : items)
            list->Add(HValue().SetString(item));
    }
    // Makes a record that holds one value. Values are filed under the field's id, so the record
    // fits only the field it was made for.
    HDBRecord* Record(HDBField* field, const HValue& value)
    {
        auto* record = dynamic_cast<HDBRecord*>(store->CreateObject(HDBRecord::kClassName));
        record->Attach();
        InterfaceOf<HRecord>(record)->SetValue(field->GetID(), value);
        return record;
    }
    static void Parameter(const char* name, const HValue& value) { GetRequestArgs().Add(name)->GetValue() = value; }

    // WriteFieldInput returns nothing and writes to the output, so the text is collected here. An
    // empty argument stands for a call that passes no value of its own.
    std::string Write(HDBField* field, HObject* record, int32_t mode, const HValue& argument = HValue())
    {
        // Has to exist before the input is written and to be read before it goes out of scope.
        CapturedOutput output;
        WriteFieldInput(*field, record, mode, argument);
        return output.Text();
    }
    // The field's id as text, the way it stands in names and ids of the markup.
    static std::string F(HDBField* field) { return std::to_string(field->GetID()); }

    // The request time is 22:13:20 on 14 November in UTC, and only in Tokyo already the 15th.
    // Tests that expect 2023/11/15 depend on this zone. As a member it is in force before SetUp
    // runs.
    ScopedTimeZone zone{"Asia/Tokyo"};
    DBRequestHost host;
};

static HValue Text(const char* text)
{
    return HValue().SetString(text);
}

static HValue Int(int32_t n)
{
    return HValue().SetInt(n);
}

// Compares whole strings, so a changed space, quote or attribute order fails. The stored value is
// shown through kInputEdit in each row.
TEST_F(DBFieldInputHtmlTest, EachTypeWritesItsInputExactly)
{
    // The caption of the button beside the Date and DateTime text inputs; it is the "Now" in the
    // expected markup.
    Parameter("CurrentCaption", Text("Now"));
    // Made before the table because the Calc row refers to it by id and shows its name.
    HDBField* price = Field("Number", {{"Name", Text("Price")}});
    HDate march5 = HDate::None();
    march5.Set(2024, 3, 5);
    HDateTime march5At{march5, HTime::None()};
    march5At.time.Set(6, 7, 8, 0);
    // The expected text carries {F} where the field's id belongs, because the id is known only
    // after make has run.
    struct Case {
        const char* what;
        // A function and not a finished field, so each field is made when its row is run and the
        // table only describes it.
        std::function<HDBField*()> make;
        HValue stored;
        std::string expected;
    };
    // Some rows change the value on its way out. 1.5 with two decimals becomes 1.50. The line
    // break \r\n in a textarea becomes \n, and < becomes &lt;. The TimeSpan holds 86400 + 3600 +
    // 61 = 90061 seconds, which is 25 hours, 1 minute and 1 second; with only hours and minutes
    // switched on it shows 25 and 1.
    const Case cases[] = {
        {"String", [&] { return Field("String", {{"Size", Int(20)}, {"MaxLength", Int(50)}}); }, Text("abc"),
         std::string("<input type=text name=\"{F}\" id=\"vn_fld{F}\"") + kNoEnter +
             " size=\"20\" maxlength=\"50\" value=\"abc\">"},
        {"Image without sizes", [&] { return Field("Image"); }, Text("x.png"),
         std::string("<input type=text name=\"{F}\" id=\"vn_fld{F}\"") + kNoEnter + " value=\"x.png\">"},
        {"an unknown type as String", [&] { return Field("Nonsense"); }, Text("q"),
         std::string("<input type=text name=\"{F}\" id=\"vn_fld{F}\"") + kNoEnter + " value=\"q\">"},
        {"Text", [&] { return Field("Text", {{"Cols", Int(40)}, {"Rows", Int(5)}}); }, Text("a<b\r\nc"),
         "<textarea name={F} id=vn_editor{F} cols=\"40\" rows=\"5\" wrap=virtual>a&lt;b\nc</textarea>"},
        {"Number with a unit after it",
         [&] { return Field("Number", {{"Decimal", Int(2)}, {"Unit", Text("円")}}); }, HValue().SetReal(1.5),
         std::string("<input type=text name=\"{F}\" id=\"vn_fld{F}\"") + kNoEnter +
             " size=\"20\" maxlength=\"16\" value=\"1.50\">円"},
        {"Number with the unit first",
         [&] { return Field("Number", {{"Unit", Text("$")}, {"UnitPos", Int(1)}}); }, Int(7),
         std::string("$<input type=text name=\"{F}\" id=\"vn_fld{F}\"") + kNoEnter +
             " size=\"20\" maxlength=\"15\" value=\"7\">"},
        {"URL without alias", [&] { return Field("URL"); }, Text("http://example.com/"),
         std::string("<input type=text name=\"{F}\" id=\"vn_fld{F}\"") + kNoEnter + " value=\"http://example.com/\">"},
        {"Boolean checked", [&] { return Field("Boolean"); }, Int(1),
         "<input type=checkbox name=\"{F}\" id=\"vn_check{F}\" value=\"1\" checked>"},
        {"Boolean unchecked", [&] { return Field("Boolean"); }, Int(0),
         "<input type=checkbox name=\"{F}\" id=\"vn_check{F}\" value=\"1\">"},
        {"Radio",
         [&] {
             // Both buttons share one name, so the browser lets only one be chosen, while their
             // ids are numbered from 1 to give each label its target. The stored "b" equals the
             // second option, so that one is checked.
             HDBField* field = Field("Radio");
             Options(field, {"a", "b"});
             return field;
         },
         Text("b"),
         "<nobr class=\"inlineblockNobr\"><input type=radio name=\"{F}\" id=\"vn_radio{F}-1\" value=\"a\">"
         "<label for=\"vn_radio{F}-1\" onMouseOver=\"vn_labelOver(this)\" onMouseOut=\"vn_labelOut(this)\">a</label>"
         "</nobr>\n"
         "<nobr class=\"inlineblockNobr\"><input type=radio name=\"{F}\" id=\"vn_radio{F}-2\" value=\"b\" checked>"
         "<label for=\"vn_radio{F}-2\" onMouseOver=\"vn_labelOver(this)\" onMouseOut=\"vn_labelOut(this)\">b</label>"
         "</nobr>\n"},
        {"Select: the second of three stands first, none selected",
         [&] {
             // The stored value is written as an extra first option, followed by an empty one and
             // then the full list, so "y" appears twice. No option is marked as selected; a
             // browser then picks the first, which is the stored value.
             HDBField* field = Field("Select");
             Options(field, {"x", "y", "z"});
             return field;
         },
         Text("y"),
         "<select name={F} id=\"vn_fld{F}\">\n<option value=\"y\">y</option>\n<option value=\"\">--</option>\n"
         "<option value=\"x\">x</option>\n<option value=\"y\">y</option>\n<option value=\"z\">z</option>\n"
         "</select>"},
        {"CheckBoxList upright",
         [&] {
             // Unlike radio buttons, each box has a name of its own with the option's number,
             // {F}-1 and {F}-2, so several can be sent at once. This setting puts each box into
             // its own div.
             HDBField* field = Field("CheckBoxList", {{"VerticalDirection", Int(1)}});
             Options(field, {"p", "q"});
             return field;
         },
         Text("q"),
         "<div class=\"nobr\"><input type=checkbox name=\"{F}-1\" id=\"vn_checkbox{F}-1\" value=\"p\">"
         "<label for=\"vn_checkbox{F}-1\" onMouseOver=\"vn_labelOver(this)\" onMouseOut=\"vn_labelOut(this)\">p</label>"
         "</div>"
         "<div class=\"nobr\"><input type=checkbox name=\"{F}-2\" id=\"vn_checkbox{F}-2\" value=\"q\" checked>"
         "<label for=\"vn_checkbox{F}-2\" onMouseOver=\"vn_labelOver(this)\" onMouseOut=\"vn_labelOut(this)\">q</label>"
         "</div>"},
        {"Date as text", [&] { return Field("Date", {{"Text", Int(1)}}); }, HValue().SetDate(march5),
         std::string("<input type=text name=\"Text{F}\" size=25 maxlength=20 id=\"vn_fld{F}\"") + kNoEnter +
             " value=\"2024/3/5\">\n<input class=\"vr_stdButton\" type=\"button\" value=\"Now\""
             " onClick=\"currentDateText( null, this.form.Text{F} )\">\n"},
        {"DateTime as text with seconds", [&] { return Field("DateTime", {{"Text", Int(1)}, {"Second", Int(1)}}); },
         HValue().SetDateTime(march5At),
         std::string("<input type=text name=\"Text{F}\" size=25 maxlength=20 id=\"vn_fld{F}\"") + kNoEnter +
             " value=\"2024/3/5 06:07:08\">\n<input class=\"vr_stdButton\" type=\"button\" value=\"Now\""
             " onClick=\"currentDateTimeText( this.form.Text{F}, true )\"> (yyyy/mm/dd hh:mm:ss)\n\n"},
        {"TimeSpan in hours and minutes drops the second",
         [&] { return Field("TimeSpan", {{"UnitHour", Int(1)}, {"UnitMinute", Int(1)}}); }, Int(86400 + 3600 + 61),
         std::string("<input type=text name=\"{F}_Hour\" value=\"25\" id=\"vn_fldHour{F}\"") + kNoEnter +
             " size=\"10\" maxlength=\"6\">時間&nbsp;<input type=text name=\"{F}_Minute\" value=\"1\""
             " id=\"vn_fldMinute{F}\"" + kNoEnter + " size=\"10\" maxlength=\"8\">分&nbsp;"},
        {"Numbering of a stored record", [&] { return Field("Numbering", {{"Prefix", Text("A-")}}); }, Text("A-<12>"),
         "A-&lt;12&gt;"},
        {"Calc of a constant and a field",
         [&] {
             HDBField* field = Field("Calc");
             // The formula lives in a child object of the field and not in the field's own
             // properties.
             HObject* calc = GetChildObject(field, "Calc", IFACE_TARGET, "Object");
             calc->SetProperty("CalcType", "Operation");
             // One side is a constant and the other a field: a constant goes into Number1 or
             // Number2, a field's id into Operand1 or Operand2. The shown formula puts each in
             // parentheses, a field by its name, giving (2) × (Price). The stored 0 does not
             // appear.
             calc->SetProperty("Number1", "2");
             calc->SetProperty("Operand2", Int(static_cast<int32_t>(price->GetID())));
             calc->SetProperty("Operator", "Multi");
             return field;
         },
         Int(0),
         "<img border=\"0\" src=\"/img/vn_comment16.png\" title=\"(2) × (Price)\">"
         "<span title=\"(2) × (Price)\">[自動計算]</span>"},
        {"CountButton", [&] { return Field("CountButton"); }, Int(3),
         "<img border=\"0\" src=\"/img/vn_comment16.png\" title=\"3名\"><span title=\"3名\">[カウントボタン]</span>"},
        {"TimeCalc of a date field and a span constant",
         [&] {
             HDBField* due = Field("Date", {{"Name", Text("Due")}});
             HDBField* field = Field("TimeCalc");
             HObject* calc = GetOrCreateTimeCalculator(field);
             calc->SetProperty("CalcType", "Operation");
             calc->SetProperty("Operand1", Int(static_cast<int32_t>(due->GetID())));
             // A keyword in place of a field id says that the operand is a constant of this kind,
             // whose value then stands in Const2.
             calc->SetProperty("Operand2", "timespan");
             // 90061 seconds are 1 day, 1 hour, 1 minute and 1 second, shown as 1:01:01:01.
             calc->SetProperty("Const2", Int(86400 + 3600 + 60 + 1));
             calc->SetProperty("Operator", "Plus");
             return field;
         },
         HValue(),
         "<img border=\"0\" src=\"/img/vn_comment16.png\" title=\"(Due) ＋ (1:01:01:01)\">"
         "<span title=\"(Due) ＋ (1:01:01:01)\">[時間計算]</span>"},
        {"CurTimeCalc from now back to a date-time field",
         [&] {
             HDBField* start = Field("DateTime", {{"Name", Text("Start")}});
             HDBField* field = Field("CurTimeCalc");
             HObject* calc = GetOrCreateTimeCalculator(field);
             calc->SetProperty("CalcType", "Operation");
             // This keyword needs no constant beside it; it stands for the time of the request's
             // moment and is shown as 現在日時.
             calc->SetProperty("Operand1", "current");
             calc->SetProperty("Operand2", Int(static_cast<int32_t>(start->GetID())));
             calc->SetProperty("Operator", "Minus");
             return field;
         },
         HValue(),
         "<img border=\"0\" src=\"/img/vn_comment16.png\" title=\"(現在日時) － (Start)\">"
         "<span title=\"(現在日時) － (Start)\">[期間計算(現在日時)]</span>"},
        {"Relation writes nothing", [&] { return Field("Relation"); }, Text("x"), ""},
    };
    for (const Case& c : cases) {
        HDBField* field = c.make();
        // The field exists by now, so its id can be put into the expected text for {F}.
        EXPECT_EQ(Write(field, Record(field, c.stored), kInputEdit), Replace(c.expected, "{F}", F(field))) << c.what;
    }
}

// Checks which source wins when several could fill the input. The argument, the default, the
// record and the draft each hold a different text, so the shown text tells where it came from.
TEST_F(DBFieldInputHtmlTest, TheModeAndTheDraftChooseTheShownValue)
{
    struct Case {
        const char* what;
        int32_t mode;
        // When false the record is a null pointer, as for a record that does not exist yet.
        bool withRecord;
        // An empty text counts as no argument.
        const char* argument;
        // Sets the field's NotReuse, which matters in the reuse row: the argument "arg" is passed
        // over and the default "def" is shown.
        bool notReuse;
        bool draft;
        // The expected value attribute after parsing, not the raw markup.
        const char* shown;
    };
    // In the add rows a record holding "stored" is passed as well, yet its text is not shown: the
    // argument comes first and then the default. Editing without an argument is the row that shows
    // "stored". Editing without a record stays empty even though "arg" is given.
    const Case cases[] = {
        {"Add takes the argument", kInputAdd, true, "arg", false, false, "arg"},
        {"Add without an argument takes the default", kInputAdd, true, "", false, false, "def"},
        {"Pre is Add", kInputPre, false, "", false, false, "def"},
        {"editing without a record shows nothing", kInputEdit, false, "arg", false, false, ""},
        {"Reuse of a field not reused takes the default", kInputReuse, true, "arg", true, false, "def"},
        {"Reuse takes the argument", kInputReuse, true, "arg", false, false, "arg"},
        {"editing takes the argument", kInputEdit, true, "arg", false, false, "arg"},
        {"editing without an argument shows the record", kInputEdit, true, "", false, false, "stored"},
        {"a draft's record wins over everything", kInputAdd, true, "arg", false, true, "drafted"},
    };
    for (const Case& c : cases) {
        // A new field for each row keeps NotReuse from one row out of the next.
        HDBField* field = Field("String", {{"Default", Text("def")}});
        if (c.notReuse)
            field->SetProperty("NotReuse", 1);
        HDBRecord* record = c.withRecord ? Record(field, Text("stored")) : nullptr;
        HObject* draft = nullptr;
        if (c.draft) {
            draft = store->CreateObject("Object");
            // The draft owns its record, which no list holds.
            HObject* drafted = store->CreateObject(HDBRecord::kClassName);
            InterfaceOf<HRecord>(drafted)->SetValue(field->GetID(), Text("drafted"));
            ASSERT_EQ(draft->SetObject("Record", drafted), 1);
            // The draft takes two things, the object in the system state and the DR request
            // argument. Both are undone at the end of the round.
            system.draftObject = draft;
            Parameter("DR", Text("1"));
        }
        const HtmlFragment parsed = ParseHtmlFragment(Write(field, record, c.mode, Text(c.argument)));
        // Tells a missing value attribute from an empty one. The row that shows nothing expects an
        // attribute that is there and empty.
        std::string value = "(none)";
        for (const HtmlAttribute& attribute : parsed.attributes) {
            if (attribute.name == "value")
                value = attribute.value;
        }
        EXPECT_EQ(value, c.shown) << c.what;
        // The next row would otherwise still find this draft, and its text would win there too.
        system.draftObject = nullptr;
        GetRequestArgs().DeleteAll();
    }
}

// Covers what a field shows when there is no value to take over: the day of the request, the
// default, a placeholder for a number, or nothing.
TEST_F(DBFieldInputHtmlTest, NewRecordsTakeTheRequestDayAndDefaults)
{
    // Current asks for the request's day. The fixture's request time falls on 15 November 2023 in
    // its time zone.
    HDBField* date = Field("Date", {{"Text", Int(1)}, {"Current", Int(1)}});
    EXPECT_NE(Write(date, nullptr, kInputAdd).find(" value=\"2023/11/15\""), std::string::npos);
    // Without "Current" an empty value gives no date.
    date->RemoveProperty("Current");
    // Looks for a value that begins with 2, as a year such as 2023 would, so it does not depend on
    // a particular day.
    EXPECT_EQ(Write(date, nullptr, kInputAdd).find(" value=\"2"), std::string::npos);

    // The same field is written twice, first without a default and then with 1, so the default
    // alone accounts for the check mark.
    HDBField* flag = Field("Boolean");
    EXPECT_EQ(Write(flag, nullptr, kInputAdd).find("checked"), std::string::npos);
    flag->SetProperty("Default", 1);
    EXPECT_NE(Write(flag, nullptr, kInputAdd).find(" checked"), std::string::npos);

    // A record being added has no number of its own yet, so five stars stand in its place, even
    // though the record passed here holds "N1". The suffix is escaped like any other text. The
    // search starts at the stars and leaves the prefix open.
    HDBField* numbering = Field("Numbering", {{"Prefix", Text("N%Y-")}, {"Suffix", Text("<x>")}});
    const std::string fresh = Write(numbering, Record(numbering, Text("N1")), kInputAdd);
    EXPECT_NE(fresh.find("<b>*****</b>&lt;x&gt;"), std::string::npos) << fresh;

    // With this setting both boxes are checked though there is neither a record nor a Default.
    HDBField* boxes = Field("CheckBoxList", {{"DefaultCheckAll", Int(1)}});
    Options(boxes, {"a", "b"});
    const std::string all = Write(boxes, nullptr, kInputAdd);
    EXPECT_NE(all.find("value=\"a\" checked"), std::string::npos) << all;
    EXPECT_NE(all.find("value=\"b\" checked"), std::string::npos) << all;

    // A File field shows its files only when a record is edited.
    EXPECT_EQ(Write(Field("File"), nullptr, kInputAdd), "");
}

// The names of the selects and the arguments of the button's script have to agree, because the
// script finds the selects through the form's elements and the field's id.
TEST_F(DBFieldInputHtmlTest, DateAndTimeSelectsCarryTheFieldsNames)
{
    Parameter("CurrentCaption", Text("Now"));
    // Second adds the third select and makes the last argument of currentTime true.
    HDBField* time = Field("Time", {{"Second", Int(1)}});
    HTime noon = HTime::None();
    noon.Set(12, 30, 15, 0);
    const HtmlFragment parsed = ParseHtmlFragment(Write(time, Record(time, HValue().SetTime(noon)), kInputEdit));
    ASSERT_TRUE(parsed.parsed);
    std::vector<std::string> names;
    std::string onClick;
    for (const HtmlAttribute& attribute : parsed.attributes) {
        // Names are gathered in document order, so the comparison below also fixes the order of
        // hour, minute and second. They are joined to the id with a dot, while TimeSpan inputs use
        // an underscore.
        if (attribute.element == "select" && attribute.name == "name")
            names.push_back(attribute.value);
        // The markup spells it onClick; the HTML parser gives attribute names in lower case.
        if (attribute.name == "onclick")
            onClick = attribute.value;
    }
    const std::string fid = F(time);
    EXPECT_EQ(names, (std::vector<std::string>{fid + ".Hour", fid + ".Minute", fid + ".Second"}));
    EXPECT_EQ(onClick, "currentTime( null, this.form.elements, " + fid + ", true )");

    HDBField* date = Field("Date");
    // The record holds an empty value, and the calendar image is still offered. Its handler stands
    // in double quotes, so the quotes inside it are written as &quot;.
    std::string html = Write(date, Record(date, HValue()), kInputEdit);
    EXPECT_NE(html.find("<img align=\"absmiddle\" onClick=\"Display(&quot;fieldDate" + F(date) +
                        "&quot;)\" src=\"/img/calendarPicker16.png\">"),
              std::string::npos)
        << html;
    // With this request argument the calendar image goes away. The check looks for any image, not
    // just this one.
    Parameter("HideCalendarPichker", Text("1"));
    html = Write(date, Record(date, HValue()), kInputEdit);
    EXPECT_EQ(html.find("<img"), std::string::npos) << html;
}

// Three outcomes are told apart: a usable formula is shown, a broken one gives the warning, and a
// CalcType that is neither Sum nor Operation writes nothing.
TEST_F(DBFieldInputHtmlTest, BrokenCalcSettingsShowTheWarning)
{
    HDBField* text = Field("Text", {{"Name", Text("Memo")}});
    HDBField* number = Field("Number", {{"Name", Text("Qty")}});
    const std::string warning = "<font size=\"+1\"><b>設定を確認してください</b></font>";
    struct Case {
        const char* what;
        // Receives the settings object under a new Calc field and fills in only what the row is
        // about.
        std::function<void(HObject*)> set;
        std::string expected;
    };
    // Fills the SumFields list with field ids. A row that does not call this leaves the settings
    // without a list, which is a case of its own.
    const auto sumOf = [](HObject* calc, std::initializer_list<HDBField*> fields) {
        HVector* ids = InterfaceOf<HVector>(GetChildObject(calc, "SumFields", IFACE_VECTOR, "Items"));
        for (HDBField* field : fields)
            ids->Add(HValue().SetInt(static_cast<int32_t>(field->GetID())));
    };
    const Case cases[] = {
        {"a Sum over a Text field", [&](HObject* calc) { calc->SetProperty("CalcType", "Sum");
             sumOf(calc, {text}); },
         warning},
        {"a Sum without its list", [&](HObject* calc) { calc->SetProperty("CalcType", "Sum"); }, warning},
        {"an operation with an unknown operator",
         [&](HObject* calc) {
             // Both constants are valid here, so the warning can only come from the operator.
             calc->SetProperty("CalcType", "Operation");
             calc->SetProperty("Number1", "1");
             calc->SetProperty("Number2", "2");
             calc->SetProperty("Operator", "Pow");
         },
         warning},
        {"an operation on a Text field",
         [&](HObject* calc) {
             calc->SetProperty("CalcType", "Operation");
             // The operator and the other operand are usable; it is the type of this field that
             // spoils the formula.
             calc->SetProperty("Operand1", Int(static_cast<int32_t>(text->GetID())));
             calc->SetProperty("Number2", "2");
             calc->SetProperty("Operator", "Plus");
         },
         warning},
        {"a Sum of two Number fields",
         [&](HObject* calc) { calc->SetProperty("CalcType", "Sum");
             // The same field may be listed twice and is then named twice.
             sumOf(calc, {number, number}); },
         "<img border=\"0\" src=\"/img/vn_comment16.png\" title=\"(Qty) ＋ (Qty)\"><span title=\"(Qty) ＋ (Qty)\">"
         "[自動計算]</span>"},
        {"another kind writes nothing", [&](HObject* calc) { calc->SetProperty("CalcType", "Other"); }, ""},
    };
    for (const Case& c : cases) {
        HDBField* calc = Field("Calc");
        c.set(GetChildObject(calc, "Calc", IFACE_TARGET, "Object"));
        // No record is passed, as the formula comes from the field's settings alone.
        EXPECT_EQ(Write(calc, nullptr, kInputEdit), c.expected) << c.what;
    }
    // Nothing created the settings child here. That counts as broken, unlike a CalcType of another
    // kind.
    EXPECT_EQ(Write(Field("Calc"), nullptr, kInputEdit), warning) << "no settings at all";
}

namespace {

// The browser of the request for one scope.
class FormulaUserAgent {
public:
    // The last argument lets the new value replace one that is already set.
    explicit FormulaUserAgent(const char* agent) { setenv("HTTP_USER_AGENT", agent, 1); }
    // Leaves the variable unset, whatever it held before the object was made.
    ~FormulaUserAgent() { unsetenv("HTTP_USER_AGENT"); }
    // A copy would unset the variable when it ends, while the first object is still in scope.
    FormulaUserAgent(const FormulaUserAgent&) = delete;
    FormulaUserAgent& operator=(const FormulaUserAgent&) = delete;
};

} // namespace

// Each constant kind of a time calculation in its own format, the operand
// fields a time calculation takes, Sums of spans, and every broken setting
// shown as the warning.
TEST_F(DBFieldInputHtmlTest, TimeCalcFormulasNameTheirOperandsAndConstants)
{
    const std::string warning = "<font size=\"+1\"><b>設定を確認してください</b></font>";
    HDBField* due = Field("Date", {{"Name", Text("Due")}});
    HDBField* took = Field("TimeSpan", {{"Name", Text("Took")}});
    HDBField* memo = Field("Text", {{"Name", Text("Memo")}});
    // Is used below as an operand that is refused: a CurTimeCalc field cannot feed another time
    // calculation.
    HDBField* curTime = Field("CurTimeCalc", {{"Name", Text("Age")}});
    // A TimeCalc field of a span (a Sum) and one of a date.
    HDBField* spanCalc = Field("TimeCalc", {{"Name", Text("Total")}});
    // The sum lists only the TimeSpan field, so this calculation yields a span and its own formula
    // reads (Took).
    HObject* spanSettings = GetOrCreateTimeCalculator(spanCalc);
    spanSettings->SetProperty("CalcType", "Sum");
    InterfaceOf<HVector>(GetChildObject(spanSettings, "SumFields", IFACE_VECTOR, "Items"))
        ->Add(Int(static_cast<int32_t>(took->GetID())));
    // A date plus a span yields a date. This field is therefore accepted as an operand of an
    // operation but refused in a Sum, which takes spans.
    HDBField* dateCalc = Field("TimeCalc", {{"Name", Text("Next")}});
    HObject* dateSettings = GetOrCreateTimeCalculator(dateCalc);
    dateSettings->SetProperty("CalcType", "Operation");
    dateSettings->SetProperty("Operand1", Int(static_cast<int32_t>(due->GetID())));
    dateSettings->SetProperty("Operand2", Int(static_cast<int32_t>(took->GetID())));
    dateSettings->SetProperty("Operator", "Plus");

    HDate march5 = HDate::None();
    march5.Set(2024, 3, 5);
    HTime morning = HTime::None();
    morning.Set(6, 7, 8, 0);
    const auto id = [](HDBField* field) { return Int(static_cast<int32_t>(field->GetID())); };
    // The text is put in twice and not escaped, so the expected formulas must hold no character
    // that HTML would write differently.
    const auto note = [](const std::string& text) {
        return "<img border=\"0\" src=\"/img/vn_comment16.png\" title=\"" + text + "\"><span title=\"" + text +
               "\">[時間計算]</span>";
    };
    // An operand is either a field's id or a keyword that names the kind of constant beside it.
    // The text "1,2,3" as a datespan is shown as 1年2月3日, while "1,2" lacks a part and gives the
    // warning. The time 6:07:08 is shown as 6:07, without its seconds and without a leading zero.
    const struct {
        const char* what;
        // The constant is left empty where the operand is a field.
        HValue operand1, const1;
        const char* op;
        HValue operand2, const2;
        std::string expected;
    } operations[] = {
        {"date constant and datespan", Text("date"), HValue().SetDate(march5), "Plus", Text("datespan"), Text("1,2,3"),
         note("(2024/3/5) ＋ (1年2月3日)")},
        {"time constant without seconds", Text("time"), HValue().SetTime(morning), "Minus", id(took), HValue(),
         note("(6:07) － (Took)")},
        {"datetime constant without seconds", Text("DateTime"), HValue().SetDateTime(HDateTime{march5, morning}),
         "Minus", id(due), HValue(), note("(2024/3/5 6:07) － (Due)")},
        {"a TimeCalc field is an operand", id(dateCalc), HValue(), "Minus", id(due), HValue(),
         note("(Next) － (Due)")},
        {"a date constant that is no date", Text("date"), Int(5), "Plus", id(took), HValue(), warning},
        {"a span constant that is a text", id(due), HValue(), "Plus", Text("timespan"), Text("60"), warning},
        {"a datespan that is not three numbers", id(due), HValue(), "Plus", Text("datespan"), Text("1,2"), warning},
        {"an unknown keyword", Text("week"), Int(1), "Plus", id(took), HValue(), warning},
        {"a Text field", id(memo), HValue(), "Plus", id(took), HValue(), warning},
        {"a CurTimeCalc field", id(curTime), HValue(), "Plus", id(took), HValue(), warning},
        {"a missing field", Int(99999), HValue(), "Plus", id(took), HValue(), warning},
        {"an unknown operator", id(due), HValue(), "Pow", id(took), HValue(), warning},
    };
    // Each warning row spoils a single part of the operation and keeps the rest usable, so the
    // warning points to that part.
    for (const auto& c : operations) {
        HDBField* field = Field("TimeCalc");
        HObject* calc = GetOrCreateTimeCalculator(field);
        calc->SetProperty("CalcType", "Operation");
        calc->SetProperty("Operand1", c.operand1);
        calc->SetProperty("Const1", c.const1);
        calc->SetProperty("Operator", c.op);
        calc->SetProperty("Operand2", c.operand2);
        calc->SetProperty("Const2", c.const2);
        EXPECT_EQ(Write(field, nullptr, kInputEdit), c.expected) << c.what;
    }

    // An empty list and a list that does not exist differ: the first writes nothing, the second,
    // checked after this loop, gives the warning.
    const struct {
        const char* what;
        std::vector<HDBField*> summed;
        std::string expected;
    } sums[] = {
        {"a span and a span calculation", {took, spanCalc}, note("(Took) ＋ (Total)")},
        {"an empty list", {}, ""},
        {"a date calculation", {took, dateCalc}, warning},
        {"a Date field", {due}, warning},
    };
    for (const auto& c : sums) {
        HDBField* field = Field("TimeCalc");
        HObject* calc = GetOrCreateTimeCalculator(field);
        calc->SetProperty("CalcType", "Sum");
        HVector* ids = InterfaceOf<HVector>(GetChildObject(calc, "SumFields", IFACE_VECTOR, "Items"));
        // The names in the formula follow the order in which the ids are added.
        for (HDBField* summed : c.summed)
            ids->Add(id(summed));
        EXPECT_EQ(Write(field, nullptr, kInputEdit), c.expected) << c.what;
    }
    // Only CalcType is set, so there is no SumFields child at all.
    HDBField* listless = Field("TimeCalc");
    GetOrCreateTimeCalculator(listless)->SetProperty("CalcType", "Sum");
    EXPECT_EQ(Write(listless, nullptr, kInputEdit), warning) << "a Sum without its list";
    HDBField* other = Field("CurTimeCalc");
    GetOrCreateTimeCalculator(other)->SetProperty("CalcType", "Other");
    EXPECT_EQ(Write(other, nullptr, kInputEdit), "") << "another kind";
    EXPECT_EQ(Write(Field("TimeCalc"), nullptr, kInputEdit), warning) << "no settings at all";
    EXPECT_EQ(Write(Field("CurTimeCalc"), nullptr, kInputEdit), warning) << "no settings at all";

    // An old Netscape takes the image's tip from "alt".
    FormulaUserAgent agent("Mozilla/4.7 [en] (WinNT; I)");
    // The agent stays set until the test ends, so the checks that expect title on the image have
    // to come before it. Only the image changes; the span keeps its title.
    EXPECT_EQ(Write(spanCalc, nullptr, kInputEdit),
              "<img border=\"0\" src=\"/img/vn_comment16.png\" alt=\"(Took)\"><span title=\"(Took)\">[時間計算]</span>");
}

// Reads the options as three parts: the current value, if there is one, then the listed groups
// with their members, then the users listed singly.
TEST_F(DBFieldInputHtmlTest, UserFieldsListTheValueThenUsersAndGroups)
{
    HDBField* field = Field("User");
    // One list takes the ids of groups and of users alike.
    HVector* ids = InterfaceOf<HVector>(GetChildObject(field, "UIDs", IFACE_VECTOR, "Items"));
    // The casts bring the group and the user to one common type, which the braced list needs.
    for (HObject* listed : {static_cast<HObject*>(sales), static_cast<HObject*>(second)})
        ids->Add(Int(static_cast<int32_t>(listed->GetID())));
    // A group starts with an option that has an empty value and shows its name, and a dashed line
    // closes it. The user listed by himself follows after that line.
    const std::string users = "<option value=\"\">--</option>\n"
                              "<option value=\"\">--(sales)\n"
                              "<option value=\"member\" data-tx-combobox-yomi=\"\" data-tx-combobox-category=\"sales\">"
                              "member</option>\n"
                              "<option value=\"\">--------</option>\n"
                              "<option value=\"second\" data-tx-combobox-yomi=\"\">second</option>\n"
                              "</select>";
    const std::string head = "<select class=\"combobox\" name=" + F(field) + " id=\"vn_fld" + F(field) + "\">\n";
    // The record stores the user's name as text. It is repeated as the first option in the
    // category "default", without the yomi attribute that the listed users carry.
    EXPECT_EQ(Write(field, Record(field, Text("second")), kInputEdit),
              head + "<option value=\"second\" data-tx-combobox-category=\"default\">second</option>\n" + users);
    // A new record's default names a user by id.
    field->SetProperty("Default", Int(static_cast<int32_t>(second->GetID())));
    EXPECT_EQ(Write(field, nullptr, kInputAdd),
              head +
                  "<option value=\"second\" data-tx-combobox-yomi=\"\" data-tx-combobox-category=\"default\">second"
                  "</option>\n" +
                  users);
    // "login" is the signed-in user only when the field lists him.
    field->SetProperty("Default", "login");
    // The owner is signed in and is neither listed nor shown in the listed group, so no option is
    // put before the list.
    EXPECT_EQ(Write(field, nullptr, kInputAdd), head + users);
    // This user is not in the list himself but belongs to the listed group sales, and that is
    // enough. The call has to come before the next line, whose local string hides the fixture's
    // member of the same name.
    As(member);
    const std::string member = Write(field, nullptr, kInputAdd);
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // markup begins with the user's option.
    EXPECT_EQ(member.rfind(head + "<option value=\"member\"", 0), 0u) << member;
}

// Each stored file brings two inputs, one with its name and one to mark it for removal. Both names
// carry the field's id and the item's id, which keeps several files apart.
TEST_F(DBFieldInputHtmlTest, FileFieldsListTheStoredFilesWithARemovalBox)
{
    Parameter("DeleteCaption", Text("Remove"));
    HDBField* field = Field("File");
    // The value stays empty, because the files are kept in a separate list of items for the field.
    HDBRecord* record = Record(field, HValue());
    record->SetProperty("RNumber", 4);
    HObject* item = store->CreateObject("Object");
    ASSERT_EQ(GetFileItems(record, field->GetID(), true)->Add(item), 1);
    // The quote and the tag show that the name is escaped: the parser has to return exactly this
    // text.
    item->SetProperty("FileName", "a\"<b>.txt");
    item->SetProperty("Size", 2048);
    const std::string f = F(field), k = std::to_string(item->GetID());
    const std::string html = Write(field, record, kInputEdit);
    const HtmlFragment parsed = ParseHtmlFragment(html);
    ASSERT_TRUE(parsed.parsed);
    std::vector<std::string> found;
    for (const HtmlAttribute& attribute : parsed.attributes) {
        // Other attributes are left out, so what remains is a name and a value for each input, in
        // document order.
        if (attribute.element == "input" && (attribute.name == "name" || attribute.name == "value"))
            found.push_back(attribute.value);
    }
    // The removal box sends the item's id as its value, so the id stands both in its name and in
    // its value.
    EXPECT_EQ(found, (std::vector<std::string>{f + "_NAME_" + k, "a\"<b>.txt", f + "_DELETE_" + k, k})) << html;
    // These handlers end with a semicolon, which the labels of radio buttons and check boxes do
    // not have.
    EXPECT_NE(html.find("<label for=\"vn_delete" + f + "_" + k +
                        "\" onMouseOver=\"vn_labelOver(this);\" onMouseOut=\"vn_labelOut(this);\">Remove</label><br>\n"),
              std::string::npos)
        << html;
    // The file is not on disk here, so no size is shown.
    EXPECT_EQ(html.find("KB"), std::string::npos) << html;
    // The removal box starts out empty, so saving the form as it stands marks no file for removal.
    EXPECT_EQ(html.find(" checked"), std::string::npos) << html;
    // Adding a record shows no files.
    EXPECT_EQ(Write(field, record, kInputAdd), "");
}

// The two types share one layout and differ in the button's label and in the script function it
// calls.
TEST_F(DBFieldInputHtmlTest, ApplicationLinksOfferThePickerForTheirApplication)
{
    const struct {
        const char* type;
        const char* label;
        const char* picker;
    } cases[] = {
        {"AppAddress", "← アドレス帳から取り込む…", "openAddressSelectCompany"},
        {"AppFile", "← ファイル管理から取り込む…", "openFileSelect"},
    };
    for (const auto& c : cases) {
        HDBField* field = Field(c.type);
        const HtmlFragment parsed = ParseHtmlFragment(Write(field, Record(field, HValue()), kInputEdit));
        ASSERT_TRUE(parsed.parsed);
        // The first input holds the field's value and the last is the button. The table between
        // them is compared by its tags alone.
        EXPECT_EQ(parsed.elements, (std::vector<std::string>{"input", "table", "tr", "td", "div", "br", "td",
                                                             "div", "input"}))
            << c.type;
        std::vector<std::string> values;
        for (const HtmlAttribute& attribute : parsed.attributes) {
            if (attribute.name == "value" || attribute.name == "onclick" || attribute.name == "id")
                values.push_back(attribute.value);
        }
        // In document order: the id and the empty value of the field's input, then the button's
        // label and its script. The script first calls PreSubmitFile and then the picker, to which
        // it hands the fixture's did and the field's id.
        EXPECT_EQ(values, (std::vector<std::string>{"vn_fld" + F(field), "", c.label,
                                                    std::string("javascript:PreSubmitFile( this.form ); ") + c.picker +
                                                        "( " + std::to_string(did) + ", " + F(field) + " );"}))
            << c.type;
    }
}

// Each place a stored or requested text reaches: the parser must build the
// same tree as for a harmless text, and give the text back where it stands.
TEST_F(DBFieldInputHtmlTest, AFieldTheUserMayNotReadWritesNothing)
{
    HDBField* field = Field("String");
    HDBRecord* record = Record(field, Text("salary 900"));
    HDBAccess* access = GetOrCreateAccessChild(field, "Access");
    // The bits are cleared first and then one is given to the owner alone, so the user who signs
    // in below has none.
    access->SetAllBits(0);
    access->SetValue(owner->GetID(), HValue().SetInt(1));
    // Shows first that the value does appear for the owner. Without this, the empty results below
    // could have another cause.
    EXPECT_NE(Write(field, record, kInputEdit).find("salary 900"), std::string::npos);
    As(second);
    // The argument is held back as well, also for a new record: a reader without the right gets no
    // input at all, not an empty one.
    for (int32_t mode : {kInputEdit, kInputAdd, kInputReuse})
        EXPECT_EQ(Write(field, record, mode, Text("given")), "") << mode;
}

// A field's size settings are stored as the design form sent them, free
// text included: the input takes only their number, so a hostile setting
// adds no attribute or element and each size attribute holds digits only.
TEST_F(DBFieldInputHtmlTest, HostileSizeSettingsWriteOnlyTheirNumber)
{
    // Most begin with a number, which may be kept: "20' onfocus=..." may leave 20. One has no
    // leading number and one is negative, which must not bring a letter or a minus sign into the
    // attribute.
    const char* const hostile[] = {
        "20\"><script>alert(1)</script>", "20' onfocus='alert(1)", "20 onfocus=alert(1)", "expression(alert(1))",
        "-5\" x=\"", "20;}</style>",
    };
    const struct {
        const char* type;
        // The element that has to come first in the markup, which shows that the setting did not
        // break out in front of it.
        const char* element;
        std::vector<const char*> settings;
    } fields[] = {
        {"String", "input", {"Size", "MaxLength"}},
        {"Image", "input", {"Size", "MaxLength"}},
        {"Text", "textarea", {"Cols", "Rows"}},
        {"Date", "select", {"StartYear", "EndYear"}},
    };
    for (const auto& f : fields) {
        for (const char* text : hostile) {
            HDBField* field = Field(f.type);
            // Both settings of the field get the same text, so either place could let it through.
            for (const char* setting : f.settings)
                field->SetProperty(setting, text);
            const std::string html = Write(field, Record(field, Text("v")), kInputEdit);
            const HtmlFragment parsed = ParseHtmlFragment(html);
            ASSERT_TRUE(parsed.parsed) << f.type;
            // The test for an empty list avoids reading a first element that is not there; the
            // empty text then fails the comparison.
            EXPECT_EQ(parsed.elements.empty() ? "" : parsed.elements[0], f.element) << f.type << ": " << text;
            // Besides the field's own element only options, the button and the calendar image may
            // appear. A script element would fail here.
            for (const std::string& element : parsed.elements)
                EXPECT_TRUE(element == f.element || element == "option" || element == "input" || element == "img")
                    << f.type << ": " << text << " " << element;
            for (const HtmlAttribute& attribute : parsed.attributes) {
                // The fields write key press and click handlers themselves, so these two are
                // allowed. Any other handler, such as onfocus, must have come from the setting.
                EXPECT_FALSE(HtmlStartsWith(HtmlLower(attribute.name), "on") && attribute.name != "onKeyPress" &&
                             HtmlLower(attribute.name) != "onkeypress" && HtmlLower(attribute.name) != "onclick")
                    << f.type << ": " << text << " " << attribute.name;
                const std::string name = HtmlLower(attribute.name);
                // The minus sign of "-5" would fail here too, as only digits pass.
                if (name == "size" || name == "maxlength" || name == "cols" || name == "rows") {
                    EXPECT_EQ(attribute.value.find_first_not_of("0123456789"), std::string::npos)
                        << f.type << ": " << text << " " << name << "=" << attribute.value;
                }
            }
        }
    }
}

// Needs no expected markup. Each place is written once with a plain word, and that result is the
// pattern which the hostile texts must match in elements and attribute names.
TEST_F(DBFieldInputHtmlTest, HostileValuesStayValues)
{
    // Each text tries to leave a different surrounding: a double-quoted or single-quoted
    // attribute, a textarea, a select, or a label. The one with &lt; already looks escaped; unless
    // its ampersand is escaped again, the parser would turn it into a real bracket and the text
    // would not come back as it was.
    const char* const hostile[] = {
        "\"><script>alert(1)</script>",
        "' onfocus='alert(1)' x='",
        "</textarea><script>alert(2)</script>",
        "</select><img src=x onerror=alert(3)>",
        "&lt;b&gt; & \"q\" <!--",
        "</label></nobr><b>bold</b>",
    };
    struct Place {
        const char* what;
        // Writes the field with the text placed; answers the written HTML.
        std::function<std::string(const std::string&)> write;
    };
    const Place places[] = {
        {"String value", [&](const std::string& text) { HDBField* f = Field("String"); return Write(f, Record(f, Text(text.c_str())), kInputEdit); }},
        {"Text value", [&](const std::string& text) { HDBField* f = Field("Text"); return Write(f, Record(f, Text(text.c_str())), kInputEdit); }},
        {"Select stored value and option",
         [&](const std::string& text) {
             HDBField* f = Field("Select");
             // The text is both the stored value and the only option, so it stands in the extra
             // first option and in the list.
             Options(f, {text.c_str()});
             return Write(f, Record(f, Text(text.c_str())), kInputEdit);
         }},
        {"Radio option",
         [&](const std::string& text) {
             HDBField* f = Field("Radio");
             Options(f, {text.c_str()});
             return Write(f, Record(f, Text(text.c_str())), kInputEdit);
         }},
        {"CheckBoxList option",
         [&](const std::string& text) {
             HDBField* f = Field("CheckBoxList");
             // The option is the hostile part here; the stored value is empty, so no box matches
             // it.
             Options(f, {text.c_str()});
             return Write(f, Record(f, Text("")), kInputEdit);
         }},
        {"URL alias",
         [&](const std::string& text) {
             HDBField* f = Field("URL", {{"Alias", Int(1)}});
             HDBRecord* record = Record(f, Text(text.c_str()));
             // The link name is kept apart from the address as a hidden value. Giving both the
             // same text tests the two inputs in one go.
             SetHiddenValue(record, f->GetID(), Text(text.c_str()));
             return Write(f, record, kInputEdit);
         }},
        {"Number unit", [&](const std::string& text) { HDBField* f = Field("Number", {{"Unit", Text(text.c_str())}}); return Write(f, nullptr, kInputAdd); }},
        {"Numbering prefix", [&](const std::string& text) { HDBField* f = Field("Numbering", {{"Prefix", Text(text.c_str())}}); return Write(f, nullptr, kInputAdd); }},
        {"Date caption from the request",
         [&](const std::string& text) {
             // Parameters are added, not replaced, so the caption of the previous text has to go
             // first.
             GetRequestArgs().DeleteAll();
             Parameter("CurrentCaption", Text(text.c_str()));
             return Write(Field("Date", {{"Text", Int(1)}}), nullptr, kInputAdd);
         }},
        {"User group name",
         [&](const std::string& text) {
             // Renames the fixture's group itself. The name lasts until the next call, which sets
             // it again.
             sales->SetProperty("Name", text.c_str());
             HDBField* f = Field("User");
             HVector* ids = InterfaceOf<HVector>(GetChildObject(f, "UIDs", IFACE_VECTOR, "Items"));
             ids->Add(Int(static_cast<int32_t>(sales->GetID())));
             return Write(f, Record(f, Text(text.c_str())), kInputEdit);
         }},
        {"Calc operand field name",
         [&](const std::string& text) {
             // The operand's name reaches the title of the image and the title of the span, both
             // of them attributes.
             HDBField* operand = Field("Number", {{"Name", Text(text.c_str())}});
             HDBField* f = Field("Calc");
             HObject* calc = GetChildObject(f, "Calc", IFACE_TARGET, "Object");
             calc->SetProperty("CalcType", "Operation");
             calc->SetProperty("Operand1", Int(static_cast<int32_t>(operand->GetID())));
             calc->SetProperty("Number2", "2");
             calc->SetProperty("Operator", "Plus");
             return Write(f, nullptr, kInputEdit);
         }},
    };
    for (const Place& place : places) {
        const HtmlFragment harmless = ParseHtmlFragment(place.write("plain"));
        ASSERT_TRUE(harmless.parsed) << place.what;
        // Only names are collected. Values differ between two calls anyway, since the places make
        // a new field each time and its id is part of the markup.
        std::vector<std::string> harmlessNames;
        for (const HtmlAttribute& attribute : harmless.attributes)
            harmlessNames.push_back(attribute.element + "." + attribute.name);
        for (const char* text : hostile) {
            const HtmlFragment parsed = ParseHtmlFragment(place.write(text));
            EXPECT_EQ(parsed.elements, harmless.elements) << place.what << ": " << text;
            std::vector<std::string> names;
            // Searches for the text instead of comparing it, because it may stand inside more
            // text, such as the parentheses of a formula.
            bool found = parsed.text.find(text) != std::string::npos;
            for (const HtmlAttribute& attribute : parsed.attributes) {
                names.push_back(attribute.element + "." + attribute.name);
                found = found || attribute.value.find(text) != std::string::npos;
            }
            // The order counts too: an added, lost or moved attribute fails.
            EXPECT_EQ(names, harmlessNames) << place.what << ": " << text;
            // Guards against passing by dropping the text: it has to turn up unchanged somewhere.
            EXPECT_TRUE(found) << place.what << " lost " << text;
        }
    }
}

// A URL with a link name: the address input, then the name input with the
// record's kept name, or the default name for a new record and for a reuse
// the field refuses; an inline edit form labels both.
TEST_F(DBFieldInputHtmlTest, AURLWithALinkNameWritesBothInputs)
{
    // One Size serves both inputs, as the two expected texts below show.
    HDBField* link = Field("URL", {{"Alias", Int(1)}, {"DefaultAlias", Text("Home")}, {"Size", Int(30)}});
    const std::string address = std::string("<input type=text name=\"{F}\" id=\"vn_fld{F}\"") + kNoEnter +
                                " size=\"30\" value=\"{V}\">";
    // This input has no id, and a space follows it. {V}, {N} and {F} are filled in for each row.
    const std::string name =
        std::string("<input type=text name=\"{F}_Alias\"") + kNoEnter + " size=\"30\" value=\"{N}\"> ";
    const std::string labelURL = "<div class=\"inlineEditFormLabel\">URL</div>";
    const std::string labelName = "<div class=\"inlineEditFormLabel\">リンク名</div>";
    HDBRecord* stored = Record(link, Text("http://example.com/"));
    // The angle brackets show that the kept name is escaped, too.
    SetHiddenValue(stored, link->GetID(), Text("Example <site>"));
    const struct {
        const char* what;
        HObject* record;
        int32_t mode;
        bool notReuse;
        bool inlineForm;
        // Both texts are written as they stand in the markup, already escaped.
        const char* value;
        const char* name;
    } cases[] = {
        {"editing shows the kept name", stored, kInputEdit, false, false, "http://example.com/", "Example &lt;site&gt;"},
        {"a new record shows the default name", nullptr, kInputAdd, false, false, "", "Home"},
        {"a reuse keeps the name", stored, kInputReuse, false, false, "http://example.com/", "Example &lt;site&gt;"},
        {"a refused reuse shows the default", stored, kInputReuse, true, false, "", "Home"},
        {"an inline edit form labels both", stored, kInputEdit, false, true, "http://example.com/",
         "Example &lt;site&gt;"},
    };
    for (const auto& c : cases) {
        // Removes the Page argument of an earlier row, which would otherwise turn the labels on
        // for the rows after it.
        GetRequestArgs().DeleteAll();
        if (c.inlineForm)
            Parameter("Page", Text("ajaxdbinlineeditform"));
        // The rows share one field, so NotReuse is set or removed anew each time.
        if (c.notReuse)
            link->SetProperty("NotReuse", 1);
        else
            link->RemoveProperty("NotReuse");
        // In an inline edit form the second label takes the place of the line break between the
        // inputs.
        std::string expected = Replace(address, "{V}", c.value) + (c.inlineForm ? labelName : "<br>") +
                               Replace(name, "{N}", c.name);
        if (c.inlineForm)
            expected = labelURL + expected;
        EXPECT_EQ(Write(link, c.record, c.mode), Replace(expected, "{F}", F(link))) << c.what;
    }
}

// A rich text field leaves its plain value out while the record keeps the
// markup, unless the system turned rich texts off.
TEST_F(DBFieldInputHtmlTest, ARichTextLeavesThePlainValueToTheEditor)
{
    HDBField* memo = Field("Text", {{"RichEdit", Int(1)}});
    // The record holds the text twice, plain as its value and with markup as the hidden value. The
    // hidden one decides whether the textarea is left empty.
    HDBRecord* marked = Record(memo, Text("plain"));
    SetHiddenValue(marked, memo->GetID(), Text("<b>plain</b>"));
    // Has no markup kept, so its plain text is the only one there is and has to be shown.
    HDBRecord* bare = Record(memo, Text("only plain"));
    const std::string empty = "<textarea name={F} id=vn_editor{F} wrap=virtual></textarea>";
    const std::string plain = "<textarea name={F} id=vn_editor{F} wrap=virtual>{V}</textarea>";
    EXPECT_EQ(Write(memo, marked, kInputEdit), Replace(empty, "{F}", F(memo)));
    EXPECT_EQ(Write(memo, bare, kInputEdit), Replace(Replace(plain, "{V}", "only plain"), "{F}", F(memo)));
    // A refused reuse takes nothing from the record, so its markup no longer matters and the
    // default fills the textarea.
    memo->SetProperty("NotReuse", 1);
    memo->SetProperty("Default", "start");
    EXPECT_EQ(Write(memo, marked, kInputReuse), Replace(Replace(plain, "{V}", "start"), "{F}", F(memo)))
        << "a refused reuse shows the default";
    // Stands at the end because it changes the whole system, and the checks above need rich texts
    // switched on. The field still has NotReuse and a default, but editing shows the record's
    // "plain".
    HObject* config = GetChildObject(main.GetRoot(), "Config", IFACE_TARGET, "Object");
    config->SetProperty("DisableHtmlMsg", 1);
    EXPECT_EQ(Write(memo, marked, kInputEdit), Replace(Replace(plain, "{V}", "plain"), "{F}", F(memo)));
}

// The worker field of a task database offers the record's creator after
// the users and, to a user it lists or the creator, a button to take the
// task oneself.
TEST_F(DBFieldInputHtmlTest, ATaskWorkerFieldOffersTheCreatorAndOneself)
{
    HDBField* worker = Field("User");
    // Only one user is listed, so the owner can be offered only as the record's creator.
    InterfaceOf<HVector>(GetChildObject(worker, "UIDs", IFACE_VECTOR, "Items"))
        ->Add(Int(static_cast<int32_t>(second->GetID())));
    auto* taskRoot = InterfaceOf<HTarget>(GetChildObject(inner, "TaskRoot", IFACE_TARGET, "Object"));
    // The relation from the task root makes this field the worker field; its type is still the
    // plain User.
    ASSERT_EQ(taskRoot->AddRelation("Worker", worker, "TaskRoot", RELATION_PEER), 1);
    // The apostrophe tells two ways of escaping apart: it stays as it is in an option, but needs a
    // backslash inside the script's single-quoted text.
    owner->SetProperty("Name", "o'wner");
    owner->SetProperty("Yomi", "owner-yomi");
    Parameter("RegisterCaption", Text("Registrant"));
    Parameter("MySelfCaption", Text("Me"));
    HDBRecord* record = Record(worker, Text("second"));
    // Names the creator. It is the owner, who is also the user signed in at the start.
    record->SetProperty("UID", static_cast<int>(owner->GetID()));
    const std::string fid = F(worker);
    const std::string head = "<select class=\"combobox\" name=" + fid + " id=\"vn_fld" + fid + "\">\n"
                             "<option value=\"second\" data-tx-combobox-category=\"default\">second</option>\n"
                             "<option value=\"\">--</option>\n"
                             "<option value=\"second\" data-tx-combobox-yomi=\"\">second</option>\n";
    // The creator's option carries the request's caption twice, as its category and in parentheses
    // after the name.
    const std::string creator = "<option value=\"\">--</option>\n"
                                "<option value=\"o'wner\" data-tx-combobox-yomi=\"owner-yomi\""
                                " data-tx-combobox-category=\"Registrant\">o'wner(Registrant)</option>\n";
    // In the markup the second argument reads 'o\'wner', so the script receives the name o'wner.
    const std::string button = "<input class=\"vr_stdButton\" type=\"button\" value=\"Me\""
                               " onClick=\"setWorkerSelf('" + fid + "', 'o\\'wner');\">";
    // The creator is signed in.
    EXPECT_EQ(Write(worker, record, kInputEdit), head + creator + "</select>" + button);
    // Someone else, not listed: no button.
    As(member);
    // The creator's option stays, because it depends on the record and not on who is looking; only
    // the button goes.
    EXPECT_EQ(Write(worker, record, kInputEdit), head + creator + "</select>");
    // A reused record names no creator yet.
    EXPECT_EQ(Write(worker, record, kInputReuse), head + "</select>");
}
