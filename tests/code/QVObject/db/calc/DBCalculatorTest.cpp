// Calc fields: operands from fields and constants, sums, the order rule, the
// rounding of operands and results, the validity check (cycles included),
// the settings lookups and their stored form, and random calculations
// checked against Python's decimal (fixtures/calc_number_reference.py).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "db/DBCalcTestSupport.h"
#include "db/ReferenceCases.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "ThrownCode.h"

namespace {

// Turns a result into text that the tables can compare. An empty value becomes "-", and a value
// that is not a real shows its tag, so a wrong type fails the comparison instead of being
// converted to a number.
std::string Shown(const HValue& value)
{
    if (value.IsEmpty())
        return "-";
    if (value.GetTag() != HValue::kReal)
        return "tag " + std::to_string(value.GetTag());
    std::ostringstream text;
    // 17 significant digits are enough to tell any two doubles apart. This is why 0.67 is expected
    // as 0.67000000000000004.
    text.precision(17);
    text << value.GetDouble();
    return text.str();
}

// Reads a number the same way in every locale. Text that is not a number gives 0, which callers
// must rule out themselves. The overload further down wraps a double in an HValue, so
// Real(Real(text)) parses first and wraps second.
double Real(const std::string& text)
{
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

// The order of creation matters here: first and second stand before calc in the field list, so
// calc may use them. A field that a test creates later stands after calc and cannot be an operand
// in its calculation.
class DBCalculatorTest : public DBCalcTest {
protected:
    // Two Number fields, then the Calc field with its calculator.
    void SetUp() override
    {
        DBCalcTest::SetUp();
        first = NewField("Number");
        second = NewField("Number");
        calc = NewField("Calc", 2);
        calculator = GetOrCreateCalculator(calc);
        record = NewRecord();
    }
    // Number1 and Number2 are left as they are. A test that runs several operations has to set or
    // clear them itself.
    void Operation(const HValue& operand1, const HValue& operand2, const char* op)
    {
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", operand1);
        calculator->SetProperty("Operand2", operand2);
        calculator->SetProperty("Operator", op);
    }
    // Calculates anew on each call from the current settings and record, so a test can change one
    // setting and compare the results before and after.
    std::string Result() { return Shown(calculator->Calculate(record, calc->GetID(), fields)); }

    HDBField* first = nullptr;
    HDBField* second = nullptr;
    HDBField* calc = nullptr;
    HDBCalculator* calculator = nullptr;
    HDBRecord* record = nullptr;
};

HValue Real(double number)
{
    return HValue().SetReal(number);
}

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

const HValue kNone;

} // namespace

TEST_F(DBCalculatorTest, OperationsOfFieldsAndConstants)
{
    // Created after calc only to break the order rule: as an operand it gives an empty result, not
    // the 0 of an empty Number field.
    HDBField* later = NewField("Number");
    HDBField* text = NewField("String");
    // An empty operand column selects the constant beside it. In the last row 2.5 is rounded to
    // the even 2 before use, so -4 times 2 gives -8 and not -10. In the division row 2 / 3 is
    // rounded to two decimals. Dividing by 0 and leaving the range of a double both give an empty
    // result.
    const struct {
        const char* name;
        HValue value1;  // the first field's value (none: empty)
        HValue value2;
        HValue operand1;  // field id, or empty for the constant
        HValue number1;
        HValue operand2;
        HValue number2;
        const char* op;
        std::string expected;
    } cases[] = {
        // The field has no decimals: 2.5 rounds to the even 2 before it is used.
        {"field plus constant", Real(2.5), kNone, Id(first), kNone, kNone, Real(1.25), "Plus", "3.25"},
        {"10 / constant 0", kNone, kNone, kNone, Real(10), kNone, Real(0), "Div", "-"},
        {"constant 0 / 10", kNone, kNone, kNone, Real(0), kNone, Real(10), "Div", "0"},
        {"an empty Number field counts as 0", kNone, kNone, kNone, Real(5), Id(first), kNone, "Plus", "5"},
        {"a constant that is missing", Real(1), kNone, Id(first), kNone, kNone, kNone, "Plus", "-"},
        {"a text constant reads as its number", kNone, kNone, kNone, Text("7.5"), kNone, Real(2), "Multi", "15"},
        {"an operand field after the Calc field", kNone, kNone, Id(later), kNone, kNone, Real(1), "Plus", "-"},
        {"an operand field of another type", kNone, kNone, Id(text), kNone, kNone, Real(1), "Plus", "-"},
        {"an operand field that does not exist", kNone, kNone, HValue().SetInt(999999), kNone, kNone, Real(1),
         "Plus", "-"},
        {"the operand is the Calc field itself", kNone, kNone, Id(calc), kNone, kNone, Real(1), "Plus", "-"},
        {"operator names ignore case", kNone, kNone, kNone, Real(7), kNone, Real(2), "mINUS", "5"},
        {"an unknown operator", kNone, kNone, kNone, Real(7), kNone, Real(2), "Mod", "-"},
        {"the result is rounded to the field's decimals", kNone, kNone, kNone, Real(2), kNone, Real(3), "Div",
         "0.67000000000000004"},
        {"a result beyond the doubles", kNone, kNone, kNone, Real(1e308), kNone, Real(10), "Multi", "-"},
        {"a result beyond the doubles by division", kNone, kNone, kNone, Real(1e308), kNone, Real(0.1), "Div", "-"},
        {"operands from Number fields", Real(-4), Real(2.5), Id(first), kNone, Id(second), kNone, "Multi", "-8"},
    };
    for (const auto& c : cases) {
        // Every row writes all the values and settings, the empty ones too, because record and
        // calculator are shared and would otherwise carry over what the row before had set.
        record->SetValue(first->GetID(), c.value1);
        record->SetValue(second->GetID(), c.value2);
        Operation(c.operand1, c.operand2, c.op);
        calculator->SetProperty("Number1", c.number1);
        calculator->SetProperty("Number2", c.number2);
        EXPECT_EQ(Result(), c.expected) << c.name;
    }
}

TEST_F(DBCalculatorTest, OperandFieldsAreRoundedToTheirOwnDecimalsFirst)
{
    record->SetValue(first->GetID(), Real(1.4));
    record->SetValue(second->GetID(), Real(1.4));
    Operation(Id(first), Id(second), "Plus");
    // Each 1.4 becomes 1 before the addition, as the fields have no decimals. Adding first would
    // give 2.8. With one decimal each, the operands keep their 1.4 and the sum is 2.8.
    EXPECT_EQ(Result(), "2");
    first->SetProperty("Decimal", 1);
    second->SetProperty("Decimal", 1);
    EXPECT_EQ(Result(), "2.7999999999999998");
    // A constant is used as it is.
    Operation(Id(first), kNone, "Plus");
    calculator->SetProperty("Number2", Real(0.004));
    EXPECT_EQ(Result(), "1.3999999999999999");
    // 1.4 + 0.004 is 1.404, which two decimals show as 1.4. The third decimal brings the 4 back,
    // so the constant itself was never rounded.
    calc->SetProperty("Decimal", 3);
    EXPECT_EQ(Result(), "1.4039999999999999");
}

TEST_F(DBCalculatorTest, RoundDownCutsTheResult)
{
    Operation(kNone, kNone, "Div");
    calculator->SetProperty("Number1", Real(2));
    calculator->SetProperty("Number2", Real(3));
    EXPECT_EQ(Result(), "0.67000000000000004");
    calculator->SetProperty("RoundDown", 1);
    EXPECT_EQ(Result(), "0.66000000000000003");
    // The digits are cut towards zero: -0.666... becomes -0.66, where rounding down to the next
    // lower number would give -0.67.
    calculator->SetProperty("Number1", Real(-2));
    EXPECT_EQ(Result(), "-0.66000000000000003");
}

TEST_F(DBCalculatorTest, CalcOperandsAndTheirEmptyValues)
{
    // It stands after calc in the list, so it may use calc as an operand. It has no decimals.
    HDBField* total = NewField("Calc", 0);
    HDBCalculator* totalCalculator = GetOrCreateCalculator(total);
    totalCalculator->SetProperty("CalcType", "Operation");
    totalCalculator->SetProperty("Operand1", Id(calc));
    totalCalculator->SetProperty("Number2", Real(1));
    totalCalculator->SetProperty("Operator", "Plus");
    // An empty Calc operand leaves the result empty, unlike an empty Number.
    EXPECT_EQ(Shown(totalCalculator->Calculate(record, total->GetID(), fields)), "-");
    // calc has no calculation settings in this test, so the 2.6 can only come from the value
    // stored in the record. 2.6 + 1 is 3.6, which rounds to 4.
    record->SetValue(calc->GetID(), Real(2.6));
    EXPECT_EQ(Shown(totalCalculator->Calculate(record, total->GetID(), fields)), "4");
    // The Calc field not in the list gives nothing.
    EXPECT_EQ(Shown(totalCalculator->Calculate(record, 424242, fields)), "-");
    EXPECT_EQ(Shown(totalCalculator->Calculate(nullptr, total->GetID(), fields)), "-");
}

TEST_F(DBCalculatorTest, Sums)
{
    HDBField* later = NewField("Number");
    calculator->SetProperty("CalcType", "SUM");
    // A Sum without any list throws, while a list with no fields in it is a sum of 0.
    EXPECT_EQ(ThrownCode<HQVException>([&] { Result(); }), 13863);
    SumOf(calculator, {});
    EXPECT_EQ(Result(), "0");
    record->SetValue(first->GetID(), Real(1.4));
    record->SetValue(second->GetID(), Real(2.6));
    // A field listed twice is added twice. The terms are rounded first, so this is 1 + 3 + 1 = 5
    // and not 5.4.
    SumOf(calculator, {first, second, first});
    EXPECT_EQ(Result(), "5");
    // One field of an unsuitable type empties the whole sum instead of being left out of it. The
    // type is read at each calculation, so setting it back restores the result.
    second->SetProperty("Type", "String");
    EXPECT_EQ(Result(), "-");
    second->SetProperty("Type", "Number");
    SumOf(calculator, {first, later});
    record->SetValue(later->GetID(), Real(1));
    // The later field has a value, but it stands after calc, so the order rule applies to sums as
    // well.
    EXPECT_EQ(Result(), "-");
    calculator->SetProperty("CalcType", "Product");
    EXPECT_EQ(Result(), "-");
}

TEST_F(DBCalculatorTest, Validity)
{
    HDBField* text = NewField("String");
    HDBField* loopA = NewField("Calc");
    HDBField* loopB = NewField("Calc");
    HDBCalculator* a = GetOrCreateCalculator(loopA);
    HDBCalculator* b = GetOrCreateCalculator(loopB);
    // Both get the constant 1 as their second operand, so the reference to each other is the only
    // thing that makes them invalid.
    for (HDBCalculator* settings : {a, b}) {
        settings->SetProperty("CalcType", "Operation");
        settings->SetProperty("Number2", Real(1));
    }
    a->SetProperty("Operand1", Id(loopB));
    b->SetProperty("Operand1", Id(loopA));
    // Calc fields that refer to each other are not valid, and the check ends.
    EXPECT_FALSE(a->IsValid());
    EXPECT_FALSE(b->IsValid());
    // A constant only has to be present to be valid, and a 0 counts as present. The test sets no
    // Operator anywhere, yet the valid rows pass, so a valid result here says nothing about the
    // operator.
    const struct {
        const char* name;
        const char* type;
        HValue operand1;
        HValue number1;
        HValue operand2;
        HValue number2;
        bool valid;
    } cases[] = {
        {"constants", "Operation", kNone, Real(1), kNone, Real(0), true},
        {"a missing constant", "Operation", kNone, Real(1), kNone, kNone, false},
        {"Number fields", "operation", Id(first), kNone, Id(second), kNone, true},
        {"a String field", "Operation", Id(first), kNone, Id(text), kNone, false},
        {"a field that does not exist", "Operation", HValue().SetInt(999999), kNone, kNone, Real(1), false},
        {"a Calc field of a loop", "Operation", Id(loopA), kNone, kNone, Real(1), false},
        {"another kind", "Average", kNone, Real(1), kNone, Real(1), false},
    };
    for (const auto& c : cases) {
        calculator->SetProperty("CalcType", c.type);
        calculator->SetProperty("Operand1", c.operand1);
        calculator->SetProperty("Number1", c.number1);
        calculator->SetProperty("Operand2", c.operand2);
        calculator->SetProperty("Number2", c.number2);
        EXPECT_EQ(calculator->IsValid(), c.valid) << c.name;
        // The "isvalid" property gives the same answer in another form: it is empty when the
        // calculation is not valid.
        EXPECT_EQ(calculator->GetProperty("isvalid")->IsEmpty(), !c.valid) << c.name;
    }
    // A Calc operand counts when its own calculation is valid.
    b->SetProperty("Operand1", Id(first));
    calculator->SetProperty("CalcType", "Operation");
    // The second operand is still the constant 1 from the last row of the table.
    calculator->SetProperty("Operand1", Id(loopA));
    EXPECT_TRUE(calculator->IsValid());

    calculator->SetProperty("CalcType", "Sum");
    // A missing list makes the Sum invalid without throwing, unlike Calculate. As there, an empty
    // list is accepted.
    EXPECT_FALSE(calculator->IsValid());
    SumOf(calculator, {});
    EXPECT_TRUE(calculator->IsValid());
    SumOf(calculator, {first, loopA});
    EXPECT_TRUE(calculator->IsValid());
    SumOf(calculator, {first, text});
    EXPECT_FALSE(calculator->IsValid());
}

TEST_F(DBCalculatorTest, SettingsLookupsAndTheirStoredForm)
{
    EXPECT_EQ(FindCalculator(calc), calculator);
    EXPECT_EQ(GetOrCreateCalculator(calc), calculator);
    EXPECT_EQ(FindCalculatorByFID(inner, calc->GetID()), calculator);
    EXPECT_EQ(GetOrCreateCalculatorByFID(inner, calc->GetID()), calculator);
    EXPECT_EQ(FindCalculator(first), nullptr);
    // For an unknown field id the find function returns null, while the one that creates throws
    // 501.
    EXPECT_EQ(FindCalculatorByFID(inner, 999999), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOrCreateCalculatorByFID(inner, 999999); }), 501);
    // An object of another class sits where the calculator belongs. The find function treats it as
    // no calculator, and the creating one throws 502 rather than replacing it.
    ASSERT_EQ(first->SetObject("Calc", store->CreateObject("Object")), 1);
    EXPECT_EQ(FindCalculator(first), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOrCreateCalculator(first); }), 502);

    // second has no calculator yet, so this call has to create one.
    HDBCalculator* made = GetOrCreateCalculatorByFID(inner, second->GetID());
    EXPECT_STREQ(made->ClassName(), "DBCalculator");
    EXPECT_EQ(made->GetInner(), inner);
    Operation(Id(first), kNone, "Plus");
    calculator->SetProperty("Number2", Real(0.5));
    record->SetValue(first->GetID(), Real(2));
    // The ids are taken before the reload. Afterwards the database, its field list, the calculator
    // and the record are all fetched again, so the 2 + 0.5 below is calculated from what was
    // stored.
    const uint32_t calcID = calc->GetID();
    const uint32_t recordID = record->GetID();
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    HObject* reloaded = store->GetObject("Database");
    HObject* list = reloaded->GetObject("Fields");
    HDBCalculator* stored = FindCalculatorByFID(reloaded, calcID);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Shown(stored->Calculate(store->LoadObject(recordID, nullptr, nullptr), calcID, list)), "2.5");
    EXPECT_TRUE(stored->IsValid());
}

TEST_F(DBCalculatorTest, RandomCalculationsAgreeWithPythonDecimal)
{
    // There is one field for each possible term, and the sum cases index this vector by term, so a
    // case can have at most five. They are created before the Sum field because its operands must
    // precede it in the list.
    std::vector<HDBField*> summed;
    for (int index = 0; index < 5; ++index)
        summed.push_back(NewField("Number"));
    HDBField* sum = NewField("Calc");
    HDBCalculator* sumCalculator = GetOrCreateCalculator(sum);
    sumCalculator->SetProperty("CalcType", "Sum");
    // Returns an empty string on agreement and the differing result otherwise. Numbers are
    // compared as doubles, so "0.67" matches "0.67000000000000004". The test for "-" is needed
    // because Real reads "-" as 0, and an empty result would then pass for an expected 0.
    const auto same = [](const std::string& got, const std::string& expected) -> std::string {
        const bool equal = expected == "-" ? got == "-" : got != "-" && Real(got) == Real(expected);
        return equal ? "" : "got " + got;
    };
    // f[1] is the operator, f[2] and f[3] the first value and its decimals, and f[4] and f[5] the
    // second. A "1" in f[6] makes the second operand a constant. f[7] holds the decimals of the
    // result, f[8] the round-down flag and f[9] the expected value.
    const auto operation = [&](const Fields& f) {
        record->SetValue(first->GetID(), Real(Real(f[2])));
        first->SetProperty("Decimal", std::stoi(f[3]));
        record->SetValue(second->GetID(), Real(Real(f[4])));
        second->SetProperty("Decimal", std::stoi(f[5]));
        Operation(Id(first), f[6] == "1" ? kNone : Id(second), f[1].c_str());
        // Set in both forms, but it only counts when Operand2 is empty. The constant is then used
        // unrounded, whatever f[5] says.
        calculator->SetProperty("Number2", Real(Real(f[4])));
        calc->SetProperty("Decimal", std::stoi(f[7]));
        // The empty value clears the flag that an earlier case may have left.
        calculator->SetProperty("RoundDown", f[8] == "1" ? Text("1") : kNone);
        return same(Result(), f[9]);
    };
    const auto total = [&](const Fields& f) {
        const size_t terms = std::stoul(f[3]);
        // Four leading entries, a value and its decimals for each term, and the expected result
        // last: three terms make 11 entries, with the pairs in f[4] to f[9]. The count is checked
        // before any pair is read.
        if (f.size() != 5 + 2 * terms)
            return std::string("malformed");
        // Starts from an empty list, so no term of the previous case is added to this one.
        auto* ids = SumOf(sumCalculator, {});
        for (size_t index = 0; index < terms; ++index) {
            ids->Add(Id(summed[index]));
            record->SetValue(summed[index]->GetID(), Real(Real(f[4 + 2 * index])));
            summed[index]->SetProperty("Decimal", std::stoi(f[5 + 2 * index]));
        }
        sum->SetProperty("Decimal", std::stoi(f[1]));
        sumCalculator->SetProperty("RoundDown", f[2] == "1" ? Text("1") : kNone);
        return same(Shown(sumCalculator->Calculate(record, sum->GetID(), fields)), f.back());
    };
    // An op case has exactly the ten entries f[0] to f[9]. The length of a sum case varies with
    // its terms, so total checks it itself.
    CheckReferenceCases("calc_number_reference.py", 1500, {{"op", {operation, 10}}, {"sum", {total, 0}}});
}
