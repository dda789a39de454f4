// TimeCalc and CurTimeCalc fields on a real database store: the result kind
// of every operand pair (through TimeCalc operand fields and cycles), the
// values computed from field values and keyword constants, sums, the order
// rule, and the distances from the request's moment in years, months and
// seconds, before 1970 and after 2037 too. The arithmetic itself is checked
// against Python in DBCalcDatesTest.
#include <gtest/gtest.h>

#include <string>

#include "DBCalcTestSupport.h"
#include "DBDateTestSupport.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "ThrownCode.h"

namespace {

HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

// An empty value, which Shown prints as "-". Written as a setting or a record value, it clears
// what an earlier case left there.
const HValue kNone;

// The value as the tests compare it: "-" for none, else its text form.
std::string Shown(const HValue& value)
{
    return value.IsEmpty() ? "-" : value.GetString();
}

class DBTimeCalculatorTest : public DBCalcTest {
protected:
    // The base class sets up first, then the fields are made in an order that matters: a
    // calculation may use only fields that stand before its own. The operand fields therefore come
    // before calc.
    void SetUp() override
    {
        DBCalcTest::SetUp();
        date = NewField("Date");
        time = NewField("Time");
        moment = NewField("DateTime");
        span = NewField("TimeSpan");
        number = NewField("Number");
        calc = NewField("TimeCalc");
        calculator = GetOrCreateTimeCalculator(calc);
        // Made after calc, so calc gets no value when it names this field as an operand. Sum
        // fields made later in a test stand behind it and can add it.
        later = NewField("TimeSpan");
        record = NewRecord();
    }
    // Rewrites all six settings on every call, so a calculator can be reused from case to case
    // without keeping an old constant. It is static and takes the calculator as an argument
    // because the tests also configure calculators other than the fixture's own.
    static void Operation(HDBTimeCalculator* settings, const HValue& operand1, const char* op, const HValue& operand2,
                          const HValue& const1 = kNone, const HValue& const2 = kNone)
    {
        settings->SetProperty("CalcType", "Operation");
        settings->SetProperty("Operand1", operand1);
        settings->SetProperty("Operator", op);
        settings->SetProperty("Operand2", operand2);
        settings->SetProperty("Const1", const1);
        settings->SetProperty("Const2", const2);
    }
    // Calculates calc for the shared record with whatever settings and values are in place at the
    // moment of the call, so Operation and Values have to run before it.
    std::string Result() { return Shown(calculator->Calculate(inner, record, calc->GetID())); }
    // Sets the four operand fields together, and kNone empties one. The number and later fields
    // are not touched and keep what the test gave them.
    void Values(const HValue& dateValue, const HValue& timeValue, const HValue& momentValue, const HValue& spanValue)
    {
        record->SetValue(date->GetID(), dateValue);
        record->SetValue(time->GetID(), timeValue);
        record->SetValue(moment->GetID(), momentValue);
        record->SetValue(span->GetID(), spanValue);
    }
    // The unit argument is the name of the property to switch on, such as "UnitMonth". No other
    // unit is written or cleared, so a test that needs another unit makes a new field.
    HDBField* NewCurTimeCalc(const char* unit, bool roundUp)
    {
        HDBField* field = NewField("CurTimeCalc");
        field->SetProperty(unit, 1);
        field->SetProperty("RoundUp", roundUp ? 1 : 0);
        return field;
    }

    // The fixture only borrows these pointers: SetUp fills them again for each test and nothing
    // here deletes them.
    HDBField* date = nullptr;
    HDBField* time = nullptr;
    HDBField* moment = nullptr;
    HDBField* span = nullptr;
    HDBField* number = nullptr;
    HDBField* calc = nullptr;
    HDBTimeCalculator* calculator = nullptr;
    HDBField* later = nullptr;
    HDBRecord* record = nullptr;
};

} // namespace

TEST_F(DBTimeCalculatorTest, ResultKindsOfOperandPairs)
{
    const struct {
        HValue operand1;
        const char* op;
        HValue operand2;
        // kNoCalcKind marks a pair that cannot be calculated, and the loop derives the expected
        // validity from it too.
        int32_t kind;
    } cases[] = {
        {Id(date), "Minus", Id(date), kTimeSpanKind},      {Id(date), "Plus", Id(span), kDateKind},
        {Id(moment), "minus", Id(date), kTimeSpanKind},    {Id(moment), "Plus", Text("DATESPAN"), kDateTimeKind},
        {Id(time), "Minus", Id(time), kTimeSpanKind},      {Id(time), "Plus", Id(span), kTimeKind},
        {Id(span), "Minus", Id(span), kTimeSpanKind},      {Text("Current"), "Minus", Id(moment), kTimeSpanKind},
        {Id(date), "Plus", Id(date), kNoCalcKind},         {Id(time), "Plus", Id(time), kNoCalcKind},
        {Id(span), "Minus", Id(date), kNoCalcKind},        {Id(date), "Multi", Id(span), kNoCalcKind},
        {Id(date), "Div", Id(span), kNoCalcKind},          {Text("datespan"), "Plus", Id(date), kNoCalcKind},
        {Id(number), "Plus", Id(span), kNoCalcKind},       {Text("week"), "Plus", Id(span), kNoCalcKind},
        {Int(999999), "Plus", Id(span), kNoCalcKind},
    };
    for (const auto& c : cases) {
        // The same calculator takes one pair after another, so a kind kept from the case before
        // would show up as a mismatch.
        Operation(calculator, c.operand1, c.op, c.operand2);
        EXPECT_EQ(GetTimeCalculatorResultType(inner, calculator), c.kind)
            << c.operand1.GetString() << " " << c.op << " " << c.operand2.GetString();
        EXPECT_EQ(calculator->IsValid(), c.kind != kNoCalcKind);
        // The "IsValid" property is expected to be empty for an unusable pair, so its absence
        // carries the answer, not a zero.
        EXPECT_EQ(calculator->GetProperty("IsValid")->IsEmpty(), c.kind == kNoCalcKind);
        // This asks through the field's ID and must reach the same calculator, since it belongs to
        // calc.
        EXPECT_EQ(GetTimeCalcResultTypeByFID(inner, calc->GetID()), c.kind);
    }

    // The distance of two dates is a date span on a CurTimeCalc field with a month unit.
    HDBField* current = NewCurTimeCalc("UnitMonth", false);
    Operation(GetOrCreateTimeCalculator(current), Id(date), "Minus", Id(date));
    EXPECT_EQ(GetTimeCalcResultType(inner, current), kDateSpanKind);
    // A unit set to 0 counts as switched off, so the same operands fall back to a distance in
    // seconds.
    current->SetProperty("UnitMonth", 0);
    EXPECT_EQ(GetTimeCalcResultType(inner, current), kTimeSpanKind);
    // The date field has no calculator at this point, and no field has the ID below. Both give no
    // kind and raise no error.
    EXPECT_EQ(GetTimeCalcResultType(inner, date), kNoCalcKind);
    EXPECT_EQ(GetTimeCalcResultTypeByFID(inner, 999999), kNoCalcKind);
    EXPECT_EQ(GetOperandType(inner, Text("Current")), kDateTimeKind);

    // A TimeCalc operand yields its own kind: a date-time minus it is a distance.
    Operation(calculator, Id(moment), "Plus", Id(span));
    HDBField* after = NewField("TimeCalc");
    // calc is now a date-time plus a time span, thus a date-time itself, and subtracting it from
    // moment leaves a time span.
    Operation(GetOrCreateTimeCalculator(after), Id(moment), "Minus", Id(calc));
    EXPECT_EQ(GetTimeCalcResultType(inner, after), kTimeSpanKind);
    // Two TimeCalc fields that refer to each other have no kind, and the resolution ends.
    Operation(calculator, Id(after), "Plus", Id(span));
    // The cycle is entered from both ends: after needs the kind of calc, and calc needs the kind
    // of after.
    EXPECT_EQ(GetTimeCalcResultType(inner, after), kNoCalcKind);
    EXPECT_EQ(GetTimeCalcResultType(inner, calc), kNoCalcKind);
    EXPECT_FALSE(calculator->IsValid());

    // The operands still form the cycle from above, yet a sum is a time span whatever they hold.
    // The lower-case spelling is accepted, while an unknown type below has no kind.
    calculator->SetProperty("CalcType", "sum");
    EXPECT_EQ(GetTimeCalculatorResultType(inner, calculator), kTimeSpanKind);
    calculator->SetProperty("CalcType", "Average");
    EXPECT_EQ(GetTimeCalculatorResultType(inner, calculator), kNoCalcKind);
}

TEST_F(DBTimeCalculatorTest, OperationsOnFieldsAndConstants)
{
    // The expected texts follow from the values set below the table. 2024-01-31 plus 3600 seconds
    // is 1:00 on the same day, and minus 3600 it is 23:00 the day before, so only the second
    // changes the date. 23:30 plus an hour wraps round to 0:30. A month added to January 31 ends
    // on February 29, the last day there is. Taking off "1,0,31" first gives 2023-01-31, then 31
    // days less is 2022-12-31.
    const struct {
        const char* name;
        HValue operand1;
        const char* op;
        HValue operand2;
        // A keyword operand takes its value from the constant of its own side, const1 for the
        // first operand and const2 for the second. In the "spans" case const1 holds 600 and the
        // span field 3600, which gives 600 - 3600 = -3000.
        HValue const1;
        HValue const2;
        std::string expected;
    } cases[] = {
        {"date plus an hour", Id(date), "Plus", Id(span), kNone, kNone, "da.2024.1.31"},
        {"date minus an hour", Id(date), "Minus", Id(span), kNone, kNone, "da.2024.1.30"},
        {"time plus an hour", Id(time), "Plus", Id(span), kNone, kNone, "tm.0.30.0"},
        {"time minus time", Id(time), "Minus", Text("time"), kNone, Time(8, 0), "55800"},
        {"date-time plus an hour", Id(moment), "Plus", Id(span), kNone, kNone, "dt.2024.3.1.1.0.0"},
        {"date-time minus date-time", Id(moment), "Minus", Text("datetime"), kNone, Moment(2024, 2, 28, 12),
         "129600"},
        {"date minus date", Id(date), "Minus", Text("date"), kNone, Date(2024, 1, 1), "2592000"},
        {"date minus date-time", Id(date), "Minus", Id(moment), kNone, kNone, "-2592000"},
        {"date-time minus date", Id(moment), "Minus", Id(date), kNone, kNone, "2592000"},
        {"date plus a date span", Id(date), "Plus", Text("datespan"), kNone, Text("0,1,0"), "da.2024.2.29"},
        {"date minus a date span", Id(date), "Minus", Text("DateSpan"), kNone, Text("1,0,31"), "da.2022.12.31"},
        {"date-time plus a date span", Id(moment), "Plus", Text("datespan"), kNone, Text("0,0,1"),
         "dt.2024.3.2.0.0.0"},
        {"a date span that does not read", Id(date), "Plus", Text("datespan"), kNone, Text("1,2"), "-"},
        {"spans", Text("timespan"), "Minus", Id(span), Int(600), kNone, "-3000"},
        {"a constant date", Text("date"), "Plus", Id(span), Date(1969, 12, 31), kNone, "da.1969.12.31"},
        {"\"current\" is no TimeCalc operand", Text("current"), "Minus", Id(date), kNone, kNone, "-"},
        {"a keyword without its constant", Text("date"), "Plus", Id(span), kNone, kNone, "-"},
        {"an operand after the field", Id(date), "Plus", Id(later), kNone, kNone, "-"},
        {"a Number operand", Id(date), "Plus", Id(number), kNone, kNone, "-"},
        {"date plus date", Id(date), "Plus", Id(date), kNone, kNone, "-"},
        {"Multi", Id(span), "Multi", Id(span), kNone, kNone, "-"},
        {"a span past 32 bits", Id(span), "Plus", Text("timespan"), kNone, Int(2147483647), "-"},
    };
    // Every case works on these values. From 2024-02-28 12:00 to the moment 2024-03-01 0:00 is a
    // day and a half because of the leap day, thus 129600 seconds. 3600 added to 2147483647 no
    // longer fits a 32-bit result, so that case expects none.
    Values(Date(2024, 1, 31), Time(23, 30), Moment(2024, 3, 1, 0), Int(3600));
    for (const auto& c : cases) {
        Operation(calculator, c.operand1, c.op, c.operand2, c.const1, c.const2);
        EXPECT_EQ(Result(), c.expected) << c.name;
    }

    // An empty time span counts as no seconds; an empty date leaves nothing.
    Operation(calculator, Id(date), "Plus", Id(span));
    // Only the date is left, so the result is the date itself and not "-".
    Values(Date(2024, 1, 31), kNone, kNone, kNone);
    EXPECT_EQ(Result(), "da.2024.1.31");
    Values(kNone, kNone, kNone, Int(60));
    EXPECT_EQ(Result(), "-");
    // A time stamp value is read as its local date and time.
    Operation(calculator, Id(moment), "Minus", Text("datetime"), kNone, Moment(2024, 2, 28, 12));
    // The stamp stands for the same local moment as in the table above, so the distance is again
    // 36 hours, 129600 seconds.
    Values(kNone, kNone, HValue().SetTimeStamp(LocalStamp(2024, 3, 1, 0, 0)), kNone);
    EXPECT_EQ(Result(), "129600");
    // No result for a field that is not in the database.
    EXPECT_EQ(Shown(calculator->Calculate(inner, record, 999999)), "-");
}

TEST_F(DBTimeCalculatorTest, TimeCalcOperandsAndSums)
{
    Operation(calculator, Id(date), "Plus", Id(span));
    HDBField* next = NewField("TimeCalc");
    HDBTimeCalculator* nextCalculator = GetOrCreateTimeCalculator(next);
    Operation(nextCalculator, Id(calc), "Minus", Text("date"), kNone, Date(2024, 1, 1));
    // The value of calc is written by hand while the date field stays empty. Calculating calc anew
    // could give nothing, so the 86400 below, one day, shows that next reads the stored value of
    // its TimeCalc operand.
    record->SetValue(calc->GetID(), Date(2024, 1, 2));
    EXPECT_EQ(Shown(nextCalculator->Calculate(inner, record, next->GetID())), "86400");

    HDBField* total = NewField("TimeCalc");
    HDBTimeCalculator* sum = GetOrCreateTimeCalculator(total);
    sum->SetProperty("CalcType", "Sum");
    // A sum whose list was never set has no result, while a list that is set but empty adds up to
    // 0.
    EXPECT_EQ(Shown(sum->Calculate(inner, record, total->GetID())), "-");
    SumOf(sum, {});
    EXPECT_EQ(Shown(sum->Calculate(inner, record, total->GetID())), "0");
    record->SetValue(span->GetID(), Int(-90));
    record->SetValue(next->GetID(), Int(86400));
    // The later field has no value yet and adds nothing: -90 + 86400 = 86310.
    SumOf(sum, {span, next, later});
    EXPECT_EQ(Shown(sum->Calculate(inner, record, total->GetID())), "86310");
    // The date field is empty too, but an empty time span was just accepted, so it is the type of
    // the field that leaves the sum without a result.
    SumOf(sum, {span, date});
    EXPECT_EQ(Shown(sum->Calculate(inner, record, total->GetID())), "-");
    // The largest 32-bit value plus 1 has no result. Once the span is emptied below, the same list
    // gives exactly 2147483647, so the limit itself is still allowed.
    record->SetValue(later->GetID(), Int(2147483647));
    record->SetValue(span->GetID(), Int(1));
    SumOf(sum, {span, later});
    EXPECT_EQ(Shown(sum->Calculate(inner, record, total->GetID())), "-");
    record->SetValue(span->GetID(), kNone);
    EXPECT_EQ(Shown(sum->Calculate(inner, record, total->GetID())), "2147483647");
    // A summed field must stand before the sum.
    SumOf(sum, {span, total});
    EXPECT_EQ(Shown(sum->Calculate(inner, record, total->GetID())), "-");

    // A CurTimeCalc field whose operands have a kind but whose "CalcType" is unknown.
    HDBField* current = NewCurTimeCalc("UnitHour", false);
    HDBTimeCalculator* broken = GetOrCreateTimeCalculator(current);
    // A date minus a date-time is a usable pair, so the unknown type set next is what makes
    // Calculate throw error 101 where it would otherwise return a value or none.
    Operation(broken, Id(date), "Minus", Id(moment));
    broken->SetProperty("CalcType", "Average");
    EXPECT_EQ(ThrownCode<HServerException>([&] { broken->Calculate(inner, record, current->GetID()); }), 101);
}

TEST_F(DBTimeCalculatorTest, CurrentTimeDistancesInYearsMonthsAndSeconds)
{
    // In a date span result a year counts 10000 and a month 100. From 1960-01-20 to 1969-03-10 it
    // is 9 years, 1 month and some days: whole years give 90000, months 90100, and months rounded
    // up 90200. From 2023-03-15 to 2024-05-15 one year and two months round up to 2 years, 20000,
    // but the swapped distance is negative and rounds up towards zero, to -10000. With an hour
    // unit the result is in seconds: 7:30 to 9:00 is 5400, cut to 3600.
    const struct {
        const char* name;
        const char* unit;
        bool roundUp;
        HValue operand1;
        HValue operand2;
        HValue const1;
        HValue value;  // of the operand field
        // The field that receives the value, and also the operand wherever the row leaves operand1
        // or operand2 empty. A row can so put the field on either side of the minus.
        HDBField* field;
        int32_t now;
        std::string expected;
    } cases[] = {
        {"the last day of a month completes it", "UnitMonth", false, Text("current"), kNone, kNone,
         Moment(2024, 1, 31, 10), moment, LocalStamp(2024, 2, 29, 9, 0), "100"},
        {"years rounded up", "UnitYear", true, Text("current"), kNone, kNone, Date(2023, 3, 15),
         date, LocalStamp(2024, 5, 15, 10, 0), "20000"},
        {"years rounded up, swapped", "UnitYear", true, kNone, Text("current"), kNone, Date(2023, 3, 15),
         date, LocalStamp(2024, 5, 15, 10, 0), "-10000"},
        {"a start at 0:00 counts its day", "UnitMonth", false, Text("current"), kNone, kNone, Date(2024, 5, 1),
         date, LocalStamp(2024, 6, 1, 10, 0), "100"},
        {"and rounds up", "UnitMonth", true, Text("current"), kNone, kNone, Date(2024, 5, 1),
         date, LocalStamp(2024, 6, 1, 10, 0), "200"},
        {"seconds in hours", "UnitHour", false, Text("current"), kNone, kNone, Moment(2024, 2, 29, 7, 30),
         moment, LocalStamp(2024, 2, 29, 9, 0), "3600"},
        {"an age before 1970", "UnitYear", false, Text("datetime"), kNone, Moment(1969, 3, 10, 12),
         Date(1960, 1, 20), date, 0, "90000"},
        {"years and months before 1970", "UnitMonth", false, Text("datetime"), kNone, Moment(1969, 3, 10, 12),
         Date(1960, 1, 20), date, 0, "90100"},
        {"rounded up before 1970", "UnitMonth", true, Text("datetime"), kNone, Moment(1969, 3, 10, 12),
         Date(1960, 1, 20), date, 0, "90200"},
        {"rounded up after 2037", "UnitMonth", true, Text("datetime"), kNone, Moment(2050, 3, 10, 12),
         Date(2040, 1, 20), date, 0, "100200"},
        {"two dates are no distance here", "UnitMonth", false, Text("date"), kNone, Date(2025, 1, 1),
         Date(2024, 1, 1), date, 0, "-"},
        {"an empty date", "UnitMonth", false, Text("current"), kNone, kNone, kNone, date, 0,
         "-"},
        {"a Number operand", "UnitMonth", false, Text("current"), kNone, kNone, Int(5),
         number, 0, "-"},
    };
    for (const auto& c : cases) {
        // A new field for each row, since NewCurTimeCalc only switches units on and a reused field
        // would still have the unit of the row before. It also stands behind the operand fields.
        HDBField* current = NewCurTimeCalc(c.unit, c.roundUp);
        HDBTimeCalculator* settings = GetOrCreateTimeCalculator(current);
        HDBField* operandField = c.field;
        Operation(settings, c.operand1.IsEmpty() ? Id(operandField) : c.operand1, "Minus",
                  c.operand2.IsEmpty() ? Id(operandField) : c.operand2, c.const1);
        record->SetValue(operandField->GetID(), c.value);
        // The keyword "current" is read from this request time, so it has to be set before the
        // calculation.
        system.requestTime = c.now;
        EXPECT_EQ(Shown(settings->CalculateCurrent(current, record)), c.expected) << c.name;
        // Only a difference is a distance: with the same operands and values, "Plus" must give
        // nothing.
        settings->SetProperty("Operator", "Plus");
        EXPECT_EQ(Shown(settings->CalculateCurrent(current, record)), "-") << c.name << ", added";
    }
}

TEST_F(DBTimeCalculatorTest, SettingsLookups)
{
    // All three ways in must return the one calculator that SetUp made, so getting or creating
    // does not replace an existing one.
    EXPECT_EQ(FindTimeCalculator(calc), calculator);
    EXPECT_EQ(FindTimeCalculatorByFID(inner, calc->GetID()), calculator);
    EXPECT_EQ(GetOrCreateTimeCalculatorByFID(inner, calc->GetID()), calculator);
    EXPECT_EQ(calculator->GetInner(), inner);
    EXPECT_EQ(FindTimeCalculatorByFID(inner, 999999), nullptr);
    // Finding reports an unknown field with null, while getting or creating has nowhere to put a
    // calculator and throws 501.
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOrCreateTimeCalculatorByFID(inner, 999999); }), 501);
    HDBTimeCalculator* made = GetOrCreateTimeCalculator(date);
    EXPECT_STREQ(made->ClassName(), "DBTimeCalculator");
    // An object of another class now sits under the name of the calculator. Finding treats it as
    // no calculator, and getting or creating throws 502 and does not overwrite it.
    ASSERT_EQ(time->SetObject("TimeCalc", store->CreateObject("Object")), 1);
    EXPECT_EQ(FindTimeCalculator(time), nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOrCreateTimeCalculator(time); }), 502);

    Operation(calculator, Id(date), "Plus", Text("datespan"), kNone, Text("0,1,0"));
    record->SetValue(date->GetID(), Date(2024, 1, 31));
    // The IDs are taken before the reload, and afterwards everything is fetched again by them,
    // with no use of the earlier pointers.
    const uint32_t calcID = calc->GetID();
    const uint32_t recordID = record->GetID();
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    HObject* reloaded = store->GetObject("Database");
    HDBTimeCalculator* stored = FindTimeCalculatorByFID(reloaded, calcID);
    ASSERT_NE(stored, nullptr);
    // January 31 plus one month must again end on February 29, which needs the operands, the
    // operator, the constant and the record's date to have come through the commit.
    EXPECT_EQ(Shown(stored->Calculate(reloaded, store->LoadObject(recordID, nullptr, nullptr), calcID)),
              "da.2024.2.29");
}
