// The command object "Field": its method table, the field draft, the field
// edits with their rights and form-key check, the access settings, and the
// small readers the field pages use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "DBCommandTestSupport.h"
#include "TimeCalcTestSupport.h"
#include "QV/dbcommand/HDBFieldCommand.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "objects/model/HIterator.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "script/ScriptVariables.h"

// Feeds the command from two sources that must not be mixed up: SetParameters sets the posted
// request, and SetVariable sets the page's own values, such as "Up" or "Const1". UpdateDraft
// combines both into the draft object held by the system, which the tests then read back. Other
// tests call the edits and look at the database's field list, or compare an answer as text.
class HDBFieldCommandTest : public DBCommandTest {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the draft is created in the main object space it
        // prepares.
        DBCommandTest::SetUp();
        draft = main.CreateObject("Object");
        system.draftObject = draft;
    }
    void TearDown() override
    {
        // The system must let go of the draft before the base takes its objects down.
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
    // Reads a child list as texts, so integer items come back as "5" rather than 5. If the child
    // cannot be had as a vector the result is empty, which a comparison with expected items then
    // reports.
    static std::vector<std::string> ItemsOf(HObject* object, const char* name)
    {
        std::vector<std::string> items;
        HVector* list = InterfaceOf<HVector>(object->GetObject(name));
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            items.emplace_back(list->GetAt(i)->GetString());
        return items;
    }
    // Only for settings known to hold a value: a std::string cannot be built from a null pointer.
    // Settings expected to be empty are checked with IsEmpty instead.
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
    // One text argument serves all the methods here, shaped so that it holds both a field prefix
    // and a three-part span.
    ExpectEveryNameInAnyCase(rows, {TextValue("F1,2,3")});
    // Answers only these methods give tell that the name reached them.
    EXPECT_EQ(Call("getdatespanmonth", {TextValue("1,2,3")}), "2");
    EXPECT_EQ(Call("CUTFIELDPREFIX", {TextValue("F12")}), "12");
}

TEST_F(HDBFieldCommandTest, SmallReadersAnswerAsThePagesExpect)
{
    HDBField* text = NamedField("Memo", "Text");
    // The menu is hung under the draft only to have a real list object to pass as an argument.
    HObject* list = GetChildObject(draft, "Menu", IFACE_VECTOR, "Items");
    InterfaceOf<HVector>(list)->Add(TextValue("Red"));
    InterfaceOf<HVector>(list)->Add(TextValue("Blue"));
    // The rows pair a normal answer with the ways it can fail. A span without commas gives null,
    // and a field name without its letter gives 0. A fifth argument makes ViewNumber answer null
    // instead of being ignored. Menu entries are compared with case, so "blue" does not match
    // "Blue", and a plain text in place of a list contains nothing.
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
    // "Cols" belongs to the Text type and is sent along to show that the type decides what is
    // copied, not the request.
    SetParameters({{"Type", TextValue("String")}, {"Name", TextValue("Title")}, {"Size", TextValue("30")}, {"Cols", TextValue("9")}});
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_EQ(DraftText("Name"), "Title");
    EXPECT_EQ(DraftText("Size"), "30");
    // A setting of another type stays out, a missing one is set empty.
    EXPECT_TRUE(draft->GetProperty("Cols")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("MaxLength")->IsEmpty());

    // Two units are set beforehand that "hm" does not contain. The update has to clear them as
    // well as set hour and minute, otherwise a unit once chosen could never be taken away.
    draft->SetProperty("UnitDay", 1);
    draft->SetProperty("UnitSecond", 1);
    SetParameters({{"Type", TextValue("TimeSpan")}, {"Unit", TextValue("hm")}});
    Call("UpdateDraft");
    EXPECT_EQ(draft->GetProperty("UnitHour")->GetInt(), 1);
    EXPECT_EQ(draft->GetProperty("UnitMinute")->GetInt(), 1);
    EXPECT_TRUE(draft->GetProperty("UnitDay")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("UnitSecond")->IsEmpty());

    // The lines end once in CR LF and once in LF alone, and neither may leave a stray character in
    // an option.
    SetParameters({{"Type", TextValue("Select")}, {"Options", TextValue("a\r\nb\nc")}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Options"), (std::vector<std::string>{"a", "b", "c"}));
    SetParameters({{"Type", TextValue("Select")}, {"Options", TextValue("z")}});
    Call("UpdateDraft");
    // The new list replaces the old one; "a", "b" and "c" are gone.
    EXPECT_EQ(ItemsOf(draft, "Options"), (std::vector<std::string>{"z"}));
}

TEST_F(HDBFieldCommandTest, UpdateDraftKeepsTheUserAndSumListsInOrder)
{
    // The request reads digits as integers.
    SetParameters({{"Type", TextValue("User")}, {"UID", IntegerValue(5)}, {"UID", IntegerValue(6)}, {"UserAdd", TextValue("1")}, {"AID", IntegerValue(7)},
                {"AID", IntegerValue(5)}});
    // The sent "UID" values 5 and 6 form the list and the "AID" values are appended to it. The
    // second 5 is already in the list and is skipped, which leaves 5, 6, 7.
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"5", "6", "7"}));
    // No "UID" is sent this time, so the move works on the list stored in the draft. "RID" names
    // the chosen item: moving 7 up turns 5, 6, 7 into 5, 7, 6.
    SetParameters({{"Type", TextValue("User")}, {"RID", IntegerValue(7)}});
    SetVariable("Up", IntegerValue(1));
    Call("UpdateDraft");
    // The page value outlasts the call and would move the item again on the next update, so it is
    // cleared at once.
    SetVariable("Up", HValue());
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"5", "7", "6"}));
    SetVariable("Top", IntegerValue(1));
    Call("UpdateDraft");
    SetVariable("Top", HValue());
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"7", "5", "6"}));
    // Removing is asked for by a request parameter, unlike the moves, and takes out the item named
    // by "RID" while the others keep their order.
    SetParameters({{"Type", TextValue("User")}, {"UserRemove", TextValue("1")}, {"RID", IntegerValue(5)}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"7", "6"}));

    SetParameters({{"Type", TextValue("Calc")}, {"CalcType", TextValue("Sum")}, {"OFID", IntegerValue(3)}, {"FieldAdd", TextValue("1")},
                {"AFID", IntegerValue(4)}, {"AFID", TextValue("")}, {"AFID", IntegerValue(3)}});
    Call("UpdateDraft");
    // The fields of a sum are kept in the "Calc" child and not in the draft itself. From 3 in the
    // list and 4, blank and 3 to add, only 4 is new.
    HObject* calc = draft->GetObject("Calc");
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(ItemsOf(calc, "SumFields"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(std::string(calc->GetProperty("CalcType")->GetString()), "Sum");
    SetParameters({{"Type", TextValue("Calc")}, {"FieldRemove", TextValue("1")}, {"RFID", IntegerValue(3)}});
    Call("UpdateDraft");
    // The child found before this update is read again, so the update must change it in place and
    // not put a new object there.
    EXPECT_EQ(ItemsOf(calc, "SumFields"), (std::vector<std::string>{"4"}));
}

TEST_F(HDBFieldCommandTest, UpdateDraftReadsTheStoredTypeOrStops)
{
    HDBField* field = NamedField("Flag", "Boolean");
    // No "Type" is sent, so it has to come from the stored field. A Boolean copies "Default" but
    // has no "Size".
    SetParameters({{"DID", IntegerValue(static_cast<int32_t>(did))}, {"FID", IntegerValue(static_cast<int32_t>(field->GetID()))},
                {"Default", TextValue("1")}, {"Size", TextValue("9")}});
    Call("UpdateDraft");
    EXPECT_EQ(DraftText("Default"), "1");
    EXPECT_TRUE(draft->GetProperty("Size")->IsEmpty());

    // An empty object takes the draft's place so that values from the first half cannot hide a
    // wrong write.
    HObject* untouched = main.CreateObject("Object");
    system.draftObject = untouched;
    SetParameters({{"DID", IntegerValue(static_cast<int32_t>(did))}, {"FID", IntegerValue(999)}, {"Name", TextValue("x")}});
    // With neither a type nor a field to read it from, the call still answers null, yet it must
    // copy nothing, not even the name that all types share.
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_TRUE(untouched->GetProperty("Name")->IsEmpty());

    system.draftObject = nullptr;
    SetParameters({{"Type", TextValue("String")}});
    // A missing draft is an error, in contrast to the missing field above.
    EXPECT_EQ(Call("UpdateDraft"), "code 501");
}

TEST_F(HDBFieldCommandTest, SetAccessGrantsFromTheRequestOnly)
{
    HDBField* five = NamedField("Five", "String");
    HDBField* six = NamedField("Six", "String");
    // Only the second field gets old entries. After the call both fields must look the same, which
    // shows that the new setting replaces the old one and is not merged into it.
    HDBBaseAccess* old = GetFieldAccessSetting(inner, six->GetID());
    old->SetValue(44, IntegerValue(3));
    old->SetProperty("Guest", 3u);
    SetParameters({{"All", TextValue("1")}, {"User", TextValue("3")}, {"12", TextValue("2")}, {"Guest", TextValue("")}, {"Other", TextValue("3")},
                {"13", TextValue("x")}, {"FIDs", IntegerValue(static_cast<int32_t>(five->GetID()))},
                {"FIDs", IntegerValue(static_cast<int32_t>(six->GetID()))}});
    EXPECT_EQ(Call("SetAccess", {IntegerValue(static_cast<int32_t>(did))}), "(null)");
    for (HDBField* field : {five, six}) {
        // The checks name HTarget's GetProperty outright, so they read the stored value and do not
        // go through a version of the method in the setting's own class.
        HDBBaseAccess* setting = GetFieldAccessSetting(inner, field->GetID());
        EXPECT_EQ(setting->HTarget::GetProperty("All")->GetInt(), 1) << field->GetID();
        EXPECT_EQ(setting->HTarget::GetProperty("User")->GetInt(), 3) << field->GetID();
        EXPECT_TRUE(setting->HTarget::GetProperty("Guest")->IsEmpty()) << field->GetID();
        // The request sent 2 for this id, and it is stored as 1.
        EXPECT_EQ(setting->GetValue(12)->GetInt(), 1) << field->GetID();
        // A text that is no number grants nothing: the entry stays empty and the call still
        // succeeds.
        EXPECT_TRUE(setting->GetValue(13)->IsEmpty()) << field->GetID();
        EXPECT_TRUE(setting->GetValue(44)->IsEmpty()) << field->GetID();
    }
    // One missing field changes none of them.
    SetParameters({{"All", TextValue("3")}, {"FIDs", IntegerValue(static_cast<int32_t>(five->GetID()))}, {"FIDs", IntegerValue(999)}});
    EXPECT_EQ(Call("SetAccess", {IntegerValue(static_cast<int32_t>(did))}), "code 501");
    // The first field exists and comes before the missing one, but still has its 1 and not the 3.
    // All ids must therefore be looked up before the first setting is written.
    EXPECT_EQ(GetFieldAccessSetting(inner, five->GetID())->HTarget::GetProperty("All")->GetInt(), 1);
}

TEST_F(HDBFieldCommandTest, FieldEditsNeedTheDesignRightAndAFormPost)
{
    HDBField* field = NamedField("Title", "String");
    const std::string didText = std::to_string(did);
    const std::string fidText = std::to_string(field->GetID());
    // Each entry holds the method, its request and its call arguments. The order matters: "Copy",
    // "SetAccess" and "Modify" need the field that "Delete" removes at the end. "Copy" and
    // "SetAccess" take an id as an argument, the others find all they need in the request, and
    // "Copy" sends the database id under a lower-case name.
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
    // The answer is the new field's id. An error answer starts with letters, so stoul would throw
    // on it and fail the test.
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

    // Any other type is an ordinary "Add".
    SetParameters({{"DID", IdValue(did)}, {"Type", TextValue("Date")}, {"Name", TextValue("Due")}});
    const std::string plain = Call("AddFromRelationWizard");
    HDBField* date = FindField(inner, static_cast<uint32_t>(std::stoul(plain)));
    ASSERT_NE(date, nullptr) << plain;
    // The wizard follows the type in the request and does not turn every field into a relation.
    EXPECT_EQ(date->GetType(), HDBFieldDefs::kDate);
    EXPECT_EQ(std::string(date->GetProperty("Name")->GetString()), "Due");
}

namespace {

// Every request parameter the draft reads for some type; each row lists the
// ones its type copies, taken from the field settings' table.
const std::vector<std::string> kDraftParameterNames = {
    "Sort",        "Necessary",  "Default",    "NotReuse",   "NotDuplicate",  "Size",       "MaxLength",
    "LU",          "RLID",       "RFID",       "Cols",       "Rows",          "Decimal",    "Min",
    "Max",         "Unit",       "UnitText",   "UnitPos",    "Comma",         "Minus",      "Alias",
    "DefaultAlias", "OtherWindow", "VerticalDirection", "Current", "ViewFormat", "Text",    "StartYear",
    "EndYear",     "Second",     "Ext",        "DefaultDay", "DefaultHour",   "DefaultMinute", "DefaultSecond",
    "DefaultCheckAll", "CalcType", "Operand1", "Operand2",   "Operator",      "Number1",    "Number2",
    "RoundDown",   "Width",      "Height",
};

// What one type takes from a request that contains everything. A name counts as copied only if it
// is stored in the draft itself under the same name. "Unit" is therefore listed for Number and
// Calc, which keep its text, but not for TimeSpan and TimeCalc, which turn it into unit flags.
// Names that go into a child object are left out here too.
struct DraftTypeRow {
    const char* type;
    std::vector<std::string> copied;
    bool options;
    bool unitFlags;
    const char* child; // "Calc", "TimeCalc", "Thumbnail" or null
};

// The first list is passed by value, so a shared base list stays unchanged for the next row that
// uses it.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

} // namespace

TEST_F(HDBFieldCommandTest, UpdateDraftCopiesExactlyTheSettingsOfEachType)
{
    // These settings are shared by String, URL and Image; the last two add their own names to
    // them.
    const std::vector<std::string> string = {"Sort", "Necessary", "Default", "NotReuse", "NotDuplicate",
                                             "Size", "MaxLength", "LU",      "RLID",     "RFID"};
    const std::vector<std::string> select = {"Sort", "Necessary", "Default", "NotReuse"};
    // An empty list does not mean that nothing is stored: the loop below expects "Name" and
    // "Comment" for each type, even for File or Numbering.
    const std::vector<DraftTypeRow> rows = {
        {"String", string, false, false, nullptr},
        {"Text", {"Necessary", "Default", "NotReuse", "Cols", "Rows", "LU", "RLID", "RFID"}, false, false, nullptr},
        {"Number",
         {"Sort", "Necessary", "Default", "NotReuse", "NotDuplicate", "Decimal", "Min", "Max", "Unit", "UnitText",
          "UnitPos", "Comma", "Minus", "LU", "RLID", "RFID"},
         false, false, nullptr},
        {"URL", Joined(string, {"Alias", "DefaultAlias", "OtherWindow"}), false, false, nullptr},
        {"Boolean", {"Default", "NotReuse", "LU", "RLID", "RFID"}, false, false, nullptr},
        {"Radio", Joined(select, {"VerticalDirection"}), true, false, nullptr},
        {"Select", select, true, false, nullptr},
        {"User", {"Sort", "Necessary", "Default", "NotReuse", "NotDuplicate"}, false, false, nullptr},
        {"Date",
         {"Sort", "Necessary", "NotReuse", "NotDuplicate", "Current", "ViewFormat", "Text", "StartYear", "EndYear",
          "LU", "RLID", "RFID"},
         false, false, nullptr},
        {"Time", {"Sort", "Necessary", "NotReuse", "ViewFormat", "Second", "Current", "LU", "RLID", "RFID"}, false,
         false, nullptr},
        {"DateTime",
         {"Sort", "Necessary", "NotReuse", "NotDuplicate", "ViewFormat", "Second", "Current", "Text", "StartYear",
          "EndYear", "LU", "RLID", "RFID"},
         false, false, nullptr},
        {"File", {}, false, false, nullptr},
        {"Image", Joined(string, {"Ext"}), false, false, "Thumbnail"},
        {"Calc", {"Sort", "Necessary", "Decimal", "Unit", "UnitText", "UnitPos", "Comma", "Minus"}, false, false,
         "Calc"},
        {"Numbering", {}, false, false, nullptr},
        {"TimeSpan",
         {"Sort", "Necessary", "NotReuse", "ViewFormat", "DefaultDay", "DefaultHour", "DefaultMinute",
          "DefaultSecond", "LU", "RLID", "RFID"},
         false, true, nullptr},
        {"TimeCalc", {"ViewFormat", "Second", "Sort"}, false, true, "TimeCalc"},
        {"Relation", {"RLID", "RFID"}, false, false, nullptr},
        {"AppAddress", {}, false, false, nullptr},
        {"AppFile", {}, false, false, nullptr},
        {"CountButton", {}, false, false, nullptr},
        {"CurTimeCalc", {}, false, false, nullptr},
        {"CheckBoxList", {"Sort", "Necessary", "DefaultCheckAll", "VerticalDirection", "NotReuse"}, true, false,
         nullptr},
    };
    // Names stored in a child and not in the draft itself. "CalcType" for example must be empty in
    // the draft but filled in its "Calc" child.
    const std::map<std::string, std::vector<std::string>> children = {
        {"Calc", {"CalcType", "Operand1", "Operand2", "Operator", "Number1", "Number2", "RoundDown"}},
        {"TimeCalc", {"CalcType", "Operand1", "Operand2", "Operator"}},
        {"Thumbnail", {"Width", "Height"}},
    };
    // The typed constants of a time calculation come from the page's values.
    SetVariable("Const1", IntegerValue(7));
    for (const DraftTypeRow& row : rows) {
        // Each type starts with an empty draft, otherwise settings left by the type before it
        // would look like copied ones.
        HObject* fresh = main.CreateObject("Object");
        system.draftObject = fresh;
        // Options and thumbnail are sent for all types, so when a draft lacks them it is the type
        // that kept them out.
        Parameters parameters = {{"Type", TextValue(row.type)}, {"Name", TextValue("n")}, {"Comment", TextValue("c")},
                                 {"Options", TextValue("one\r\ntwo")}, {"Thumbnail", TextValue("1")}};
        std::vector<std::string> values;
        for (const std::string& name : kDraftParameterNames)
            values.push_back(name == "Unit" ? "dm" : "v-" + name);
        // The texts are all stored before the first c_str() is taken, so the vector no longer
        // grows and the pointers stay good through the call.
        for (size_t i = 0; i < kDraftParameterNames.size(); ++i)
            parameters.emplace_back(kDraftParameterNames[i], TextValue(values[i].c_str()));
        SetParameters(parameters);
        ASSERT_EQ(Call("UpdateDraft"), "(null)") << row.type;
        EXPECT_EQ(std::string(fresh->GetProperty("Name")->GetString()), "n") << row.type;
        EXPECT_EQ(std::string(fresh->GetProperty("Comment")->GetString()), "c") << row.type;
        // The loop runs over all parameter names, not just the row's own, so a setting copied
        // without being listed fails as surely as a missing one.
        for (size_t i = 0; i < kDraftParameterNames.size(); ++i) {
            const std::string& name = kDraftParameterNames[i];
            const HValue* stored = fresh->GetProperty(name.c_str());
            const bool copied = std::find(row.copied.begin(), row.copied.end(), name) != row.copied.end();
            if (copied) {
                // An empty value may have no text at all, and the fallback turns that into a
                // readable mismatch instead of a crash.
                EXPECT_EQ(std::string(stored->GetString() ? stored->GetString() : ""), values[i]) << row.type << " " << name;
            } else {
                EXPECT_TRUE(stored->IsEmpty()) << row.type << " " << name;
            }
        }
        if (row.options) {
            EXPECT_EQ(ItemsOf(fresh, "Options"), (std::vector<std::string>{"one", "two"})) << row.type;
        } else {
            EXPECT_EQ(fresh->GetObject("Options"), nullptr) << row.type;
        }
        // "dm" sets these two flags for the types that split the unit. For the others the property
        // is absent and reads as 0, even where "Unit" itself was copied as text.
        for (const char* flag : {"UnitDay", "UnitMinute"})
            EXPECT_EQ(fresh->GetProperty(flag)->GetInt(), row.unitFlags ? 1 : 0) << row.type << " " << flag;
        for (const char* flag : {"UnitHour", "UnitSecond"})
            EXPECT_TRUE(fresh->GetProperty(flag)->IsEmpty()) << row.type << " " << flag;
        for (const auto& [childName, names] : children) {
            HObject* child = fresh->GetObject(childName.c_str());
            // The null check has to come first, because comparing a std::string with a null
            // pointer is undefined. A type without children must have none of the three.
            if (!row.child || childName != row.child) {
                EXPECT_EQ(child, nullptr) << row.type << " " << childName;
                continue;
            }
            ASSERT_NE(child, nullptr) << row.type;
            for (const std::string& name : names)
                EXPECT_EQ(std::string(child->GetProperty(name.c_str())->GetString()), "v-" + name) << row.type << " " << name;
        }
        if (std::string(row.type) == "TimeCalc") {
            // The constant was never in the request, so a 7 can only have come from the page value
            // set before the loop.
            EXPECT_EQ(fresh->GetObject("TimeCalc")->GetProperty("Const1")->GetInt(), 7);
        }
    }
    SetVariable("Const1", HValue());

    // Without "Thumbnail" the image's thumbnail child goes.
    SetParameters({{"Type", TextValue("Image")}, {"Thumbnail", TextValue("1")}, {"Width", TextValue("80")}});
    // The system still holds the last draft of the loop, so the fixture's own is put back before
    // it is used again.
    system.draftObject = draft;
    Call("UpdateDraft");
    ASSERT_NE(draft->GetObject("Thumbnail"), nullptr);
    EXPECT_EQ(std::string(draft->GetObject("Thumbnail")->GetProperty("Width")->GetString()), "80");
    SetParameters({{"Type", TextValue("Image")}});
    Call("UpdateDraft");
    // Leaving out the parameter is how a thumbnail is switched off, so the child and its width
    // must be removed and not just left alone.
    EXPECT_EQ(draft->GetObject("Thumbnail"), nullptr);

    // A radio field without the parameter keeps its direction.
    draft->SetProperty("VerticalDirection", "1");
    SetParameters({{"Type", TextValue("Radio")}});
    Call("UpdateDraft");
    // This is the exception to the rule seen with "MaxLength", where a setting missing from the
    // request is emptied.
    EXPECT_EQ(DraftText("VerticalDirection"), "1");
}

TEST_F(HDBFieldCommandTest, UserItemsMoveDownAndToTheBottom)
{
    // Three items are needed, so that moving by one place and moving to the end give different
    // results.
    SetParameters({{"Type", TextValue("User")}, {"UID", IntegerValue(5)}, {"UID", IntegerValue(6)}, {"UID", IntegerValue(7)}});
    Call("UpdateDraft");
    // Each move starts from the result of the one before, so the rows depend on their order. 5, 6,
    // 7 becomes 6, 5, 7 when 5 goes down, then 5, 7, 6 when 6 goes to the bottom. At either end of
    // the list a move changes nothing.
    const struct {
        const char* flag;
        int32_t chosen;
        std::vector<std::string> expected;
    } moves[] = {
        {"Down", 5, {"6", "5", "7"}},
        {"Down", 7, {"6", "5", "7"}}, // the last stays
        {"Bottom", 6, {"5", "7", "6"}},
        {"Up", 5, {"5", "7", "6"}}, // the first stays
        {"Top", 6, {"6", "5", "7"}},
    };
    for (const auto& move : moves) {
        // Only the chosen item is sent, so the list itself must last in the draft from one update
        // to the next.
        SetParameters({{"Type", TextValue("User")}, {"RID", IntegerValue(move.chosen)}});
        SetVariable(move.flag, IntegerValue(1));
        Call("UpdateDraft");
        // Cleared before the next row, which would otherwise run with two directions set.
        SetVariable(move.flag, HValue());
        EXPECT_EQ(ItemsOf(draft, "Items"), move.expected) << move.flag << " " << move.chosen;
    }
}

TEST_F(HDBFieldCommandTest, TimeCalculationsAnswerTheirResultTypes)
{
    HDBField* date = NamedField("Day", "Date");
    HDBField* dateTime = NamedField("When", "DateTime");
    HDBField* span = NamedField("Span", "TimeSpan");
    HDBField* title = NamedField("Title", "String");
    HDBField* later = NamedField("Later", "CurTimeCalc");
    // A DateTime plus a TimeSpan is a point in time again, so the result type is DateTime.
    SetTimeCalcOperationOf(later, dateTime->GetID(), "Plus", span->GetID());
    HDBField* months = NamedField("Months", "CurTimeCalc");
    // The month unit is set on a calculation that takes one Date from another, and the expected
    // result is a "DateSpan".
    months->SetProperty("UnitMonth", 1);
    SetTimeCalcOperationOf(months, date->GetID(), "Minus", date->GetID());
    // EnableTimeCalcOperation receives only field ids, so it needs the database id from the
    // request to find the fields.
    SetParameters({{"DID", IdValue(did)}});
    // TimeCalcResultType is called in four forms: with a field object, with database and field id,
    // with database, two operands and an operator, and with nothing. A field that is no
    // calculation gives an empty text and not null. The operation check refuses an unfit operator
    // as well as an unfit operand: "Multi" fails on the pair that "Plus" accepts.
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        {"TimeCalcResultType", {HValue().SetObject(later)}, "DateTime"},
        {"TimeCalcResultType", {HValue().SetObject(months)}, "DateSpan"},
        {"TimeCalcResultType", {IdValue(did), IdValue(later->GetID())}, "DateTime"},
        {"TimeCalcResultType", {IdValue(did), IdValue(title->GetID())}, ""},
        {"TimeCalcResultType", {IdValue(did), IdValue(dateTime->GetID()), IdValue(span->GetID()), TextValue("Plus")},
         "DateTime"},
        {"TimeCalcResultType", {}, ""},
        {"EnableTimeCalcOperation", {IdValue(dateTime->GetID()), IdValue(span->GetID()), TextValue("Plus")}, "1"},
        {"EnableTimeCalcOperation", {IdValue(dateTime->GetID()), IdValue(span->GetID()), TextValue("Multi")}, "(null)"},
        {"EnableTimeCalcOperation", {IdValue(title->GetID()), IdValue(span->GetID()), TextValue("Plus")}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.arguments), c.expected) << c.method << " " << c.arguments.size();
}

TEST_F(HDBFieldCommandTest, ContainsUserMenuFindsTheUserOrTheName)
{
    HDBField* people = NamedField("People", "User");
    auto* uids = dynamic_cast<HValues*>(GetChildObject(people, "UIDs", IFACE_VECTOR, "Items"));
    // Only the group's id is put into the list, so the member can be found only through belonging
    // to that group.
    uids->Add(IdValue(sales->GetID()));
    // The person may be given as a user object or as a name. The member's bare id is refused
    // although the same member is found both other ways.
    const struct {
        HValue who;
        const char* expected;
    } cases[] = {
        {HValue().SetObject(member), "1"}, // through the group
        {HValue().SetObject(second), "(null)"},
        {TextValue("member"), "1"},
        {TextValue("owner"), "(null)"},
        {IntegerValue(static_cast<int32_t>(member->GetID())), "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call("ContainsUserMenu", {HValue().SetObject(people), c.who}), c.expected);
    // The first argument must be the field object; its name is not looked up.
    EXPECT_EQ(Call("ContainsUserMenu", {TextValue("People"), TextValue("member")}), "(null)");
}

TEST_F(HDBFieldCommandTest, FieldIteratorsWalkTheDatabaseOrAFormView)
{
    HDBField* first = NamedField("First", "String");
    HDBField* hidden = NamedField("Hidden", "String");
    // The second user may not read the hidden field; the flag shows it anyway.
    HDBBaseAccess* setting = GetFieldAccessSetting(inner, hidden->GetID());
    // Reading is closed to everyone and then given back to the owner alone, so for the second user
    // the field is hidden by right and not missing.
    setting->SetProperty("All", 0u);
    setting->SetValue(owner->GetID(), IntegerValue(3));
    As(second);
    // Calls the command directly because the iterator object is needed, while Call() gives the
    // answer as text. Without an object the result is an empty list, which the comparisons then
    // report.
    const auto walk = [&](const std::vector<HValue>& arguments) {
        HObject* object = nullptr;
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        object = command.Call("ViewFieldIterator", args)->GetObject();
        std::vector<uint32_t> ids;
        HIterator* iterator = object ? InterfaceOf<HCollection>(object)->GetIterator() : nullptr;
        while (iterator && iterator->HasNext())
            ids.push_back(iterator->GetNext()->GetID());
        return ids;
    };
    // The third argument decides: with 1 the hidden field is listed as well, with 0 only the
    // readable one. The word "all" is accepted in any case.
    EXPECT_EQ(walk({IdValue(did), TextValue("all"), IntegerValue(1)}),
              (std::vector<uint32_t>{first->GetID(), hidden->GetID()}));
    EXPECT_EQ(walk({IdValue(did), TextValue("ALL"), IntegerValue(0)}), (std::vector<uint32_t>{first->GetID()}));
    // Form view 0 without a default form view is the same walk.
    EXPECT_EQ(walk({IdValue(did), IntegerValue(0), IntegerValue(0)}), (std::vector<uint32_t>{first->GetID()}));
    // Form view 0 may be missing and falls back to the whole database, but any other number has to
    // exist.
    EXPECT_EQ(Call("ViewFieldIterator", {IdValue(did), IntegerValue(999), IntegerValue(0)}), "code 501");
}

TEST_F(HDBFieldCommandTest, SetAccessStampsTheSettingAndTheDatabase)
{
    NamedField("Five", "String");
    // The field's pointer is deliberately not kept, since it would not be usable after the commit.
    CommitAll();
    // Ids are given at the commit; the objects are new ones after it.
    const uint32_t fid = FieldList()->GetTail()->GetID();
    // A fixed request time makes the stamps predictable; they must come from the request and not
    // from the clock.
    system.requestTime = 1700000000;
    SetParameters({{"All", TextValue("3")}, {"FIDs", IdValue(fid)}});
    EXPECT_EQ(Call("SetAccess", {IdValue(did)}), "(null)");
    HDBBaseAccess* setting = GetFieldAccessSetting(inner, fid);
    EXPECT_EQ(setting->HTarget::GetProperty("All")->GetInt(), 3);
    EXPECT_EQ(setting->HTarget::GetProperty("MTime")->GetTimeStamp(), 1700000000);
    // The access setting is kept apart from the database's own properties, so the database needs a
    // stamp of its own to show that something in it changed.
    EXPECT_EQ(inner->GetProperty("MTime")->GetTimeStamp(), 1700000000);
}

TEST_F(HDBFieldCommandTest, AddRefusesAnUnknownType)
{
    const int32_t count = FieldList()->GetCount();
    SetParameters({{"DID", IdValue(did)}, {"Type", TextValue("Hologram")}, {"Name", TextValue("x")}});
    EXPECT_EQ(Call("Add"), "code 13702");
    EXPECT_EQ(FieldList()->GetCount(), count);
    // The counterpart with a known type goes through, which ties the refusal above to the type.
    SetParameters({{"DID", IdValue(did)}, {"Type", TextValue("Number")}, {"Name", TextValue("Price")}});
    const std::string id = Call("Add");
    HDBField* added = FindField(inner, static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(added, nullptr) << id;
    EXPECT_EQ(added->GetType(), HDBFieldDefs::kNumber);
    EXPECT_EQ(std::string(added->GetProperty("Name")->GetString()), "Price");
}

TEST_F(HDBFieldCommandTest, AUserListCountsUntilTheUserDirectoryIsConnectedAnew)
{
    HDBField* people = NamedField("People", "User");
    // The list was last changed at 1000, and the rows place the connection time around that value.
    people->SetProperty("MTime", HValue().SetTimeStamp(1000));
    // Only a connection later than the field's change makes the list invalid: 999 and 1000 still
    // count and 1001 does not. A directory with no connection time leaves the list valid.
    const struct {
        HValue connected;
        const char* expected;
    } cases[] = {
        {HValue(), "1"},
        {HValue().SetTimeStamp(999), "1"},
        {HValue().SetTimeStamp(1000), "1"},
        {HValue().SetTimeStamp(1001), "0"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The same field is judged each time and only the connection time moves, so each answer
        // depends on that value alone.
        db->SetProperty("ConnectTime", cases[i].connected);
        EXPECT_EQ(Call("IsUserValid", {HValue().SetObject(people)}), cases[i].expected) << "case " << i;
    }
    // With no argument the answer is null, which differs from the "0" given for an outdated list
    // or for a value that is no field.
    EXPECT_EQ(Call("IsUserValid"), "(null)");
}
