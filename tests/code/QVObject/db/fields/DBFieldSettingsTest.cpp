// The settings a field takes from the edit page: a table of refused
// settings with their error codes (each leaving the field's earlier
// settings of that kind), what each type stores, the numbering start
// rule, time units, count-button labels and the lookup link to a relation
// of another database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ThrownCode.h"
#include "ValueMakers.h"
#include "db/DBFieldTestSupport.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/fields/DBFieldLists.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"

namespace {

using Params = std::vector<std::pair<std::string, HValue>>;
using T = HDBFieldDefs;

// Fixture that feeds name and value pairs to ApplyFieldSettings the way a submitted form would.
// Apply is the single way in for the settings; Refusal runs the same path but hands back the code
// of the exception. The members it uses without declaring them, such as did, fields, inner, store
// and owner, come from the base fixture.
class DBFieldSettingsTest : public DBFieldsTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because As(owner) already relies on state that this class
        // does not set up itself.
        DBFieldsTest::SetUp();
        As(owner);
    }
    void Apply(HDBField* field, int32_t type, const Params& params)
    {
        // The form is built anew on each call, so a parameter missing from the list is absent from
        // the form and not left over from an earlier Apply. Values keep their tag: the text "1"
        // and the integer 1 reach the settings code as different things, and a numbering start is
        // refused as text.
        HProperties form;
        for (const auto& [name, value] : params)
            form.Add(name.c_str())->GetValue() = value;
        ApplyFieldSettings(did, fields, field, type, form);
    }
    int Refusal(HDBField* field, int32_t type, const Params& params)
    {
        // Only HToolsException is asked for, so the numbers compared in the tests are the codes
        // carried by that type.
        return ThrownCode<HToolsException>([&] { Apply(field, type, params); });
    }
    static std::vector<std::string> Items(HObject* list)
    {
        std::vector<std::string> items;
        auto* vector = InterfaceOf<HVector>(list);
        // The null check makes a missing or unsuitable list come back as an empty result, so the
        // caller sees a failed comparison and not a crash.
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
            items.emplace_back(vector->GetAt(i)->GetString());
        return items;
    }
};

// Walks a table of bad forms, one fresh field per row, and compares the code thrown by each with
// the expected one.
TEST_F(DBFieldSettingsTest, RefusedSettingsThrowTheirCodes)
{
    // This field has to exist before the loop, as the first row tries to give another field the
    // same name and expects 13717.
    NewField("Taken", "String");
    // Each row carries little more than what trips one rule. For example Max 1.234 with Decimal 2
    // has one decimal too many (13710), Min 10 with Max 5 is an inverted range (13712), and 4 Div
    // 0 is a constant division by zero (13861). 2024/2/30 fails as a date (13866), while the valid
    // 2024/2/3 gets past that check and fails on the missing or malformed time span (13867).
    const struct {
        int32_t type;
        // A row that tests the name itself must put Name first, because the loop looks only at the
        // front entry to decide whether to add one.
        Params params;
        int code;
    } cases[] = {
        {T::kString, {{"Name", TextValue("Taken")}}, 13717},
        {T::kString, {{"Name", TextValue("\xff\xfe")}}, 10204},
        {T::kString, {{"Size", TextValue("wide")}}, 13703},
        {T::kString, {{"MaxLength", TextValue("1.5")}}, 13704},
        {T::kNumber, {{"Decimal", IntegerValue(11)}}, 13714},
        {T::kNumber, {{"Decimal", IntegerValue(-1)}}, 13714},
        {T::kNumber, {{"Min", TextValue("ten")}}, 13711},
        {T::kNumber, {{"Max", TextValue("1.234")}, {"Decimal", IntegerValue(2)}}, 13710},
        {T::kNumber, {{"Min", IntegerValue(10)}, {"Max", IntegerValue(5)}}, 13712},
        {T::kNumber, {{"Min", IntegerValue(10)}, {"Default", IntegerValue(5)}}, 13713},
        {T::kNumber, {{"Max", IntegerValue(10)}, {"Default", IntegerValue(11)}}, 13713},
        {T::kNumber, {{"Default", TextValue("x")}}, 13713},
        {T::kURL, {{"Default", TextValue("javascript:alert(1)")}}, 13707},
        {T::kRadio, {{"Options", TextValue("a\r\nb")}, {"Default", TextValue("c")}}, 13705},
        {T::kSelect, {{"Options", TextValue("a\nb")}, {"Default", TextValue("A")}}, 13705},
        {T::kDate, {{"StartYear", IntegerValue(2020)}, {"EndYear", IntegerValue(2019)}}, 13953},
        {T::kDateTime, {{"StartYear", IntegerValue(2100)}}, 13953},
        {T::kFile, {{"Thumbnail", IntegerValue(1)}, {"Width", IntegerValue(0)}, {"Height", IntegerValue(5)}}, 13719},
        {T::kImage, {{"Thumbnail", IntegerValue(1)}, {"Width", IntegerValue(5)}}, 13719},
        {T::kCalc, {{"CalcType", TextValue("Operation")}, {"Operand1", IntegerValue(1)}}, 13860},
        {T::kCalc,
         {{"CalcType", TextValue("Operation")}, {"Number1", TextValue("1.x")}, {"Number2", IntegerValue(1)}},
         13864},
        {T::kCalc,
         {{"CalcType", TextValue("Operation")},
          {"Number1", IntegerValue(4)},
          {"Operator", TextValue("Div")},
          {"Number2", IntegerValue(0)}},
         13861},
        {T::kCalc, {{"CalcType", TextValue("Sum")}}, 13862},
        {T::kCalc, {{"CalcType", TextValue("Other")}}, 101},
        {T::kNumbering, {{"Start", IntegerValue(0)}}, 13900},
        {T::kNumbering, {{"Start", IntegerValue(1000000000)}}, 13900},
        {T::kNumbering, {{"Start", TextValue("1")}}, 13900},
        {T::kTimeSpan, {{"Unit", TextValue("y")}}, 13910},
        {T::kTimeSpan, {{"Unit", TextValue("M")}}, 13910},
        {T::kTimeCalc, {{"CalcType", TextValue("Operation")}, {"Operand1", TextValue("date")},
                        {"Operator", TextValue("Multi")}, {"Operand2", TextValue("date")}},
         13865},
        {T::kTimeCalc, {{"CalcType", TextValue("Operation")}, {"Operand1", TextValue("date")},
                        {"Operator", TextValue("Plus")}, {"Operand2", TextValue("timespan")},
                        {"Const1", TextValue("2024/2/30")}, {"ConstHour2", IntegerValue(1)}},
         13866},
        {T::kTimeCalc, {{"CalcType", TextValue("Operation")}, {"Operand1", TextValue("date")},
                        {"Operator", TextValue("Plus")}, {"Operand2", TextValue("timespan")},
                        {"Const1", TextValue("2024/2/3")}},
         13867},
        {T::kTimeCalc, {{"CalcType", TextValue("Operation")}, {"Operand1", TextValue("date")},
                        {"Operator", TextValue("Plus")}, {"Operand2", TextValue("timespan")},
                        {"Const1", TextValue("2024/2/3")}, {"ConstMinute2", TextValue("5m")}},
         13867},
        {T::kTimeCalc, {{"CalcType", TextValue("Operation")}, {"Operand1", TextValue("date")},
                        {"Operator", TextValue("Plus")}, {"Operand2", TextValue("datespan")},
                        {"Const1", TextValue("2024/2/3")}, {"ConstYear2", IntegerValue(-1)}},
         13869},
        {T::kTimeCalc, {{"CalcType", TextValue("Sum")}}, 13862},
        {T::kCurTimeCalc, {{"CalcType", TextValue("Operation")}, {"CurPattern", IntegerValue(3)}}, 13865},
        {T::kCountButton, {{"ButtonType", TextValue("Direct")}, {"DirectOn", TextValue("\xc3")}}, 10204},
        {T::kCheckBoxList, {{"Options", TextValue("a,b\r\nc")}}, 13988},
        {23, {}, 13702},
    };
    for (const auto& c : cases) {
        // Several rows share a code, so the type is put in the trace as well to narrow down which
        // row failed.
        SCOPED_TRACE("type " + std::to_string(c.type) + ", code " + std::to_string(c.code));
        // The type name is looked up only for ids below kTypeCount; a row outside that range
        // starts from a String field, and only the type passed to Apply is out of range.
        HDBField* field = NewField("Edited", c.type < T::kTypeCount ? T::GetTypeName(c.type) : "String");
        // Copied because the table is const and a name may have to be inserted.
        Params params = c.params;
        // The empty test has to come first, since front() on an empty vector is undefined and the
        // last row has no parameters. Without the added name, a row could be refused for its name
        // before reaching the rule it is meant for.
        if (params.empty() || params.front().first != "Name")
            params.insert(params.begin(), {"Name", TextValue("Edited")});
        EXPECT_EQ(Refusal(field, c.type, params), c.code);
        // The field is taken out again so that the next row can use "Edited" without running into
        // the duplicate name rule.
        fields->Remove(field);
    }
}

// Applies a valid form to one field per type and reads the stored properties back. Stored names
// often differ from the form's: UnitText ends up in Unit, and ButtonType turns into two label
// properties.
TEST_F(DBFieldSettingsTest, EachTypeStoresItsSettings)
{
    HDBField* number = NewField("Amount", "Number");

    Apply(number, T::kNumber,
          {{"Name", TextValue("Amount")}, {"Decimal", IntegerValue(2)}, {"Min", TextValue("1.5")},
           {"Max", IntegerValue(9)}, {"Default", TextValue("2.25")}, {"UnitText", TextValue("円")},
           {"Necessary", IntegerValue(1)}, {"NotDuplicate", IntegerValue(1)}});
    // The limit came in as the text "1.5"; the tag shows that it is stored as a real number, which
    // reading it through GetDouble would not prove by itself.
    EXPECT_EQ(number->GetProperty("Min")->GetTag(), HValue::kReal);
    EXPECT_DOUBLE_EQ(number->GetProperty("Min")->GetDouble(), 1.5);
    EXPECT_DOUBLE_EQ(number->GetProperty("Max")->GetDouble(), 9);
    EXPECT_DOUBLE_EQ(number->GetProperty("Default")->GetDouble(), 2.25);
    EXPECT_STREQ(number->GetProperty("Unit")->GetString(), "円");
    EXPECT_EQ(number->GetProperty("Necessary")->GetInt(), 1);
    EXPECT_EQ(number->GetProperty("NotDuplicate")->GetInt(), 1);
    // Applying settings replaces them and does not merge: this form has only a name, and the
    // earlier minimum of 1.5 is gone afterwards.
    Apply(number, T::kNumber, {{"Name", TextValue("Amount")}});
    EXPECT_TRUE(number->GetProperty("Min")->IsEmpty()) << "an empty range parameter removes it";

    HDBField* boxes = NewField("Tags", "CheckBoxList");
    Apply(boxes, T::kCheckBoxList,
          {{"Name", TextValue("Tags")}, {"Options", TextValue("red\r\n\r\ngreen\nblue\n")}, {"NotDuplicate", IntegerValue(1)}});
    // Both CRLF and a bare LF end an option, and neither the blank line after "red" nor the final
    // line break yields an empty item.
    EXPECT_EQ(Items(boxes->GetObject("Options")), (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_TRUE(boxes->GetProperty("NotDuplicate")->IsEmpty()) << "not a type that refuses duplicates";

    HDBField* like = NewField("Like", "CountButton");
    Apply(like, T::kCountButton, {{"Name", TextValue("Like")}, {"ButtonType", TextValue("like")}});
    // The form gives only the button type; the two labels are filled in from it.
    EXPECT_STREQ(like->GetProperty("CountButtonOn")->GetString(), "いいね！");
    EXPECT_STREQ(like->GetProperty("CountButtonOff")->GetString(), "いいね！を取り消す");

    HDBField* span = NewField("Span", "TimeSpan");
    Apply(span, T::kTimeSpan,
          {{"Name", TextValue("Span")}, {"Unit", TextValue("hm")}, {"DefaultDay", IntegerValue(1)},
           {"DefaultMinute", IntegerValue(30)}});
    EXPECT_EQ(span->GetProperty("UnitHour")->GetInt(), 1);
    EXPECT_TRUE(span->GetProperty("UnitDay")->IsEmpty());
    // The default is held in seconds and counts the day even though "hm" does not show days: 1 day
    // is 86400 and 30 minutes are 1800, together 88200.
    EXPECT_EQ(span->GetProperty("Default")->GetInt(), 86400 + 1800);

    HDBField* age = NewField("Age", "CurTimeCalc");
    // Set by hand beforehand, so that the check below sees the unit being cleared and not merely
    // never set.
    age->SetProperty("UnitDay", 1);
    Apply(age, T::kCurTimeCalc,
          {{"Name", TextValue("Age")}, {"CalcType", TextValue("Operation")}, {"CurPattern", IntegerValue(2)},
           {"OperandItem1", TextValue("date")}, {"Operator", TextValue("Minus")}, {"Unit", TextValue("yM")},
           {"ViewFormatYear", TextValue("Y")}});
    // Unit letters are case sensitive: the capital M in "yM" switches on months. A time span
    // refuses both y and M with 13910, as the table above shows.
    EXPECT_EQ(age->GetProperty("UnitYear")->GetInt(), 1);
    EXPECT_EQ(age->GetProperty("UnitMonth")->GetInt(), 1);
    EXPECT_TRUE(age->GetProperty("UnitDay")->IsEmpty()) << "years clear the day to second units";
    EXPECT_STREQ(age->GetProperty("ViewFormat")->GetString(), "Y");
    // The form names no Operand1; the current time is put there on account of CurPattern 2, and
    // the field's own operand arrives as OperandItem1.
    EXPECT_STREQ(FindTimeCalculator(age)->GetProperty("Operand1")->GetString(), "current");

    HDBField* due = NewField("Due", "TimeCalc");
    Apply(due, T::kTimeCalc,
          {{"Name", TextValue("Due")}, {"CalcType", TextValue("Operation")}, {"Operand1", TextValue("date")},
           {"Operator", TextValue("Plus")}, {"Operand2", TextValue("datespan")}, {"Const1", TextValue("2024/2/29")},
           {"ConstYear2", IntegerValue(1)}, {"ConstDay2", IntegerValue(3)}, {"Second", IntegerValue(1)}});
    HObject* calculator = FindTimeCalculator(due);
    // Asserted and not just expected, because the next line dereferences the date. 2024 is a leap
    // year, so February 29 is accepted.
    ASSERT_NE(calculator->GetProperty("Const1")->GetDate(), nullptr);
    EXPECT_EQ(calculator->GetProperty("Const1")->GetDate()->day, 29);
    // A date span is kept as "years,months,days", and a part missing from the form counts as 0: 1
    // year and 3 days become "1,0,3".
    EXPECT_STREQ(calculator->GetProperty("Const2")->GetString(), "1,0,3");
    EXPECT_TRUE(due->GetProperty("Second")->IsEmpty()) << "a date result shows no seconds";

    HDBField* ratio = NewField("Ratio", "Calc");
    // Dividing by the constant 0 would be refused with 13861, but Operand2 names a field and takes
    // precedence, so this form goes through. Both operands are the Amount field created at the top
    // of the test.
    Apply(ratio, T::kCalc,
          {{"Name", TextValue("Ratio")}, {"CalcType", TextValue("Operation")}, {"Operand1", IntegerValue(number->GetID())},
           {"Operator", TextValue("Div")}, {"Operand2", IntegerValue(number->GetID())}, {"Number2", IntegerValue(0)},
           {"Necessary", IntegerValue(1)}});
    EXPECT_TRUE(FindCalculator(ratio)->GetProperty("Number2")->IsEmpty()) << "a given operand drops the number";
    // A Calc field does not keep the Necessary setting even when the form asks for it.
    EXPECT_TRUE(ratio->GetProperty("Necessary")->IsEmpty());
}

TEST_F(DBFieldSettingsTest, ANumberingFieldTakesANewStartOnlyBeforeItNumbered)
{
    HDBField* numbering = NewField("No", "Numbering");
    Apply(numbering, T::kNumbering, {{"Name", TextValue("No")}, {"Start", IntegerValue(5)}, {"Prefix", TextValue("A-")}});
    EXPECT_EQ(numbering->GetProperty("Start")->GetInt(), 5);
    // Until numbering starts, the next number follows the start, so both are 5 here.
    EXPECT_EQ(numbering->GetProperty("NextNumber")->GetInt(), 5);
    EXPECT_EQ(numbering->GetProperty("NotDuplicateInternal")->GetInt(), 1);
    // Numbering is imitated by hand: three numbers from a start of 5 use up 5, 6 and 7, which
    // leaves 8 as the next one.
    inner->SetProperty("LastNumber", 3);
    numbering->SetProperty("NextNumber", 8);
    Apply(numbering, T::kNumbering,
          {{"Name", TextValue("No")}, {"Start", IntegerValue(1)}, {"NextNumber", IntegerValue(20)}});
    EXPECT_EQ(numbering->GetProperty("Start")->GetInt(), 5) << "the start stays once numbering began";
    EXPECT_EQ(numbering->GetProperty("NextNumber")->GetInt(), 20);
    EXPECT_EQ(numbering->GetProperty("SettingChangedAfterNumbering")->GetInt(), 1);
    // Start alone no longer satisfies the form. NextNumber is absent, and its refusal shares the
    // code used for a bad start.
    EXPECT_EQ(Refusal(numbering, T::kNumbering, {{"Name", TextValue("No")}, {"Start", IntegerValue(2)}}), 13900)
        << "the next number is what is asked for now";
}

// Sets up a second database with a String and a Date field, relates the first database to it, then
// links, refuses and unlinks lookups.
TEST_F(DBFieldSettingsTest, ALookupLinksTheFieldToARelationWhoseRelatedFieldSuitsIt)
{
    HDBDatabase* other = NewDatabase("Customers");
    HObject* otherInner = InnerOf(other);
    // A borrowed pointer; the stores map keeps ownership. Objects of the other database are
    // created in its own store and not in the store used for this one.
    HSQLiteDatabase* otherStore = stores.at(other->GetID()).get();
    auto* otherFields =
        dynamic_cast<HDBFields*>(GetChildObject(otherInner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
    auto* name = dynamic_cast<HDBField*>(otherStore->CreateObject(HDBField::kClassName));
    otherFields->AddTail(name);
    name->SetProperty("Type", "String");
    auto* since = dynamic_cast<HDBField*>(otherStore->CreateObject(HDBField::kClassName));
    otherFields->AddTail(since);
    since->SetProperty("Type", "Date");
    auto* relations = dynamic_cast<HContainerList*>(GetChildObject(inner, "FieldRelations", IFACE_COLLECTION, "List"));
    HObject* relation = store->CreateObject("Object");
    ASSERT_EQ(relations->Add(relation), 1);
    // The relation points at the other database through this ID, which is how a field ID given to
    // SetFieldLookup can be found over there.
    relation->SetProperty("RDID", HValue().SetInt(static_cast<int32_t>(other->GetID())));

    HDBField* customer = NewField("Customer", "Text");
    // A Text field takes values from a String field, so the types suit each other and the link is
    // made.
    SetFieldLookup(customer, true, did, relation->GetID(), name->GetID());
    EXPECT_EQ(customer->GetLookupRelation(), relation);
    EXPECT_EQ(customer->GetProperty("RFID")->GetDWord(), name->GetID());
    // The link is kept on both sides: the field knows its relation, and the relation lists the
    // field under LookupFields.
    auto* listed = InterfaceOf<HCollection>(dynamic_cast<HTarget*>(relation)->GetRelation("LookupFields"));
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->ContainsID(customer->GetID()));

    // Varies only the relation and field IDs, so the codes below come from IDs that do not exist
    // and not from the types.
    const auto refusal = [&](uint32_t relationID, uint32_t fid) {
        return ThrownCode<HToolsException>([&] { SetFieldLookup(customer, true, did, relationID, fid); });
    };
    HDBField* amount = NewField("Amount", "Number");
    // The relation and the field both exist here; only the types clash, as a Number takes String,
    // Number and Calc.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetFieldLookup(amount, true, did, relation->GetID(), since->GetID()); }),
              13832)
        << "a date does not go into a number";
    EXPECT_EQ(refusal(relation->GetID(), 999999), 13833);
    EXPECT_EQ(refusal(999999, name->GetID()), 501);
    // With false the link is removed, and the zero IDs are accepted because there is nothing to
    // look up.
    SetFieldLookup(customer, false, did, 0, 0);
    EXPECT_EQ(customer->GetLookupRelation(), nullptr);
    EXPECT_TRUE(customer->GetProperty("RFID")->IsEmpty());
}

// A readable sample of the rule that lookups depend on. It is not symmetric and not always
// reflexive: Text takes Text, but String does not take Text, and File does not even take File.
TEST_F(DBFieldSettingsTest, FieldTypeCompatibility)
{
    const struct {
        int32_t own;
        int32_t source;
        bool takes;
    } cases[] = {
        {T::kString, T::kNumber, true},   {T::kString, T::kText, false},   {T::kText, T::kText, true},
        {T::kText, T::kCheckBoxList, true}, {T::kNumber, T::kCalc, true},  {T::kNumber, T::kDate, false},
        {T::kURL, T::kSelect, true},      {T::kImage, T::kNumber, false},  {T::kDate, T::kDate, true},
        {T::kDate, T::kDateTime, false},  {T::kRelation, T::kFile, true},  {T::kRelation, T::kRelation, false},
        {T::kString, T::kAppFile, false}, {T::kRelation, T::kCountButton, false}, {T::kFile, T::kFile, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFieldTypeCompatible(c.own, c.source), c.takes) << c.own << " from " << c.source;
}

} // namespace
