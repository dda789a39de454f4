// Form items from the definition page's parameters, their copies and their
// order: the settings each type keeps, the number and date readings, and
// the definition copy that must carry every setting of its type.
#include <string>
#include <vector>

#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "objects/model/HIterator.h"

namespace {

// Each test starts with a new form that holds no items, so the counts and orders checked later
// come only from the items that test adds itself.
class WorkFlowFormItems : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        MakePeople(2);
        As(people[0], true);
        form = AddForm("Form", 0, "");
    }
    // Refills the one parameter set of the host and hands back that same set, so a later call
    // wipes what an earlier one returned: build the arguments right where they are used. Each pair
    // is added as its own entry, which lets a name appear twice, as "Term" and "IID" do below.
    HProperties& Args(std::initializer_list<std::pair<const char*, HValue>> values)
    {
        host.parameters.DeleteAll();
        for (const auto& [name, value] : values)
            host.parameters.Add(name)->GetValue() = value;
        return host.parameters;
    }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    // Looks the item up again through the form's collection at each call, so after a ModifyItem
    // the tests read what the form holds now.
    HObject* Item(uint32_t id) { return InterfaceOf<HCollection>(GetForm(form)->GetObject("Items"))->GetByID(id); }
    uint32_t Add(const char* type, std::initializer_list<std::pair<const char*, HValue>> values)
    {
        return AddItem(form, type, Args(values));
    }
    // Names in the order of the collection, which is what the copy and move tests compare.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        auto* items = InterfaceOf<HCollection>(GetForm(form)->GetObject("Items"));
        // The loop has no step of its own because GetNext both returns the item and advances.
        for (HIterator* each = items->GetIterator(); each->HasNext();)
            names.emplace_back(each->GetNext()->GetProperty("Name")->GetString());
        return names;
    }
    // Reads a list setting as texts, so integer terms 5 and 9 come back as "5" and "9". If there
    // is no vector under the name, the result is an empty list.
    static std::vector<std::string> List(HObject* item, const char* name)
    {
        std::vector<std::string> values;
        auto* vector = InterfaceOf<HVector>(item->GetObject(name));
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
            values.emplace_back(vector->GetAt(i)->GetString());
        return values;
    }

    uint32_t form = 0;
};

TEST_F(WorkFlowFormItems, TypesByNameInAnyCase)
{
    // The position in this array is the expected type number, from 0 for "String" to 9 for
    // "RouteSearch", so the order matters.
    const char* names[] = {"String", "Text",   "Date",   "Boolean",     "Radio",
                           "Select", "File",   "Number", "Calculation", "RouteSearch"};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(GetItemType(names[i]), i);
    EXPECT_EQ(GetItemType("routesearch"), 9);
    // A known name with one more letter is unknown, so a match on the beginning is not enough.
    EXPECT_EQ(GetItemType("Strings"), -1);
    EXPECT_EQ(GetItemType(""), -1);
    // The type is matched without regard to case but stored as it was given: the item keeps
    // "string", not "String".
    const uint32_t id = Add("string", {{"Name", Text("氏名")}, {"Size", Int(20)}});
    EXPECT_STREQ(Item(id)->GetProperty("Type")->GetString(), "string");
    EXPECT_EQ(Item(id)->GetProperty("Size")->GetInt(), 20);
}

struct NumberCase {
    const char* name;
    HValue given;
    int32_t tag;  // of the stored "Default"; 0: removed
    // Compared only when the tag is not 0, since a removed default has no number to read.
    double value;
};

TEST_F(WorkFlowFormItems, NumberDefaults)
{
    const NumberCase cases[] = {
        {"a decimal text", Text("12.5"), HValue::kReal, 12.5},
        {"a signed text", Text("-3"), HValue::kReal, -3},
        {"an integer", Int(7), HValue::kInteger, 7},
        {"letters", Text("abc"), 0, 0},
        {"two points", Text("1.2.3"), 0, 0},
        {"a sign alone", Text("-"), 0, 0},
        {"empty", Text(""), 0, 0},
    };
    // All the cases change this one item in turn, so each starts from what the one before left.
    // "letters" follows the integer 7 and must therefore remove a stored default, not merely
    // decline to set one.
    const uint32_t id = Add("Number", {{"Name", Text("金額")}, {"Default", Int(1)}});
    for (const NumberCase& c : cases) {
        ModifyItem(form, id, "Number", Args({{"Name", Text("金額")}, {"Default", c.given}}));
        // A removed default still gives a value object that can be read; its tag is then 0.
        const HValue* stored = Item(id)->GetProperty("Default");
        EXPECT_EQ(stored->GetTag(), c.tag) << c.name;
        if (c.tag) {
            EXPECT_DOUBLE_EQ(stored->GetDouble(), c.value) << c.name;
        }
    }
}

TEST_F(WorkFlowFormItems, ChoicesSkipEmptyLines)
{
    // The text splits into "A", an empty line and "B", and the empty one is dropped. Both CR LF
    // here and the bare LF below end a line.
    const uint32_t id = Add("Radio", {{"Name", Text("色")}, {"Items", Text("A\r\n\r\nB")}});
    EXPECT_EQ(List(Item(id), "Items"), (std::vector<std::string>{"A", "B"}));
    // The same item turns from Radio to Select, and the new choices replace the old ones: three
    // entries, not five.
    ModifyItem(form, id, "Select", Args({{"Name", Text("色")}, {"Items", Text("C\nD\nE")}, {"Default", Text("D")}}));
    EXPECT_EQ(List(Item(id), "Items"), (std::vector<std::string>{"C", "D", "E"}));
    EXPECT_STREQ(Item(id)->GetProperty("Default")->GetString(), "D");
}

TEST_F(WorkFlowFormItems, CalculationKeepsTheOtherModesSettings)
{
    const uint32_t id =
        Add("Calculation", {{"Name", Text("計")}, {"CalcType", Text("Sum")}, {"Term", Int(5)}, {"Term", Int(9)}});
    EXPECT_EQ(List(Item(id), "SumTerms"), (std::vector<std::string>{"5", "9"}));
    // An empty Operand1 means the first operand is a number, so the text "3" is stored as the real
    // 3. Operand2 names 12, so Number2 is not taken and stays empty although "8" was sent. The
    // terms 5 and 9 from the Sum mode must outlive the switch.
    ModifyItem(form, id, "Calculation",
               Args({{"Name", Text("計")}, {"CalcType", Text("operation")}, {"Operand1", Text("")},
                     {"Number1", Text("3")}, {"Operand2", Int(12)}, {"Number2", Text("8")}, {"Operator", Text("*")}}));
    HObject* item = Item(id);
    EXPECT_EQ(List(item, "SumTerms"), (std::vector<std::string>{"5", "9"}));
    EXPECT_EQ(item->GetProperty("Number1")->GetTag(), HValue::kReal);
    EXPECT_DOUBLE_EQ(item->GetProperty("Number1")->GetDouble(), 3.0);
    EXPECT_TRUE(item->GetProperty("Number2")->IsEmpty());
    // With Operand1 now 4, the "6" is ignored and the earlier 3 stays in Number1.
    ModifyItem(form, id, "Calculation",
               Args({{"Name", Text("計")}, {"CalcType", Text("Operation")}, {"Operand1", Int(4)},
                     {"Number1", Text("6")}}));
    EXPECT_DOUBLE_EQ(Item(id)->GetProperty("Number1")->GetDouble(), 3.0);
    // No type is no "Operation": the terms are read.
    ModifyItem(form, id, "Calculation", Args({{"Name", Text("計")}, {"Term", Int(2)}}));
    EXPECT_EQ(List(Item(id), "SumTerms"), std::vector<std::string>{"2"});
}

TEST_F(WorkFlowFormItems, DatesAreCheckedUnlessCurrent)
{
    // 2024 is a leap year, so 29 February is accepted here; the same day in 2023 is refused with
    // 10401 below.
    const uint32_t id = Add("Date", {{"Name", Text("日付")},
                                     {"Default.Year", Int(2024)},
                                     {"Default.Month", Int(2)},
                                     {"Default.Day", Int(29)}});
    const HDate* date = Item(id)->GetProperty("Default")->GetDate();
    EXPECT_EQ(date->year, 2024);
    EXPECT_EQ(date->day, 29);
    EXPECT_EQ(ThrownCode<HToolsException>([&] {
                  ModifyItem(form, id, "Date",
                             Args({{"Name", Text("日付")},
                                   {"Default.Year", Int(2023)},
                                   {"Default.Month", Int(2)},
                                   {"Default.Day", Int(29)}}));
              }),
              10401);
    // The refused change must leave the stored date as it was.
    EXPECT_EQ(Item(id)->GetProperty("Default")->GetDate()->year, 2024);
    // With Current at 1 no date parts are needed. Without both, a Date item is refused, as the
    // last row of the next test shows.
    ModifyItem(form, id, "Date", Args({{"Name", Text("日付")}, {"Current", Int(1)}}));
    EXPECT_EQ(Item(id)->GetProperty("Current")->GetInt(), 1);
}

TEST_F(WorkFlowFormItems, RefusedParametersAppendNothing)
{
    struct Refusal {
        const char* type;
        std::vector<std::pair<const char*, HValue>> args;
        int code;
    };
    // An unknown or empty type gives 10201, an empty or absent name 10204, and an impossible or
    // absent date 10401.
    const Refusal refusals[] = {
        {"Strange", {{"Name", Text("x")}}, 10201},
        {"", {{"Name", Text("x")}}, 10201},
        {"Text", {{"Name", Text("")}}, 10204},
        {"Text", {}, 10204},
        {"Date", {{"Name", Text("d")}, {"Default.Year", Int(2023)}, {"Default.Month", Int(13)}, {"Default.Day", Int(1)}},
         10401},
        {"Date", {{"Name", Text("d")}}, 10401},
    };
    for (const Refusal& r : refusals) {
        // Filled by hand because Args takes an initializer list, which cannot be made from the
        // vector in the row.
        host.parameters.DeleteAll();
        for (const auto& [name, value] : r.args)
            host.parameters.Add(name)->GetValue() = value;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { AddItem(form, r.type, host.parameters); }), r.code) << r.type;
        // No row may leave an item behind, so the form is still empty at each check.
        EXPECT_TRUE(Names().empty()) << r.type;
    }
    const uint32_t id = Add("Text", {{"Name", Text("x")}});
    // Changing an item checks the type as adding does, and an id the form does not hold gives 501.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ModifyItem(form, id, "", Args({{"Name", Text("y")}})); }), 10201);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ModifyItem(form, 999, "Text", Args({{"Name", Text("y")}})); }), 501);
}

TEST_F(WorkFlowFormItems, CopiesTakeTheSuffixOnce)
{
    const uint32_t a = Add("Text", {{"Name", Text("備考")}});
    const uint32_t b = Add("Text", {{"Name", Text("備考のコピー")}});
    // The first copy gains the suffix; the second source already ends with it and keeps its name,
    // so both copies are called the same. The "IID" that is not a number is skipped, which makes
    // four items rather than five.
    HObject* first = CopyItems(form, "のコピー", Args({{"IID", Int(a)}, {"IID", Int(b)}, {"IID", Text("x")}}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"備考", "備考のコピー", "備考のコピー", "備考のコピー"}));
    CopyItems(form, "", Args({{"IID", Int(a)}}));
    EXPECT_EQ(Names().back(), "備考");
    // With no ids there is nothing to copy and the result is null.
    EXPECT_EQ(CopyItems(form, "x", Args({})), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyItems(form, "x", Args({{"IID", Int(999)}})); }), 501);
    // Two items added, two copied with the suffix and one without make five; the last two calls
    // appended nothing.
    EXPECT_EQ(Names().size(), 5u);
}

struct MoveItemsCase {
    const char* name;
    bool up;
    std::vector<int> selected;  // places 1-5
    // Expected names after the move, joined. Each item is named after its starting place, so
    // "12435" means the third and fourth changed places.
    const char* order;
};

TEST_F(WorkFlowFormItems, MovesKeepBlocksTogether)
{
    // A selected block moves one place as a whole: 3 and 4 going up pass 2, giving "13425". If a
    // selected item already stands at the edge it would move towards, nothing moves at all, so 4
    // stays put when 1 is selected with it.
    const MoveItemsCase cases[] = {
        {"down the third", false, {3}, "12435"},
        {"up a block", true, {3, 4}, "13425"},
        {"down a block", false, {2, 3}, "14235"},
        {"up with the first selected", true, {1, 4}, "12345"},
        {"down with the last selected", false, {2, 5}, "12345"},
        {"nothing selected", true, {}, "12345"},
    };
    for (const MoveItemsCase& c : cases) {
        // Dropping the whole collection gives each case five new items, named 1 to 5 again.
        GetForm(form)->RemoveObject("Items");
        std::vector<uint32_t> ids;
        for (int i = 1; i <= 5; ++i)
            ids.push_back(Add("File", {{"Name", Text(std::to_string(i).c_str())}}));
        host.parameters.DeleteAll();
        // Places count from 1 while the vector of ids counts from 0.
        for (int place : c.selected)
            host.parameters.Add("IID")->GetValue().SetInt(static_cast<int32_t>(ids[place - 1]));
        MoveItems(c.up, form, host.parameters);
        std::string order;
        for (const std::string& name : Names())
            order += name;
        EXPECT_EQ(order, c.order) << c.name;
    }
}

// Every setting of every type survives the definition copy.
TEST_F(WorkFlowFormItems, DefinitionCopyCarriesEveryTypesSettings)
{
    struct Source {
        const char* type;
        std::vector<std::pair<const char*, HValue>> args;
        // Single settings are compared as text through names; settings held as vectors need lists,
        // read entry by entry.
        std::vector<const char*> names;
        std::vector<const char*> lists;
    };
    const std::vector<const char*> common = {"Type", "Name", "Comment", "Follow", "Separator", "Default"};
    // Calculation has two rows because its terms and its operands belong to different modes. A
    // setting added to a type needs both a value in the arguments and its name in one of the two
    // lists, or the copy is not checked for it.
    const Source sources[] = {
        {"String", {{"Size", Int(30)}, {"Default", Text("d")}}, {"Size"}, {}},
        {"Text", {{"Cols", Int(40)}, {"Rows", Int(5)}, {"Default", Text("t")}}, {"Cols", "Rows"}, {}},
        {"Date", {{"Current", Int(2)}}, {"Current"}, {}},
        {"Select", {{"Items", Text("a\nb")}, {"Default", Text("b")}}, {}, {"Items"}},
        {"Number", {{"Default", Text("2.5")}, {"Unit", Text("円")}, {"Pos", Int(1)}, {"Right", Int(1)}},
         {"Unit", "Pos", "Right"}, {}},
        {"RouteSearch", {{"SearchType", Int(2)}, {"Unit", Text("円")}, {"Pos", Int(1)}}, {"SearchType", "Unit", "Pos"},
         {}},
        {"Calculation",
         {{"CalcType", Text("Sum")}, {"Term", Int(3)}, {"Hidden", Int(1)}, {"Decimal", Int(2)}, {"Unit", Text("個")}},
         {"CalcType", "Hidden", "Decimal", "Unit"}, {"SumTerms"}},
        {"Calculation",
         {{"CalcType", Text("Operation")}, {"Operand1", Int(7)}, {"Number2", Text("4")}, {"Operator", Text("/")}},
         {"CalcType", "Operand1", "Number2", "Operator"}, {}},
    };
    for (const Source& s : sources) {
        std::vector<std::pair<const char*, HValue>> args = {{"Name", Text("名前")}, {"Comment", Text("説明")},
                                                            {"Necessary", Text("1")}, {"Follow", Int(1)},
                                                            {"Separator", Text("-")}};
        args.insert(args.end(), s.args.begin(), s.args.end());
        host.parameters.DeleteAll();
        for (const auto& [name, value] : args)
            host.parameters.Add(name)->GetValue() = value;
        HObject* source = Item(AddItem(form, s.type, host.parameters));
        // The empty suffix keeps the name unchanged, so "Name" can be compared along with the
        // other common settings. Args empties the parameters the source was built from, which is
        // fine once AddItem has returned.
        HObject* copy = CopyItems(form, "", Args({{"IID", Int(static_cast<int32_t>(source->GetID()))}}));
        for (const std::vector<const char*>* names : {&common, &s.names})
            for (const char* name : *names)
                EXPECT_STREQ(copy->GetProperty(name)->GetString(), source->GetProperty(name)->GetString())
                    << s.type << " " << name;
        // Sent as the text "1", this must be an integer in the copy; the text comparison above
        // could not tell the two apart.
        EXPECT_EQ(copy->GetProperty("Necessary")->GetTag(), HValue::kInteger) << s.type;
        EXPECT_EQ(copy->GetProperty("Necessary")->GetInt(), 1) << s.type;
        for (const char* list : s.lists)
            EXPECT_EQ(List(copy, list), List(source, list)) << s.type << " " << list;
    }
}

} // namespace
