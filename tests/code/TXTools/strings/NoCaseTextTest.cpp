// Tests of the ASCII case-insensitive ordering and search of user texts.
#include "TXTools/strings/NoCaseText.h"

#include <gtest/gtest.h>

namespace {

TEST(NoCaseText, CompareCharNoCasePutsLettersFirst)
{
    const struct {
        unsigned char a, b;
        int expected;
    } cases[] = {
        {'a', 'A', 0},   {'A', 'b', -1}, {'c', 'D', -1}, {'z', 'A', 25}, {'a', '0', -1},
        {'0', 'z', 1},   {'Z', '[', -1}, {'_', 'a', 1},  {'0', '9', -1}, {'9', '0', 1},
        {'!', '!', 0},   {0xE3, 'a', 1}, {0x80, 0xFF, -1}, {0xFF, 0x80, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareCharNoCase(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(NoCaseText, CompareNoCase)
{
    const struct {
        const char* a;
        const char* b;
        int lengthA, lengthB, expected;
    } cases[] = {
        {"", "abc", -1, -1, 0},          {"abc", "", -1, -1, 0},       {nullptr, "abc", -1, -1, 0},
        {"abc", "ABD", -1, -1, 'c' - 'd'}, {"ABC", "abc", -1, -1, 0},  {"abc", "abcd", -1, -1, -1},
        {"abcde", "ab", -1, -1, 3},      {"abc", "abd", 2, 2, 0},      {"ab_", "abc", -1, -1, 1},
        {"abc", "abd", 3, 2, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareNoCase(c.a, c.b, c.lengthA, c.lengthB), c.expected)
            << (c.a ? c.a : "(null)") << " vs " << c.b;
}

TEST(NoCaseText, FindTextNoCase)
{
    const struct {
        const char* text;
        const char* pattern;
        int textLength, patternLength, expected;
    } cases[] = {
        {"Hello World", "WORLD", -1, -1, 6}, {"aab", "AB", -1, -1, 1},  {"abc", "", -1, -1, -1},
        {"abc", "abcd", -1, -1, -1},         {"abcabc", "CA", -1, -1, 2}, {"abcabc", "bc", 2, -1, -1},
        {"abcabc", "bcx", -1, 2, 1},         {nullptr, "a", -1, -1, -1},  {"x[y", "[", -1, -1, 1},
        // Letters fold, nothing else: '[' is not '{', '@' not '`', 0xC1 not 0xE1.
        {"x{y", "[", -1, -1, -1},            {"`a@A", "@a", -1, -1, 2},   {"\xe1\xc1", "\xc1", -1, -1, 1},
        {"a\0bC\0b", "c\0B", 6, 3, 3},     {"aaaaB", "aab", -1, -1, 2}, {"\r\n--B\r\n--b--", "\n--B--", -1, -1, 6},
        {"abc", "C", -1, -1, 2},             {"abc", "abc", 2, 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindTextNoCase(c.text, c.pattern, c.textLength, c.patternLength), c.expected)
            << (c.text ? c.text : "(null)") << " / " << c.pattern;
}

TEST(NoCaseText, FindLastCharIndex)
{
    EXPECT_EQ(FindLastCharIndex("a.b.txt", '.'), 3);
    EXPECT_EQ(FindLastCharIndex("name", '.'), -1);
    EXPECT_EQ(FindLastCharIndex("", '.'), -1);
    EXPECT_EQ(FindLastCharIndex("\xe3\x81\x82.txt", '.'), 3);
}

} // namespace
