// Search conditions: the operator-code table, which codes each kind takes,
// the text tests against Python's byte-string operations, fuzzy comparison,
// URLs with their link texts, numbers, time spans and numbering numbers with
// empty values, booleans, empty values, check-box items as sets, and the
// sorted text set against a std::multiset model.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/search/DBSearchConditionComments.h"
#include "QVObject/db/search/DBSearchConditionNumbers.h"
#include "QVObject/db/values/DBValueGetter.h"
#include "db/DBCalcTestSupport.h"
#include "db/DBSearchConditionTestSupport.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/search/DBSearchConditionTextSet.h"
#include "QVObject/db/values/DBValueGetterFactory.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "db/ReferenceCases.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HObjectRegistry.h"
#include "TXTools/values/HValue.h"

namespace {

// Turns pairs of hex digits into bytes, "4142" into "AB", so a reference case can carry bytes that
// are not printable. A single digit left at the end is ignored, and digits that are not hex make
// std::stoi throw.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

} // namespace

TEST(DBSearchOperatorCodes, NamesAndTheirCodes)
{
    const char* const names[] = {"CO", "NC", "ST", "NS", "FI", "NF", "EQ", "NE", "AE", "BE",
                                 "GR", "GE", "LT", "LE", "ON", "NO", "IN", "NI", "CA"};
    // The place in the table is the code, from "CO" = 0 over "EQ" = 6 and "GR" = 10 to "CA" = 18.
    // Reordering the names would change what the test demands.
    for (int32_t code = 0; code < 19; ++code) {
        EXPECT_EQ(GetSearchOperatorCode(names[code]), code) << names[code];
        std::string lower = names[code];
        for (char& c : lower)
            c = static_cast<char>(c - 'A' + 'a');
        EXPECT_EQ(GetSearchOperatorCode(lower.c_str()), code) << lower;
    }
    // The whole name has to match: a trailing space, a mere beginning ("E") and a longer word
    // ("EQUALS") are all unknown. Unknown names, the empty one and null fall back to "contains"
    // and are not reported as errors.
    for (const char* unknown : {"", "XX", "EQ ", "E", "DA", "EQUALS"})
        EXPECT_EQ(GetSearchOperatorCode(unknown), kSearchContains) << unknown;
    EXPECT_EQ(GetSearchOperatorCode(nullptr), kSearchContains);
}

TEST(DBSearchCondition, FalseConditionNeverMatches)
{
    // A null record is enough, since this condition answers 0 without needing one.
    EXPECT_EQ(HDBFalseSearchCondition().Match(nullptr), 0);
}

TEST(DBStringSearchCondition, AgreesWithPythonBytes)
{
    FixedGetter getter;
    CheckReferenceCases("text_condition_reference.py", 4000,
                        {{"text", {[&](const Fields& f) -> std::string {
                                       // Fields 1 and 2 are the value and the search text in hex,
                                       // field 3 the operator code and field 4 the expected
                                       // result. An empty return means agreement; anything else
                                       // describes the difference. The getter is shared, so its
                                       // value is replaced before each condition is tested.
                                       getter.value = TextValue(FromHex(f[1]).c_str());
                                       const std::string got = Matched(CreateStringSearchCondition(
                                           FromHex(f[2]).c_str(), std::stoi(f[3]), &getter, false));
                                       return got == f[4] ? "" : "got " + got;
                                   },
                                   5}}});
}

TEST(DBStringSearchCondition, ValuesOfOtherKindsAndFuzzyTexts)
{
    FixedGetter getter;
    // An empty search text is contained only in an empty value, yet any text starts with it. Case
    // is ignored even without fuzzy comparison, and numbers are tested as their digits, so 1205
    // contains "20". Fuzzy comparison also equates kana and letter widths and both kana scripts,
    // and skips hyphens and spaces.
    const struct {
        HValue value;
        const char* text;
        const char* code;
        bool fuzzy;
        // "1" or "0" is the result of the match; "-" marks a code for which no condition is built.
        // Line breaks at either end are ignored when testing how a text starts or ends, but a
        // trailing space is not: "abc " does not end with "bc".
        std::string expected;
    } cases[] = {
        {HValue(), "", "CO", false, "1"},
        {HValue(), "a", "CO", false, "0"},
        {TextValue("abc"), "", "CO", false, "0"},
        {TextValue("abc"), "", "ST", false, "1"},
        {HValue(), "", "ST", false, "1"},
        {TextValue("abc"), "", "FI", false, "0"},
        {TextValue("abc"), "", "EQ", false, "0"},
        {TextValue("abc"), "", "NE", false, "1"},
        {TextValue("abc"), "ABC", "EQ", false, "1"},
        {IntegerValue(-42), "-42", "EQ", false, "1"},
        {IntegerValue(1205), "20", "CO", false, "1"},
        {TextValue("ｱｲｳ"), "アイウ", "EQ", false, "0"},
        {TextValue("ｱｲｳ"), "アイウ", "EQ", true, "1"},
        {TextValue("あいう"), "ｱｲｳ", "EQ", true, "1"},
        {TextValue("a-b c"), "abc", "EQ", true, "1"},
        {TextValue("a-b c"), "abc", "EQ", false, "0"},
        {TextValue("ＡＢＣ"), "abc", "EQ", false, "0"},
        {TextValue("ＡＢＣ"), "abc", "EQ", true, "1"},
        {TextValue("\r\nabc"), "AB", "ST", false, "1"},
        {TextValue("abc\r\n"), "BC", "FI", false, "1"},
        {TextValue("abc "), "bc", "FI", false, "0"},
        {TextValue("abc"), "b", "GR", false, "-"},
        {TextValue("abc"), "b", "IN", false, "-"},
        {TextValue("abc"), "b", "ON", false, "-"},
    };
    for (const auto& c : cases) {
        // One getter serves all cases, so its value has to be set before the condition is matched.
        getter.value = c.value;
        EXPECT_EQ(Matched(CreateStringSearchCondition(c.text, GetSearchOperatorCode(c.code), &getter, c.fuzzy)),
                  c.expected)
            << c.value.GetString() << " " << c.code << " " << c.text << (c.fuzzy ? " fuzzy" : "");
    }
}

// "CO" and "NC" act as equal and not equal for numbers. A value that is empty is not zero: it
// passes only "NC" and "NE" and fails all order tests, which gives "01010000".
TEST(DBNumberSearchCondition, NumbersEmptyValuesAndFuzzyTexts)
{
    FixedGetter getter;
    // Equality has no tolerance: 5.0000001 against 5 fails "CO" and "EQ", passes "NC", "NE", "GR"
    // and "GE", and fails "LT" and "LE", giving "01011100". The text "abc" reads as 0 in a plain
    // comparison, but in a fuzzy one it is no number and behaves like an empty value.
    const struct {
        HValue value;
        double number;
        bool fuzzy;
        // The results of CO NC EQ NE GR GE LT LE, then of ST.
        const char* expected;
    } cases[] = {
        {IntegerValue(5), 5, false, "10100101-"},
        {RealValue(5.0000001), 5, false, "01011100-"},
        {RealValue(-5), -5, false, "10100101-"},
        {HValue(), 5, false, "01010000-"},
        {TextValue(""), 5, false, "01010000-"},
        {TextValue("abc"), 0, false, "10100101-"},
        {TextValue("abc"), 0, true, "01010000-"},
        {TextValue("12.5"), 12.5, false, "10100101-"},
        {TextValue("１２．５"), 12.5, true, "10100101-"},
        // The minus sign is kept through the folding: -5 does not find 5.
        {TextValue("-5"), 5, true, "01010011-"},
        {TextValue("－５"), -5, true, "10100101-"},
        {TextValue("-5"), -5, true, "10100101-"},
        {IntegerValue(0), 0, false, "10100101-"},
        {IntegerValue(-2147483647 - 1), -2147483648.0, false, "10100101-"},
    };
    const char* const codes[] = {"CO", "NC", "EQ", "NE", "GR", "GE", "LT", "LE", "ST"};
    for (const auto& c : cases) {
        getter.value = c.value;
        std::string got;
        // Puts one character per code in a single string, so a failure shows the whole pattern of
        // a case at once.
        for (const char* code : codes)
            got += Matched(CreateNumberSearchCondition(c.number, GetSearchOperatorCode(code), &getter, c.fuzzy));
        EXPECT_EQ(got, c.expected) << c.value.GetString() << " against " << c.number << (c.fuzzy ? " fuzzy" : "");
    }
    // Codes that make no sense for a number give a null pointer and not a condition that never
    // matches, so callers have to check for null.
    for (const char* refused : {"ST", "NS", "FI", "NF", "AE", "BE", "ON", "NO", "IN", "NI", "CA"})
        EXPECT_EQ(CreateNumberSearchCondition(1, GetSearchOperatorCode(refused), &getter, false), nullptr) << refused;
    // The numbers just outside the table, which ends at 18, are refused in the same way.
    EXPECT_EQ(CreateNumberSearchCondition(1, 19, &getter, false), nullptr);
    EXPECT_EQ(CreateNumberSearchCondition(1, -1, &getter, false), nullptr);
}

// Unlike in the plain number condition, an empty value is 0 here: it equals 0 and is less than 1.
// The "CO" and "NC" rows again behave as equal and not equal.
TEST(DBCountButtonSearchCondition, AnEmptyValueCountsAsZero)
{
    FixedGetter getter;
    const struct {
        HValue value;
        double number;
        const char* code;
        std::string expected;
    } cases[] = {
        {HValue(), 0, "EQ", "1"}, {HValue(), 0, "NE", "0"}, {TextValue(""), 1, "LT", "1"},
        {HValue(), 0, "CO", "1"}, {IntegerValue(3), 2, "GR", "1"},   {IntegerValue(3), 3, "NC", "0"},
        {IntegerValue(3), 3, "ST", "-"},
    };
    for (const auto& c : cases) {
        getter.value = c.value;
        // Matched() gives "-" for "ST", which this kind refuses as plain numbers do.
        EXPECT_EQ(Matched(CreateCountButtonSearchCondition(c.number, GetSearchOperatorCode(c.code), &getter, false)),
                  c.expected)
            << c.value.GetString() << " " << c.code << " " << c.number;
    }
}

// "CA" wants all the searched items in the value, "IN" at least one, and "NI" is the opposite of
// "IN". With "a,b" searched, "d,b" passes "IN" through the shared b, while "a,c" fails "CA"
// because b is not there.
TEST(DBCheckBoxListSearchCondition, ItemsAreComparedAsSets)
{
    FixedGetter getter;
    // Empty items between commas are dropped, so "a,,b," equals "b,a". An empty search passes "IN"
    // and "CA" only for an empty value: "a" fails "CA" against "", although an empty set is
    // contained in every set. Case counts here, unlike in the text condition, unless the
    // comparison is fuzzy.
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
        getter.value = TextValue(c.value);
        // The factory hands over a raw pointer, which the unique_ptr frees after the case. A null
        // pointer is turned into "-".
        std::unique_ptr<HDBSearchCondition> condition(
            CreateCheckBoxListSearchCondition(c.items, GetSearchOperatorCode(c.code), &getter, c.fuzzy));
        std::string got = condition ? std::to_string(condition->Match(nullptr)) : "-";
        // Holds for "CO" and "NC", codes 0 and 1. Their result is taken from a directly built
        // object, which replaces the "-" from above, so the table can still state what they would
        // answer.
        if (GetSearchOperatorCode(c.code) <= kSearchNotContains) {
            // Not built for lists; the tests behind "CO" and "NC" are those of "IN" and "NI".
            EXPECT_EQ(condition, nullptr);
            HDBCheckBoxListSearchCondition direct(c.items, GetSearchOperatorCode(c.code), &getter, c.fuzzy);
            got = std::to_string(direct.Match(nullptr));
        }
        EXPECT_EQ(got, c.expected) << c.value << " " << c.code << " " << c.items;
    }
}

// The objects are built directly, because the factories do not produce them for these codes. Both
// would match if a code were taken for equality: the text is the searched "a", and "a" read as a
// number is the 0 compared with. Codes 16 to 18 are "IN", "NI" and "CA"; 19 and -1 lie outside the
// table.
TEST(DBValueSearchCondition, ListCodesOnOtherKindsNeverMatch)
{
    FixedGetter getter;
    getter.value = TextValue("a");
    for (int32_t code : {16, 17, 18, 19, -1}) {
        HDBStringSearchCondition text("a", code, &getter, false);
        HDBNumberSearchCondition number(0, code, &getter, false);
        EXPECT_EQ(text.Match(nullptr), 0) << code;
        EXPECT_EQ(number.Match(nullptr), 0) << code;
    }
}

// The boolean condition takes only "ON" and "NO", the empty one only "EQ" and "NE", so half of
// each group of four is "-". An empty value counts as off. A stored 0 is off but not empty, and
// "yes" is also off, while the text "1" is on.
TEST(DBBooleanAndEmptySearchConditions, Codes)
{
    FixedGetter getter;
    const struct {
        HValue value;
        std::string expected;  // ON NO EQ NE, as boolean then as empty condition
    } cases[] = {
        {IntegerValue(1), "10-- --01"},  {IntegerValue(0), "01-- --01"}, {HValue(), "01-- --10"},
        {TextValue(""), "01-- --10"}, {TextValue("1"), "10-- --01"}, {TextValue("yes"), "01-- --01"},
    };
    const char* const codes[] = {"ON", "NO", "EQ", "NE"};
    for (const auto& c : cases) {
        getter.value = c.value;
        // Builds both groups with a space between them, so "10-- --01" reads as: on, not off, two
        // codes refused; two refused, not empty, has a value.
        std::string got;
        for (const char* code : codes)
            got += Matched(CreateBooleanSearchCondition(GetSearchOperatorCode(code), &getter));
        got += " ";
        for (const char* code : codes)
            got += Matched(CreateEmptySearchCondition(GetSearchOperatorCode(code), &getter));
        EXPECT_EQ(got, c.expected) << c.value.GetString();
    }
}

// Runs the same random insertions on the tree and on a multiset and compares them completely after
// each step. The seed is fixed, so a failing step can be repeated.
TEST(DBStringBinarySearchTree, AgreesWithAMultisetModel)
{
    std::mt19937 random(20261220);
    // Few texts, so repeats come early. std::string orders bytes as unsigned, which puts the
    // character of several bytes after "\x7F"; a tree comparing signed characters would put it
    // first and fail.
    const char* const texts[] = {"", "B", "a", "b", "ab", "\xE3\x81\x82", "A", "ba", "\x7F"};
    for (int unique = 0; unique < 2; ++unique) {
        HDBStringBinarySearchTree tree(unique);
        std::multiset<std::string> model;
        for (int step = 0; step < 400; ++step) {
            const std::string text = texts[random() % std::size(texts)];
            // Has to be worked out before the insertion. A unique tree refuses a text it already
            // holds and returns 0; one that allows repeats takes it again and counts it.
            const bool refused = unique && model.count(text) != 0;
            EXPECT_EQ(tree.Insert(text.c_str()), refused ? 0 : 1) << text;
            if (!refused)
                model.insert(text);
            // An assertion that stops the test, because comparing the two position by position
            // makes little sense once their sizes differ.
            ASSERT_EQ(tree.GetCount(), static_cast<int32_t>(model.size()));
            int32_t i = 0;
            for (const std::string& held : model)
                ASSERT_STREQ(tree.GetAt(i++), held.c_str()) << "step " << step;
            // After the loop i equals the count, so this asks one place past the end; like -1, it
            // gives null.
            EXPECT_EQ(tree.GetAt(i), nullptr);
            EXPECT_EQ(tree.GetAt(-1), nullptr);
            for (const char* probe : texts)
                EXPECT_EQ(tree.Contains(probe), model.count(probe) != 0 ? 1 : 0) << probe;
        }
    }
    HDBStringBinarySearchTree tree(1);
    EXPECT_EQ(tree.Insert("a"), 1);
    EXPECT_EQ(tree.Insert("B"), 1);
    // "B" is 66 and "a" is 97, so "B" comes first although it was inserted second. Case is kept
    // apart in searches too: "A" is not found beside "a".
    EXPECT_STREQ(tree.GetAt(0), "B") << "byte order";
    EXPECT_EQ(tree.Insert("a"), 0);
    EXPECT_EQ(tree.Contains("A"), 0);
}

// The stored seconds are rounded down to a multiple of the smallest unit shown before they are
// compared. 7259 is 2:00:59: with hours and minutes it becomes 7200, with seconds it stays 7259
// and no longer equals 7200.
TEST(DBTimeSpanSearchCondition, SecondsRoundedDownToTheSmallestUnit)
{
    FixedGetter getter;
    // Which units the field shows. The flags are passed on in this order, and the smallest one set
    // decides the rounding: 86399 seconds shown in days alone are 0.
    struct Units {
        bool day, hour, minute, second;
    };
    const struct {
        // An empty value is not a span of zero: it fails "EQ" with 0 and passes "NE". Rounding
        // goes down for negative spans as well, so -61 becomes -120 where cutting off the fraction
        // would give -60. A text of digits is read as a number.
        HValue value;
        Units units;
        double seconds;
        const char* code;
        std::string expected;
    } cases[] = {
        {IntegerValue(7259), {false, true, true, false}, 7200, "EQ", "1"},   // 2:00:59 shown as 2:00
        {IntegerValue(7259), {false, true, true, true}, 7200, "EQ", "0"},
        {IntegerValue(7259), {false, true, false, false}, 7200, "EQ", "1"},
        {IntegerValue(86399), {true, false, false, false}, 0, "EQ", "1"},
        {IntegerValue(-60), {false, true, true, false}, -60, "EQ", "1"},
        {IntegerValue(-61), {false, true, true, false}, -120, "EQ", "1"},    // toward minus infinity
        {HValue(), {false, true, true, false}, 0, "EQ", "0"},
        {HValue(), {false, true, true, false}, 0, "NE", "1"},
        {IntegerValue(3600), {false, true, false, false}, 3599, "GR", "1"},
        {TextValue("3600"), {false, true, false, false}, 3600, "CO", "1"},
        {IntegerValue(3600), {false, true, false, false}, 3600, "ST", "-"},
    };
    for (const auto& c : cases) {
        getter.value = c.value;
        EXPECT_EQ(Matched(CreateTimeSpanSearchCondition(c.seconds, GetSearchOperatorCode(c.code), &getter, c.units.day,
                                                        c.units.hour, c.units.minute, c.units.second, false)),
                  c.expected)
            << c.value.GetString() << " " << c.code << " " << c.seconds;
    }
    // With no unit there is nothing to round to. The condition is still built, and only matching
    // throws the server error 101, so the mistake shows at the first record and not at creation.
    getter.value = IntegerValue(60);
    std::unique_ptr<HDBSearchCondition> noUnits(
        CreateTimeSpanSearchCondition(60, kSearchEquals, &getter, false, false, false, false, false));
    EXPECT_EQ(ThrownCode<HServerException>([&] { noUnits->Match(nullptr); }), 101);
}

namespace {

// Gives each test a new record and a factory for getters. The base class has to be set up first,
// because the record is made with what it prepares.
class DBFieldSearchConditionTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        record = NewRecord();
    }
    // A member, so that it lives as long as the test and the getters created through it.
    HDBValueGetterFactory factory;
    HDBRecord* record = nullptr;
};

} // namespace

TEST_F(DBFieldSearchConditionTest, NumberingConditionsReadTheNumberBehindTheText)
{
    HDBField* numbering = NewField("Numbering");
    HDBNumberingValueGetter* getter = factory.CreateNumberingGetter(numbering);
    // The visible text stays the same in all cases. Results that change with the hidden number
    // therefore show that the condition does not read the text.
    record->SetValue(numbering->GetID(), TextValue("R-0042"));
    // A record without a number fails "EQ" and "LE" against 0 and passes only "NE", so it is not
    // taken for number 0. Unlike the plain number condition, this one refuses "CO" and "NC".
    const struct {
        HValue number;
        int32_t compared;
        const char* code;
        std::string expected;
    } cases[] = {
        {IntegerValue(42), 42, "EQ", "1"}, {IntegerValue(42), 42, "NE", "0"}, {IntegerValue(42), 41, "GR", "1"}, {IntegerValue(42), 42, "GE", "1"},
        {IntegerValue(42), 43, "LT", "1"}, {IntegerValue(42), 41, "LE", "0"}, {HValue(), 0, "EQ", "0"}, {HValue(), 0, "NE", "1"},
        {HValue(), 0, "LE", "0"}, {IntegerValue(42), 42, "CO", "-"}, {IntegerValue(42), 42, "NC", "-"}, {IntegerValue(42), 42, "ST", "-"},
    };
    for (const auto& c : cases) {
        // The same record serves all cases, so the number from the case before must be removed;
        // otherwise an empty case would still find 42.
        if (c.number.IsEmpty())
            RemoveHiddenValue(record, numbering->GetID());
        else
            SetHiddenValue(record, numbering->GetID(), c.number);
        EXPECT_EQ(Matched(CreateNumberingSearchCondition(c.compared, GetSearchOperatorCode(c.code), getter), record),
                  c.expected)
            << c.number.GetString() << " " << c.code << " " << c.compared;
    }
}

TEST_F(DBFieldSearchConditionTest, URLConditionsTestTheLinkTextToo)
{
    HDBField* url = NewField("URL");
    // Only this field has the link text switched on. The second field gets the same hidden text
    // but lacks the setting, so its getter must not use it.
    url->SetProperty("Alias", 1);
    HDBURLValueGetter* withAlias = factory.CreateURLGetter(url);
    HDBField* plain = NewField("URL");
    HDBURLValueGetter* withoutAlias = factory.CreateURLGetter(plain);
    // "CO", "ST", "FI" and "EQ" pass if the address or the link text passes; their opposites pass
    // only if neither does. For "site" the link text alone contains and ends with it, which gives
    // "10011001" against "01010101" for the plain field. Spaces before the link text are skipped
    // when testing its start.
    const struct {
        const char* url;
        // With an empty search text only "EQ" and "NE" can match; "CO" and "NC" are then both 0
        // and no longer opposites. What counts is the address alone: an empty address equals the
        // empty text even when the link text is "Example".
        HValue alias;
        const char* text;
        bool fuzzy;
        // CO NC ST NS FI NF EQ NE with the alias field, then the plain one.
        std::string expected;
    } cases[] = {
        // "does not contain" never matches a record whose link text shows the text
        {"https://example.org/", TextValue("Example site"), "site", false, "10011001 01010101"},
        {"https://example.org/", TextValue("Example site"), "HTTPS", false, "10100101 10100101"},
        {"https://example.org/", TextValue("  Example site"), "example", false, "10100101 10010101"},
        {"https://example.org/", TextValue("Example site"), "example site", false, "10101010 01010101"},
        {"https://example.org/", TextValue("Example site"), "org/", false, "10011001 10011001"},
        {"https://example.org/", TextValue("Example site"), "", false, "00000001 00000001"},
        {"", TextValue(""), "", false, "00000010 00000010"},
        {"", HValue(), "", false, "00000010 00000010"},
        {"", TextValue("Example"), "", false, "00000010 00000010"},
        {"", TextValue("Example"), "example", false, "10101010 01010101"},
        {"https://example.org/", TextValue("ｻｲﾄ"), "サイト", true, "10101010 01010101"},
        {"https://example.org/", TextValue("ｻｲﾄ"), "サイト", false, "01010101 01010101"},
    };
    const char* const codes[] = {"CO", "NC", "ST", "NS", "FI", "NF", "EQ", "NE"};
    for (const auto& c : cases) {
        // Both fields get the same address and hidden text, so a difference between the two groups
        // can only come from the "Alias" setting.
        record->SetValue(url->GetID(), TextValue(c.url));
        record->SetValue(plain->GetID(), TextValue(c.url));
        SetHiddenValue(record, url->GetID(), c.alias);
        SetHiddenValue(record, plain->GetID(), c.alias);
        std::string got;
        for (HDBURLValueGetter* getter : {withAlias, withoutAlias}) {
            for (const char* code : codes) {
                std::unique_ptr<HDBSearchCondition> condition(
                    CreateURLSearchCondition(c.text, GetSearchOperatorCode(code), getter, c.fuzzy));
                // All eight codes must give a condition, for the pointer is used without a check.
                // Order codes such as "GR" are refused, as the last line of the test shows.
                got += std::to_string(condition->Match(record));
            }
            got += " ";
        }
        got.pop_back();
        EXPECT_EQ(got, c.expected) << c.url << " / " << c.alias.GetString() << " : " << c.text;
    }
    EXPECT_EQ(CreateURLSearchCondition("a", kSearchGreater, withAlias, false), nullptr);
}

// The record stores a card id, while the search compares the name a hook supplies for it. So
// "trading" is found for id 7, but the text "7" is not.
TEST_F(DBFieldSearchConditionTest, ApplicationConditionsCompareTheNameShown)
{
    HDBField* card = NewField("AppAddress");
    HDBApplicationValueGetter* getter = factory.CreateApplicationGetter(card);
    // The name is filled in for any id, but the result is true only for 7. For id 8 the condition
    // must go by the result and treat the name as empty, which is why "EQ" with an empty text
    // matches there.
    GetDBApplicationValueHooks().companyCardName = [](uint32_t id, HValue& name) {
        name.SetString("Yamada Trading");
        return id == 7;
    };
    record->SetValue(card->GetID(), IntegerValue(7));
    const struct {
        HValue id;
        const char* text;
        const char* code;
        std::string expected;
    } cases[] = {
        {IntegerValue(7), "trading", "CO", "1"}, {IntegerValue(7), "yamada", "ST", "1"}, {IntegerValue(7), "7", "EQ", "0"},
        {IntegerValue(8), "trading", "CO", "0"}, {IntegerValue(8), "", "EQ", "1"},       {IntegerValue(7), "x", "GR", "-"},
    };
    for (const auto& c : cases) {
        record->SetValue(card->GetID(), c.id);
        EXPECT_EQ(Matched(CreateApplicationSearchCondition(c.text, GetSearchOperatorCode(c.code), getter, false),
                          record),
                  c.expected)
            << c.id.GetString() << " " << c.code << " " << c.text;
    }
    // The hooks are one object shared beyond this test, so they are reset for the tests that
    // follow. The loop uses only EXPECT macros; an ASSERT would return before this line and leave
    // the hook in place.
    GetDBApplicationValueHooks() = HDBApplicationValueHooks();
}

namespace {

// The record comment list under its stored class name, where the database
// application has not registered its own yet.
class StandInComments : public HContainerList {
public:
    static constexpr const char* kClassName = "HDBRecordComments";
    using HContainerList::HContainerList;
    // Returns the same constant that the fixture registers and asks for, so the class is created
    // and recognised under one name.
    const char* ClassName() const override { return kClassName; }
};

class DBRecordCommentSearchConditionTest : public DBFieldSearchConditionTest {
protected:
    void SetUp() override
    {
        DBFieldSearchConditionTest::SetUp();
        if (std::unique_ptr<HPersist> registered{CreateRegisteredObject(StandInComments::kClassName, store)};
            !registered) {
            static const HObjectRegister<StandInComments> standIn;
        }
    }
    // A record whose comments have these texts (none: no comment list).
    HDBRecord* Commented(const std::vector<const char*>& texts, bool list = true)
    {
        HDBRecord* commented = NewRecord();
        // Leaves the record without a "Comments" child at all, which is a different case from a
        // list holding nothing; the tests expect the same results for both.
        if (!list)
            return commented;
        auto* comments =
            InterfaceOf<HCollection>(GetChildObject(commented, "Comments", IFACE_COLLECTION, StandInComments::kClassName));
        for (const char* text : texts) {
            auto* comment = dynamic_cast<HTarget*>(store->CreateObject("Object"));
            // EXPECT and not ASSERT, because the ASSERT macros return without a value and so
            // cannot be used in a function that returns a record.
            EXPECT_EQ(comments->AddTail(comment), 1);
            comment->SetProperty("Comment", text);
        }
        return commented;
    }
};

} // namespace

TEST_F(DBRecordCommentSearchConditionTest, AnyCommentPasses)
{
    HDBRecord* two = Commented({"Looks Good", "\r\nsecond NOTE\r\n"});
    HDBRecord* empty = Commented({});
    HDBRecord* none = Commented({}, false);
    HDBRecord* kana = Commented({"ｻｲﾄ 確認"});
    HDBRecord* other = NewRecord();
    // The child has the right name but is a plain object and no comment list. The conditions must
    // treat the record as one without comments.
    ASSERT_EQ(other->SetObject("Comments", store->CreateObject("Object")), 1);
    // "CO", "ST", "FI" and "EQ" pass if one comment passes. Their opposites pass only if none
    // does: "good" fails "NC" although the second comment lacks it. Without comments the opposites
    // all pass, giving "01010101". An empty text starts any comment but is neither contained in
    // these nor equal to them.
    const struct {
        const char* text;
        bool fuzzy;
        // CO NC ST NS FI NF EQ NE, for the two comments, an empty list, no
        // list, the kana comment and a "Comments" child of another class.
        std::string expected;
    } cases[] = {
        {"good", false, "10011001 01010101 01010101 01010101 01010101"},
        {"second", false, "10100101 01010101 01010101 01010101 01010101"},
        {"note", false, "10011001 01010101 01010101 01010101 01010101"},
        {"LOOKS GOOD", false, "10101010 01010101 01010101 01010101 01010101"},
        {"", false, "01100101 01010101 01010101 01100101 01010101"},
        {"サイト確認", true, "01010101 01010101 01010101 10101010 01010101"},
        {"サイト", false, "01010101 01010101 01010101 01010101 01010101"},
    };
    const char* const codes[] = {"CO", "NC", "ST", "NS", "FI", "NF", "EQ", "NE"};
    for (const auto& c : cases) {
        std::string got;
        // The order of the records is the order of the five groups in the expected string.
        for (HDBRecord* tested : {two, empty, none, kana, other}) {
            for (const char* code : codes)
                got += Matched(CreateRecordCommentSearchCondition(c.text, GetSearchOperatorCode(code), c.fuzzy), tested);
            got += " ";
        }
        // Drops the space after the last group, which the expected strings do not have.
        got.pop_back();
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // One code from each family that text comments cannot answer; the factory returns null for
    // them.
    for (const char* refused : {"AE", "GR", "ON", "IN", "CA"})
        EXPECT_EQ(CreateRecordCommentSearchCondition("a", GetSearchOperatorCode(refused), false), nullptr) << refused;
}

TEST_F(DBRecordCommentSearchConditionTest, EmptyCommentConditions)
{
    // Empty means that there is no comment, not that a comment has no text: a record with one
    // comment "" passes "NE". An empty list and no list both pass "EQ".
    const struct {
        HDBRecord* record;
        std::string expected;  // EQ NE
    } cases[] = {
        {Commented({"a"}), "01"},
        {Commented({""}), "01"},
        {Commented({}), "10"},
        {Commented({}, false), "10"},
    };
    for (const auto& c : cases) {
        std::string got;
        for (const char* code : {"EQ", "NE"})
            got += Matched(CreateEmptyRecordCommentSearchCondition(GetSearchOperatorCode(code)), c.record);
        EXPECT_EQ(got, c.expected);
    }
    // Only "EQ" and "NE" are built for this question; even "CO" and "NC", which the text condition
    // takes, give null.
    for (const char* refused : {"CO", "NC", "ST", "GR", "IN"})
        EXPECT_EQ(CreateEmptyRecordCommentSearchCondition(GetSearchOperatorCode(refused)), nullptr) << refused;
}
