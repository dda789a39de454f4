// Calculation items and number texts against Python's decimal module
// (fixtures/workflow_calc_reference.py): the stored value of a computed
// number, cut through its printed text, and the shown text of a number.
// A case of a calculation is one line: the formula, then the request items
// in order (see the script), built on real stored items.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "QVObject/workflow/WorkFlowCalculations.h"
#include "QVObject/workflow/WorkFlowNumbers.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"

namespace {

// Checks computed and displayed numbers twice, against fixed expectations and against a Python
// reference. Each case is written as a text line starting with C for a calculation, S for a stored
// value or F for a shown text; the C++ side computes an answer and the script gets the same lines
// in one run. Answers are compared as strings by position, so each line needs exactly one answer.
// The fixture reuses one formula and a fixed row of request items for all cases, and each case
// resets them before computing. The constant is the length of that row and limits how many items a
// line may have.
constexpr int kRequestItems = 12;

// Keeps the type in the text, so an integer 5 ("I 5") differs from a real 5 ("R 5"). Seventeen
// significant digits tell any two doubles apart. Other tags give "X", which no expected answer
// uses, so a leftover string always shows up as a mismatch.
std::string Answer(const HValue& value)
{
    char text[64];
    switch (value.GetTag()) {
    case HValue::kEmpty:
        return "E";
    case HValue::kInteger:
        std::snprintf(text, sizeof text, "I %d", value.GetInt());
        return text;
    case HValue::kReal:
        std::snprintf(text, sizeof text, "R %.17g", value.GetDouble());
        return text;
    default:
        return "X";
    }
}

// Writes enough digits for the reference to read back exactly the same double, so a difference in
// the answers cannot come from passing the number.
std::string Printed(double x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// A final newline adds no empty line at the end, which lets the tests compare the number of
// answers with the number of cases.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Builds the two lists ComputeCalculations works on. Slots are appended in order, so slots[i] is
// the request item at position i, and position matters: a calculation sees only the items before
// it.
class WorkFlowCalculations : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        formItems = GetChildObject(GetRoot(), "FormItems", IFACE_COLLECTION, "List");
        requestItems = GetChildObject(GetRoot(), "RequestItems", IFACE_COLLECTION, "List");
        formula = NewObject(formItems);
        for (int i = 0; i < kRequestItems; ++i)
            slots.push_back(NewObject(requestItems));
    }
    HTarget* NewObject(HObject* list)
    {
        auto* object = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        EXPECT_EQ(InterfaceOf<HCollection>(list)->AddTail(object), 1);
        return object;
    }

    // Sets the formula and the request items of a case line (without its
    // leading "C"), computes every calculation, and answers the stored value.
    std::string Compute(const std::string& line)
    {
        // For "2 O Minus #1 =3 | N:1:7 C" this reads 2 decimals, an operation and its operator,
        // then the operands up to the bar, then the request items. A sum has "-" in the operator's
        // place, because that word is always read.
        std::istringstream in(line);
        int32_t decimals = 0;
        std::string mode;
        std::string op;
        in >> decimals >> mode >> op;
        // Removes the operands and constants of the previous case; an "Operand2" left behind would
        // otherwise answer for one this case leaves unset.
        formula->RemoveAllProperties();
        formula->SetProperty("Type", "Calculation");
        formula->SetProperty("CalcType", mode == "O" ? "operation" : "Sum");
        formula->SetProperty("Operator", op.c_str());
        formula->SetProperty("Decimal", HValue().SetInt(decimals));
        auto* terms = InterfaceOf<HVector>(GetChildObject(formula, "SumTerms", IFACE_VECTOR, "Items"));
        terms->RemoveAll();
        int operand = 0;
        for (std::string ref; in >> ref && ref != "|";) {
            if (mode == "S") {
                terms->Add(HValue().SetInt(std::stoi(ref.substr(1))));
                continue;
            }
            // Counted before the kind is looked at, so "~" uses up a place without setting
            // anything: "~ #1" leaves the first operand unset and sets "Operand2" to 1.
            const std::string place = std::to_string(++operand);
            if (ref[0] == '#')
                formula->SetProperty(("Operand" + place).c_str(), HValue().SetInt(std::stoi(ref.substr(1))));
            else if (ref[0] == '=')
                formula->SetProperty(("Number" + place).c_str(), HValue().SetReal(std::strtod(ref.c_str() + 1, nullptr)));
        }
        HTarget* calculation = nullptr;
        int slot = 0;
        for (std::string item; in >> item; ++slot) {
            // The bounds check makes a line with more items than slots throw here instead of
            // writing past the row.
            HTarget* target = slots.at(slot);
            target->RemoveAllProperties();
            if (item == "C") {
                target->SetProperty("Type", "Calculation");
                target->SetProperty("IID", Id(formula));
                // A text that no computation stores. If the calculation is skipped, Answer gives
                // "X" for it and the case fails.
                target->SetProperty("Value", "stale");
                calculation = target;
                continue;
            }
            SetItem(target, item);
        }
        // Clears slots a longer earlier case has used. Their old ids could still match a term of
        // this formula, and a "String" item has no part in the computing.
        for (; slot < kRequestItems; ++slot) {
            slots[slot]->RemoveAllProperties();
            slots[slot]->SetProperty("Type", "String");
        }
        ComputeCalculations(formItems, requestItems);
        return calculation ? Answer(*calculation->GetProperty("Value")) : "no calculation";
    }

    HObject* formItems = nullptr;
    HObject* requestItems = nullptr;
    HTarget* formula = nullptr;
    std::vector<HTarget*> slots;

private:
    // "N:<iid>:<real>", "I:<iid>:<integer>", "T:<iid>:<text>" or
    // "R:<iid>:<fare>:<search type>".
    static void SetItem(HTarget* target, const std::string& item)
    {
        // "R:1:500:2" splits into kind, item id, fare and search type. The at() calls throw on a
        // line with too few fields, so a mistyped case cannot pass as a zero.
        std::vector<std::string> fields;
        std::istringstream parts(item);
        for (std::string field; std::getline(parts, field, ':');)
            fields.push_back(field);
        target->SetProperty("IID", HValue().SetInt(std::stoi(fields.at(1))));
        const char kind = fields[0][0];
        if (kind == 'R') {
            target->SetProperty("Type", "RouteSearch");
            target->SetProperty("FareValue", HValue().SetReal(std::strtod(fields.at(2).c_str(), nullptr)));
            target->SetProperty("SearchType", HValue().SetInt(std::stoi(fields.at(3))));
            target->SetProperty("Value", HValue().SetInt(777));  // a route search counts its fare only
            return;
        }
        target->SetProperty("Type", "Number");
        if (kind == 'I')
            target->SetProperty("Value", HValue().SetInt(std::stoi(fields.at(2))));
        else if (kind == 'T')
            target->SetProperty("Value", fields.at(2).c_str());
        else
            target->SetProperty("Value", HValue().SetReal(std::strtod(fields.at(2).c_str(), nullptr)));
    }
};

struct StoreCase {
    double x;
    int32_t decimals;
    bool truncate;
    const char* expected;
};

TEST(WorkFlowNumbers, StoredValuesKeepTheirDecimalsByTheText)
{
    // Results are cut, not rounded, when truncate is set: 2.999 with 2 decimals gives 2.99. Whole
    // results become integers while their text has at most nine characters, the sign included:
    // 999999999 is an integer, -999999999 stays real. A longer integer part keeps the real with
    // its fraction, as 12345678901.5 does with 0 decimals. Without truncate the value is rounded
    // by its exact binary value, so 2.675 gives 2.67 and the tie 2.5 gives 2. Negative decimals
    // act as 0, a negative result cut to zero is a plain 0, and infinities and NaN store nothing.
    const StoreCase cases[] = {
        {2.999, 2, true, "R 2.9900000000000002"},
        {5.0, 2, true, "I 5"},
        {-0.004, 2, true, "I 0"},
        {12345678901.5, 0, true, "R 12345678901.5"},
        {7.9, 0, true, "I 7"},
        {7.95, 1, true, "R 7.9000000000000004"},
        {999999999, 0, true, "I 999999999"},
        {1000000000, 0, true, "R 1000000000"},
        {-99999999, 0, true, "I -99999999"},
        {-999999999, 0, true, "R -999999999"},
        {-999999999.5, 0, true, "R -999999999.5"},
        {1e-12, 11, true, "I 0"},
        {0.1, -3, true, "I 0"},
        {0.5, 99, true, "R 0.5"},
        {2.5, 0, false, "I 2"},
        {2.675, 2, false, "R 2.6699999999999999"},
        {INFINITY, 2, true, "E"},
        {-INFINITY, 0, false, "E"},
        {NAN, 2, true, "E"},
    };
    std::string input;
    for (const StoreCase& c : cases) {
        HValue out;
        StoreCalcResult(out, c.x, c.decimals, c.truncate);
        EXPECT_EQ(Answer(out), c.expected) << c.x << " with " << c.decimals;
        input += "S " + Printed(c.x) + " " + std::to_string(c.decimals) + (c.truncate ? " 1\n" : " 0\n");
    }
    // The reference agrees on the same table, so the random runs compare
    // with a model that reads the rules as this table does.
    const std::vector<std::string> reference = Lines(RunPythonReference("workflow_calc_reference.py", input));
    // Must hold before the loop, which indexes the reference by case; a script that stopped early
    // would otherwise be read past its end.
    ASSERT_EQ(reference.size(), std::size(cases));
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(reference[i], cases[i].expected) << "reference for case " << i;
}

struct ShownCase {
    HValue value;
    int32_t decimals;
    bool grouping;
    const char* expected;
};

TEST(WorkFlowNumbers, ShownTexts)
{
    // Here numbers are rounded: 2.6 with 0 decimals shows "3". A fraction that comes out as zeros
    // is dropped, so 0.999 with 2 decimals shows "1", while 1234567.5 is padded to "1,234,567.50".
    // With -1 the number keeps its own decimals, and more than ten are limited to ten. The sign
    // survives rounding, so -0.001 shows "-0", but a minus zero shows "0".
    const ShownCase cases[] = {
        {HValue().SetReal(1234567.5), 2, true, "1,234,567.50"},
        {HValue().SetReal(1234567.0), 2, true, "1,234,567"},
        {HValue().SetReal(0.125), -1, false, "0.125"},
        {HValue().SetInt(-1234), 2, true, "-1,234"},
        {HValue().SetReal(2.6), 0, false, "3"},
        {HValue().SetInt(12345), 0, true, "12,345"},
        {HValue().SetReal(0.999), 2, true, "1"},
        {HValue().SetReal(-1234.5678), 2, true, "-1,234.57"},
        {HValue().SetReal(100.0), -1, true, "100"},
        {HValue().SetReal(123.0), 3, false, "123"},
        {HValue().SetReal(1.5), 30, false, "1.5000000000"},
        {HValue().SetInt(5), 2, true, "5"},
        {HValue().SetReal(-0.0), 2, true, "0"},
        {HValue().SetReal(-0.001), 2, true, "-0"},
    };
    for (const ShownCase& c : cases) {
        // Filled beforehand to show that the function replaces the text and does not append to it.
        std::string out = "old";
        FormatNumber(c.value, c.decimals, c.grouping, out);
        EXPECT_EQ(out, c.expected) << c.value.GetString() << " with " << c.decimals;
    }
    std::string out;
    FormatNumber(HValue().SetReal(-1e300), 0, true, out);
    // One sign, 301 digits and a comma for every three digits after the first: 300 / 3 = 100.
    EXPECT_EQ(out.size(), 1 + 301 + 100);  // every digit printed, none cut
    EXPECT_EQ(out.substr(0, 6), "-1,000");
    // Texts pass through without being read as numbers, even when they start with digits. The
    // string still holds the previous result each time, so the last check also shows that an empty
    // value clears it.
    ValueToString(HValue().SetString("12abc"), 2, true, out);
    EXPECT_EQ(out, "12abc");
    ValueToString(HValue().SetInt(1234567), -1, true, out);
    EXPECT_EQ(out, "1,234,567");
    ValueToString(HValue(), 2, true, out);
    EXPECT_EQ(out, "");
}

struct CalculationCase {
    const char* name;
    const char* line;
    const char* expected;
};

TEST_F(WorkFlowCalculations, EdgeCases)
{
    // Only items placed before the calculation count, and names that match nothing add 0: "#1 #1
    // #9 #0" with item 1 at 2.5 gives 2.5 + 2.5 = 5. Results from 10^15 upwards, of either sign,
    // keep no value, nor does a division by zero, by an unset constant or by an item placed later.
    // An operator that is not recognized divides, 7 / 2 = 3.5. A fare counts for search types 0
    // and 2 and is 0 for type 1.
    const CalculationCase cases[] = {
        {"terms all after the calculation", "2 S - #1 #2 | C N:1:5 N:2:6", "I 0"},
        {"no terms", "2 S - | C", "I 0"},
        {"a term named twice counts twice", "0 S - #1 #1 #9 #0 | N:1:2.5 C", "I 5"},
        {"an unknown operator divides", "2 O Percent #1 #2 | N:1:7 N:2:2 C", "R 3.5"},
        {"operators in any case", "0 O mInUs #1 =2 | I:1:7 C", "I 5"},
        {"division by zero", "2 O Divide #1 =0 | N:1:7 C", "E"},
        {"division by minus zero", "2 O Divide #1 =-0 | N:1:7 C", "E"},
        {"division by an item placed later", "2 O Divide #1 #2 | N:1:7 C N:2:2", "E"},
        {"division by an unset constant", "2 O Divide #1 ~ | N:1:7 C", "E"},
        {"an operand placed later reads 0", "0 O Plus #1 #2 | N:1:4 C N:2:5", "I 4"},
        {"a product of 10^15", "0 O Multi =100000000 =10000000 | C", "E"},
        {"a sum of 10^15", "0 S - #1 #2 | N:1:999999999999999 N:2:1 C", "E"},
        {"just below 10^15", "0 S - #1 | N:1:999999999999999 C", "R 999999999999999"},
        {"minus 10^15", "0 S - #1 | N:1:-1e15 C", "E"},
        {"an infinite product", "2 O Multi =1e200 =1e200 | C", "E"},
        {"a route without fare counts 0", "0 S - #1 #2 | R:1:500:1 N:2:3 C", "I 3"},
        {"route and fare count the fare", "0 S - #1 #2 | R:1:500:0 N:2:3 C", "I 503"},
        {"fare only counts the fare", "0 O Plus #1 #2 | R:1:500:2 N:2:3 C", "I 503"},
        {"Decimal 0 truncates", "0 S - #1 | N:1:7.9 C", "I 7"},
        {"Decimal 1 keeps 7.9 of 7.95", "1 S - #1 | N:1:7.95 C", "R 7.9000000000000004"},
        {"ten integer digits keep the real", "0 S - #1 | N:1:1234567890.7 C", "R 1234567890.7"},
        {"a negative result near zero", "2 O Minus #1 #2 | N:1:0.001 N:2:0.005 C", "I 0"},
        {"a text read by its leading number", "0 S - #1 | T:1:12.7yen C", "I 12"},
        {"a text that is no number", "0 O Plus ~ #1 | T:1:x C", "I 0"},
        {"a not-a-number text keeps no value", "0 S - #1 #2 | T:1:nan N:2:1 C", "E"},
    };
    std::string input;
    for (const CalculationCase& c : cases) {
        EXPECT_EQ(Compute(c.line), c.expected) << c.name;
        // The script gets the very line Compute has parsed, so a case that is mistyped in the
        // table is at least the same case on both sides.
        input += std::string("C ") + c.line + "\n";
    }
    const std::vector<std::string> reference = Lines(RunPythonReference("workflow_calc_reference.py", input));
    ASSERT_EQ(reference.size(), std::size(cases));
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(reference[i], cases[i].expected) << "reference for " << cases[i].name;
}

TEST_F(WorkFlowCalculations, AnItemOfNoTypeStopsBeforeAnyComputing)
{
    EXPECT_EQ(Compute("0 S - #1 | N:1:4 C"), "I 4");
    // With item 1 now at 9, any new computing would turn the stored 4 into 9. The unknown type
    // sits behind the calculation, so an unchanged 4 proves that all types are checked before the
    // first result is written.
    slots[0]->SetProperty("Value", HValue().SetInt(9));
    slots[2]->SetProperty("Type", "Sheet");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ComputeCalculations(formItems, requestItems); }), 10201);
    EXPECT_EQ(slots[1]->GetProperty("Value")->GetInt(), 4);
    // A request item naming no form item, and missing lists, are skipped.
    slots[2]->SetProperty("Type", "String");
    // The calculation now points at a form item that does not exist; it keeps its old value and
    // nothing is thrown.
    slots[1]->SetProperty("IID", HValue().SetInt(99999));
    ComputeCalculations(formItems, requestItems);
    EXPECT_EQ(slots[1]->GetProperty("Value")->GetInt(), 4);
    ComputeCalculationItems(nullptr, requestItems, {slots[1]->GetID()});
    // The formula is a plain object and not a list, so it stands for a request without items. As
    // with the null list above, the call returns and leaves the 4 alone.
    ComputeCalculationItems(formItems, formula, {slots[1]->GetID()});
    EXPECT_EQ(slots[1]->GetProperty("Value")->GetInt(), 4);
}

// Random numbers of every size the forms meet: integers, decimal texts of
// 0-9 places and raw reals, from 10^-12 to 10^16, zeros of both signs.
class NumberSource {
public:
    // All draws come from one generator, so adding or removing a single draw shifts every later
    // case. The distributions are left to the standard library, so another library may produce
    // other cases from the same seed.
    explicit NumberSource(uint64_t seed) : m_random(seed) {}

    // Gives 0 to n - 1; n must be at least 1, as the distribution needs a range that is not empty.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    double Real()
    {
        switch (Below(10)) {
        case 0:
            return Below(2) ? 0.0 : -0.0;
        case 1:
            return static_cast<double>(Below(2000001) - 1000000);
        default:
            break;
        }
        // The exponent runs from -12 to 16 and the factor fills the decade, so small and large
        // sizes are equally likely. A uniform draw over the whole range would almost never give a
        // small number.
        const double magnitude = std::pow(10.0, Below(29) - 12) * std::uniform_real_distribution<double>(1, 10)(m_random);
        const double x = Below(2) ? -magnitude : magnitude;
        if (Below(2))
            return x;
        char text[400];
        // Rounds to 0 to 9 places through text, giving the short decimals people type. Tiny values
        // become zero here and keep their sign, so "-0.000" reads back as minus zero. The buffer
        // is ample: below 10^17 the text stays under 30 characters.
        std::snprintf(text, sizeof text, "%.*f", Below(10), x);
        return std::strtod(text, nullptr);
    }
    int32_t Integer()
    {
        // Half of the draws stay within six digits, so that many results remain integers; the
        // others reach past the nine-character limit. INT32_MIN is not drawn.
        const int32_t limit = Below(2) ? 999999 : INT32_MAX;
        return std::uniform_int_distribution<int32_t>(-limit, limit)(m_random);
    }
    std::string Item(int iid)
    {
        const std::string id = std::to_string(iid);
        switch (Below(6)) {
        case 0:
            return "R:" + id + ":" + Printed(Real()) + ":" + std::to_string(Below(3));
        case 1:
            return "I:" + id + ":" + std::to_string(Integer());
        default:
            return "N:" + id + ":" + Printed(Real());
        }
    }
    std::string Reference(int items)
    {
        return "#" + std::to_string(Below(items + 2));  // 0 and one past the items name nothing
    }

private:
    std::mt19937_64 m_random;
};

// Draws 1 to 11 items and adds the calculation, so a line never needs more than the 12 slots. The
// calculation may stand first, last or between the others, which leaves some terms pointing at
// items behind it.
std::string RandomCalculation(NumberSource& source)
{
    // The mixed spellings test that case is ignored, and "x" tests the unknown operator that
    // divides. The draw below uses the length 7, which must change with this list.
    static const char* const kOperators[] = {"Plus", "Minus", "Multi", "Divide", "plus", "MULTI", "x"};
    const int items = source.Below(kRequestItems - 1) + 1;
    const int place = source.Below(items + 1);
    const bool operation = source.Below(2);
    std::string line = std::to_string(source.Below(10)) + (operation ? " O " : " S ") +
                       (operation ? kOperators[source.Below(7)] : "-");
    if (operation) {
        for (int i = 0; i < 2; ++i) {
            // Three in five operands name an item, one in five is a constant and one in five stays
            // unset.
            const int kind = source.Below(5);
            line += " " + (kind < 3 ? source.Reference(items) : kind == 3 ? "=" + Printed(source.Real()) : "~");
        }
    } else {
        for (int terms = source.Below(6) + 1; terms > 0; --terms)
            line += " " + source.Reference(items);
    }
    line += " |";
    // The item id advances only when an item is written. With 3 items and place 1 the line holds
    // item 1, C, item 2, item 3, so the ids stay 1 to 3 without a gap.
    for (int slot = 0, iid = 1; slot <= items; ++slot)
        line += " " + (slot == place ? std::string("C") : source.Item(iid++));
    return line;
}

TEST_F(WorkFlowCalculations, RandomCasesAgreeWithTheReference)
{
    constexpr uint64_t kSeed = 20261220;
    constexpr int kCases = 20000;
    NumberSource source(kSeed);
    std::vector<std::string> lines;
    std::vector<std::string> answers;
    for (int i = 0; i < kCases; ++i) {
        lines.push_back("C " + RandomCalculation(source));
        // The leading "C " is meant for the script; Compute expects the line without it.
        answers.push_back(Compute(lines.back().substr(2)));
        const double x = source.Real();
        // Runs from -2 to 11 and so also covers negative decimals. Truncation is drawn three times
        // out of four.
        const int32_t decimals = source.Below(14) - 2;
        const bool truncate = source.Below(4) != 0;
        HValue stored;
        StoreCalcResult(stored, x, decimals, truncate);
        lines.push_back("S " + Printed(x) + " " + std::to_string(decimals) + (truncate ? " 1" : " 0"));
        answers.push_back(Answer(stored));
        const bool integer = source.Below(4) == 0;
        const HValue shown = integer ? HValue().SetInt(source.Integer()) : HValue().SetReal(x);
        // From -1, which keeps the number's own decimals, to 11, one more than the ten that are
        // shown at most.
        const int32_t places = source.Below(13) - 1;
        const bool grouping = source.Below(2);
        std::string text;
        FormatNumber(shown, places, grouping, text);
        lines.push_back(std::string("F ") + (integer ? "I " : "R ") +
                        (integer ? std::to_string(shown.GetInt()) : Printed(x)) + " " + std::to_string(places) +
                        (grouping ? " 1" : " 0"));
        answers.push_back(text);
    }
    std::string input;
    for (const std::string& line : lines)
        input += line + "\n";
    // One run of the script answers all 60000 lines, three for each round, instead of starting
    // Python for every case.
    const std::vector<std::string> reference = Lines(RunPythonReference("workflow_calc_reference.py", input));
    ASSERT_EQ(reference.size(), lines.size()) << "seed " << kSeed;
    int mismatches = 0;
    // Stops after ten differences, since one wrong rule can fail thousands of cases. Each report
    // has the seed and the full line, which can be copied into the tables above as a fixed case.
    for (size_t i = 0; i < lines.size() && mismatches < 10; ++i) {
        if (reference[i] != answers[i]) {
            ADD_FAILURE() << "seed " << kSeed << ": " << lines[i] << "\n  ours " << answers[i] << "\n  reference "
                          << reference[i];
            ++mismatches;
        }
    }
}

} // namespace
