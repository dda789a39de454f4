// Tests of the reading operations: searches with their range rules, the
// character-boundary moves of the UTF-8 instance against the exact bytes of
// the byte instance, comparisons, and extractions that share the buffer.
#include "TXTools/strings/HBasicString.h"

#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include <string>

#include "StringTestText.h"

namespace {

// Checks the searches, comparisons and extractions of Utf8 and Bytes strings, mostly by walking a
// table of cases and comparing each answer with the expected byte offset or text. Offsets count
// bytes in both instances, and -1 means not found. Apart from the constant kMixed the tests share
// nothing, so they can run in any order. Compare must answer exactly -1, 0 or 1, while
// CompareNoCase answers a difference of bytes, so only the latter goes through Sign before it is
// checked.
int Sign(int v) { return (v > 0) - (v < 0); }

// "aあい" : a at 0, あ at 1..3, い at 4..6
const char* const kMixed = "a\xE3\x81\x82\xE3\x81\x84";

TEST(HBasicStringSearch, Find)
{
    // A start equal to the length, a negative start, and an empty or null pattern all answer -1.
    // For "abc" in "abcABCabc" from 1, the exact search skips the capitals and answers 6, while
    // the caseless one stops at 3. In the kMixed row the start 2 lies inside あ, and the match is
    // still the い at 4.
    const struct {
        const char* text;
        const char* pattern;
        int start, expected, expectedNoCase;
    } cases[] = {
        {"abcABCabc", "abc", 0, 0, 0},   {"abcABCabc", "abc", 1, 6, 3},  {"abcABCabc", "ABC", 0, 3, 0},
        {"abcABCabc", "abc", 8, -1, -1}, {"abcABCabc", "abc", 9, -1, -1}, {"abcABCabc", "abc", -1, -1, -1},
        {"abcABCabc", "", 0, -1, -1},    {"abcABCabc", nullptr, 0, -1, -1}, {"abc", "abcd", 0, -1, -1},
        {kMixed, "\xE3\x81\x84", 2, 4, 4}, {"", "a", 0, -1, -1},
    };
    for (const auto& c : cases) {
        const Utf8 s(c.text);
        EXPECT_EQ(s.Find(c.pattern, c.start), c.expected) << c.text << " / " << (c.pattern ? c.pattern : "null");
        EXPECT_EQ(s.FindNoCase(c.pattern, c.start), c.expectedNoCase) << c.text;
        // The byte instance shares the expected column, so a new row must have the same answer in
        // both instances or it needs a table of its own.
        EXPECT_EQ(Bytes(c.text).Find(c.pattern, c.start), c.expected) << c.text;
    }
    const Utf8 s("xyz");
    // The start is 1, yet the answer is 0: a pattern that is the string's own data pointer is
    // found at 0 whatever the start. The next line passes a pointer into the middle of the same
    // buffer, which is searched as the ordinary text "yz".
    EXPECT_EQ(s.Find(s.GetText(), 1), 0);  // its own data pointer
    EXPECT_EQ(s.Find(s.GetText() + 1, 0), 1);
}

TEST(HBasicStringSearch, FindCharUsesTheUtf8Text)
{
    // U+3042's low byte is 0x42 ('B'): only its three-byte text may match.
    const Utf8 s("B\xE3\x81\x82" "bA");
    // The text is laid out as B at 0, あ at 1..3, b at 4 and A at 5, six bytes in all. From 2 the
    // search for U+3042 moves back to 1 and finds it, but from 4 there is nothing left. A
    // surrogate such as 0xD800 has no UTF-8 text, and 0 does not match the terminator, so both
    // answer -1.
    const struct {
        uint32_t c;
        int start, expected, expectedNoCase;
    } cases[] = {
        {0x3042, 0, 1, 1}, {'B', 0, 0, 0}, {'b', 0, 4, 0}, {'a', 0, -1, 5},  {0x3042, 2, 1, 1},  // start moved back
        {0x3042, 4, -1, -1}, {'A', 6, -1, -1}, {'A', -1, -1, -1}, {0xD800, 0, -1, -1}, {0, 0, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.FindChar(c.c, c.start), c.expected) << std::hex << c.c << " from " << std::dec << c.start;
        EXPECT_EQ(s.FindCharNoCase(c.c, c.start), c.expectedNoCase) << std::hex << c.c;
    }
    EXPECT_EQ(Utf8().FindChar('a', 0), -1);
}

TEST(HBasicStringSearch, ByteFindCharIsExactAndIgnoresHighBytes)
{
    const Bytes s("\xE3\x81\x82" "aA");
    EXPECT_EQ(s.FindChar('a', 1), 3);  // start is not moved
    // The 'a' at 3 comes before the exact 'A' at 4, so a caseless search has to answer 3.
    EXPECT_EQ(s.FindCharNoCase('A', 0), 3);
    // The byte 0xE3 does stand at 0, but a search for a single byte of 0x80 or more answers -1 in
    // either direction.
    EXPECT_EQ(s.FindChar(static_cast<char>(0xE3), 0), -1);
    EXPECT_EQ(s.ReverseFindChar(static_cast<char>(0x82), -1), -1);
    EXPECT_EQ(s.ReverseFindChar('a', -1), 3);
}

TEST(HBasicStringSearch, FindOneOf)
{
    const Utf8 s("ab,cd;ef");
    // The answer is the first place at or after start that holds any member of the set, whatever
    // the order within the set. From 3 the comma at 2 is already passed, so ",;" gives the
    // semicolon at 5. Start 7 is the last byte and still counts; start 8, the length, does not.
    const struct {
        const char* set;
        int start, expected;
    } cases[] = {{",;", 0, 2}, {",;", 3, 5}, {",;", 6, -1}, {";", 0, 5}, {"", 0, -1},
                 {nullptr, 0, -1}, {",", -1, -1}, {",", 8, -1}, {"f", 7, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(s.FindOneOf(c.set, c.start), c.expected) << (c.set ? c.set : "null") << " from " << c.start;
    EXPECT_EQ(Utf8().FindOneOf(",", 0), -1);
}

TEST(HBasicStringSearch, ReverseFind)
{
    // A start of -1 searches the whole text. Otherwise the match has to begin before start, though
    // it may run past it: "bc" from 2 is found at 1 and covers bytes 1 and 2. From 6 the "abc" at
    // 6 no longer counts, so the exact answer is 0 and the caseless one 3. Start 0 leaves no room
    // for a match, and 10 is beyond the nine bytes.
    const struct {
        const char* text;
        const char* pattern;
        int start, expected, expectedNoCase;
    } cases[] = {
        {"abcABCabc", "abc", -1, 6, 6}, {"abcABCabc", "abc", 6, 0, 3}, {"abcABCabc", "ABC", -1, 3, 6},
        {"abcABCabc", "abc", 0, -1, -1}, {"abcABCabc", "abc", 10, -1, -1}, {"abcABCabc", "bc", 2, 1, 1},
        {"abcABCabc", "", -1, -1, -1},  {"", "a", -1, -1, -1},
    };
    for (const auto& c : cases) {
        const Utf8 s(c.text);
        EXPECT_EQ(s.ReverseFind(c.pattern, c.start), c.expected) << c.text << " / " << c.pattern << " " << c.start;
        EXPECT_EQ(s.ReverseFindNoCase(c.pattern, c.start), c.expectedNoCase) << c.text << " / " << c.pattern;
    }
    const Utf8 s(kMixed);
    EXPECT_EQ(s.ReverseFind("\x81", -1), -1);  // never inside a character
    // The byte instance knows no characters, so it finds the 0x81 in the middle of い, at 5.
    EXPECT_EQ(Bytes(kMixed).ReverseFind("\x81", -1), 5);
    EXPECT_EQ(s.ReverseFind(s.GetText(), -1), 0);
    EXPECT_EQ(s.ReverseFindChar(0x3042, -1), 1);
    EXPECT_EQ(s.ReverseFindChar(0x3044, 5), 4);  // begins before start and runs past it
    EXPECT_EQ(s.ReverseFindChar(0, -1), -1);
    EXPECT_EQ(Utf8("xAx").ReverseFindCharNoCase('a', -1), 1);
}

TEST(HBasicStringSearch, Compare)
{
    // A length of -1 compares the whole texts; any other limits how many bytes are looked at, so
    // "ab" and "abc" are equal for 2 but not for -1. A null argument counts as empty text. "abcX"
    // against "ABCY" for 3 gives 1, because 'a' (0x61) sorts after 'A' (0x41), and 0 once case is
    // ignored.
    const struct {
        const char* text;
        const char* other;
        int length, sign, signNoCase;
    } cases[] = {
        {"abc", "abc", -1, 0, 0},    {"abc", "abd", -1, -1, -1}, {"abd", "abc", -1, 1, 1},  {"abc", "ABC", -1, 1, 0},
        {"abc", "", -1, 1, 1},       {"abc", nullptr, -1, 1, 1}, {"", "", -1, 0, 0},        {"", "a", -1, -1, -1},
        {"abcX", "abcY", 3, 0, 0},   {"abcX", "ABCY", 3, 1, 0},  {"ab", "abc", -1, -1, -1}, {"ab", "abc", 2, 0, 0},
        {"\xE3\x81\x82", "z", -1, 1, 1},  // unsigned byte order
    };
    for (const auto& c : cases) {
        const Utf8 s(c.text);
        EXPECT_EQ(s.Compare(c.other, c.length), c.sign) << c.text << " vs " << (c.other ? c.other : "null");
        EXPECT_EQ(Sign(s.CompareNoCase(c.other, c.length)), c.signNoCase) << c.text << " vs " << (c.other ? c.other : "null");
    }
    EXPECT_EQ(Utf8("abc").Compare(Utf8("abd")), -1);
    EXPECT_EQ(Utf8("abc").CompareNoCase("ABD"), 'c' - 'd');  // the folded difference
    // This pins the direction of folding. '[' lies between the capitals and the small letters, so
    // folding to lower case gives 97 - 91 = 6, while folding to upper case would give 65 - 91 and
    // turn the order round.
    EXPECT_EQ(Utf8("a").CompareNoCase("["), 'a' - '[');
    const Utf8 s("same");
    EXPECT_EQ(s.Compare(s.GetText()), 0);
}

TEST(HBasicStringSearch, CompareChar)
{
    EXPECT_EQ(Utf8("\xE3\x81\x82").CompareChar(0x3042), 0);
    // 'B' is 0x42, the low byte of U+3042, so a comparison that cut the code point down to one
    // byte would wrongly answer 0 here.
    EXPECT_NE(Utf8("B").CompareChar(0x3042), 0);
    EXPECT_EQ(Utf8("a").CompareNoCaseChar('A'), 0);
    EXPECT_EQ(Utf8("a").CompareChar(0xD800), 1);  // no text: an empty argument
    EXPECT_EQ(Utf8().CompareChar(0xD800), 0);
    EXPECT_EQ(Bytes("x").CompareChar('x'), 0);
    EXPECT_EQ(Bytes("x").CompareNoCaseChar('X'), 0);
}

TEST(HBasicStringSearch, ExtractionMovesToCharacterBoundaries)
{
    const Utf8 s(kMixed);  // a, あ, い: 7 bytes
    // The start of a range moves back to the beginning of its character and the end moves forward
    // to the end of its character. The end is counted from the requested start, not the moved one:
    // Mid(2,3) asks for 2..5, which widens to 1..7 and takes both あ and い. A negative start
    // becomes 0 before the end is counted, so Mid(-3,2) is 0..2, widened to 0..4. Right(5) starts
    // at 7 - 5 = 2 and moves back to 1.
    const struct {
        const char* what;
        Utf8 result;
        std::string expected;
    } cases[] = {
        {"Left(1)", s.Left(1), "a"},
        {"Left(2)", s.Left(2), "a\xE3\x81\x82"},
        {"Left(0)", s.Left(0), ""},
        {"Mid(1,1)", s.Mid(1, 1), "\xE3\x81\x82"},
        {"Mid(2,1)", s.Mid(2, 1), "\xE3\x81\x82"},
        {"Mid(2,3)", s.Mid(2, 3), "\xE3\x81\x82\xE3\x81\x84"},
        {"Mid(-3,2)", s.Mid(-3, 2), "a\xE3\x81\x82"},
        {"Mid(7,1)", s.Mid(7, 1), ""},
        {"Mid(8,1)", s.Mid(8, 1), ""},
        {"Mid(1,0)", s.Mid(1, 0), ""},
        {"Mid(5)", s.Mid(5), "\xE3\x81\x84"},
        {"Mid(7)", s.Mid(7), ""},
        {"Mid(8)", s.Mid(8), ""},
        {"Right(1)", s.Right(1), "\xE3\x81\x84"},
        {"Right(3)", s.Right(3), "\xE3\x81\x84"},
        {"Right(4)", s.Right(4), "\xE3\x81\x82\xE3\x81\x84"},
        {"Right(5)", s.Right(5), "\xE3\x81\x82\xE3\x81\x84"},
        {"Right(0)", s.Right(0), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(c.result), c.expected) << c.what;

    // Left (1) of a text that begins with a three-byte character is that character.
    EXPECT_EQ(Text(Utf8("\xE3\x81\x82x").Left(1)), "\xE3\x81\x82");
    // Start 1 moves back to 0 and end 2 moves forward to 3, so the x is left out.
    EXPECT_EQ(Text(Utf8("\xE3\x81\x82x").Mid(1, 1)), "\xE3\x81\x82");
}

TEST(HBasicStringSearch, ByteExtractionCutsAtExactBytes)
{
    const Bytes s(kMixed);
    EXPECT_EQ(Text(s.Left(2)), "a\xE3");
    EXPECT_EQ(Text(s.Mid(2, 1)), "\x81");
    EXPECT_EQ(Text(s.Mid(5)), "\x81\x84");
    EXPECT_EQ(Text(s.Right(1)), "\x84");
    EXPECT_EQ(s.GetFirstByte(), 'a');
    EXPECT_EQ(s.GetLastByte(), '\x84');
    EXPECT_EQ(Bytes().GetFirstByte(), 0);
    EXPECT_EQ(Bytes().GetLastByte(), 0);
}

TEST(HBasicStringSearch, WholeResultsShareAndEmptyResultsHaveNoBuffer)
{
    Utf8 s("shared text");
    // Each of these requests covers all 11 bytes once it is clamped, so the result must hold the
    // same data pointer rather than a copy.
    const Utf8 shared[] = {s.Left(100), s.Left(11), s.Mid(0), s.Mid(-4), s.Mid(0, 100), s.Mid(-1, 20), s.Right(11),
                           s.SpanExcluding(""), s.SpanExcluding("#")};
    for (const Utf8& r : shared)
        EXPECT_EQ(r.GetText(), s.GetText());
    for (const Utf8& r : {s.Left(-1), s.Left(0), s.Mid(12), s.Mid(3, 0), s.Mid(3, -1), s.Right(-1), s.SpanIncluding("")})
        EXPECT_EQ(r.GetHeader(), nullptr);
    // A shared result keeps its text when the source changes.
    const Utf8 left = s.Left(100);
    // GetBuffer has to give s a buffer of its own before the write, because left and the results
    // above still point at the old one.
    s.GetBuffer()[0] = 'S';
    EXPECT_EQ(Text(left), "shared text");
    EXPECT_EQ(Text(s), "Shared text");
    EXPECT_EQ(Utf8().Left(5).GetHeader(), nullptr);
    EXPECT_EQ(Utf8().SpanExcluding("").GetHeader(), nullptr);
}

TEST(HBasicStringSearch, Spans)
{
    // Both spans begin at the first byte and end at the first one that breaks the rule. With "a,"
    // that is the a at 3, long before the comma at 6.
    const Utf8 s("123abc,def");
    EXPECT_EQ(Text(s.SpanIncluding("0123456789")), "123");
    EXPECT_EQ(Text(s.SpanIncluding("x")), "");
    EXPECT_EQ(Text(s.SpanExcluding(",")), "123abc");
    EXPECT_EQ(Text(s.SpanExcluding("a,")), "123");
    EXPECT_EQ(Text(Utf8().SpanIncluding("1")), "");
}

// Reference: ICU's decoding of the same UTF-8 text.
TEST(HBasicStringSearch, CharacterAccessMatchesIcu)
{
    const Utf8 s("a\xE3\x81\x82\xF0\x9F\x98\x80\xC3\xA9");  // a, あ, 😀, é
    const icu::UnicodeString u = s.ToUnicode();
    const int starts[] = {0, 1, 1, 1, 4, 4, 4, 4, 8, 8};
    // The emoji takes two UTF-16 units, 2 and 3, so é is at unit 4 although it is the fourth
    // character. The starts table serves only the failure message.
    const int units[] = {0, 1, 1, 1, 2, 2, 2, 2, 4, 4};  // UTF-16 index of each byte's character
    for (int position = 0; position < s.GetLength(); ++position)
        EXPECT_EQ(s.GetCharAt(position), static_cast<uint32_t>(u.char32At(units[position])))
            << position << " (character at " << starts[position] << ")";
    EXPECT_EQ(s.GetCharAt(s.GetLength()), 0u);  // the terminator
    EXPECT_EQ(s.GetCharAt(-1), 0u);
    EXPECT_EQ(s.GetCharAt(s.GetCapacity()), 0u);
    EXPECT_EQ(s.GetFirstChar(), 'a');
    EXPECT_EQ(s.GetLastChar(), 0xE9u);
    EXPECT_EQ(Utf8("\xF0\x9F\x98\x80").GetLastChar(), 0x1F600u);
    EXPECT_EQ(Utf8().GetFirstChar(), 0u);
    EXPECT_EQ(Utf8().GetCharAt(0), 0u);
    Utf8 emptied("x");
    // A string that was emptied after holding text must answer 0, not the x it held before.
    emptied.Empty();
    EXPECT_EQ(emptied.GetLastChar(), 0u);
}

}  // namespace
