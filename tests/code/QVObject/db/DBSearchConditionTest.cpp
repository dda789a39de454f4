// Search conditions on text, number, count-button and check-box list values:
// the operator-code table, which codes each kind takes, the text tests
// against Python's byte-string operations, fuzzy comparison, numbers and
// empty values, and check-box items as sets.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QVObject/db/DBSearchCondition.h"
#include "QVObject/db/DBValueGetter.h"
#include "ReferenceCases.h"
#include "TXTools/HValue.h"

namespace {

// Answers the value the test gives it, for any record.
class FixedGetter : public HDBValueGetter {
public:
    // The answer refers to the member, so a test changes what a condition reads by assigning value
    // before Match, with no new getter.
    const HValue& GetValue(HObject*) override { return value; }
    // Conditions under test must read GetValue: one that read the plain text would see the null
    // value in every case.
    const HValue& GetPlainText(HObject*) override { return HValue::GetNullValue(); }
    HValue value;
};

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue Int(int32_t number)
{
    return HValue().SetInt(number);
}

HValue Real(double number)
{
    return HValue().SetReal(number);
}

// Two hex digits make one byte, so "4142" gives "AB". The bound i + 1 leaves out a last odd digit
// and keeps an empty string from entering the loop.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// "-" when no condition is built, else "1" or "0".
std::string Matched(HDBSearchCondition* made)
{
    // Takes the condition over, so it is deleted on both paths. The record may be null because
    // FixedGetter ignores it.
    std::unique_ptr<HDBSearchCondition> condition(made);
    return condition ? std::to_string(condition->Match(nullptr)) : "-";
}

} // namespace

TEST(DBSearchOperatorCodes, NamesAndTheirCodes)
{
    // The position in this list is the expected code: "CO" is 0, "EQ" is 6, "CA" is 18. Reordering
    // the names changes what is tested.
    const char* const names[] = {"CO", "NC", "ST", "NS", "FI", "NF", "EQ", "NE", "AE", "BE",
                                 "GR", "GE", "LT", "LE", "ON", "NO", "IN", "NI", "CA"};
    for (int32_t code = 0; code < 19; ++code) {
        EXPECT_EQ(GetSearchOperatorCode(names[code]), code) << names[code];
        std::string lower = names[code];
        // Plain ASCII shift, valid because the names hold only capitals A to Z.
        for (char& c : lower)
            c = static_cast<char>(c - 'A' + 'a');
        EXPECT_EQ(GetSearchOperatorCode(lower.c_str()), code) << lower;
    }
    // Names are compared whole: neither a prefix ("E"), a trailing blank ("EQ ") nor a longer word
    // ("EQUALS") counts as "EQ". Unknown names fall back to kSearchContains instead of an error
    // code.
    for (const char* unknown : {"", "XX", "EQ ", "E", "DA", "EQUALS"})
        EXPECT_EQ(GetSearchOperatorCode(unknown), kSearchContains) << unknown;
    EXPECT_EQ(GetSearchOperatorCode(nullptr), kSearchContains);
}

TEST(DBSearchCondition, FalseConditionNeverMatches)
{
    EXPECT_EQ(HDBFalseSearchCondition().Match(nullptr), 0);
}

TEST(DBStringSearchCondition, AgreesWithPythonBytes)
{
    FixedGetter getter;
    // A case carries the value in f[1] and the searched text in f[2], both as hex, the operator
    // code as a decimal number in f[3] and the expected outcome in f[4]. The handler returns an
    // empty string for agreement, else what it got.
    CheckReferenceCases("text_condition_reference.py", 4000,
                        {{"text", {[&](const Fields& f) -> std::string {
                                       // Both texts pass through c_str(), so a 00 byte would end
                                       // them early.
                                       getter.value = Text(FromHex(f[1]).c_str());
                                       const std::string got = Matched(CreateStringSearchCondition(
                                           FromHex(f[2]).c_str(), std::stoi(f[3]), &getter, false));
                                       return got == f[4] ? "" : "got " + got;
                                   },
                                   5}}});
}

TEST(DBStringSearchCondition, ValuesOfOtherKindsAndFuzzyTexts)
{
    FixedGetter getter;
    // An empty searched text depends on the code: against "abc", "ST" matches, but "CO", "FI" and
    // "EQ" do not, while an empty value does match "CO". Case is ignored even without fuzzy. Fuzzy
    // also folds character width and kana and drops the "-" and blank of "a-b c". Line breaks at
    // the ends of a value are ignored, a trailing blank is not.
    const struct {
        HValue value;
        const char* text;
        // Spell the names with care: a wrong one is not refused but runs as kSearchContains.
        const char* code;
        bool fuzzy;
        std::string expected;
    } cases[] = {
        {HValue(), "", "CO", false, "1"},
        {HValue(), "a", "CO", false, "0"},
        {Text("abc"), "", "CO", false, "0"},
        {Text("abc"), "", "ST", false, "1"},
        {HValue(), "", "ST", false, "1"},
        {Text("abc"), "", "FI", false, "0"},
        {Text("abc"), "", "EQ", false, "0"},
        {Text("abc"), "", "NE", false, "1"},
        {Text("abc"), "ABC", "EQ", false, "1"},
        {Int(-42), "-42", "EQ", false, "1"},
        {Int(1205), "20", "CO", false, "1"},
        {Text("ｱｲｳ"), "アイウ", "EQ", false, "0"},
        {Text("ｱｲｳ"), "アイウ", "EQ", true, "1"},
        {Text("あいう"), "ｱｲｳ", "EQ", true, "1"},
        {Text("a-b c"), "abc", "EQ", true, "1"},
        {Text("a-b c"), "abc", "EQ", false, "0"},
        {Text("ＡＢＣ"), "abc", "EQ", false, "0"},
        {Text("ＡＢＣ"), "abc", "EQ", true, "1"},
        {Text("\r\nabc"), "AB", "ST", false, "1"},
        {Text("abc\r\n"), "BC", "FI", false, "1"},
        {Text("abc "), "bc", "FI", false, "0"},
        {Text("abc"), "b", "GR", false, "-"},
        {Text("abc"), "b", "IN", false, "-"},
        {Text("abc"), "b", "ON", false, "-"},
    };
    for (const auto& c : cases) {
        getter.value = c.value;
        EXPECT_EQ(Matched(CreateStringSearchCondition(c.text, GetSearchOperatorCode(c.code), &getter, c.fuzzy)),
                  c.expected)
            << c.value.GetString() << " " << c.code << " " << c.text << (c.fuzzy ? " fuzzy" : "");
    }
}

TEST(DBNumberSearchCondition, NumbersEmptyValuesAndFuzzyTexts)
{
    FixedGetter getter;
    // For numbers "CO" and "NC" act as "EQ" and "NE". An empty value meets only "NC" and "NE".
    // "abc" counts as 0 without fuzzy, but like an empty value with it. There is no tolerance:
    // 5.0000001 is greater than 5.
    const struct {
        HValue value;
        double number;
        bool fuzzy;
        // The results of CO NC EQ NE GR GE LT LE, then of ST.
        const char* expected;
    } cases[] = {
        {Int(5), 5, false, "10100101-"},
        {Real(5.0000001), 5, false, "01011100-"},
        {Real(-5), -5, false, "10100101-"},
        {HValue(), 5, false, "01010000-"},
        {Text(""), 5, false, "01010000-"},
        {Text("abc"), 0, false, "10100101-"},
        {Text("abc"), 0, true, "01010000-"},
        {Text("12.5"), 12.5, false, "10100101-"},
        {Text("１２．５"), 12.5, true, "10100101-"},
        // The minus sign is kept through the folding: -5 does not find 5.
        {Text("-5"), 5, true, "01010011-"},
        {Text("－５"), -5, true, "10100101-"},
        {Text("-5"), -5, true, "10100101-"},
        {Int(0), 0, false, "10100101-"},
        {Int(-2147483647 - 1), -2147483648.0, false, "10100101-"},
    };
    // The order must follow the expected strings, one character per code: 5 against 5 gives
    // "10100101-", with 1 for CO, EQ, GE and LE.
    const char* const codes[] = {"CO", "NC", "EQ", "NE", "GR", "GE", "LT", "LE", "ST"};
    for (const auto& c : cases) {
        getter.value = c.value;
        std::string got;
        for (const char* code : codes)
            got += Matched(CreateNumberSearchCondition(c.number, GetSearchOperatorCode(code), &getter, c.fuzzy));
        EXPECT_EQ(got, c.expected) << c.value.GetString() << " against " << c.number << (c.fuzzy ? " fuzzy" : "");
    }
    // The creator answers null for these codes, not a condition that fails to match.
    for (const char* refused : {"ST", "NS", "FI", "NF", "AE", "BE", "ON", "NO", "IN", "NI", "CA"})
        EXPECT_EQ(CreateNumberSearchCondition(1, GetSearchOperatorCode(refused), &getter, false), nullptr) << refused;
    // 19 is one past the last code ("CA", 18) and -1 one below the first.
    EXPECT_EQ(CreateNumberSearchCondition(1, 19, &getter, false), nullptr);
    EXPECT_EQ(CreateNumberSearchCondition(1, -1, &getter, false), nullptr);
}

TEST(DBCountButtonSearchCondition, AnEmptyValueCountsAsZero)
{
    FixedGetter getter;
    // Here an empty text is less than 1, since 0 < 1, whereas the plain number condition gives 0
    // for "LT" on an empty value.
    const struct {
        HValue value;
        double number;
        const char* code;
        std::string expected;
    } cases[] = {
        {HValue(), 0, "EQ", "1"}, {HValue(), 0, "NE", "0"}, {Text(""), 1, "LT", "1"},
        {HValue(), 0, "CO", "1"}, {Int(3), 2, "GR", "1"},   {Int(3), 3, "NC", "0"},
        {Int(3), 3, "ST", "-"},
    };
    for (const auto& c : cases) {
        getter.value = c.value;
        EXPECT_EQ(Matched(CreateCountButtonSearchCondition(c.number, GetSearchOperatorCode(c.code), &getter, false)),
                  c.expected)
            << c.value.GetString() << " " << c.code << " " << c.number;
    }
}

TEST(DBCheckBoxListSearchCondition, ItemsAreComparedAsSets)
{
    FixedGetter getter;
    // "CA" wants all searched items in the value, "IN" at least one, and "NI" is the opposite of
    // "IN". An empty search list matches only an empty value under "IN" and "CA". Empty pieces are
    // skipped, so "a,,b," equals "b,a". Unlike the text condition, case matters without fuzzy.
    const struct {
        const char* value;
        const char* items;
        const char* code;
        bool fuzzy;
        std::string expected;
    } cases[] = {
        {"b,a", "a,b", "EQ", false, "1"},
        {"a,b,c", "a,b", "EQ", false, "0"},
        {"a,b,c", "a,b", "NE", false, "1"},
        {"a,b,c", "a,b", "CA", false, "1"},
        {"a,c", "a,b", "CA", false, "0"},
        {"c,d", "a,b", "IN", false, "0"},
        {"d,b", "a,b", "IN", false, "1"},
        {"d,b", "a,b", "NI", false, "0"},
        {"c,d", "a,b", "NI", false, "1"},
        {"", "", "IN", false, "1"},
        {"a", "", "IN", false, "0"},
        {"a", "", "CA", false, "0"},
        {"", "", "CA", false, "1"},
        {"a", "", "NI", false, "1"},
        {"", "a", "EQ", false, "0"},
        {"A", "a", "EQ", false, "0"},
        {"A", "a", "IN", false, "0"},
        {"Ａ", "a", "IN", true, "1"},
        {"a,,b,", "b,a", "EQ", false, "1"},
        // A repeated item counts once on either side.
        {"a,b", "a,a", "EQ", false, "0"},
        {"a,b", "a,a", "NE", false, "1"},
        {"a,a", "a", "EQ", false, "1"},
        {"a", "a,a", "EQ", false, "1"},
        {"a,b", "a,b", "CO", false, "1"},
        {"c", "a,b", "NC", false, "1"},
        {"a,b", "a", "ST", false, "-"},
        {"a,b", "a", "GR", false, "-"},
    };
    for (const auto& c : cases) {
        getter.value = Text(c.value);
        // Held here instead of passed to Matched, because the pointer is checked for null again
        // below.
        std::unique_ptr<HDBSearchCondition> condition(
            CreateCheckBoxListSearchCondition(c.items, GetSearchOperatorCode(c.code), &getter, c.fuzzy));
        std::string got = condition ? std::to_string(condition->Match(nullptr)) : "-";
        if (GetSearchOperatorCode(c.code) <= kSearchNotContains) {
            // Not built for lists; the tests behind "CO" and "NC" are those of "IN" and "NI".
            EXPECT_EQ(condition, nullptr);
            // Building the object directly passes by the creator, which gives null for these
            // codes; its result replaces the "-" in got.
            HDBCheckBoxListSearchCondition direct(c.items, GetSearchOperatorCode(c.code), &getter, c.fuzzy);
            got = std::to_string(direct.Match(nullptr));
        }
        EXPECT_EQ(got, c.expected) << c.value << " " << c.code << " " << c.items;
    }
}

TEST(DBValueSearchCondition, ListCodesOnOtherKindsNeverMatch)
{
    FixedGetter getter;
    getter.value = Text("a");
    // The constructors accept codes the creators refuse, so Match itself has to answer 0. The
    // value "a" equals the searched text and, read as a number without fuzzy, the searched 0, so a
    // code mistaken for an equality test would show up as 1.
    for (int32_t code : {16, 17, 18, 19, -1}) {
        HDBStringSearchCondition text("a", code, &getter, false);
        HDBNumberSearchCondition number(0, code, &getter, false);
        EXPECT_EQ(text.Match(nullptr), 0) << code;
        EXPECT_EQ(number.Match(nullptr), 0) << code;
    }
}
