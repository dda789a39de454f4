// One UTF-8 code point at a time, and numeric character references.
#include <string>

#include <gtest/gtest.h>

#include "TXTools/charset/HCharRefs.h"

TEST(HCharRefs, DecodeUTF8Char)
{
    const struct {
        const char* text;
        unsigned codePoint;
        unsigned length;
    } kCases[] = {
        {"A", 0x41, 1},
        {"", 0, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"あ", 0x3042, 3},
        {"😀", 0x1F600, 4},
        {"\xC0\xAF", 0x2F, 2},                 // over-long forms are taken as computed
        {"\xED\xA0\x80", 0xD800, 3},           // and so are surrogates
        {"\xC3\x41", 0xC1, 2},                 // following bytes are not checked
        {"\x80", 0xFFFFFFFF, 1},               // stray continuation byte
        {"\xF8\x88\x80\x80\x80", 0xFFFFFFFF, 5},
        {"\xFF", 0xFFFFFFFF, 8},
        {"\xE3\x81", 0xFFFFFFFF, 2},           // cut by the terminating zero
        {"\xF0", 0xFFFFFFFF, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        unsigned length = 99;
        EXPECT_EQ(DecodeUTF8Char(c.text, &length), c.codePoint);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(DecodeUTF8Char(c.text, nullptr), c.codePoint);
    }
    unsigned length = 99;
    EXPECT_EQ(DecodeUTF8Char(nullptr, &length), 0xFFFFFFFF);
    EXPECT_EQ(length, 0u);
}

TEST(HCharRefs, EncodeUTF8Char)
{
    const struct {
        unsigned codePoint;
        const char* bytes;
        int length;
    } kCases[] = {
        {0x7F, "\x7F", 1},
        {0x80, "\xC2\x80", 2},
        {0x7FF, "\xDF\xBF", 2},
        {0x800, "\xE0\xA0\x80", 3},
        {0xD800, "\xED\xA0\x80", 3},
        {0xFFFF, "\xEF\xBF\xBF", 3},
        {0x10000, "\xF0\x90\x80\x80", 4},
        {0x10FFFF, "\xF4\x8F\xBF\xBF", 4},
        {0x110000, "", 0},
        {0xFFFFFFFF, "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.codePoint);
        char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
        EXPECT_EQ(EncodeUTF8Char(c.codePoint, buffer), c.length);
        EXPECT_STREQ(buffer, c.bytes);
        unsigned length = 0;
        if (c.length > 0) {
            EXPECT_EQ(DecodeUTF8Char(buffer, &length), c.codePoint);
        }
    }
}

TEST(HCharRefs, EncodeCharRefs)
{
    const struct {
        const char* text;
        int length;
        bool result;
        const char* refs;
    } kCases[] = {
        {"abc", 3, true, "&#x61;&#x62;&#x63;"},
        {"\xEF\xBB\xBF", 3, true, ""},
        {"\xEF\xBB\xBF" "A", 4, true, "&#x41;"},
        {"😀", 4, true, "&#x1F600;"},
        {"日本", 1, true, "&#x65E5;&#x672C;"},  // the length only sizes the output
        {"ab\xE3\x81", 4, false, ""},
        {"a\x80", 2, false, ""},
        {"", 0, false, ""},
        {"abc", 0, false, ""},
        {nullptr, 3, false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        HBasicString<> out("previous", -1);
        EXPECT_EQ(EncodeCharRefs(c.text, c.length, out), c.result);
        EXPECT_EQ(std::string(out.GetText(), out.GetLength()), c.refs);
    }
}

TEST(HCharRefs, DecodeCharRefs)
{
    const struct {
        const char* text;
        int consumed;
        const char* character;
    } kCases[] = {
        {"&#65;rest", 5, "A"},
        {"&#65rest", 8, "A"},          // the number stops at the first non-digit, the reference does not
        {"&#x41;", 6, "A"},
        {"&#x41", 5, "A"},
        {"&#x1F600;", 9, "😀"},
        {"&#12354;", 8, "あ"},
        {"&#X41;", 6, ""},             // upper-case X: no number, consumed with an empty result
        {"&#xZZ;", 6, ""},
        {"&#x0x41;", 8, ""},           // no "0x" prefix inside a hexadecimal body: the value is 0
        {"&#1114111;", 10, "\xF4\x8F\xBF\xBF"},
        {"&#1114112;", 0, ""},         // above U+10FFFF
        {"&#4294967361;", 0, ""},      // too large; must not wrap around to 'A'
        {"&#xFFFFFFFFFF41;", 0, ""},
        {"&#;", 0, ""},
        {"&#", 0, ""},
        {"x&#65;", 0, ""},             // only at the start
        {"", 0, ""},
        {nullptr, 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        HBasicString<> out("previous", -1);
        EXPECT_EQ(DecodeCharRefs(c.text, out), c.consumed);
        EXPECT_EQ(std::string(out.GetText(), out.GetLength()), c.character);
    }
}
