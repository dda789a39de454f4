// The command object "Field": its method table, the field draft, the field
// edits with their rights and form-key check, the access settings, and the
// small readers the field pages use.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "DBCommandTestSupport.h"
#include "QV/dbcommand/HDBFieldCommand.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "objects/model/HVector.h"
#include "script/ScriptVariables.h"

class HDBFieldCommandTest : public DBCommandTest {
protected:
    void SetUp() override
    {
        DBCommandTest::SetUp();
        draft = main.CreateObject("Object");
        system.draftObject = draft;
    }
    void TearDown() override
    {
        system.draftObject = nullptr;
        DBCommandTest::TearDown();
    }
    HObject& Command() override { return command; }

    HDBField* NamedField(const char* name, const char* type)
    {
        HDBField* field = NewField(type);
        field->SetProperty("Name", name);
        return field;
    }
    static std::vector<std::string> ItemsOf(HObject* object, const char* name)
    {
        std::vector<std::string> items;
        HVector* list = InterfaceOf<HVector>(object->GetObject(name));
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            items.emplace_back(list->GetAt(i)->GetString());
        return items;
    }
    std::string DraftText(const char* name) { return draft->GetProperty(name)->GetString(); }

    HDBFieldCommand command;
    HObject* draft = nullptr;
    // The page's values ("Up", "Down" ...) are read through the script host.
    ArgumentsHost host;
};

TEST_F(HDBFieldCommandTest, EveryNameReachesItsMethodInAnyCase)
{
    const std::vector<MethodRow> rows = {
        {"UpdateDraft", 0},       {"Add", 0},
        {"Modify", 0},            {"Delete", 0},
        {"AddFromRelationWizard", 0}, {"ViewNumber", 0},
        {"ViewInputField", 0},    {"ViewLookupButton", 0},
        {"ViewLookupLink", 0},    {"SetAccess", 1},
        {"ViewFieldIterator", 0}, {"EnableTimeCalcOperation", 0},
        {"TimeCalcResultType", 0}, {"ContainsMenu", 0},
        {"ContainsUserMenu", 0},  {"Copy", 1},
        {"GetDateSpanYear", 1},   {"GetDateSpanMonth", 1},
        {"GetDateSpanDay", 1},    {"IsUserValid", 1},
        {"CutFieldPrefix", 1},
    };
    NamedField("Title", "String");
    ExpectEveryNameInAnyCase(rows, {TextValue("F1,2,3")});
    // Answers only these methods give tell that the name reached them.
    EXPECT_EQ(Call("getdatespanmonth", {TextValue("1,2,3")}), "2");
    EXPECT_EQ(Call("CUTFIELDPREFIX", {TextValue("F12")}), "12");
}

TEST_F(HDBFieldCommandTest, SmallReadersAnswerAsThePagesExpect)
{
    HDBField* text = NamedField("Memo", "Text");
    HObject* list = GetChildObject(draft, "Menu", IFACE_VECTOR, "Items");
    InterfaceOf<HVector>(list)->Add(TextValue("Red"));
    InterfaceOf<HVector>(list)->Add(TextValue("Blue"));
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        {"GetDateSpanYear", {TextValue("1,2,3")}, "1"},
        {"GetDateSpanMonth", {TextValue("1,2,3")}, "2"},
        {"GetDateSpanDay", {TextValue("1,2,3")}, "3"},
        {"GetDateSpanMonth", {TextValue("123")}, "(null)"},
        {"CutFieldPrefix", {TextValue("F12")}, "12"},
        {"CutFieldPrefix", {TextValue("12")}, "0"},
        {"ViewNumber", {HValue().SetReal(1234.5), IntegerValue(2), TextValue("1"), TextValue("")}, "1,234.50"},
        {"ViewNumber", {HValue().SetReal(-3), IntegerValue(0), TextValue(""), TextValue("Parentheses")}, "(3)"},
        {"ViewNumber", {IntegerValue(1), IntegerValue(0), TextValue(""), TextValue(""), TextValue("")}, "(null)"},
        {"TimeCalcResultType", {HValue().SetObject(text)}, ""},
        {"ContainsMenu", {HValue().SetObject(list), TextValue("Blue")}, "1"},
        {"ContainsMenu", {HValue().SetObject(list), TextValue("blue")}, "(null)"},
        {"ContainsMenu", {TextValue("Blue"), TextValue("Blue")}, "(null)"},
        {"IsUserValid", {TextValue("1")}, "0"},
        {"IsUserValid", {HValue().SetObject(text)}, "1"},
        {"ContainsUserMenu", {HValue().SetObject(text), TextValue("")}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.arguments), c.expected) << c.method;
}

TEST_F(HDBFieldCommandTest, UpdateDraftCopiesTheSettingsOfTheType)
{
    SetParameters({{"Type", TextValue("String")}, {"Name", TextValue("Title")}, {"Size", TextValue("30")}, {"Cols", TextValue("9")}});
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_EQ(DraftText("Name"), "Title");
    EXPECT_EQ(DraftText("Size"), "30");
    // A setting of another type stays out, a missing one is set empty.
    EXPECT_TRUE(draft->GetProperty("Cols")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("MaxLength")->IsEmpty());

    draft->SetProperty("UnitDay", 1);
    draft->SetProperty("UnitSecond", 1);
    SetParameters({{"Type", TextValue("TimeSpan")}, {"Unit", TextValue("hm")}});
    Call("UpdateDraft");
    EXPECT_EQ(draft->GetProperty("UnitHour")->GetInt(), 1);
    EXPECT_EQ(draft->GetProperty("UnitMinute")->GetInt(), 1);
    EXPECT_TRUE(draft->GetProperty("UnitDay")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("UnitSecond")->IsEmpty());

    SetParameters({{"Type", TextValue("Select")}, {"Options", TextValue("a\r\nb\nc")}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Options"), (std::vector<std::string>{"a", "b", "c"}));
    SetParameters({{"Type", TextValue("Select")}, {"Options", TextValue("z")}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Options"), (std::vector<std::string>{"z"}));
}

TEST_F(HDBFieldCommandTest, UpdateDraftKeepsTheUserAndSumListsInOrder)
{
    // The request reads digits as integers.
    SetParameters({{"Type", TextValue("User")}, {"UID", IntegerValue(5)}, {"UID", IntegerValue(6)}, {"UserAdd", TextValue("1")}, {"AID", IntegerValue(7)},
                {"AID", IntegerValue(5)}});
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"5", "6", "7"}));
    SetParameters({{"Type", TextValue("User")}, {"RID", IntegerValue(7)}});
    SetVariable("Up", IntegerValue(1));
    Call("UpdateDraft");
    SetVariable("Up", HValue());
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"5", "7", "6"}));
    SetVariable("Top", IntegerValue(1));
    Call("UpdateDraft");
    SetVariable("Top", HValue());
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"7", "5", "6"}));
    SetParameters({{"Type", TextValue("User")}, {"UserRemove", TextValue("1")}, {"RID", IntegerValue(5)}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"7", "6"}));

    SetParameters({{"Type", TextValue("Calc")}, {"CalcType", TextValue("Sum")}, {"OFID", IntegerValue(3)}, {"FieldAdd", TextValue("1")},
                {"AFID", IntegerValue(4)}, {"AFID", TextValue("")}, {"AFID", IntegerValue(3)}});
    Call("UpdateDraft");
    HObject* calc = draft->GetObject("Calc");
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(ItemsOf(calc, "SumFields"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(std::string(calc->GetProperty("CalcType")->GetString()), "Sum");
    SetParameters({{"Type", TextValue("Calc")}, {"FieldRemove", TextValue("1")}, {"RFID", IntegerValue(3)}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(calc, "SumFields"), (std::vector<std::string>{"4"}));
}

TEST_F(HDBFieldCommandTest, UpdateDraftReadsTheStoredTypeOrStops)
{
    HDBField* field = NamedField("Flag", "Boolean");
    SetParameters({{"DID", IntegerValue(static_cast<int32_t>(did))}, {"FID", IntegerValue(static_cast<int32_t>(field->GetID()))},
                {"Default", TextValue("1")}, {"Size", TextValue("9")}});
    Call("UpdateDraft");
    EXPECT_EQ(DraftText("Default"), "1");
    EXPECT_TRUE(draft->GetProperty("Size")->IsEmpty());

    HObject* untouched = main.CreateObject("Object");
    system.draftObject = untouched;
    SetParameters({{"DID", IntegerValue(static_cast<int32_t>(did))}, {"FID", IntegerValue(999)}, {"Name", TextValue("x")}});
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_TRUE(untouched->GetProperty("Name")->IsEmpty());

    system.draftObject = nullptr;
    SetParameters({{"Type", TextValue("String")}});
    EXPECT_EQ(Call("UpdateDraft"), "code 501");
}

TEST_F(HDBFieldCommandTest, SetAccessGrantsFromTheRequestOnly)
{
    HDBField* five = NamedField("Five", "String");
    HDBField* six = NamedField("Six", "String");
    HDBBaseAccess* old = GetFieldAccessSetting(inner, six->GetID());
    old->SetValue(44, IntegerValue(3));
    old->SetProperty("Guest", 3u);
    SetParameters({{"All", TextValue("1")}, {"User", TextValue("3")}, {"12", TextValue("2")}, {"Guest", TextValue("")}, {"Other", TextValue("3")},
                {"13", TextValue("x")}, {"FIDs", IntegerValue(static_cast<int32_t>(five->GetID()))},
                {"FIDs", IntegerValue(static_cast<int32_t>(six->GetID()))}});
    EXPECT_EQ(Call("SetAccess", {IntegerValue(static_cast<int32_t>(did))}), "(null)");
    for (HDBField* field : {five, six}) {
        HDBBaseAccess* setting = GetFieldAccessSetting(inner, field->GetID());
        EXPECT_EQ(setting->HTarget::GetProperty("All")->GetInt(), 1) << field->GetID();
        EXPECT_EQ(setting->HTarget::GetProperty("User")->GetInt(), 3) << field->GetID();
        EXPECT_TRUE(setting->HTarget::GetProperty("Guest")->IsEmpty()) << field->GetID();
        EXPECT_EQ(setting->GetValue(12)->GetInt(), 1) << field->GetID();
        EXPECT_TRUE(setting->GetValue(13)->IsEmpty()) << field->GetID();
        EXPECT_TRUE(setting->GetValue(44)->IsEmpty()) << field->GetID();
    }
    // One missing field changes none of them.
    SetParameters({{"All", TextValue("3")}, {"FIDs", IntegerValue(static_cast<int32_t>(five->GetID()))}, {"FIDs", IntegerValue(999)}});
    EXPECT_EQ(Call("SetAccess", {IntegerValue(static_cast<int32_t>(did))}), "code 501");
    EXPECT_EQ(GetFieldAccessSetting(inner, five->GetID())->HTarget::GetProperty("All")->GetInt(), 1);
}

TEST_F(HDBFieldCommandTest, FieldEditsNeedTheDesignRightAndAFormPost)
{
    HDBField* field = NamedField("Title", "String");
    const std::string didText = std::to_string(did);
    const std::string fidText = std::to_string(field->GetID());
    ExpectRefusedThenAllowed(
        {
        {"Add", {{"DID", TextValue(didText.c_str())}, {"Type", TextValue("String")}, {"Name", TextValue("New")}}, {}},
        {"AddFromRelationWizard",
         {{"DID", TextValue(didText.c_str())}, {"Type", TextValue("Relation")}, {"Name", TextValue("Linked")}}, {}},
        {"Copy", {{"did", TextValue(didText.c_str())}}, {TextValue(fidText.c_str())}},
        {"SetAccess", {{"All", TextValue("1")}, {"FIDs", IntegerValue(static_cast<int32_t>(field->GetID()))}}, {TextValue(didText.c_str())}},
        {"Modify", {{"DID", TextValue(didText.c_str())}, {"FID", TextValue(fidText.c_str())}, {"Type", TextValue("String")},
                    {"Name", TextValue("Renamed")}}, {}},
        {"Delete", {{"DID", TextValue(didText.c_str())}, {"FID", TextValue(fidText.c_str())}}, {}},
        },
        "code 10103");
}

TEST_F(HDBFieldCommandTest, TheRelationWizardAddsANamedRelationField)
{
    NamedField("Taken", "String");
    SetParameters({{"DID", IntegerValue(static_cast<int32_t>(did))}, {"Type", TextValue("Relation")}, {"Name", TextValue("Customer")},
                {"Comment", TextValue("from the wizard")}});
    const std::string id = Call("AddFromRelationWizard");
    HDBField* added = FindField(inner, static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(added, nullptr) << id;
    EXPECT_EQ(added->GetType(), HDBFieldDefs::kRelation);
    EXPECT_EQ(std::string(added->GetProperty("Name")->GetString()), "Customer");
    EXPECT_EQ(std::string(added->GetProperty("Comment")->GetString()), "from the wizard");

    // A name in use is refused and leaves no field behind.
    const int32_t count = FieldList()->GetCount();
    SetParameters({{"DID", IntegerValue(static_cast<int32_t>(did))}, {"Type", TextValue("Relation")}, {"Name", TextValue("Taken")}});
    EXPECT_EQ(Call("AddFromRelationWizard"), "code 13717");
    EXPECT_EQ(FieldList()->GetCount(), count);
}
