// HSearchCondition: the operators' edge cases as a table, the number form,
// and random values and operators against an independent Python model
// (fixtures/search_condition_model.py) that reads the local calendar of TZ.
#include "QVObject/common/HSearchCondition.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <random>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "SearchValueJson.h"
#include "ScopedTimeZone.h"
#include "TXTools/values/LocalTime.h"
#include "ValueMakers.h"

namespace {

// The fields are read as local time, so the result depends on the zone in force at the call: make
// stamps after the test's ScopedTimeZone, not before it.
HValue StampValue(int year, int month, int day, int hour, int minute, int second)
{
    int32_t stamp = 0;
    MakeTimeT(stamp, year, month, day, hour, minute, second);
    HValue value;
    value.SetTimeStamp(stamp);
    return value;
}

// Judge is handed the tested value itself, so one fixed name serves for all the conditions made
// here.
HSearchCondition Condition(int32_t op, const HValue& value)
{
    HSearchCondition condition;
    condition.name = "Name";
    condition.op = op;
    condition.value = value;
    return condition;
}

}  // namespace

TEST(HSearchCondition, JudgeEdgeCases)
{
    // Declared before the stamps, because at0930 and the table are built under this zone and Judge
    // must later read them under the same one. In another zone the stamp of 23:59:59 could fall on
    // a different day than its row says.
    ScopedTimeZone zone("Asia/Tokyo");
    const HValue day = ParsedValue("da.2023.4.1");
    const HValue at0930 = StampValue(2023, 4, 1, 9, 30, 0);
    // The tested value stands on the left: operator 7 with condition 1 and tested 1.5 asks whether
    // 1.5 is above 1. A tested value of the wrong kind gives false even under the negative
    // operator 4, so for dates 4 is not simply the opposite of 3.
    const struct {
        const char* what;
        // Operators run from 1 to 12. A number outside that range judges false even when both
        // values are equal, as the row with -1 shows.
        int32_t op;
        HValue condition;
        // Judge does the conversion of a stored text: 007 counts as 7 under the numeric operators,
        // while abc is no number there and counts as not set under 12.
        HValue tested;
        bool expected;
    } cases[] = {
        {"010 reads as 10", 8, IntegerValue(10), TextValue("010"), true},
        {"abc is no number", 8, IntegerValue(10), TextValue("abc"), false},
        {"007 is 7, not more", 7, IntegerValue(7), TextValue("007"), false},
        {"007 is 7", 8, IntegerValue(7), TextValue("007"), true},
        {"00 is the number 0", 10, IntegerValue(5), TextValue("00"), true},
        {"000 equals 0", 8, IntegerValue(0), TextValue("000"), true},
        {"00 is not above 0", 7, IntegerValue(0), TextValue("00"), false},
        {"0 stays 0", 10, IntegerValue(0), TextValue("0"), true},
        {"empty is no number", 9, IntegerValue(5), TextValue(""), false},
        {"a double against an integer", 7, IntegerValue(1), TextValue("1.5"), true},
        {"an integer against a double", 9, RealValue(2.5), TextValue("2"), true},
        {"a stored integer", 10, IntegerValue(3), IntegerValue(3), true},
        {"a time stamp is no number", 7, IntegerValue(0), StampValue(2023, 4, 1, 0, 0, 0), false},
        {"date and a time stamp of the day", 3, day, StampValue(2023, 4, 1, 23, 59, 59), true},
        {"date and the next day", 3, day, StampValue(2023, 4, 2, 0, 0, 0), false},
        {"date and a date-and-time value", 3, day, ParsedValue("dt.2023.4.1.9.30.0"), false},
        {"date and a text", 3, day, TextValue("2023/4/1"), false},
        {"not equal: wrong kind is false", 4, day, TextValue("x"), false},
        {"not equal: another day", 4, day, ParsedValue("da.2023.4.2"), true},
        {"minute: seconds ignored", 3, at0930, StampValue(2023, 4, 1, 9, 30, 45), true},
        {"minute: the next minute", 3, at0930, StampValue(2023, 4, 1, 9, 31, 0), false},
        {"minute: a date is the wrong kind", 3, at0930, day, false},
        {"on or after: a date later", 5, day, ParsedValue("da.2023.4.2"), true},
        {"on or after: a stamp the same day", 5, day, StampValue(2023, 4, 1, 0, 0, 0), true},
        {"on or after: a day before", 5, day, StampValue(2023, 3, 31, 23, 59, 0), false},
        {"on or before: the same minute", 6, at0930, StampValue(2023, 4, 1, 9, 30, 59), true},
        {"on or before: a text", 6, day, TextValue("2023/3/1"), false},
        {"on or after: a text condition", 5, TextValue("a"), TextValue("b"), false},
        {"empty text contains: empty", 1, TextValue(""), TextValue(""), true},
        {"empty text contains: non-empty", 1, TextValue(""), TextValue("x"), false},
        {"empty text contains not: empty", 2, TextValue(""), TextValue(""), false},
        {"empty text contains not: non-empty", 2, TextValue(""), TextValue("x"), true},
        {"contains, ASCII case", 1, TextValue("abc"), TextValue("xABCx"), true},
        {"contains not, ASCII case", 2, TextValue("abc"), TextValue("xABCx"), false},
        {"contains, no fold beyond ASCII", 1, TextValue("\xEF\xBD\x81"), TextValue("\xEF\xBC\xA1"), false},
        {"contains: an integer's text", 1, TextValue("23"), IntegerValue(1234), true},
        {"equals, ASCII case", 3, TextValue("Abc"), TextValue("aBC"), true},
        {"equals: a longer text", 3, TextValue("Abc"), TextValue("Abcd"), false},
        {"equals empty: empty", 3, TextValue(""), TextValue(""), true},
        {"not equals empty: non-empty", 4, TextValue(""), TextValue("a"), true},
        {"set: 5", 11, TextValue(""), TextValue("5"), true},
        {"set: 0", 11, TextValue(""), TextValue("0"), false},
        {"not set: empty", 12, TextValue(""), TextValue(""), true},
        {"not set: a text", 12, TextValue(""), TextValue("abc"), true},
        {"operator 0", 0, TextValue(""), TextValue(""), false},
        {"operator 13", 13, TextValue(""), TextValue(""), false},
        {"operator -1", -1, IntegerValue(1), IntegerValue(1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Condition(c.op, c.condition).Judge(c.tested), c.expected) << c.what;
}

TEST(HSearchCondition, NormalizeValue)
{
    // The number of digits decides the kind: nine digits give an integer, ten give a real,
    // although 1234567890 would still fit 32 bits. Leading zeros go first, down to a single 0, and
    // stay removed when the rest is no number: 0ts.5 ends as the string ts.5, not as a time stamp.
    const struct {
        HValue input;
        int32_t tag;
        const char* text;
    } cases[] = {
        {TextValue("007"), HValue::kInteger, "7"},
        {TextValue("00"), HValue::kInteger, "0"},
        {TextValue("000"), HValue::kInteger, "0"},
        {TextValue("00.5"), HValue::kReal, "0.500000"},
        {TextValue("0"), HValue::kInteger, "0"},
        {TextValue(""), HValue::kString, ""},
        {TextValue("-3"), HValue::kInteger, "-3"},
        {TextValue("123456789"), HValue::kInteger, "123456789"},
        {TextValue("1234567890"), HValue::kReal, "1234567890.000000"},
        {TextValue("0.5"), HValue::kReal, "0.500000"},
        {TextValue("12.25"), HValue::kReal, "12.250000"},
        {TextValue("1.2.3"), HValue::kString, "1.2.3"},
        {TextValue("abc"), HValue::kString, "abc"},
        {TextValue("ts.5"), HValue::kString, "ts.5"},
        {TextValue("0ts.5"), HValue::kString, "ts.5"},
        {IntegerValue(42), HValue::kInteger, "42"},
        {ParsedValue("da.2023.4.1"), HValue::kDate, "da.2023.4.1"},
    };
    for (const auto& c : cases) {
        HValue result;
        // An old string in the result makes a row fail if NormalizeValue returns without writing
        // its output.
        result.SetString("stale");
        HSearchCondition::NormalizeValue(c.input, result);
        EXPECT_EQ(result.GetTag(), c.tag) << c.input.GetString();
        EXPECT_STREQ(result.GetString(), c.text) << c.tag;
        // In place.
        HValue same = c.input;
        // Input and output are one object here, so the function must not clear or retag the result
        // before it has finished reading the input.
        HSearchCondition::NormalizeValue(same, same);
        EXPECT_EQ(same.GetTag(), c.tag);
        EXPECT_STREQ(same.GetString(), c.text) << c.tag;
    }
}

namespace {

// Random values of every kind the callers pass, drawn from small pools so
// that equal texts, days and minutes happen often.
class RandomValues {
public:
    // A fixed seed repeats the draws from run to run. The standard leaves the method of
    // uniform_int_distribution open, though, so another standard library may draw other cases.
    explicit RandomValues(uint32_t seed) : m_random(seed) {}

    // Joins zero to four pieces, so about one text in five is empty. Digits, point and minus often
    // form numbers, a and A differ in case alone, and the last piece is a three-byte UTF-8
    // character.
    HValue Text()
    {
        static const char* const kPieces[] = {"a", "A", "b", "0", "1", "7", ".", "-", " ", "\xE3\x81\x82"};
        std::string text;
        for (int n = Pick(5); n > 0; --n)
            text += kPieces[Pick(std::size(kPieces))];
        return TextValue(text.c_str());
    }
    // A random text that does not normalize to a number is replaced by an integer from -10 to 10,
    // so the numeric operators get a numeric condition.
    HValue Number()
    {
        HValue value;
        HSearchCondition::NormalizeValue(Text(), value);
        if (value.GetTag() == HValue::kString)
            value.SetInt(static_cast<int32_t>(Pick(21)) - 10);
        return value;
    }
    HValue Stamp()
    {
        // Around midnight of 2024-03-10 in Tokyo (UTC 15:00), to the second.
        HValue value;
        // Picks one of six points twelve hours apart, then shifts it by -200 to 199 seconds. The
        // stamps thus lie close to a midnight or a noon in Tokyo, where a wrong day or minute
        // shows up.
        value.SetTimeStamp(1710082800 + static_cast<int32_t>(Pick(6)) * 43200 - 200 + static_cast<int32_t>(Pick(400)));
        return value;
    }
    HValue Date()
    {
        HValue value;
        // The days 9 to 13 cover the Tokyo days of the stamps and one day before them, so dates
        // match, precede and follow.
        value.SetDate(HDate{2024, 3, static_cast<uint8_t>(9 + Pick(5))});
        return value;
    }
    HValue Any()
    {
        // Picks 4 and 5 both reach the default, so a third of the values are texts and each other
        // kind gets a sixth.
        switch (Pick(6)) {
        case 0:
            return Number();
        case 1:
            return Stamp();
        case 2:
            return Date();
        case 3:
            return ParsedValue("dt.2024.3.10.9.30.0");
        default:
            return Text();
        }
    }
    // Both bounds of the distribution are inclusive, hence n - 1. n must be at least 1: with 0 the
    // subtraction wraps to the largest size_t.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_random); }

private:
    std::mt19937 m_random;
};

}  // namespace

TEST(HSearchCondition, RandomJudgingAgreesWithModel)
{
    // Has to stay in force for the model run as well as for Judge, since both turn stamps into
    // local days and minutes.
    ScopedTimeZone zone("Asia/Tokyo");
    RandomValues random(20240310);
    std::vector<HSearchCondition> conditions;
    std::vector<HValue> tested;
    picojson::array cases;
    for (int i = 0; i < 4000; ++i) {
        // Gives 0 to 13, so the invalid operators at both ends are drawn too.
        const int32_t op = static_cast<int32_t>(random.Pick(14));
        HValue value;
        if (op >= 7 && op <= 10)
            value = random.Number();
        else if (op >= 3 && op <= 6 && random.Pick(3) != 0)
            value = random.Pick(2) ? random.Stamp() : random.Date();
        else
            value = random.Text();
        conditions.push_back(Condition(op, value));
        // Index i ties the condition, the tested value and the JSON case together, so the three
        // lists must grow in step.
        tested.push_back(random.Any());
        cases.emplace_back(picojson::object{{"op", picojson::value(static_cast<double>(op))},
                                            {"cond", Describe(value)},
                                            {"tested", Describe(tested.back())}});
    }
    const std::string expected =
        RunPythonReference("search_condition_model.py", picojson::value(picojson::object{{"cases", picojson::value(cases)}}).serialize());
    // One answer character per case and one more at the end. This must be an ASSERT, because the
    // loop below indexes the answer by case number.
    ASSERT_EQ(expected.size(), conditions.size() + 1) << "the model did not answer";
    int hits = 0;
    for (size_t i = 0; i < conditions.size(); ++i) {
        const bool judged = conditions[i].Judge(tested[i]);
        hits += judged;
        EXPECT_EQ(judged, expected[i] == '1')
            << "case " << i << ": op " << conditions[i].op << " condition " << Describe(conditions[i].value).serialize()
            << " tested " << Describe(tested[i]).serialize();
    }
    // The pools are small enough that both answers are common.
    EXPECT_GT(hits, 800);
    // The limits are a fifth and four fifths of the 4000 cases. Without them, agreement on nearly
    // constant answers would pass unnoticed.
    EXPECT_LT(hits, 3200);
}
