// Tests of ParseCharRef and DecodeCharRefsInPlace.
#include "TXTools/charset/CharRefsInPlace.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CharRefsInPlace, ParseCharRef)
{
    const struct {
        const char* text;
        int32_t codepoint;
        int nextOffset;  // where next points, from the start
    } cases[] = {
        {"&#12354;", 12354, 8},       {"&#x3042;", 12354, 8},        {"&#X3042;", 12354, 8},
        {"&#x3a;", 0x3A, 6},          {"&#xFFff;rest", 0xFFFF, 8},   {"&#60;", 60, 5},
        {"&#1;", 1, 4},               {"&#0065;", 65, 7},            {"&#2147483647;", 2147483647, 13},
        {"&#2147483648;", -1, 13},    {"&#x100000000;", -1, 13},     {"&#12354", -1, 0},
        {"&#;x", -1, 0},              {"&#x;a", -1, 0},              {"&#12a;", -1, 0},
        {"&#xg1;", -1, 0},            {"#&12;", -1, 0},              {"&#;", -1, 0},
        {"&x12;", -1, 0},             {"&#1 ;", -1, 0},
    };
    for (const auto& c : cases) {
        const char* next = nullptr;
        const char* end = c.text + std::strlen(c.text);
        EXPECT_EQ(ParseCharRef(c.text, end, next), c.codepoint) << c.text;
        EXPECT_EQ(next - c.text, c.nextOffset) << c.text;
    }
}

TEST(CharRefsInPlace, ParseCharRefStaysBeforeEnd)
{
    const char text[] = "&#123;";
    const char* next = nullptr;
    EXPECT_EQ(ParseCharRef(text, text + 5, next), -1);  // the ';' lies beyond end
    EXPECT_EQ(next, text);
    EXPECT_EQ(ParseCharRef(text, text + 6, next), 123);
}

TEST(CharRefsInPlace, DecodeCharRefsInPlace)
{
    const struct {
        const char* text;
        bool decodeAscii;
        const char* expected;
    } cases[] = {
        {"&#12354;", false, "\xe3\x81\x82"},
        {"&#x3042;&#X3042;", false, "\xe3\x81\x82\xe3\x81\x82"},
        {"&#60;&#12354;", false, "&#60;\xe3\x81\x82"},
        {"&#60;&#12354;", true, "<\xe3\x81\x82"},
        {"a&#12354;b&amp;c", true, "a\xe3\x81\x82" "b&amp;c"},
        {"&&#12354;", false, "&\xe3\x81\x82"},
        {"&#12354", false, "&#12354"},
        {"&#xD800;&#xDFFF;", true, "&#xD800;&#xDFFF;"},
        {"&#1114112;", true, "&#1114112;"},
        {"&#1114111;", true, "\xf4\x8f\xbf\xbf"},
        {"&#128;", false, "\xc2\x80"},
        {"&#127;", false, "&#127;"},
        {"&#99999999999;&#65;", true, "&#99999999999;A"},
        {"x&#0;y", true, "x&#0;y"},  // a zero byte would cut the text
        {"ab&#1", true, "ab&#1"},
        {"&#9;", true, "\t"},
        {"no references", true, "no references"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        HBasicString<> text(c.text);
        DecodeCharRefsInPlace(text, c.decodeAscii);
        EXPECT_STREQ(text.GetText(), c.expected) << c.text;
        EXPECT_EQ(text.GetLength(), static_cast<int>(std::strlen(c.expected))) << c.text;
    }
}

TEST(CharRefsInPlace, DecodingLeavesASharedCopyAlone)
{
    const HBasicString<> original("&#12354;");
    HBasicString<> shared(original);
    DecodeCharRefsInPlace(shared, false);
    EXPECT_STREQ(shared.GetText(), "\xe3\x81\x82");
    EXPECT_STREQ(original.GetText(), "&#12354;");
}

} // namespace
