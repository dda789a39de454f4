// Tests of the editing operations: appending with capacity doubling and from
// the string's own text, insertion and deletion at character boundaries,
// removal and replacement without overlap, trimming, formatting into the
// string from its own text, and the private copy before every write.
#include "TXTools/strings/HBasicString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <string>

#include "TXTools/process/HException.h"

#include "StringTestText.h"

namespace {

// Runs the editing operations mostly over tables of input and expected text, with Utf8 and Bytes
// side by side where they differ: Utf8 treats a position inside a character as the character's
// start, while Bytes works on the exact byte. Besides the text, the tests fix the returned length
// or count, the capacity after growth or emptying, and the handling of arguments that point into
// the edited buffer. The last test runs a table of edits on a string that shares its buffer and
// checks that the other owner keeps its text.
const char* const kA = "\xE3\x81\x82";  // あ, U+3042
const char* const kI = "\xE3\x81\x84";  // い, U+3044

// Joins separate parts because a hex escape takes in every hex digit that follows: "\x82" directly
// followed by b in one literal would be read as a single, longer escape.
std::string Cat(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const auto& p : parts)
        out += p;
    return out;
}

TEST(HBasicStringEdit, AppendGrowsByDoubling)
{
    Utf8 s("a");
    // expected[i] is the capacity at length i + 1. The terminator counts too: 8 bytes hold lengths
    // up to 7, length 8 needs 16, and length 16 needs 17 bytes and so gets 32.
    const int expected[] = {8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.GetCapacity(), expected[i]) << "length " << s.GetLength();
        s.Append("b", 1);
    }
    EXPECT_EQ(Text(s), "a" + std::string(16, 'b'));
    Utf8 big("x");
    // 101 bytes of text and the terminator need 102, so the capacity goes from 8 through 16, 32
    // and 64 to 128.
    big.Append(std::string(100, 'y').c_str());  // one step far beyond: doubling until it fits
    EXPECT_EQ(big.GetCapacity(), 128);
}

TEST(HBasicStringEdit, AppendArguments)
{
    Utf8 s("ab");
    // The result is the length after the call, so arguments that add nothing return the old
    // length, 2.
    EXPECT_EQ(s.Append(nullptr), 2);
    EXPECT_EQ(s.Append(""), 2);
    EXPECT_EQ(s.Append("cdef", 2), 4);
    EXPECT_EQ(s.Append("xyz", 0), 4);
    EXPECT_EQ(s.Append(Utf8("!")), 5);
    s += "?";
    s += Utf8("-");
    s += 0x3042u;
    // A surrogate is not a character of its own and has no valid UTF-8 form. The 11 below is seven
    // single bytes, the three of U+3042 and the full stop.
    s += 0xD800u;  // no text: nothing
    EXPECT_EQ(s.AppendChar('.'), 11);
    EXPECT_EQ(Text(s), Cat({"abcd!?-", kA, "."}));
    Utf8 none;
    // Appending nothing to a string without a buffer must not allocate one.
    EXPECT_EQ(none.Append(Utf8()), 0);
    EXPECT_EQ(none.GetHeader(), nullptr);
}

TEST(HBasicStringEdit, AppendOwnText)
{
    Utf8 s("abc");
    s.Append(s.GetText());
    EXPECT_EQ(Text(s), "abcabc");
    // 6 + 2 bytes and the terminator need 9 and outgrow the capacity of 8. The source points into
    // the old buffer, so its bytes must still be readable when they are copied to the larger one.
    s.Append(s.GetText() + 4);  // up to this string's end
    EXPECT_EQ(Text(s), "abcabcbc");
    s.Append(s.GetText() + 1, 2);
    EXPECT_EQ(Text(s), "abcabcbcbc");
    // The source is the string being changed: its length must be taken before the append alters
    // it, and 20 bytes again outgrow the buffer.
    s += s;
    EXPECT_EQ(Text(s), "abcabcbcbcabcabcbcbc");
    // A string that shares the buffer appends a copy; the sharer is unchanged.
    Utf8 a("xy");
    Utf8 b(a);
    // Both strings start on one buffer, so the source of the append is also the text that must not
    // change.
    a.Append(b);
    EXPECT_EQ(Text(a), "xyxy");
    EXPECT_EQ(Text(b), "xy");
}

TEST(HBasicStringEdit, ByteAppendKeepsZeroBytes)
{
    Bytes b("ab");
    b.Append("\0cd", 3);
    b.AppendChar('\0');
    EXPECT_EQ(Text(b), std::string("ab\0cd\0", 6));
    Bytes tail;
    tail.Append("\0z", 2);
    // Appending a string object goes by its stored length, so the leading zero byte of tail
    // counts: 6 + 2 = 8.
    b.Append(tail);
    EXPECT_EQ(b.GetLength(), 8);
    Utf8 s("ab");
    s.Append("\0cd", 3);  // text: a zero first byte is the empty text
    EXPECT_EQ(Text(s), "ab");
}

TEST(HBasicStringEdit, Insert)
{
    // Six bytes: the first character at 0 to 2, the second at 3 to 5. Position 4 therefore moves
    // back to 3 and position 2 to 0 in the Utf8 rows.
    const std::string ai = Cat({kA, kI});
    // A length of -1 takes the inserted text up to its terminator. Position 3 in "abc" is the end
    // and still valid; 4 and -1 are outside and change nothing.
    const struct {
        const char* text;
        int position;
        const char* insert;
        int length;
        std::string expected;
    } cases[] = {
        {"abc", 0, "X", -1, "Xabc"},
        {"abc", 3, "XY", -1, "abcXY"},
        {"abc", 1, "XYZ", 2, "aXYbc"},
        {"abc", 4, "X", -1, "abc"},
        {"abc", -1, "X", -1, "abc"},
        {"abc", 1, nullptr, -1, "abc"},
        {"abc", 1, "", -1, "abc"},
        {ai.c_str(), 4, "x", -1, Cat({kA, "x", kI})},  // inside い: moved back to its start
        {ai.c_str(), 2, "x", -1, Cat({"x", ai})},
        {"", 0, "insert", 3, "ins"},  // an empty string takes only length bytes
    };
    for (const auto& c : cases) {
        Utf8 s(c.text);
        EXPECT_EQ(s.Insert(c.position, c.insert, c.length), static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(Text(s), c.expected) << c.text << " at " << c.position;
    }
    // The byte instance does not move the position: the x lands after the first byte of the second
    // character and splits it.
    Bytes b(ai.c_str());
    b.Insert(4, "x");
    EXPECT_EQ(Text(b), Cat({kA, "\xE3", "x", "\x81\x84"}));

    Utf8 own("abc");
    // The result of 6 bytes still fits the capacity of 8, so the tail can be shifted within the
    // same buffer, over bytes that are also the source. The source must be read as it was before
    // the shift.
    own.Insert(1, own.GetText());
    EXPECT_EQ(Text(own), "aabcbc");
    own.Insert(0, Utf8("<"));
    EXPECT_EQ(Text(own), "<aabcbc");
}

TEST(HBasicStringEdit, InsertChar)
{
    Utf8 empty;
    EXPECT_EQ(empty.InsertChar(0, 0xE9), 2);  // the new byte length
    EXPECT_EQ(Text(empty), "\xC3\xA9");
    Utf8 s("ab");
    EXPECT_EQ(s.InsertChar(1, 0x3042), 5);
    EXPECT_EQ(Text(s), Cat({"a", kA, "b"}));
    // Position 9 is past the end of the 5 bytes, so nothing is inserted and the old length comes
    // back.
    EXPECT_EQ(s.InsertChar(9, 'x'), 5);
    Bytes b("ab");
    EXPECT_EQ(b.InsertChar(2, 'c'), 3);
}

TEST(HBasicStringEdit, Delete)
{
    const std::string mixed = Cat({"a", kA, "b"});  // a, あ (1..3), b (4)
    // For Utf8, both ends of the range are widened to whole characters: position 2 with count 1
    // names only the middle byte of あ, yet all three bytes go. A count past the end is cut to the
    // text, and a start at the end or below zero deletes nothing.
    const struct {
        std::string text;
        int position, count;
        std::string utf8, bytes;
    } cases[] = {
        {mixed, 2, 1, "ab", Cat({"a\xE3\x82", "b"})},  // inside a character: from its start
        {mixed, 1, 1, "ab", Cat({"a\x81\x82", "b"})},
        {mixed, 0, 5, "", ""},
        {mixed, 0, 1, Cat({kA, "b"}), Cat({kA, "b"})},
        {mixed, 3, 100, "a", "a\xE3\x81"},
        {mixed, 5, 1, mixed, mixed},
        {mixed, -1, 1, mixed, mixed},
        {mixed, 1, 0, mixed, mixed},
        {"abcdef", 2, 2, "abef", "abef"},
    };
    for (const auto& c : cases) {
        Utf8 s(c.text.c_str());
        EXPECT_EQ(s.Delete(c.position, c.count), static_cast<int>(c.utf8.size()));
        EXPECT_EQ(Text(s), c.utf8) << c.text << " " << c.position << "," << c.count;
        Bytes b(c.text.c_str());
        b.Delete(c.position, c.count);
        EXPECT_EQ(Text(b), c.bytes) << c.text << " " << c.position << "," << c.count;
    }
    Utf8 all("abc");
    all.Delete(0, 3);
    EXPECT_EQ(all.GetCapacity(), 8);  // emptied, buffer kept
    EXPECT_EQ(Utf8().Delete(0, 1), 0);
}

TEST(HBasicStringEdit, TruncateAndDeleteLastChar)
{
    const std::string text = Cat({"ab", kA});  // 5 bytes
    // あ occupies bytes 2 to 4, so a Utf8 cut at 3 or 4 falls back to 2, while Bytes keeps the
    // exact count. Counts of 9 and -1 leave the text whole.
    const struct {
        int count;
        int utf8, bytes;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {3, 2, 3}, {4, 2, 4}, {5, 5, 5}, {9, 5, 5}, {-1, 5, 5}};
    for (const auto& c : cases) {
        Utf8 s(text.c_str());
        EXPECT_EQ(s.Truncate(c.count), c.utf8) << c.count;
        Bytes b(text.c_str());
        EXPECT_EQ(b.Truncate(c.count), c.bytes) << c.count;
    }
    Utf8 s(text.c_str());
    EXPECT_EQ(s.DeleteLastChar(), 2);  // the whole あ
    EXPECT_EQ(s.DeleteLastChar(), 1);
    EXPECT_EQ(s.DeleteLastChar(), 0);
    // On an empty string the call does nothing and returns 0 again.
    EXPECT_EQ(s.DeleteLastChar(), 0);
    Bytes b(text.c_str());
    // Only the last byte of あ goes here, leaving an incomplete character that a byte string may
    // hold.
    EXPECT_EQ(b.DeleteLastChar(), 4);
}

TEST(HBasicStringEdit, TrimLineEnd)
{
    // One call removes one line end, either "\r\n" or "\n". Of "x\r\n\n" only the last line feed
    // goes, and a lone "\r" is not a line end.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"x\r\n\n", "x\r\n"}, {"x\r\n", "x"}, {"x\n", "x"}, {"x\r", "x\r"}, {"x", "x"}, {"\n", ""}, {"", ""}};
    for (const auto& c : cases) {
        Utf8 s(c.text);
        s.TrimLineEnd();
        EXPECT_EQ(Text(s), c.expected) << c.text;
    }
}

TEST(HBasicStringEdit, RemoveText)
{
    // The search runs from left to right and continues behind each match: in "xaaay" the "aa" at 1
    // is removed and the single a left over cannot match. With length 1, "bz" stands for "b"
    // alone.
    const struct {
        const char* text;
        const char* remove;
        int length, count;
        const char* expected;
    } cases[] = {
        {"aabb", "ab", -1, 1, "ab"},  // an occurrence formed by closing the gap stays
        {"abcabc", "abc", -1, 2, ""},
        {"xaaay", "aa", -1, 1, "xay"},
        {"abc", "abcd", -1, 0, "abc"},
        {"abc", "bz", 1, 1, "ac"},
        {"abc", "", -1, 0, "abc"},
        {"abc", nullptr, -1, 0, "abc"},
        {"a-b-c", "-", -1, 2, "abc"},
    };
    for (const auto& c : cases) {
        Utf8 s(c.text);
        EXPECT_EQ(s.Remove(c.remove, c.length), c.count) << c.text;
        EXPECT_EQ(Text(s), c.expected) << c.text;
    }
    Utf8 own("abcab");
    // The text to remove lies in the buffer that is being closed up, so it must not change while
    // later matches are still sought.
    EXPECT_EQ(own.Remove(own.GetText(), 2), 2);  // "ab" from its own buffer
    EXPECT_EQ(Text(own), "c");
    Utf8 whole("abc");
    EXPECT_EQ(whole.Remove(whole.GetText()), 1);
    EXPECT_TRUE(whole.IsEmpty());
    EXPECT_EQ(whole.GetCapacity(), 8);

    Utf8 ops("a-b+c-d");
    // The three operators take a string, a character and a plain text; each removes its matches
    // wherever they stand.
    ops -= Utf8("-");
    ops -= '+';
    ops -= "d";
    EXPECT_EQ(Text(ops), "abc");
}

TEST(HBasicStringEdit, RemoveAndReplaceChar)
{
    Utf8 s("banana");
    // Every 'a' becomes the three bytes of U+3042 (not the byte 0x42).
    EXPECT_EQ(s.ReplaceChar('a', 0x3042), 3);
    EXPECT_EQ(Text(s), Cat({"b", kA, "n", kA, "n", kA}));
    EXPECT_EQ(s.Remove(0x3042u), 3);
    EXPECT_EQ(Text(s), "bnn");
    EXPECT_EQ(s.ReplaceChar('n', 'm'), 2);
    EXPECT_EQ(Text(s), "bmm");
    // Replacing a character by itself counts as no replacement, although the text contains two of
    // them.
    EXPECT_EQ(s.ReplaceChar('m', 'm'), 0);
    // Zero is the terminator and not a character of the text, so it is never found.
    EXPECT_EQ(s.Remove(0u), 0);
    EXPECT_EQ(s.Remove('m'), 2);
    EXPECT_EQ(Text(s), "b");
    Utf8 back(Cat({kA, "x", kA}).c_str());
    EXPECT_EQ(back.ReplaceChar(0x3042, 'y'), 2);
    EXPECT_EQ(Text(back), "yxy");
    EXPECT_EQ(Utf8().ReplaceChar('a', 'b'), 0);

    Bytes b("a\xE9" "a");
    EXPECT_EQ(b.Remove(static_cast<char>(0xE9)), 0);  // high bytes never match
    EXPECT_EQ(b.ReplaceChar(static_cast<char>(0xE9), 'x'), 0);
    // A high byte may be written as the replacement even though it cannot be searched for, so the
    // Remove below does not find the bytes just written.
    EXPECT_EQ(b.ReplaceChar('a', static_cast<char>(0xE8)), 2);
    EXPECT_EQ(Text(b), "\xE8\xE9\xE8");
    EXPECT_EQ(b.Remove(static_cast<char>(0xE8)), 0);
}

TEST(HBasicStringEdit, Replace)
{
    // An empty replacement deletes the matches, but a null one leaves the text alone and counts 0.
    // The count is the number of replacements, not the new length.
    const struct {
        const char* text;
        const char* from;
        const char* to;
        int count;
        const char* expected;
    } cases[] = {
        {"aaa", "a", "aa", 3, "aaaaaa"},  // inserted text is never searched again
        {"aaaa", "aa", "a", 2, "aa"},
        {"abcabc", "bc", "", 2, "aa"},
        {"abc", "abcd", "x", 0, "abc"},
        {"abc", "", "x", 0, "abc"},
        {"abc", nullptr, "x", 0, "abc"},
        {"abc", "b", nullptr, 0, "abc"},
        {"x.y.z", ".", "::", 2, "x::y::z"},
        {"hello world", "world", "there", 1, "hello there"},
    };
    for (const auto& c : cases) {
        Utf8 s(c.text);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.text;
        EXPECT_EQ(Text(s), c.expected) << c.text;
    }
    Utf8 grow("ab");
    EXPECT_EQ(grow.Replace("b", std::string(50, 'z').c_str()), 1);
    EXPECT_EQ(Text(grow), "a" + std::string(50, 'z'));
    Utf8 own("abab");
    // Both 'a' bytes become "abab", giving 4 - 2 + 8 = 10 bytes. That outgrows the buffer both
    // arguments point into, so they must stay readable until the last replacement is written.
    EXPECT_EQ(own.Replace(own.GetText() + 2, 1, own.GetText(), 4), 2);  // from and to in its own buffer
    EXPECT_EQ(Text(own), "ababbababb");
    Utf8 strings("1-2");
    EXPECT_EQ(strings.Replace(Utf8("-"), Utf8("--")), 1);
    EXPECT_EQ(Text(strings), "1--2");
    EXPECT_EQ(Utf8().Replace("a", "b"), 0);
}

TEST(HBasicStringEdit, CaseChanges)
{
    // Only ASCII letters change case: the bytes of あ and of É (C3 89) pass through both calls
    // unaltered.
    const std::string text = Cat({"AbC", kA, "z\xC3\x89"});
    Utf8 lower(text.c_str());
    lower.MakeLower();
    EXPECT_EQ(Text(lower), Cat({"abc", kA, "z\xC3\x89"}));
    Utf8 upper(text.c_str());
    upper.MakeUpper();
    EXPECT_EQ(Text(upper), Cat({"ABC", kA, "Z\xC3\x89"}));
    Utf8 none;
    none.MakeUpper();
    EXPECT_EQ(none.GetHeader(), nullptr);
}

TEST(HBasicStringEdit, TrimWhiteSpace)
{
    // White space between x and y stays in every column, since trimming stops at the first other
    // character from each end.
    const struct {
        const char* text;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {" \t\r\n\v\fx y \n", "x y \n", " \t\r\n\v\fx y", "x y"},
        {"x", "x", "x", "x"},
        {"\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x", "\xC2\xA0x"},  // no-break space is not white space
        {"   ", "", "", ""},
    };
    for (const auto& c : cases) {
        Utf8 l(c.text), r(c.text), b(c.text);
        l.TrimLeft();
        r.TrimRight();
        EXPECT_EQ(b.Trim(), static_cast<int>(std::strlen(c.both)));
        EXPECT_EQ(Text(l), c.left);
        EXPECT_EQ(Text(r), c.right);
        EXPECT_EQ(Text(b), c.both);
    }
    Utf8 spaces("     ");
    spaces.Trim();
    EXPECT_TRUE(spaces.IsEmpty());
    EXPECT_EQ(spaces.GetCapacity(), 8);  // the buffer stays
}

TEST(HBasicStringEdit, TrimCharacters)
{
    // Only whole characters at the ends go; the あ between x and y stays, which leaves 1 + 3 + 1 =
    // 5 bytes.
    Utf8 s(Cat({kA, kA, "x", kA, "y", kA}).c_str());
    EXPECT_EQ(s.TrimChar(0x3042), 5);
    EXPECT_EQ(Text(s), Cat({"x", kA, "y"}));
    Utf8 left("xxyx");
    left.TrimLeftChar('x');
    EXPECT_EQ(Text(left), "yx");
    left.TrimRightChar('x');
    EXPECT_EQ(Text(left), "y");
    Utf8 notB("BB");  // 0x3042 is not the byte 'B'
    notB.TrimChar(0x3042);
    EXPECT_EQ(Text(notB), "BB");
    Bytes b("\xE9x\xE9");
    b.TrimChar(static_cast<char>(0xE9));
    EXPECT_EQ(Text(b), "\xE9x\xE9");
    // The last byte is E9, so the trim stops at once and never reaches the x in the middle.
    b.TrimRightChar('x');
    EXPECT_EQ(Text(b), "\xE9x\xE9");
}

TEST(HBasicStringEdit, TrimText)
{
    // The trim text is removed as a unit, not as a set of characters: "abaXaba" loses "ab" on the
    // left but nothing on the right, where it ends in "ba". Repeated copies all go, as in
    // "ababXabab".
    const struct {
        const char* text;
        const char* trim;
        const char* left;
        const char* right;
        const char* both;
    } cases[] = {
        {"ababXabab", "ab", "Xabab", "ababX", "X"},
        {"abaXaba", "ab", "aXaba", "abaXaba", "aXaba"},
        {"xxaxx", "x", "axx", "xxa", "a"},  // one byte: as the character trim
        {"abab", "ab", "", "", ""},
        {"abc", "", "abc", "abc", "abc"},
    };
    for (const auto& c : cases) {
        Utf8 l(c.text), r(c.text), b(c.text);
        l.TrimLeft(c.trim);
        r.TrimRight(c.trim);
        b.Trim(c.trim);
        EXPECT_EQ(Text(l), c.left) << c.text;
        EXPECT_EQ(Text(r), c.right) << c.text;
        EXPECT_EQ(Text(b), c.both) << c.text;
    }
}

TEST(HBasicStringEdit, Format)
{
    Utf8 s;
    // The 14 bytes and the terminator need 15, which a new buffer rounds up to 16.
    EXPECT_EQ(s.Format("%s=%d (%5.2f)", "key", 42, 3.14159), 14);
    EXPECT_EQ(Text(s), "key=42 ( 3.14)");
    EXPECT_EQ(s.GetCapacity(), 16);
    // Arguments from the string's own text.
    s = "abc";
    // The arguments point into the string that receives the result. Writing straight into that
    // buffer would change the later arguments before they are read.
    s.Format("%s/%s/%s", s.GetText(), s.GetText() + 1, s.GetText());
    EXPECT_EQ(Text(s), "abc/bc/abc");
    s.Format("[%s]", s.GetText());
    EXPECT_EQ(Text(s), "[abc/bc/abc]");
    Utf8 emptied("xyz");
    emptied.Empty();
    emptied.Format("x%sy", emptied.GetText());
    EXPECT_EQ(Text(emptied), "xy");
    // A shared buffer is left to its other owner.
    Utf8 other(s);
    s.Format("%d", 7);
    EXPECT_EQ(Text(other), "[abc/bc/abc]");
    // A formatted zero byte ends the text.
    s.Format("ab%cd", 0);
    EXPECT_EQ(Text(s), "ab");
    const std::string big(1000, 'q');
    EXPECT_EQ(s.Format("%s!", big.c_str()), 1001);
}

TEST(HBasicStringEdit, FormatEmptyAndUnusable)
{
    Utf8 s("keep");
    EXPECT_EQ(s.Format(nullptr), 0);
    EXPECT_EQ(s.GetCapacity(), 8);
    s = "keep";
    // Not a literal, so the compilers do not refuse the empty format; the
    // unused argument keeps clang from asking for one.
    const char* empty = "";
    EXPECT_EQ(s.Format(empty, 0), 0);
    EXPECT_TRUE(s.IsEmpty());
    s = "keep";
    try {
        // Without a call to setlocale a program runs in the C locale, where this wide character
        // has no multibyte form and formatting fails. The old text must survive the exception, as
        // checked below.
        s.Format("%lc", static_cast<wint_t>(0x3042));  // not writable in the C locale
        FAIL() << "no exception";
    } catch (const HInvalidArgumentException& e) {
        EXPECT_EQ(e.GetSourceFile(), nullptr);
    }
    EXPECT_EQ(Text(s), "keep");
}

TEST(HBasicStringEdit, SetAt)
{
    const std::string mixed = Cat({"a", kA, "b"});
    // In the five bytes of mixed, あ is at 1 to 3 and b at 4. Position 7 is past the end, so spaces
    // fill 5 and 6 and the z makes the length 8. A zero character cuts the text instead of being
    // stored, and at or past the end it has nothing to cut.
    const struct {
        int position;
        uint32_t c;
        std::string expected;
    } cases[] = {
        {2, 'x', "axb"},  // the whole character is replaced
        {0, 0x3044, Cat({kI, kA, "b"})},
        {4, 0x1F600, Cat({"a", kA, "\xF0\x9F\x98\x80"})},
        {2, 0, "a"},  // cuts at the character's start
        {0, 0, ""},
        {-1, 'x', mixed},
        {7, 'z', Cat({"a", kA, "b  z"})},  // padded with spaces
        {5, 0, mixed},
    };
    for (const auto& c : cases) {
        Utf8 s(mixed.c_str());
        EXPECT_EQ(s.SetAt(c.position, c.c), static_cast<int>(c.expected.size())) << c.position;
        EXPECT_EQ(Text(s), c.expected) << c.position;
    }
    Utf8 none;
    // Without a buffer nothing is set, not even at position 0, although a position past the end of
    // an existing text is padded.
    EXPECT_EQ(none.SetAt(0, 'x'), 0);
    Bytes b(mixed.c_str());
    // Exactly one byte changes, the middle one of あ, and the length stays 5.
    b.SetAt(2, 'x');
    EXPECT_EQ(Text(b), Cat({"a\xE3x\x82", "b"}));
}

// Every edit of a string that shares its buffer leaves the other sharer's text.
TEST(HBasicStringEdit, EditsMakeSharedBuffersPrivate)
{
    // Each entry pairs the name printed on failure with one edit. The test text ends in spaces
    // behind its line feed, so TrimLineEnd finds no line end there, yet it is held to the same
    // reference count as the edits that change the text.
    const std::pair<const char*, std::function<void(Utf8&)>> edits[] = {
        {"Append", [](Utf8& s) { s.Append("!"); }},
        {"AppendChar", [](Utf8& s) { s.AppendChar(0x3042); }},
        {"Insert", [](Utf8& s) { s.Insert(1, "!"); }},
        {"InsertChar", [](Utf8& s) { s.InsertChar(1, '!'); }},
        {"Delete", [](Utf8& s) { s.Delete(1, 2); }},
        {"Truncate", [](Utf8& s) { s.Truncate(3); }},
        {"TrimLineEnd", [](Utf8& s) { s.TrimLineEnd(); }},
        {"Remove", [](Utf8& s) { s.Remove("l"); }},
        {"RemoveChar", [](Utf8& s) { s.Remove('l'); }},
        {"Replace", [](Utf8& s) { s.Replace("l", "L"); }},
        {"ReplaceLonger", [](Utf8& s) { s.Replace("l", "LLL"); }},
        {"ReplaceChar", [](Utf8& s) { s.ReplaceChar('l', 'L'); }},
        {"MakeLower", [](Utf8& s) { s.MakeLower(); }},
        {"MakeUpper", [](Utf8& s) { s.MakeUpper(); }},
        {"Trim", [](Utf8& s) { s.Trim(); }},
        {"TrimChar", [](Utf8& s) { s.TrimChar(' '); }},
        {"TrimText", [](Utf8& s) { s.Trim("  "); }},
        {"Format", [](Utf8& s) { s.Format("%s", "x"); }},
        {"SetAt", [](Utf8& s) { s.SetAt(2, 'X'); }},
        {"Empty", [](Utf8& s) { s.Empty(); }},
    };
    for (const auto& [name, edit] : edits) {
        const Utf8 original("  Hello World\n  ");
        Utf8 copy(original);
        // Proves that the two strings really share a buffer before the edit; otherwise the checks
        // below would pass without testing anything.
        ASSERT_EQ(copy.GetText(), original.GetText());
        edit(copy);
        EXPECT_EQ(Text(original), "  Hello World\n  ") << name;
        // copy is still alive here, so a count of 1 shows that it has left the shared buffer and
        // given up its reference.
        EXPECT_EQ(original.GetHeader()->refCount, 1) << name;
    }
}

}  // namespace
