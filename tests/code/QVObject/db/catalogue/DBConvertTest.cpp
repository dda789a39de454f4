// Value converters on real field definitions: the converter the factory
// picks for each pair of field types, what each makes of a value, and the
// date-time comparator. Number texts are checked against Python's decimal,
// comparisons and date-time texts against its datetime.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <typeinfo>

#include "db/DBCalcTestSupport.h"
#include "QVObject/db/catalogue/DBConvert.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "db/ReferenceCases.h"
#include "ThrownCode.h"
#include "objects/model/HValues.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

// "-" for the empty value, else its text form.
std::string Shown(const HValue& value)
{
    return value.IsEmpty() ? "-" : value.GetString();
}

// Joins the calc fixture's field builders with the converter factory, so a test can name two field
// types or pass in fields whose settings it has prepared.
class DBConvertTest : public DBCalcTest {
protected:
    // Takes ready fields, for tests that put properties, options or a calculator on a field before
    // its converter is requested.
    HDBValueConverter* Converter(HDBField* source, HDBField* target)
    {
        return GetDBValueConverterFactory().Create(source, target);
    }
    HDBValueConverter* Converter(const char* sourceType, const char* targetType)
    {
        return Converter(NewField(sourceType), NewField(targetType));
    }
    // Appends to the list held under the field's Options, so a second call on the same field
    // extends the options instead of replacing them.
    static void Options(HObject* field, std::initializer_list<const char*> texts)
    {
        auto* list = dynamic_cast<HValues*>(GetChildObject(field, "Options", IFACE_VECTOR, HValues::kClassName));
        for (const char* text : texts)
            list->Add(Text(text));
    }
    // A CurTimeCalc field giving the distance of two dates, in years and
    // months.
    HDBField* DateSpanField()
    {
        HDBField* field = NewField("CurTimeCalc");
        // Year and month are the only units switched on, so the text of a span has two numbers and
        // leaves out the days.
        field->SetProperty("UnitYear", 1);
        field->SetProperty("UnitMonth", 1);
        HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(field);
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", "current");
        calculator->SetProperty("Operand2", "date");
        calculator->SetProperty("Operator", "Minus");
        return field;
    }
};

// Both field types count: a String becomes a number only for a Number target and goes unchanged to
// Text or Date, while a CheckBoxList has one converter for Text, another for CheckBoxList and none
// of its own for String.
TEST_F(DBConvertTest, FactoryPicksTheConverterOfEachPair)
{
    const struct {
        const char* source;
        const char* target;
        const std::type_info& converter;
    } kPairs[] = {
        {"String", "Number", typeid(HDBStringToNumberConverter)},
        {"String", "Text", typeid(HDBNoChangeConverter)},
        {"String", "Date", typeid(HDBNoChangeConverter)},
        {"Number", "String", typeid(HDBNumberToStringConverter)},
        {"Calc", "Text", typeid(HDBNumberToStringConverter)},
        {"Number", "Number", typeid(HDBNoChangeConverter)},
        {"Date", "String", typeid(HDBDateToStringConverter)},
        {"Date", "DateTime", typeid(HDBNoChangeConverter)},
        {"Time", "Text", typeid(HDBTimeToStringConverter)},
        {"DateTime", "String", typeid(HDBDateTimeToStringConverter)},
        {"TimeSpan", "Text", typeid(HDBTimeSpanToStringConverter)},
        {"TimeSpan", "Number", typeid(HDBNoChangeConverter)},
        {"CheckBoxList", "Text", typeid(HDBCheckBoxListToTextConverter)},
        {"CheckBoxList", "CheckBoxList", typeid(HDBCheckBoxListToCheckBoxListConverter)},
        {"CheckBoxList", "String", typeid(HDBNoChangeConverter)},
        {"Text", "Number", typeid(HDBNoChangeConverter)},
        {"Select", "Text", typeid(HDBNoChangeConverter)},
        {"Boolean", "String", typeid(HDBNoChangeConverter)},
        // A TimeCalc without a calculator yields no kind.
        {"TimeCalc", "Text", typeid(HDBNoChangeConverter)},
    };
    for (const auto& pair : kPairs) {
        HDBValueConverter* converter = Converter(pair.source, pair.target);
        // This must stop the test, because typeid on a dereferenced null pointer of a polymorphic
        // class throws std::bad_typeid.
        ASSERT_NE(converter, nullptr);
        // Compares the dynamic type exactly, so a class derived from the expected converter would
        // fail too.
        EXPECT_EQ(typeid(*converter), pair.converter) << pair.source << " -> " << pair.target;
    }
}

// The type TimeCalc alone does not say what the field yields; the operands and the operator do. A
// date plus a timespan stays a date, a time minus a timespan stays a time, and a date minus a date
// becomes a timespan. Multiplying two dates has no result kind, so the value passes unchanged.
TEST_F(DBConvertTest, TimeCalcSourcesConvertByTheirResultKind)
{
    HDBField* date = NewField("Date");
    HDBField* time = NewField("Time");
    const struct {
        // An operand is either the id of a field or a word naming a kind, and the cases mix both
        // forms.
        HValue operand1;
        HValue operand2;
        const char* op;
        const std::type_info& converter;
    } kCases[] = {
        {Id(date), Text("timespan"), "Plus", typeid(HDBDateToStringConverter)},
        {Id(time), Text("timespan"), "Minus", typeid(HDBTimeToStringConverter)},
        {Text("datetime"), Text("datespan"), "Plus", typeid(HDBDateTimeToStringConverter)},
        {Text("date"), Id(date), "Minus", typeid(HDBTimeSpanToStringConverter)},
        {Text("date"), Id(date), "Multi", typeid(HDBNoChangeConverter)},
    };
    for (const auto& c : kCases) {
        HDBField* field = NewField("TimeCalc");
        HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(field);
        calculator->SetProperty("CalcType", "Operation");
        calculator->SetProperty("Operand1", c.operand1);
        calculator->SetProperty("Operand2", c.operand2);
        calculator->SetProperty("Operator", c.op);
        HDBValueConverter* converter = Converter(field, NewField("String"));
        EXPECT_EQ(typeid(*converter), c.converter) << c.op;
    }
    // Two dates subtracted in the TimeCalc above give a timespan, but a CurTimeCalc with year and
    // month units gives a date span, which has a converter of its own.
    EXPECT_EQ(typeid(*Converter(DateSpanField(), NewField("Text"))), typeid(HDBDateSpanToStringConverter));
}

TEST_F(DBConvertTest, EmptyValuePassesThroughEveryConverter)
{
    // The target gets an option so that the converter which orders by options is tested with a
    // list that is not empty.
    HDBField* options = NewField("CheckBoxList");
    Options(options, {"A"});
    HDBValueConverter* converters[] = {
        Converter("String", "Number"),   Converter("Number", "String"),   Converter("Date", "String"),
        Converter("Time", "String"),     Converter("DateTime", "String"), Converter("TimeSpan", "String"),
        Converter("CheckBoxList", "Text"), Converter(NewField("CheckBoxList"), options),
        Converter(DateSpanField(), NewField("Text")), Converter("Text", "Text"),
    };
    // A named object, because the check below compares addresses: each converter must hand back
    // the very argument it was given, not an empty value of its own.
    const HValue empty;
    for (HDBValueConverter* converter : converters)
        EXPECT_EQ(&converter->Convert(empty), &empty) << typeid(*converter).name();
}

TEST_F(DBConvertTest, ValuesBecomeTextsOfTheSourceSettings)
{
    // The second argument is the number of decimals, which is why the integer 7 comes out as 7.00
    // below.
    HDBField* number = NewField("Number", 2);
    HDBField* seconds = NewField("DateTime");
    seconds->SetProperty("Second", 1);
    HDBField* time = NewField("Time");
    HDBField* span = NewField("TimeSpan");
    span->SetProperty("UnitHour", 1);
    span->SetProperty("UnitMinute", 1);
    HDBField* text = NewField("Text");
    HDateTime moment{};
    moment.Set(2024, 3, 5, 7, 8, 9, 0);
    // Spans are counted in seconds and shown here in hours and minutes. 5400 seconds are 90
    // minutes, 01:30. -5401 is one second beyond -90 minutes and shows as -01:31, so a negative
    // span goes to the next lower minute and is not cut toward zero. The date span 30203 holds 3
    // years, 02 months and 03 days, of which the field shows 3,2. The time 24:00 is valid and is
    // not turned into 0:00.
    const struct {
        HDBField* source;
        HValue value;
        const char* expected;
    } kCases[] = {
        {number, HValue().SetReal(3.14159), "3.14"},
        {number, HValue().SetReal(2.675), "2.67"}, // the double lies below 2.675
        {number, HValue().SetInt(7), "7.00"},
        {seconds, HValue().SetDateTime(moment), "2024/3/5 7:08:09"},
        {time, HValue().SetTime(HTime{24, 0, 0, 0}), "24:00"},
        {span, HValue().SetInt(-5400), "-01:30"},
        {span, HValue().SetInt(-5401), "-01:31"},
        {span, HValue().SetInt(5400), "01:30"},
        {DateSpanField(), HValue().SetInt(30203), "3,2"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Shown(Converter(c.source, text)->Convert(c.value)), c.expected) << c.expected;
}

TEST_F(DBConvertTest, CheckBoxListsFollowTheTargetOptionsOrOneItemALine)
{
    HDBField* target = NewField("CheckBoxList");
    Options(target, {"A", "B", "C"});
    HDBValueConverter* ordered = Converter(NewField("CheckBoxList"), target);
    // Items found among the options come first, in option order, and unknown ones follow: C,A,X
    // gives A and C, then X.
    EXPECT_EQ(Shown(ordered->Convert(Text("C,A,X"))), "A,C,X");
    // Duplicates survive the ordering: both B items stay, placed together after A.
    EXPECT_EQ(Shown(ordered->Convert(Text("B,B,Y,A"))), "A,B,B,Y");
    // Options added to the target later do not reach a converter made before.
    Options(target, {"Y"});
    EXPECT_EQ(Shown(ordered->Convert(Text("Y,A"))), "A,Y");
    // A Text target has no options to order by, so the items keep their given order and only the
    // separator changes, from a comma to CR LF.
    EXPECT_EQ(Shown(Converter("CheckBoxList", "Text")->Convert(Text("C,A,X"))), "C\r\nA\r\nX");
    EXPECT_EQ(Shown(Converter("CheckBoxList", "String")->Convert(Text("C,A"))), "C,A");
}

TEST_F(DBConvertTest, NumberTextsOutsideTheDoublesGiveNoNumber)
{
    HDBValueConverter* converter = Converter("String", "Number");
    // A text too large for a double gives the empty value, while one too small gives zero. A text
    // without any number gives zero as well, and only the empty text stays empty. Leading blanks
    // are skipped, anything after the number is ignored, and the 0x form is read as hexadecimal,
    // so 0x10 is 16.
    const struct {
        const char* text;
        const char* expected;
    } kCases[] = {
        {"1e999", "-"}, {"-1e999", "-"}, {"inf", "-"}, {"nan", "-"}, {"1e-999", "0.000000"},
        {"abc", "0.000000"}, {"", "-"}, {" 12.5kg", "12.500000"}, {"0x10", "16.000000"},
    };
    for (const auto& c : kCases) {
        // Held in a variable because an empty value comes back as a reference to the argument
        // itself, which must still exist when the result is read below.
        const HValue text = Text(c.text);
        const HValue& number = converter->Convert(text);
        EXPECT_EQ(Shown(number), c.expected) << c.text;
        if (!number.IsEmpty()) {
            // The result is a real even when the text is a whole number such as 0x10.
            EXPECT_EQ(number.GetTag(), HValue::kReal) << c.text;
        }
    }
}

TEST_F(DBConvertTest, ResultHoldsUntilTheNextCall)
{
    HDBValueConverter* converter = Converter("Number", "String");
    // The argument is a temporary, yet the result outlives it, because a converted value is stored
    // inside the converter.
    const HValue& first = converter->Convert(HValue().SetReal(1.5));
    // With no decimals, 1.5 and 2.5 are exact ties and both go to the even neighbour, 2.
    EXPECT_EQ(Shown(first), "2");
    const HValue& second = converter->Convert(HValue().SetReal(2.5));
    // The converter reuses one value, so the first reference now reads the text of the second
    // call. Code that needs an earlier result must copy it before converting again.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Shown(second), "2");
}

HDateTime MomentOf(int y, int mo, int d, HTime time)
{
    // The casts are required, since brace initialisation does not accept a narrowing conversion
    // from int. The year is signed, which lets a test use the year -5.
    return HDateTime{HDate{static_cast<int16_t>(y), static_cast<uint8_t>(mo), static_cast<uint8_t>(d)}, time};
}

TEST(DBDateTimeComparatorTest, TimesCountOnlyWhenBothAreValid)
{
    const HDBDateTimeComparator& compare = GetDBDateTimeComparator();
    const HTime noon{12, 0, 0, 0};
    // With a missing or invalid time on either side the dates alone decide: 24:00:01 is invalid,
    // so it equals noon of the same day, whereas 24:00:00 is valid and lies after 23:59:59.
    // Without the seconds flag 12:00:59 equals 12:00:00. The fourth part of a time never decides,
    // even with the flag set: 0 and 99 compare equal.
    const struct {
        HDateTime a;
        HDateTime b;
        bool seconds;
        int sign;
    } kCases[] = {
        {MomentOf(2024, 5, 1, noon), MomentOf(2024, 5, 1, HTime::None()), true, 0},
        {MomentOf(2024, 5, 1, HTime::None()), MomentOf(2024, 5, 1, noon), true, 0},
        {MomentOf(2024, 5, 1, HTime{24, 0, 0, 0}), MomentOf(2024, 5, 1, HTime{23, 59, 59, 99}), true, 1},
        {MomentOf(2024, 5, 1, HTime{24, 0, 1, 0}), MomentOf(2024, 5, 1, noon), true, 0},
        {MomentOf(2024, 5, 1, HTime{12, 0, 59, 99}), MomentOf(2024, 5, 1, noon), false, 0},
        {MomentOf(2024, 5, 1, HTime{12, 0, 1, 0}), MomentOf(2024, 5, 1, HTime{12, 0, 1, 99}), true, 0},
        {MomentOf(2024, 5, 1, HTime{12, 0, 1, 0}), MomentOf(2024, 5, 1, noon), true, 1},
        {MomentOf(2024, 4, 30, HTime{23, 0, 0, 0}), MomentOf(2024, 5, 1, noon), true, -1},
        {MomentOf(-5, 1, 1, noon), MomentOf(1, 1, 1, noon), true, -1},
    };
    for (const auto& c : kCases) {
        const int result = compare.CompareDateTime(c.a, c.b, c.seconds);
        // Only the sign of the result is checked, so the comparator may return any magnitude. The
        // message is the index of the failing row.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << &c - kCases;
    }
}

// "y m d H M S h", or "y m d -" for a date without a time.
HDateTime ParseMoment(const std::string& text)
{
    std::istringstream in(text);
    int y = 0, mo = 0, d = 0;
    in >> y >> mo >> d;
    // Read as text first, because a dash may stand here in place of the hour.
    std::string hour;
    in >> hour;
    HTime time = HTime::None();
    if (hour != "-") {
        int mi = 0, s = 0, h = 0;
        in >> mi >> s >> h;
        time.Set(std::stoi(hour), mi, s, h);
    }
    return MomentOf(y, mo, d, time);
}

std::string ExpectEqual(const std::string& got, const std::string& expected)
{
    // An empty text means agreement; otherwise the text says what came out. The checks below
    // report in the same way.
    return got == expected ? "" : "got " + got;
}

TEST_F(DBConvertTest, RandomConversionsAgreeWithPython)
{
    HDBValueConverter* reader = Converter("String", "Number");
    HDBField* number = NewField("Number");
    HDBField* text = NewField("Text");
    HDBField* withSeconds = NewField("DateTime");
    withSeconds->SetProperty("Second", 1);
    // Indexed by the flag of a dt case: 0 is the converter without seconds, 1 the one with them.
    HDBValueConverter* dateTimes[] = {Converter(NewField("DateTime"), text), Converter(withSeconds, text)};
    const auto readText = [&](const Fields& f) {
        const HValue& got = reader->Convert(Text(f[1].c_str()));
        // A dash as the expected value means that the text must give no number.
        if (f[2] == "-")
            return got.IsEmpty() ? std::string() : "got " + std::string(got.GetString());
        const double expected = std::strtod(f[2].c_str(), nullptr);
        const double number = got.GetDouble();
        // Compares the bits instead of using ==, so the last digit must agree and -0.0 does not
        // pass for 0.0.
        const bool same = !got.IsEmpty() && std::memcmp(&number, &expected, sizeof number) == 0;
        return same ? std::string() : "got " + Shown(got);
    };
    const auto showNumber = [&](const Fields& f) {
        number->SetProperty("Decimal", std::stoi(f[2]));
        // The decimals change from case to case, so the shared field is set first and a new
        // converter is then built on it directly, without the factory.
        HDBNumberToStringConverter converter(number, text);
        return ExpectEqual(Shown(converter.Convert(HValue().SetReal(std::strtod(f[1].c_str(), nullptr)))), f[3]);
    };
    const auto compareMoments = [](const Fields& f) {
        const int result = GetDBDateTimeComparator().CompareDateTime(ParseMoment(f[1]), ParseMoment(f[2]), f[3] == "1");
        // The reference gives the order as -1, 0 or 1, so the result is reduced to its sign before
        // the texts are compared.
        return ExpectEqual(std::to_string((result > 0) - (result < 0)), f[4]);
    };
    const auto showMoment = [&](const Fields& f) {
        return ExpectEqual(Shown(dateTimes[f[2] == "1"]->Convert(HValue().SetDateTime(ParseMoment(f[1])))), f[3]);
    };
    // Each kind of case is paired with its check and its number of fields, counting the kind
    // itself in f[0]. A cmp case, for example, uses f[1] to f[4] and so has 5.
    CheckReferenceCases("convert_reference.py", 2000,
                        {{"text", {readText, 3}}, {"num", {showNumber, 4}}, {"cmp", {compareMoments, 5}},
                         {"dt", {showMoment, 4}}});
}

} // namespace
