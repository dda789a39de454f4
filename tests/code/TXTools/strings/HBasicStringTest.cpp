// Tests of single-character and UTF-16 assignment of the strings. ICU's own
// UTF-8 conversion is the reference for the encodings.
#include "TXTools/strings/HBasicString.h"

#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include <string>

#include "StringTestText.h"

namespace {

// Assigns single code points, single bytes and UTF-16 text to the two string instances and
// compares the stored bytes with a reference. For code points the reference is this helper, which
// lets ICU encode the same character; the other tests spell out the expected bytes. Many cases
// assign over a string that already holds text, so leftovers of the old content would show up.
std::string IcuUtf8(UChar32 c)
{
    std::string out;
    icu::UnicodeString(c).toUTF8String(out);
    return out;
}

TEST(HBasicString, DefaultInstanceIsUtf8)
{
    static_assert(std::is_same_v<HBasicString<>, Utf8>);
    HBasicString deduced("x");
    static_assert(std::is_same_v<decltype(deduced), Utf8>);
    static_assert(std::is_base_of_v<HBaseString<0, char>, Bytes>);
    static_assert(sizeof(Utf8) == 2 * sizeof(void*));  // the table pointer and the data pointer
}

TEST(HBasicString, AssignCharEncodesLikeIcu)
{
    // The values sit on both sides of each change in encoded length (0x7F/0x80, 0x7FF/0x800,
    // 0xFFFF/0x10000) and of the surrogate gap, 0xD7FF/0xE000.
    for (uint32_t c : {0x41u, 0x7Fu, 0x80u, 0xE9u, 0x7FFu, 0x800u, 0x3042u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u,
                       0x1F600u, 0x10FFFFu}) {
        Utf8 s("previous text");
        s.AssignChar(c);
        EXPECT_EQ(Text(s), IcuUtf8(static_cast<UChar32>(c))) << std::hex << c;
        Utf8 t;
        t = c;
        EXPECT_EQ(Text(t), Text(s));
    }
}

TEST(HBasicString, AssignCharOfNonCharacterIsEmpty)
{
    // Surrogates and values above 0x10FFFF have no encoding, so the old text must go and nothing
    // take its place.
    for (uint32_t c : {0xD800u, 0xDBFFu, 0xDFFFu, 0x110000u, 0xFFFFFFFFu}) {
        Utf8 s("text");
        s.AssignChar(c);
        EXPECT_TRUE(s.IsEmpty()) << std::hex << c;
        EXPECT_STREQ(s.GetText(), "");
    }
}

TEST(HBasicString, ByteAssignChar)
{
    Bytes s;
    // A zero byte is content here: the length becomes 1, not 0.
    s.AssignChar('\0');
    EXPECT_EQ(s.GetLength(), 1);
    EXPECT_EQ(s.GetAt(0), '\0');
    s = static_cast<char>(0xE9);
    EXPECT_EQ(Text(s), "\xE9");
    s = "bytes";
    EXPECT_EQ(Text(s), "bytes");
    EXPECT_EQ(s.GetAtSafe(0), 'b');
    EXPECT_EQ(s.GetAtSafe(-1), 0);
    // Position 8 is beyond the five bytes of "bytes", so the checked read answers 0.
    EXPECT_EQ(s.GetAtSafe(8), 0);
    EXPECT_EQ(Bytes().GetAtSafe(0), 0);
}

TEST(HBasicString, AssignUnicode)
{
    const struct {
        icu::UnicodeString text;
        std::string utf8;
    } cases[] = {
        {icu::UnicodeString(u"plain ascii"), "plain ascii"},
        // three UTF-8 bytes per UTF-16 unit: the first estimate is short
        {icu::UnicodeString(u"日本語のテキストです"), "日本語のテキストです"},
        {icu::UnicodeString(u"😀x"), "\xF0\x9F\x98\x80x"},
        {icu::UnicodeString(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b"},  // unpaired surrogate
    };
    for (const auto& c : cases) {
        Utf8 s(c.text);
        EXPECT_EQ(Text(s), c.utf8);
        Bytes b("previous");
        b.AssignUnicode(c.text);
        EXPECT_EQ(Text(b), c.utf8);
    }
    Utf8 s("abc");
    s.AssignUnicode(icu::UnicodeString());
    EXPECT_TRUE(s.IsEmpty());
    // Assigning empty text empties the string but leaves it with a capacity.
    EXPECT_EQ(s.GetCapacity(), 8);
}

TEST(HBasicString, ToUnicodeRoundTrip)
{
    const Utf8 s("かな漢字 and 😀");
    const icu::UnicodeString u = s.ToUnicode();
    EXPECT_EQ(u, icu::UnicodeString(u"かな漢字 and 😀"));
    EXPECT_EQ(Text(Utf8(u)), Text(s));
    EXPECT_TRUE(Utf8().ToUnicode().isEmpty());
}

}  // namespace
