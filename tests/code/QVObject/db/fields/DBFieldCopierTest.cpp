// Copies of field definitions: unique names, the settings each type takes,
// user lists only while current, a URL default that fails the link check
// dropped, numbering restarting at its start, rights, views and form
// views, and a copy that fails part-way leaving no field behind.
#include <gtest/gtest.h>

#include <string>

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

namespace {

class DBFieldCopierTest : public DBFieldsTest {
protected:
    void SetUp() override
    {
        DBFieldsTest::SetUp();
        As(owner);
    }
    HDBField* Copy(HDBField* source) { return FindField(inner, CopyField(did, source->GetID())); }
    HValues* Items(HObject* owner, const char* name)
    {
        return dynamic_cast<HValues*>(GetChildObject(owner, name, IFACE_VECTOR, "Items"));
    }
    HObject* NewListMember(const char* list)
    {
        auto* members = dynamic_cast<HContainerList*>(GetChildObject(inner, list, IFACE_COLLECTION, "List"));
        HObject* made = store->CreateObject("Object");
        EXPECT_EQ(members->Add(made), 1);
        return made;
    }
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
    EXPECT_STREQ(copied->GetProperty("Name")->GetString(), "Price - 3");
    HDBField* again = Copy(price);
    EXPECT_EQ(again->GetProperty("Decimal")->GetInt(), 2);
    EXPECT_DOUBLE_EQ(again->GetProperty("Max")->GetDouble(), 99);
    EXPECT_TRUE(again->GetProperty("Min")->IsEmpty());

    HDBField* site = NewField("Site", "URL");
    site->SetProperty("Default", "javascript:alert(1)");
    EXPECT_TRUE(Copy(site)->GetProperty("Default")->IsEmpty()) << "a default the link check refuses";
    HDBField* choice = NewField("Choice", "Select");
    Items(choice, "Options")->Add(TextValue("a"));
    Items(choice, "Options")->Add(TextValue("b"));
    EXPECT_EQ(Items(Copy(choice), "Options")->GetCount(), 2);

    HDBField* number = NewField("No", "Numbering");
    number->SetProperty("Start", 100);
    number->SetProperty("NextNumber", 250);
    HDBField* numbered = Copy(number);
    EXPECT_EQ(numbered->GetProperty("NextNumber")->GetInt(), 100);
    EXPECT_EQ(numbered->GetProperty("NotDuplicateInternal")->GetInt(), 1);
}

TEST_F(DBFieldCopierTest, AUserListIsCopiedOnlyWhileItIsCurrent)
{
    HDBField* people = NewField("People", "User");
    Items(people, "UIDs")->Add(HValue().SetInt(static_cast<int32_t>(owner->GetID())));
    people->SetProperty("Default", "someone");
    people->SetProperty("MTime", HValue().SetTimeStamp(1000));
    EXPECT_EQ(Items(Copy(people), "UIDs")->GetCount(), 1);
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(2000));
    HDBField* stale = Copy(people);
    EXPECT_EQ(Items(stale, "UIDs")->GetCount(), 0);
    EXPECT_TRUE(stale->GetProperty("Default")->IsEmpty());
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
    for (HDBFormView* view : {rows, normal})
        GetFIDList(view)->Add(HValue().SetInt(static_cast<int32_t>(shown->GetID())));
    rows->SetProperty("Layout", 1);

    HDBField* copy = Copy(shown);
    for (HDBFormView* view : {rows, normal}) {
        ASSERT_TRUE(Lists(dynamic_cast<HValues*>(GetFIDList(view)), copy));
        HTarget* entry = view->FindFieldFormat(copy);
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
    const int32_t count = fields->GetCount();
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyField(did, total->GetID()); }), 13868);
    // The rollback reloads the store: objects are found again.
    inner = InnerOf(database);
    fields = FieldList();
    EXPECT_EQ(fields->GetCount(), count) << "no half-made field";
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyField(did, 999999); }), 501);

    HDBField* secret = NewField("Secret", "String");
    Entry(Grant(secret, 0), owner, HDBBaseAccess::kRead);
    HDBField* copy = FindField(inner, CopyField(did, secret->GetID()));
    As(second);
    EXPECT_EQ(copy->IsReadable(), 0) << "the copy keeps its source's rights";
    HDBAccess* edit = Grant(database, 0, "EditAccess");
    Entry(edit, owner, HDBBaseAccess::kAll);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyField(did, secret->GetID()); }), 10103);
}

} // namespace
