// Tests of HValue: text forms and Parse, conversions by tag, ordering,
// emptiness and the sharing of text buffers.
#include "TXTools/values/HValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "ExpectAscending.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// The length passed on excludes the terminating zero, and because it comes from strlen this helper
// can't test texts with inner zero bytes. Those tests call Parse themselves.
HValue Parsed(const char* text)
{
    HValue value;
    value.Parse(text, static_cast<int>(std::strlen(text)));
    return value;
}

HValue Text(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

HValue Integer(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

HValue Real(double number)
{
    HValue value;
    value.SetReal(number);
    return value;
}

// The casts let a test write 0xFF for month or day, the byte that the None date holds and that is
// printed as -1.
HValue Date(int year, int month, int day)
{
    HValue value;
    value.SetDate(HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)});
    return value;
}

// Only a text that the number would print again unchanged becomes an integer, so "007", "-0" and
// "+1" stay texts. Nine digits are the limit: "1234567890" stays a text although it would fit in
// 32 bits. Date parts may be missing or out of range: "da.2023.2" gets day 0 and "da.2023.13.40"
// is kept as it is. The printed form of the None date parses to a text, not back to a date.
TEST(HValueTest, ParseRecognisesEachTextForm)
{
    const struct {
        const char* text;
        int32_t tag;
        const char* form;  // GetString afterwards
    } cases[] = {
        {"123456789", HValue::kInteger, "123456789"},
        {"-999999999", HValue::kInteger, "-999999999"},
        {"1234567890", HValue::kString, "1234567890"},
        {"-5", HValue::kInteger, "-5"},
        {"0", HValue::kInteger, "0"},
        {"007", HValue::kString, "007"},
        {"-0", HValue::kString, "-0"},
        {"+1", HValue::kString, "+1"},
        {"12a", HValue::kString, "12a"},
        {"da.2023.2.26", HValue::kDate, "da.2023.2.26"},
        {"da.2023.2", HValue::kDate, "da.2023.2.0"},
        {"da.2023.13.40", HValue::kDate, "da.2023.13.40"},
        {"da.1989.1.8x", HValue::kDate, "da.1989.1.8"},
        {"da.x", HValue::kString, "da.x"},
        {"da.-32768.-1.-1", HValue::kString, "da.-32768.-1.-1"},
        {"DA.2023.2.26", HValue::kString, "DA.2023.2.26"},
        {"ts.-1", HValue::kTimeStamp, "ts.-1"},
        {"ts.-12", HValue::kTimeStamp, "ts.-12"},
        {"ts.-5", HValue::kString, "ts.-5"},
        {"ts.2147483647", HValue::kTimeStamp, "ts.2147483647"},
        {"ts.", HValue::kString, "ts."},
        {"tm.9.5.7", HValue::kTime, "tm.9.5.7"},
        {"dt.2023.2.26.24.0.0", HValue::kDateTime, "dt.2023.2.26.24.0.0"},
        {"dt.2019.5.1", HValue::kDateTime, "dt.2019.5.1.0.0.0"},
        {"hello", HValue::kString, "hello"},
    };
    for (const auto& c : cases) {
        const HValue value = Parsed(c.text);
        EXPECT_EQ(value.GetTag(), c.tag) << c.text;
        EXPECT_STREQ(value.GetString(), c.form) << c.text;
    }
}

TEST(HValueTest, ParseOfDateTimeKeepsHour24AndHundredthsZero)
{
    const HValue value = Parsed("dt.2023.2.26.24.0.0");
    const HDateTime* dateTime = value.GetDateTime();
    EXPECT_EQ(dateTime->date, (HDate{2023, 2, 26}));
    EXPECT_EQ(dateTime->time, (HTime{24, 0, 0, 0}));
    // Hour 24 counts as valid here, so midnight at the end of a day must not be rejected or turned
    // into hour 0 of the next day.
    EXPECT_TRUE(dateTime->IsValid());
}

// The integer set first shows that Parse replaces an earlier value even when it has nothing to
// read. The result has the tag kString and not kEmpty, though IsEmpty is true for both. The null
// pointer comes with length 3, so the pointer has to be tested apart from the length.
TEST(HValueTest, ParseOfNothingGivesAnEmptyText)
{
    HValue value;
    value.SetInt(5);
    value.Parse(nullptr, 3);
    EXPECT_EQ(value.GetTag(), HValue::kString);
    EXPECT_TRUE(value.IsEmpty());
    value.Parse("abc", 0);
    EXPECT_EQ(value.GetTag(), HValue::kString);
    EXPECT_TRUE(value.IsEmpty());
}

// A caller's length bounds the text even where no zero byte follows it.
TEST(HValueTest, ParseNeverReadsBeyondTheLength)
{
    // The array has no terminator and digits go on after the third, so a parser that ran on to the
    // first non-digit would give 12345 or read past the end.
    const char digits[] = {'1', '2', '3', '4', '5'};
    HValue value;
    value.Parse(digits, 3);
    EXPECT_EQ(value.GetTag(), HValue::kInteger);
    EXPECT_EQ(value.GetInt(), 123);

    const char letters[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    value.Parse(letters, 3);
    EXPECT_EQ(value.GetTag(), HValue::kString);
    EXPECT_STREQ(value.GetString(), "abc");

    // Nine of the ten characters are read, which cuts the month 12 down to 1. The day is then
    // missing and becomes 0.
    const char dated[] = {'d', 'a', '.', '2', '0', '2', '3', '.', '1', '2'};
    value.Parse(dated, 9);
    EXPECT_STREQ(value.GetString(), "da.2023.1.0");

    value.Parse("ab\0cd", 5);
    EXPECT_STREQ(value.GetString(), "ab");
}

// A zero byte ends the text for every form, so a value reads the same as
// its own text form: "0" then a zero byte is the number 0, not the text "0".
TEST(HValueTest, ParseStopsAtAZeroByte)
{
    // The literals are split where a digit follows a zero byte, since "\05" and "\012" would each
    // be read as one octal escape. In the first case the escapes end after three octal digits, so
    // the four bytes are '0', zero, zero, '6'.
    const struct {
        const char* text;
        int length;
        int32_t tag;
        const char* form;
    } cases[] = {
        {"0\0\0006", 4, HValue::kInteger, "0"},
        {"12\0x", 4, HValue::kInteger, "12"},
        {"ts.\0" "5", 5, HValue::kString, "ts."},
        {"da.2023.1\0.5", 12, HValue::kDate, "da.2023.1.0"},
        {"\0" "12", 3, HValue::kString, ""},
    };
    for (const auto& c : cases) {
        HValue value;
        value.Parse(c.text, c.length);
        EXPECT_EQ(value.GetTag(), c.tag) << c.form;
        EXPECT_STREQ(value.GetString(), c.form);
        // Parsing the printed form again must give the same tag. If bytes behind the zero had a
        // say in the tag, the second parse, which sees only the printed part, could disagree with
        // the first.
        HValue again;
        again.Parse(value.GetString(), static_cast<int>(std::strlen(value.GetString())));
        EXPECT_EQ(again.GetTag(), value.GetTag()) << c.form;
    }
}

// Reals are printed with six decimals. Hundredths of a second don't appear: 10:20:30 with 30
// hundredths gives "tm.10.20.30", so the text form of a time loses them. The None date prints its
// month and day bytes as -1.
TEST(HValueTest, TextFormsOfEachTag)
{
    HValue time;
    time.SetTime(HTime{10, 20, 30, 30});
    HValue none;
    none.SetDate(HDate::None());
    HValue dateTime;
    dateTime.SetDateTime(HDateTime{HDate{1989, 1, 8}, HTime{9, 5, 7, 99}});
    HValue stamp;
    stamp.SetTimeStamp(kMin);
    const struct {
        HValue value;
        const char* form;
    } cases[] = {
        {Integer(kMin), "-2147483648"},
        {Integer(kMax), "2147483647"},
        {Real(1.5), "1.500000"},
        {Real(-0.25), "-0.250000"},
        {Date(2023, 2, 26), "da.2023.2.26"},
        {time, "tm.10.20.30"},
        {none, "da.-32768.-1.-1"},
        {dateTime, "dt.1989.1.8.9.5.7"},
        {stamp, "ts.-2147483648"},
        {HValue(), ""},
        {Text("abc"), "abc"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.value.GetString(), c.form);
}

TEST(HValueTest, TextFormOfTheLargestRealIsComplete)
{
    const std::string form = Real(std::numeric_limits<double>::max()).GetString();
    // The largest double has 309 digits before the point; with the point and six decimals that
    // makes 316 characters. A smaller buffer for the text form would cut it off or overflow.
    EXPECT_EQ(form.size(), 316u);
    EXPECT_EQ(form.substr(0, 4), "1797");
    EXPECT_EQ(form.substr(form.size() - 7), ".000000");
}

// For a value that isn't a text, GetString writes into one buffer shared by all values, so the
// pointer got for 1 reads "2" after the second call. A caller must use or copy the result before
// asking for another. A text value returns its own characters and isn't affected.
TEST(HValueTest, NonTextFormsShareOneBuffer)
{
    const HValue one = Integer(1);
    const HValue two = Integer(2);
    const char* first = one.GetString();
    const char* second = two.GetString();
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "2");

    const HValue text = Text("kept");
    EXPECT_STREQ(text.GetString(), "kept");
    EXPECT_NE(text.GetString(), Integer(3).GetString());
}

// Reals are cut towards zero: 2.9 gives 2 and -2.9 gives -2. The cut comes before the range
// counts, so 2147483647.9 still gives kMax, while 1e20 has no 32-bit result and gives kMin. Texts
// are read up to the first character that doesn't fit and are limited to the nearer end of the
// range, so "99999999999" gives kMax where a real of that size wouldn't. Dates and empty values
// give 0.
TEST(HValueTest, GetIntAndGetDoubleByTag)
{
    HValue stamp;
    stamp.SetTimeStamp(1234567890);
    const struct {
        HValue value;
        int32_t integer;
        double real;
    } cases[] = {
        {Integer(-7), -7, -7.0},
        {Integer(kMin), kMin, kMin},
        {Real(2.9), 2, 2.9},
        {Real(-2.9), -2, -2.9},
        {Real(1e20), kMin, 1e20},
        {Real(-2147483648.9), kMin, -2147483648.9},
        {Real(2147483647.9), kMax, 2147483647.9},
        {Text(" 42abc"), 42, 42.0},
        {Text("-7"), -7, -7.0},
        {Text("2.5x"), 2, 2.5},
        {Text("abc"), 0, 0.0},
        {Text(""), 0, 0.0},
        {Text("99999999999"), kMax, 99999999999.0},
        {Text("-99999999999"), kMin, -99999999999.0},
        {stamp, 1234567890, 1234567890.0},
        {Date(2023, 2, 26), 0, 0.0},
        {HValue(), 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.GetInt(), c.integer) << c.value.GetString();
        EXPECT_EQ(c.value.GetDouble(), c.real) << c.value.GetString();
    }
    // NaN can't be a row of the table, because the loop also compares GetDouble with EXPECT_EQ and
    // NaN is unequal even to itself.
    EXPECT_EQ(Real(std::nan("")).GetInt(), kMin);
    EXPECT_EQ(Integer(-1).GetDWord(), 0xFFFFFFFFu);
}

// Emptiness is about having no content, not about being zero: the numbers 0 and 0.0 aren't empty,
// and neither is a single space. SetString with nullptr gives an empty text.
TEST(HValueTest, IsEmpty)
{
    HValue nullText;
    nullText.SetString(nullptr);
    EXPECT_TRUE(HValue().IsEmpty());
    EXPECT_TRUE(Text("").IsEmpty());
    EXPECT_TRUE(nullText.IsEmpty());
    EXPECT_FALSE(Integer(0).IsEmpty());
    EXPECT_FALSE(Real(0).IsEmpty());
    EXPECT_FALSE(Date(2023, 1, 1).IsEmpty());
    EXPECT_FALSE(Text(" ").IsEmpty());
    EXPECT_TRUE(HValue::GetNullValue().IsEmpty());
    EXPECT_EQ(HValue::GetNullValue().GetTag(), HValue::kEmpty);
}

// Integers at the 32-bit limits differ by more than an int holds.
TEST(HValueTest, IntegersCompareWithoutOverflow)
{
    // Comparing by subtraction would fail here: kMin - kMax is -4294967295, which wraps to 1 in 32
    // bits and would put the smallest integer after the largest.
    const HValue ordered[] = {Integer(kMin), Integer(-1), Integer(0), Integer(1), Integer(kMax)};
    ExpectAscendingBySign(ordered);
    EXPECT_LT(Integer(kMin).Compare(Integer(kMax)), 0);
    EXPECT_GT(Integer(kMax).Compare(Integer(kMin)), 0);
}

TEST(HValueTest, CompareWithinEachTag)
{
    HValue early;
    early.SetTimeStamp(kMin);
    HValue late;
    late.SetTimeStamp(kMax);
    const HValue stamps[] = {early, late};
    ExpectAscendingBySign(stamps);

    const HValue reals[] = {Real(-1e300), Real(-0.5), Real(0), Real(0.25), Real(1e300)};
    ExpectAscendingBySign(reals);

    HValue nullText;
    nullText.SetString(nullptr);
    // The last text begins with the byte 0xE3. It follows "b" only if bytes compare as unsigned,
    // 227 against 98; as a signed char it would be -29 and come first. A null text sorts with the
    // empty ones, before "A".
    const HValue texts[] = {nullText, Text("A"), Text("a"), Text("ab"), Text("b"), Text("\xe3\x81\x82")};
    ExpectAscendingBySign(texts);
    EXPECT_EQ(Text("").Compare(nullText), 0);

    const HValue dates[] = {Date(-32768, 0xFF, 0xFF), Date(1989, 1, 7), Date(1989, 1, 8), Date(2019, 5, 1)};
    ExpectAscendingBySign(dates);
}

// Between different tags the content plays no part: the largest integer comes before the real
// -1e300 because its tag is smaller. The result is the plain difference of the two tags, so
// changing the tag numbers changes the order of mixed values.
TEST(HValueTest, DifferentTagsOrderByTag)
{
    const HValue ordered[] = {HValue(), Integer(kMax), Real(-1e300), Text(""), Date(-32768, 1, 1)};
    ExpectAscendingBySign(ordered);
    EXPECT_EQ(Integer(5).Compare(Text("5")), HValue::kInteger - HValue::kString);
}

// Compare tells objects apart only by address and answers 1 in both directions when they differ.
// It therefore gives no order among objects, and a sort or search tree can't rely on it for them.
TEST(HValueTest, ObjectsAreEqualOnlyWhenTheSame)
{
    int first = 0;
    int second = 0;
    HValue a;
    // The pointers lead to plain ints, so the test holds only as long as storing, copying and
    // comparing an object value never reads through the pointer.
    a.SetObject(reinterpret_cast<HObject*>(&first));
    HValue b;
    b.SetObject(reinterpret_cast<HObject*>(&second));
    const HValue copy = a;
    EXPECT_EQ(a.Compare(copy), 0);
    EXPECT_TRUE(a == copy);
    EXPECT_EQ(a.Compare(b), 1);
    EXPECT_EQ(b.Compare(a), 1);
    EXPECT_EQ(copy.GetObject(), reinterpret_cast<HObject*>(&first));
    EXPECT_EQ(Integer(1).GetObject(), nullptr);
}

// Operator == doesn't convert: 5 and 5.0 are unequal because their tags differ. The parsed "5"
// equals Integer(5) because Parse gave it the integer tag.
TEST(HValueTest, EqualityNeedsTheSameTag)
{
    EXPECT_TRUE(Integer(5) == Parsed("5"));
    EXPECT_TRUE(Integer(5) != Real(5));
    EXPECT_TRUE(Text("x") == Text("x"));
    EXPECT_TRUE(Text("x") != Text("X"));
}

// Equal pointers show a shared buffer. Assignment into an empty value takes a reference, whereas
// assignment into a value that already holds a text copies the characters, so the pointers differ
// while the contents agree. Setting a new text on a value that shares its buffer must leave the
// other holder's text as it was.
TEST(HValueTest, AssigningTextSharesIntoAnEmptyValueAndCopiesIntoAText)
{
    const HValue source = Text("shared");
    HValue empty;
    empty = source;
    EXPECT_EQ(empty.GetText(), source.GetText());

    HValue holding = Text("other");
    holding = source;
    EXPECT_NE(holding.GetText(), source.GetText());
    EXPECT_STREQ(holding.GetText(), "shared");

    empty.SetString("changed");
    EXPECT_STREQ(source.GetText(), "shared");
    EXPECT_STREQ(empty.GetText(), "changed");
}

TEST(HValueTest, TextReferencesAreReleased)
{
    const HBasicString<> text("counted");
    {
        HValue value;
        value.SetString(text);
        EXPECT_EQ(text.GetHeader()->refCount, 2);
        HValue copy(value);
        EXPECT_EQ(text.GetHeader()->refCount, 3);
        // Changing the tag has to give up the text reference that the old tag held, or the buffer
        // would never be freed.
        copy.SetInt(1);
        EXPECT_EQ(text.GetHeader()->refCount, 2);
        const HValue& same = value;
        // Assigning a value to itself must leave the count at 2. Releasing the old text without
        // taking it again would give 1, and taking it without a release would give 3.
        value = same;
        EXPECT_EQ(text.GetHeader()->refCount, 2);
    }
    EXPECT_EQ(text.GetHeader()->refCount, 1);
}

// A getter asked for another tag doesn't convert: the integer 7 gives time stamp 0 and a null text
// pointer. Callers of GetText must therefore check for null, but a text set from nullptr answers
// "" and not null.
TEST(HValueTest, GetTextAndGetTimeStampAnswerOnlyTheirTag)
{
    HValue stamp;
    stamp.SetTimeStamp(-5);
    EXPECT_EQ(stamp.GetTimeStamp(), -5);
    EXPECT_EQ(Integer(7).GetTimeStamp(), 0);
    EXPECT_EQ(Integer(7).GetText(), nullptr);
    HValue nullText;
    nullText.SetString(nullptr);
    EXPECT_STREQ(nullText.GetText(), "");
}

// An integer text has an optional minus and at most nine digits with no needless leading zero. A
// decimal text may have up to 14 digits, counted on both sides of the point, so ".12345678901234"
// passes. It needs a digit after the point, and a digit before it when there is a minus: ".5"
// passes, "5." and "-.5" don't.
TEST(HValueTest, NumberTextSyntaxes)
{
    const struct {
        const char* text;
        bool integer, decimal;
    } cases[] = {
        {"0", true, true},          {"7", true, true},          {"-7", true, true},
        {"123456789", true, true},  {"-123456789", true, true}, {"1234567890", false, true},
        {"00", false, false},       {"-0", false, false},       {"+1", false, false},
        {"012", false, false},      {"0.5", false, true},       {".5", false, true},
        {"-0.5", false, true},      {"5.", false, false},       {"-.5", false, false},
        {"1e3", false, false},      {"1.2.3", false, false},    {" 1", false, false},
        {"0.", false, false},       {"-", false, false},        {".", false, false},
        {"12345678901234", false, true},    {"123456789012345", false, false},
        {"-12345678901234", false, true},   {"-123456789012345", false, false},
        {".12345678901234", false, true},   {"1234567890.123", false, true},
        {"", false, false},
    };
    for (const auto& c : cases) {
        const int length = static_cast<int>(std::strlen(c.text));
        EXPECT_EQ(IsIntegerText(c.text, length), c.integer) << c.text;
        EXPECT_EQ(IsDecimalNumberText(c.text, length), c.decimal) << c.text;
    }
    EXPECT_FALSE(IsIntegerText(nullptr, 3));
    EXPECT_FALSE(IsDecimalNumberText(nullptr, 3));
    // Here the zero byte is an ordinary character that is no digit, so the text fails. Parse
    // differs: it ends the text at the zero byte and would read 12.
    EXPECT_FALSE(IsIntegerText("12\0", 3));
}

// The conversion is all or nothing. On success the value becomes a real; on failure the tag and
// the text stay as they were. It takes texts only, so an integer is refused and keeps its tag.
TEST(HValueTest, ConvertToDoubleTakesOnlyDecimalTexts)
{
    const struct {
        const char* text;
        bool converts;
        double number;
    } cases[] = {
        {"0.5", true, 0.5},  {".5", true, 0.5}, {"-0.5", true, -0.5}, {"12345678901234", true, 12345678901234.0},
        {"5.", false, 0},    {"-.5", false, 0}, {"1e3", false, 0},    {"012", false, 0},
    };
    for (const auto& c : cases) {
        HValue value = Text(c.text);
        EXPECT_EQ(value.ConvertToDouble(), c.converts) << c.text;
        if (c.converts) {
            EXPECT_EQ(value.GetTag(), HValue::kReal);
            EXPECT_EQ(value.GetDouble(), c.number);
        } else {
            EXPECT_EQ(value.GetTag(), HValue::kString);
            EXPECT_STREQ(value.GetText(), c.text);
        }
    }
    HValue integer = Integer(5);
    EXPECT_FALSE(integer.ConvertToDouble());
    EXPECT_EQ(integer.GetTag(), HValue::kInteger);
}

// Fullwidth digits, signs and points are read like the plain ones, and spaces drop out even
// between digits, so " 3 4 " gives 34. A minus counts only in front: "5-" gives 5. Whatever can't
// be read as a number loses its content and becomes empty, dates and time stamps included, unlike
// ConvertToDouble, which leaves a failed value alone.
TEST(HValueTest, NormalizeNumberReadsFoldedNumbersAndEmptiesTheRest)
{
    HValue stamp;
    stamp.SetTimeStamp(5);
    const struct {
        HValue value;
        bool number;
        double expected;
    } cases[] = {
        {Text("１２．５"), true, 12.5},
        {Text(" 3 4 "), true, 34},
        {Text("－０．２５"), true, -0.25},  // the search key alone would drop the sign
        {Text(" -5"), true, -5},
        {Text("5-"), true, 5},
        {Integer(7), true, 7},
        {Real(0.5), true, 0.5},
        {Text("1e3"), false, 0},
        {Text("abc"), false, 0},
        {Date(2023, 2, 26), false, 0},
        {stamp, false, 0},
        {HValue(), false, 0},
    };
    for (const auto& c : cases) {
        // NormalizeNumber changes the value in place, so it works on a copy and the table entry
        // keeps its text for the failure message.
        HValue value = c.value;
        value.NormalizeNumber();
        if (c.number) {
            EXPECT_EQ(value.GetTag(), HValue::kReal) << c.value.GetString();
            EXPECT_EQ(value.GetDouble(), c.expected);
        } else {
            EXPECT_EQ(value.GetTag(), HValue::kEmpty) << c.value.GetString();
        }
    }
}

// Local-time dependent: runs under every test zone.
TEST(HValueDateTest, DatesAndTimesByTag)
{
    // A date answers GetDateTime with midnight but GetTime with None, while a time alone gives no
    // date-time at all. The getters are dereferenced without a check for every tag here, so they
    // have to answer None and not a null pointer. The text "da.2023.2.26" isn't parsed on the way.
    const HValue date = Date(2023, 2, 26);
    EXPECT_EQ(*date.GetDate(), (HDate{2023, 2, 26}));
    EXPECT_EQ(date.GetDateTime()->time, (HTime{0, 0, 0, 0}));
    EXPECT_EQ(*date.GetTime(), HTime::None());

    HValue time;
    time.SetTime(HTime{9, 5, 7, 30});
    EXPECT_EQ(*time.GetTime(), (HTime{9, 5, 7, 30}));
    EXPECT_EQ(*time.GetDate(), HDate::None());
    EXPECT_EQ(*time.GetDateTime(), HDateTime::None());

    for (const HValue& other : {Integer(5), Real(1), Text("da.2023.2.26"), HValue()}) {
        EXPECT_EQ(*other.GetDate(), HDate::None());
        EXPECT_EQ(*other.GetTime(), HTime::None());
    }
}

TEST(HValueDateTest, TimeStampsConvertToLocalTimeInOneSharedDateTime)
{
    HValue first;
    first.SetTimeStamp(600188400);
    HValue second;
    second.SetTimeStamp(1556636400);
    // The expected values come from SetTimeT and not from written-out dates, so they follow
    // whatever time zone the test runs in.
    HDateTime expectFirst{};
    expectFirst.SetTimeT(600188400);
    HDateTime expectSecond{};
    expectSecond.SetTimeT(1556636400);

    const HDateTime* converted = first.GetDateTime();
    EXPECT_EQ(*converted, expectFirst);
    EXPECT_EQ(*first.GetTime(), expectFirst.time);
    // The result isn't used; the call is made for its side effect. It converts the second stamp
    // into the same shared HDateTime, so the pointer got from the first value now shows the second
    // time. Callers must copy the result before they convert another stamp.
    second.GetDate();
    EXPECT_EQ(*converted, expectSecond);
}

} // namespace
