// The command object "Field": its method table, the field draft, the field
// edits with their rights and form-key check, the access settings, and the
// small readers the field pages use.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "QV/dbcommand/HDBFieldCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HVector.h"
#include "script/ScriptVariables.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue Int(int32_t n)
{
    return HValue().SetInt(n);
}

} // namespace

class HDBFieldCommandTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        draft = main.CreateObject("Object");
        system.draftObject = draft;
    }
    void TearDown() override
    {
        GetRequestArgs().RemoveAll();
        system.draftObject = nullptr;
        DBDesignRightTest::TearDown();
    }

    static void Parameter(const char* name, const HValue& value) { GetRequestArgs().Add(name)->GetValue() = value; }
    static void Parameters(std::initializer_list<std::pair<const char*, HValue>> values)
    {
        GetRequestArgs().RemoveAll();
        for (const auto& [name, value] : values)
            Parameter(name, value);
    }

    // The answer's text, "(null)" for the null value, "(object)" for an
    // object, or "code <n>" for a refusal.
    std::string Call(const char* method, const std::vector<HValue>& arguments = {})
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        std::string answer;
        const int code = ThrownCode([&] {
            const HValue* result = command.Call(method, args);
            if (result->GetTag() == HValue::kEmpty)
                answer = "(null)";
            else if (result->GetTag() == HValue::kObject)
                answer = "(object)";
            else
                answer = result->GetString();
        });
        return code ? "code " + std::to_string(code) : answer;
    }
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
    const struct {
        const char* name;
        int minimum;
    } rows[] = {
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
    CommitAll();
    As(nullptr);
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        std::string lower(row.name), upper(row.name);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::vector<HValue> enough(static_cast<size_t>(row.minimum), Text("F1,2,3"));
        const std::string answer = Call(row.name, enough);
        EXPECT_EQ(Call(lower.c_str(), enough), answer) << row.name;
        EXPECT_EQ(Call(upper.c_str(), enough), answer) << row.name;
        if (row.minimum > 0) {
            EXPECT_EQ(Call(row.name, std::vector<HValue>(static_cast<size_t>(row.minimum - 1), Text("1"))), "(null)")
                << row.name;
        }
    }
    // Answers only these methods give tell that the name reached them.
    EXPECT_EQ(Call("getdatespanmonth", {Text("1,2,3")}), "2");
    EXPECT_EQ(Call("CUTFIELDPREFIX", {Text("F12")}), "12");
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_EQ(Call(""), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBFieldCommandTest, SmallReadersAnswerAsThePagesExpect)
{
    HDBField* text = NamedField("Memo", "Text");
    HObject* list = GetChildObject(draft, "Menu", IFACE_VECTOR, "Items");
    InterfaceOf<HVector>(list)->Add(Text("Red"));
    InterfaceOf<HVector>(list)->Add(Text("Blue"));
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    } cases[] = {
        {"GetDateSpanYear", {Text("1,2,3")}, "1"},
        {"GetDateSpanMonth", {Text("1,2,3")}, "2"},
        {"GetDateSpanDay", {Text("1,2,3")}, "3"},
        {"GetDateSpanMonth", {Text("123")}, "(null)"},
        {"CutFieldPrefix", {Text("F12")}, "12"},
        {"CutFieldPrefix", {Text("12")}, "0"},
        {"ViewNumber", {HValue().SetReal(1234.5), Int(2), Text("1"), Text("")}, "1,234.50"},
        {"ViewNumber", {HValue().SetReal(-3), Int(0), Text(""), Text("Parentheses")}, "(3)"},
        {"ViewNumber", {Int(1), Int(0), Text(""), Text(""), Text("")}, "(null)"},
        {"TimeCalcResultType", {HValue().SetObject(text)}, ""},
        {"ContainsMenu", {HValue().SetObject(list), Text("Blue")}, "1"},
        {"ContainsMenu", {HValue().SetObject(list), Text("blue")}, "(null)"},
        {"ContainsMenu", {Text("Blue"), Text("Blue")}, "(null)"},
        {"IsUserValid", {Text("1")}, "0"},
        {"IsUserValid", {HValue().SetObject(text)}, "1"},
        {"ContainsUserMenu", {HValue().SetObject(text), Text("")}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.method, c.arguments), c.expected) << c.method;
}

TEST_F(HDBFieldCommandTest, UpdateDraftCopiesTheSettingsOfTheType)
{
    Parameters({{"Type", Text("String")}, {"Name", Text("Title")}, {"Size", Text("30")}, {"Cols", Text("9")}});
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_EQ(DraftText("Name"), "Title");
    EXPECT_EQ(DraftText("Size"), "30");
    // A setting of another type stays out, a missing one is set empty.
    EXPECT_TRUE(draft->GetProperty("Cols")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("MaxLength")->IsEmpty());

    draft->SetProperty("UnitDay", 1);
    draft->SetProperty("UnitSecond", 1);
    Parameters({{"Type", Text("TimeSpan")}, {"Unit", Text("hm")}});
    Call("UpdateDraft");
    EXPECT_EQ(draft->GetProperty("UnitHour")->GetInt(), 1);
    EXPECT_EQ(draft->GetProperty("UnitMinute")->GetInt(), 1);
    EXPECT_TRUE(draft->GetProperty("UnitDay")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("UnitSecond")->IsEmpty());

    Parameters({{"Type", Text("Select")}, {"Options", Text("a\r\nb\nc")}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Options"), (std::vector<std::string>{"a", "b", "c"}));
    Parameters({{"Type", Text("Select")}, {"Options", Text("z")}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Options"), (std::vector<std::string>{"z"}));
}

TEST_F(HDBFieldCommandTest, UpdateDraftKeepsTheUserAndSumListsInOrder)
{
    // The request reads digits as integers.
    Parameters({{"Type", Text("User")}, {"UID", Int(5)}, {"UID", Int(6)}, {"UserAdd", Text("1")}, {"AID", Int(7)},
                {"AID", Int(5)}});
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"5", "6", "7"}));
    Parameters({{"Type", Text("User")}, {"RID", Int(7)}});
    SetVariable("Up", Int(1));
    Call("UpdateDraft");
    SetVariable("Up", HValue());
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"5", "7", "6"}));
    SetVariable("Top", Int(1));
    Call("UpdateDraft");
    SetVariable("Top", HValue());
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"7", "5", "6"}));
    Parameters({{"Type", Text("User")}, {"UserRemove", Text("1")}, {"RID", Int(5)}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(draft, "Items"), (std::vector<std::string>{"7", "6"}));

    Parameters({{"Type", Text("Calc")}, {"CalcType", Text("Sum")}, {"OFID", Int(3)}, {"FieldAdd", Text("1")},
                {"AFID", Int(4)}, {"AFID", Text("")}, {"AFID", Int(3)}});
    Call("UpdateDraft");
    HObject* calc = draft->GetObject("Calc");
    ASSERT_NE(calc, nullptr);
    EXPECT_EQ(ItemsOf(calc, "SumFields"), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(std::string(calc->GetProperty("CalcType")->GetString()), "Sum");
    Parameters({{"Type", Text("Calc")}, {"FieldRemove", Text("1")}, {"RFID", Int(3)}});
    Call("UpdateDraft");
    EXPECT_EQ(ItemsOf(calc, "SumFields"), (std::vector<std::string>{"4"}));
}

TEST_F(HDBFieldCommandTest, UpdateDraftReadsTheStoredTypeOrStops)
{
    HDBField* field = NamedField("Flag", "Boolean");
    Parameters({{"DID", Int(static_cast<int32_t>(did))}, {"FID", Int(static_cast<int32_t>(field->GetID()))},
                {"Default", Text("1")}, {"Size", Text("9")}});
    Call("UpdateDraft");
    EXPECT_EQ(DraftText("Default"), "1");
    EXPECT_TRUE(draft->GetProperty("Size")->IsEmpty());

    HObject* untouched = main.CreateObject("Object");
    system.draftObject = untouched;
    Parameters({{"DID", Int(static_cast<int32_t>(did))}, {"FID", Int(999)}, {"Name", Text("x")}});
    EXPECT_EQ(Call("UpdateDraft"), "(null)");
    EXPECT_TRUE(untouched->GetProperty("Name")->IsEmpty());

    system.draftObject = nullptr;
    Parameters({{"Type", Text("String")}});
    EXPECT_EQ(Call("UpdateDraft"), "code 501");
}

TEST_F(HDBFieldCommandTest, SetAccessGrantsFromTheRequestOnly)
{
    HDBField* five = NamedField("Five", "String");
    HDBField* six = NamedField("Six", "String");
    HDBBaseAccess* old = GetFieldAccessSetting(inner, six->GetID());
    old->SetValue(44, Int(3));
    old->SetProperty("Guest", 3u);
    Parameters({{"All", Text("1")}, {"User", Text("3")}, {"12", Text("2")}, {"Guest", Text("")}, {"Other", Text("3")},
                {"13", Text("x")}, {"FIDs", Int(static_cast<int32_t>(five->GetID()))},
                {"FIDs", Int(static_cast<int32_t>(six->GetID()))}});
    EXPECT_EQ(Call("SetAccess", {Int(static_cast<int32_t>(did))}), "(null)");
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
    Parameters({{"All", Text("3")}, {"FIDs", Int(static_cast<int32_t>(five->GetID()))}, {"FIDs", Int(999)}});
    EXPECT_EQ(Call("SetAccess", {Int(static_cast<int32_t>(did))}), "code 501");
    EXPECT_EQ(GetFieldAccessSetting(inner, five->GetID())->HTarget::GetProperty("All")->GetInt(), 1);
}

TEST_F(HDBFieldCommandTest, FieldEditsNeedTheDesignRightAndAFormPost)
{
    HDBField* field = NamedField("Title", "String");
    const std::string didText = std::to_string(did);
    const std::string fidText = std::to_string(field->GetID());
    struct Edit {
        const char* method;
        std::vector<std::pair<const char*, HValue>> parameters;
        std::vector<HValue> arguments;
    };
    const Edit edits[] = {
        {"Add", {{"DID", Text(didText.c_str())}, {"Type", Text("String")}, {"Name", Text("New")}}, {}},
        {"AddFromRelationWizard",
         {{"DID", Text(didText.c_str())}, {"Type", Text("Relation")}, {"Name", Text("Linked")}}, {}},
        {"Copy", {{"did", Text(didText.c_str())}}, {Text(fidText.c_str())}},
        {"SetAccess", {{"All", Text("1")}, {"FIDs", Int(static_cast<int32_t>(field->GetID()))}}, {Text(didText.c_str())}},
        {"Modify", {{"DID", Text(didText.c_str())}, {"FID", Text(fidText.c_str())}, {"Type", Text("String")},
                    {"Name", Text("Renamed")}}, {}},
        {"Delete", {{"DID", Text(didText.c_str())}, {"FID", Text(fidText.c_str())}}, {}},
    };
    for (const Edit& edit : edits) {
        CommitAll();
        struct Refusal {
            const char* who;
            HObject* user;
            bool formPost;
            const char* code;
        };
        for (const Refusal& refusal : {Refusal{"guest", nullptr, true, "code 10102"},
                                       Refusal{"second", second, true, "code 10103"},
                                       Refusal{"owner without the form key", owner, false, "code 14011"}}) {
            As(refusal.user);
            system.formPost = refusal.formPost;
            GetRequestArgs().RemoveAll();
            for (const auto& [name, value] : edit.parameters)
                Parameter(name, value);
            const std::vector<uint64_t> before = ChangeCounts();
            EXPECT_EQ(Call(edit.method, edit.arguments), refusal.code) << edit.method << " as " << refusal.who;
            EXPECT_FALSE(AnyStoreChanged(before)) << edit.method << " as " << refusal.who;
        }
        As(owner);
        system.formPost = true;
        EXPECT_EQ(Call(edit.method, edit.arguments).rfind("code", 0), std::string::npos) << edit.method;
    }
}

TEST_F(HDBFieldCommandTest, TheRelationWizardAddsANamedRelationField)
{
    NamedField("Taken", "String");
    Parameters({{"DID", Int(static_cast<int32_t>(did))}, {"Type", Text("Relation")}, {"Name", Text("Customer")},
                {"Comment", Text("from the wizard")}});
    const std::string id = Call("AddFromRelationWizard");
    HDBField* added = FindField(inner, static_cast<uint32_t>(std::stoul(id)));
    ASSERT_NE(added, nullptr) << id;
    EXPECT_EQ(added->GetType(), HDBFieldDefs::kRelation);
    EXPECT_EQ(std::string(added->GetProperty("Name")->GetString()), "Customer");
    EXPECT_EQ(std::string(added->GetProperty("Comment")->GetString()), "from the wizard");

    // A name in use is refused and leaves no field behind.
    const int32_t count = FieldList()->GetCount();
    Parameters({{"DID", Int(static_cast<int32_t>(did))}, {"Type", Text("Relation")}, {"Name", Text("Taken")}});
    EXPECT_EQ(Call("AddFromRelationWizard"), "code 13717");
    EXPECT_EQ(FieldList()->GetCount(), count);
}
