// Copies of field definitions: unique names, the settings each type takes,
// user lists only while current, a URL default that fails the link check
// dropped, numbering restarting at its start, rights, views and form
// views, and a copy that fails part-way leaving no field behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ThrownCode.h"
#include "ValueMakers.h"
#include "db/DBFieldTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/fields/DBFieldCopier.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/forms/HDBFormView.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HValues.h"
#include "script/ScriptNames.h"

namespace {

// A value as a comparable text: its tag and its text form.
std::string CopiedValueText(const HValue& value)
{
    // The tag keeps values of different kinds apart that read the same: an integer 3 and a text
    // "3" share the text form but give different results here.
    return std::to_string(value.GetTag()) + ":" + GetValueText(value);
}

// Each test builds a source field in the store, copies it through CopyField and reads the new
// field back. The helpers work on the current inner object, so a test that makes a copy fail has
// to fetch inner again before it uses them.
class DBFieldCopierTest : public DBFieldsTest {
protected:
    void SetUp() override
    {
        DBFieldsTest::SetUp();
        // Copying is subject to the database's edit right, so the tests act as the owner unless
        // they switch users themselves.
        As(owner);
    }
    // CopyField returns the new field's ID, not the object, so the copy is looked up in inner. An
    // exception from CopyField passes straight through to the test.
    HDBField* Copy(HDBField* source) { return FindField(inner, CopyField(did, source->GetID())); }
    // The parameter hides the fixture's owner, the user, inside this function. The cast gives null
    // when the child is no HValues, and callers use the result unchecked.
    HValues* Items(HObject* owner, const char* name)
    {
        return dynamic_cast<HValues*>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
    }
    HObject* NewListMember(const char* list)
    {
        auto* members = dynamic_cast<HContainerList*>(GetChildObject(inner, list, IFACE_COLLECTION, "List"));
        HObject* made = store->CreateObject("Object");
        // A check that only records the failure is used because the ASSERT macros return without a
        // value and cannot stand in a function that returns a pointer.
        EXPECT_EQ(members->Add(made), 1);
        return made;
    }
    // ID lists hold signed 32-bit integers, so the unsigned ID is cast in the same way as when it
    // was added; the search needs a value of the same kind.
    static bool Lists(HValues* ids, HObject* field) { return ids->Contains(HValue().SetInt(static_cast<int32_t>(field->GetID()))); }
};

TEST_F(DBFieldCopierTest, ACopyTakesAUniqueNameAndItsTypesSettings)
{
    HDBField* price = NewField("Price", "Number");
    price->SetProperty("Decimal", 2);
    price->SetProperty("Max", HValue().SetReal(99));
    EXPECT_STREQ(Copy(price)->GetProperty("Name")->GetString(), "Price - 1");
    HDBField* third = NewField("Price - 2", "Number");
    HDBField* copied = Copy(third);
    // A number already at the end of the name is counted on, not extended. With "Price", "Price -
    // 1" and "Price - 2" taken, copying the last gives "Price - 3" and not "Price - 2 - 1".
    EXPECT_STREQ(copied->GetProperty("Name")->GetString(), "Price - 3");
    HDBField* again = Copy(price);
    EXPECT_EQ(again->GetProperty("Decimal")->GetInt(), 2);
    EXPECT_DOUBLE_EQ(again->GetProperty("Max")->GetDouble(), 99);
    // Min was not set here on the source, so the copy must not make up a value for it.
    EXPECT_TRUE(again->GetProperty("Min")->IsEmpty());

    HDBField* site = NewField("Site", "URL");
    site->SetProperty("Default", "javascript:alert(1)");
    // Only the default is dropped: the copy itself goes through and can be read.
    EXPECT_TRUE(Copy(site)->GetProperty("Default")->IsEmpty()) << "a default the link check refuses";
    HDBField* choice = NewField("Choice", "Select");
    Items(choice, "Options")->Add(TextValue("a"));
    Items(choice, "Options")->Add(TextValue("b"));
    // The options are a child list and not a property, so they need copying item by item or as a
    // whole; the count shows that both arrived.
    EXPECT_EQ(Items(Copy(choice), "Options")->GetCount(), 2);

    HDBField* number = NewField("No", "Numbering");
    number->SetProperty("Start", 100);
    // Start and NextNumber are set apart on purpose. A plain copy of the settings would carry on
    // at 250, while the copy has to begin at 100.
    number->SetProperty("NextNumber", 250);
    HDBField* numbered = Copy(number);
    EXPECT_EQ(numbered->GetProperty("NextNumber")->GetInt(), 100);
    EXPECT_EQ(numbered->GetProperty("NotDuplicateInternal")->GetInt(), 1);
}

// What each type's copy takes, written from the list of settings per type:
// "copied" are expected in the copy as they stand in the source, every
// other setting of "set" is expected absent, "emptyKept" are set empty on
// the source and stay absent (copied only when they hold something).
TEST_F(DBFieldCopierTest, EachTypeCopiesItsOwnSettingsAndNoOthers)
{
    using Setting = std::pair<std::string, HValue>;
    const HValue number = HValue().SetInt(3);
    const HValue text = TextValue("x");
    // The URL row needs a default that passes the link check, since a refused one is dropped from
    // the copy and would look like a setting that is not copied.
    const HValue link = TextValue("https://example.com/");
    // Every row also sets at least one property outside its copied list, so that copying too much
    // fails as well as copying too little. For String, Cols is set to 3 on the source and must be
    // empty in the copy.
    struct Case {
        const char* type;
        std::vector<Setting> set;
        std::vector<std::string> copied;
        std::vector<std::string> emptyKept;
        bool thumbnail;
    } cases[] = {
        {"String", {{"Size", number}, {"MaxLength", number}, {"Default", text}, {"Cols", number}},
         {"Size", "MaxLength", "Default"}, {}, false},
        {"Text", {{"Cols", number}, {"Rows", number}, {"Default", text}, {"RichEdit", number}, {"Size", number}},
         {"Cols", "Rows", "Default", "RichEdit"}, {}, false},
        {"Number",
         {{"Decimal", number}, {"Unit", text}, {"UnitPos", number}, {"Comma", number}, {"Minus", number},
          {"Max", number}, {"Size", number}},
         {"Decimal", "Unit", "UnitPos", "Comma", "Minus", "Max"}, {"Min", "Default"}, false},
        {"URL",
         {{"Size", number}, {"MaxLength", number}, {"Default", link}, {"Alias", text}, {"DefaultAlias", text},
          {"OtherWindow", number}, {"Cols", number}},
         {"Size", "MaxLength", "Default", "Alias", "DefaultAlias", "OtherWindow"}, {}, false},
        {"Boolean", {{"Default", number}, {"Size", number}}, {"Default"}, {}, false},
        {"Select", {{"Default", text}, {"VerticalDirection", number}}, {"Default"}, {}, false},
        {"Radio", {{"Default", text}, {"VerticalDirection", number}}, {"Default", "VerticalDirection"}, {}, false},
        {"CheckBoxList", {{"Default", text}, {"DefaultCheckAll", number}, {"VerticalDirection", number}},
         {"Default", "DefaultCheckAll", "VerticalDirection"}, {}, false},
        {"Date",
         {{"Current", number}, {"Text", number}, {"StartYear", number}, {"EndYear", number}, {"ViewFormat", text},
          {"Second", number}},
         {"Current", "Text", "StartYear", "EndYear", "ViewFormat"}, {}, false},
        {"Time", {{"Second", number}, {"Current", number}, {"ViewFormat", text}, {"Text", number}},
         {"Second", "Current", "ViewFormat"}, {}, false},
        {"DateTime",
         {{"Second", number}, {"Current", number}, {"Text", number}, {"StartYear", number}, {"EndYear", number},
          {"ViewFormat", text}},
         {"Second", "Current", "Text", "StartYear", "EndYear", "ViewFormat"}, {}, false},
        {"File", {{"Ext", text}, {"Inline", number}, {"Size", number}}, {"Ext", "Inline"}, {}, true},
        {"Image", {{"Size", number}, {"MaxLength", number}, {"Default", text}, {"Ext", text}, {"Inline", number}},
         {"Size", "MaxLength", "Default", "Ext"}, {}, true},
        {"Calc",
         {{"Decimal", number}, {"Unit", text}, {"UnitPos", number}, {"Comma", number}, {"Minus", number},
          {"Max", number}},
         {"Decimal", "Unit", "UnitPos", "Comma", "Minus"}, {}, false},
        {"Numbering", {{"ZeroSuppress", number}, {"Start", number}, {"Size", number}}, {"ZeroSuppress", "Start"}, {},
         false},
        {"TimeSpan",
         {{"UnitDay", number}, {"UnitMinute", number}, {"RoundUp", number}, {"ViewFormat", text}, {"Default", number},
          {"UnitYear", number}},
         {"UnitDay", "UnitMinute", "RoundUp", "ViewFormat", "Default"}, {"UnitHour", "UnitSecond"}, false},
        {"AppAddress", {{"Default", text}, {"Size", number}}, {}, {}, false},
        {"AppFile", {{"Default", text}, {"Ext", text}}, {}, {}, false},
        {"CountButton",
         {{"CountButtonType", number}, {"CountButtonOn", text}, {"CountButtonOff", text}, {"Default", number}},
         {"CountButtonType", "CountButtonOn", "CountButtonOff"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The type is part of the name, so each row's source has a name of its own within the one
        // database.
        HDBField* source = NewField((std::string(c.type) + " field").c_str(), c.type);
        for (const Setting& setting : c.set)
            source->SetProperty(setting.first.c_str(), setting.second);
        for (const std::string& name : c.emptyKept)
            source->SetProperty(name.c_str(), TextValue(""));
        if (c.thumbnail) {
            HObject* thumbnail = GetChildObject(source, "Thumbnail", IFACE_TARGET, "Object");
            thumbnail->SetProperty("Width", 120);
            thumbnail->SetProperty("Height", 90);
        }
        HDBField* copy = Copy(source);
        // This ends the whole test, not just the row, because everything below reads through the
        // pointer.
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->GetProperty("Type")->GetString(), c.type);
        for (const Setting& setting : c.set) {
            const bool wanted = std::find(c.copied.begin(), c.copied.end(), setting.first) != c.copied.end();
            // GetProperty is asked here for settings the copy may lack, and the result is read
            // without a null check: an absent setting shows as an empty value.
            const HValue* held = copy->GetProperty(setting.first.c_str());
            if (wanted)
                EXPECT_EQ(CopiedValueText(*held), CopiedValueText(setting.second)) << setting.first;
            else
                EXPECT_TRUE(held->IsEmpty()) << setting.first << " is not this type's";
        }
        // The tag is compared instead of the text. An empty text that had been copied would read
        // as "" just like an absent setting, but it would carry a tag of its own.
        for (const std::string& name : c.emptyKept)
            EXPECT_EQ(copy->GetProperty(name.c_str())->GetTag(), 0) << name << " is copied only when set";
        HObject* thumbnail = copy->GetObject("Thumbnail");
        // Whether a thumbnail exists is only recorded as a failure, so the size checks below are
        // guarded against a null pointer.
        EXPECT_EQ(thumbnail != nullptr, c.thumbnail);
        if (thumbnail && c.thumbnail) {
            EXPECT_EQ(thumbnail->GetProperty("Width")->GetInt(), 120);
            EXPECT_EQ(thumbnail->GetProperty("Height")->GetInt(), 90);
        }
    }
}

// A numbering's prefix and suffix are texts in the copy, whatever the
// source held; a copy restarts at the source's start.
TEST_F(DBFieldCopierTest, ANumberingCopyTakesItsAffixesAsTexts)
{
    HDBField* number = NewField("Ticket", "Numbering");
    // The prefix is stored as an integer on purpose: the copy must hold the text "12" with a
    // string tag, so a plain copy of the value would fail.
    number->SetProperty("Prefix", 12);
    number->SetProperty("Start", 5);
    HDBField* copy = Copy(number);
    EXPECT_EQ(copy->GetProperty("Prefix")->GetTag(), HValue::kString);
    EXPECT_STREQ(copy->GetProperty("Prefix")->GetString(), "12");
    EXPECT_STREQ(GetValueText(*copy->GetProperty("Suffix")), "") << "an absent suffix stays empty";
    EXPECT_EQ(copy->GetProperty("NextNumber")->GetInt(), 5);
}

TEST_F(DBFieldCopierTest, AUserListIsCopiedOnlyWhileItIsCurrent)
{
    HDBField* people = NewField("People", "User");
    Items(people, "UIDs")->Add(HValue().SetInt(static_cast<int32_t>(owner->GetID())));
    people->SetProperty("Default", "someone");
    // A user list counts as current while the field's MTime is not before the database's
    // ConnectTime. The first copy is made before ConnectTime is set here and keeps its one user;
    // with ConnectTime at 2000, the 1000 set here is too old and the next copy's list is empty.
    people->SetProperty("MTime", HValue().SetTimeStamp(1000));
    EXPECT_EQ(Items(Copy(people), "UIDs")->GetCount(), 1);
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(2000));
    HDBField* stale = Copy(people);
    EXPECT_EQ(Items(stale, "UIDs")->GetCount(), 0);
    EXPECT_TRUE(stale->GetProperty("Default")->IsEmpty());
    // "LOGIN" names no entry of the list, so it survives in a copy of the stale field, where
    // "someone" was dropped.
    people->SetProperty("Default", "LOGIN");
    EXPECT_STREQ(Copy(people)->GetProperty("Default")->GetString(), "LOGIN");
}

TEST_F(DBFieldCopierTest, ACopyJoinsTheViewsAndFormViewsOfItsSource)
{
    HDBField* shown = NewField("Shown", "String");
    HDBField* hidden = NewField("Hidden", "String");
    HDBField* required = NewField("Required", "String");
    required->SetProperty("Necessary", 1);
    HObject* view = NewListMember("Views");
    Items(view, "FIDs")->Add(HValue().SetInt(static_cast<int32_t>(shown->GetID())));
    HObject* listing = NewListMember("FormViews");
    Items(listing, "FIDs")->Add(HValue().SetInt(static_cast<int32_t>(shown->GetID())));
    HObject* other = NewListMember("FormViews");
    // Called only so that this form view has a FIDs list with nothing in it. It shows that a copy
    // of a listed field does not join a form view that lacks the source.
    Items(other, "FIDs");

    HDBField* shownCopy = Copy(shown);
    EXPECT_TRUE(Lists(Items(view, "FIDs"), shownCopy));
    EXPECT_TRUE(Lists(Items(listing, "FIDs"), shownCopy));
    EXPECT_FALSE(Lists(Items(other, "FIDs"), shownCopy));
    HDBField* hiddenCopy = Copy(hidden);
    EXPECT_FALSE(Lists(Items(view, "FIDs"), hiddenCopy));
    HDBField* requiredCopy = Copy(required);
    EXPECT_TRUE(Lists(Items(listing, "FIDs"), requiredCopy));
    EXPECT_TRUE(Lists(Items(other, "FIDs"), requiredCopy)) << "a required field is on every form view";
    // The one entry is the required copy, so neither of the two earlier copies slipped in.
    EXPECT_EQ(Items(other, "FIDs")->GetCount(), 1);
}

// A form view in a row layout shows every field's name cell unwrapped;
// the copy of a field it lists joins it so, unlike in the normal layout.
TEST_F(DBFieldCopierTest, ACopyInARowLayoutFormViewKeepsItsNameOnOneLine)
{
    HDBField* shown = NewField("Shown", "String");
    HDBFormViews* views = GetOrCreateFormViews(inner);
    HDBFormView* rows = views->NewFormView();
    HDBFormView* normal = views->NewFormView();
    // Both form views list the source, so the copy joins both and the layout is the only
    // difference between them.
    for (HDBFormView* view : {rows, normal})
        GetFIDList(view)->Add(HValue().SetInt(static_cast<int32_t>(shown->GetID())));
    rows->SetProperty("Layout", 1);

    HDBField* copy = Copy(shown);
    for (HDBFormView* view : {rows, normal}) {
        ASSERT_TRUE(Lists(dynamic_cast<HValues*>(GetFIDList(view)), copy));
        HTarget* entry = view->FindFieldFormat(copy);
        // A form view without a format entry for the copy counts as not unwrapped, which is an
        // accepted outcome for the normal layout.
        const bool unwrapped = entry && !HDBFormView::GetFieldNameFormat(entry)->GetProperty("NoWrap")->IsEmpty();
        EXPECT_EQ(unwrapped, view == rows);
    }
}

TEST_F(DBFieldCopierTest, ARefusedCopyLeavesNoFieldAndRightsAreCopied)
{
    HDBField* amount = NewField("Amount", "Number");
    HDBField* total = NewField("Total", "TimeCalc");
    HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(total);
    calculator->SetProperty("CalcType", "Sum");
    Items(calculator, "SumFields")->Add(HValue().SetInt(static_cast<int32_t>(amount->GetID())));
    // Counted after both fields exist and just before the refused copy, so one leftover field
    // would show as a difference.
    const int32_t count = fields->GetCount();
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyField(did, total->GetID()); }), 13868);
    // The rollback reloads the store: objects are found again.
    inner = InnerOf(database);
    // The old list pointer belongs to objects from before the rollback and must not be used for
    // the count.
    fields = FieldList();
    EXPECT_EQ(fields->GetCount(), count) << "no half-made field";
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyField(did, 999999); }), 501);

    HDBField* secret = NewField("Secret", "String");
    // The default grants nothing and the owner alone may read. The copy is made while the owner is
    // still the current user; only then does the test switch to the user who must not read it.
    Entry(Grant(secret, 0), owner, HDBBaseAccess::kRead);
    HDBField* copy = FindField(inner, CopyField(did, secret->GetID()));
    As(second);
    EXPECT_EQ(copy->IsReadable(), 0) << "the copy keeps its source's rights";
    // With this grant the edit right is the owner's alone, so the second user is refused because
    // of the database's right, whatever the field's own rights say.
    HDBAccess* edit = Grant(database, 0, "EditAccess");
    Entry(edit, owner, HDBBaseAccess::kAll);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyField(did, secret->GetID()); }), 10103);
}

} // namespace
