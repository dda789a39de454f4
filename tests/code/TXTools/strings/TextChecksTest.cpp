// Tests of the character-class checks on user input.
#include "TXTools/strings/TextChecks.h"

#include <gtest/gtest.h>

namespace {

TEST(TextChecks, IsKanaText)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"", true},
        {"やまだ たろう", true},
        {"ヤマダ　タロウ", true},           // ideographic space inside
        {"ラーメン", true},                 // long-vowel mark inside
        {"ｶﾞｯｺｳ", true},
        {"ｰｱ", false},                       // half-width long-vowel mark first
        {"ーア", false},                     // long-vowel mark first
        {" あ", false},
        {"　あ", false},
        {"Yamada Ｔａｒｏ", true},
        {"やま田", false},                   // kanji
        {"やまだ1", false},
        {"ゔ", false},                       // U+3094 lies beyond the hiragana range
        {"ヴ", true},
        {"ヷ", false},                       // U+30F7
        {"あ\xe3\x82\x99", true},            // combining voicing mark after a letter
        {"\xe3\x82\x99", false},
        {"ア・イ", true},
        {"ア\xe3\x81", false},               // cut sequence
        {"\xe3" "A\x82", false},             // lead byte without continuation bytes
        {"\x82", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsKanaText(c.text, -1), c.expected) << c.text;
    EXPECT_FALSE(IsKanaText(nullptr, -1));
    EXPECT_TRUE(IsKanaText("あい漢", 6));
    EXPECT_FALSE(IsKanaText("あい", 4));  // the length cuts the second character
}

TEST(TextChecks, AsciiClasses)
{
    const struct {
        const char* text;
        bool digits, number, scheme;
    } cases[] = {
        {"", false, false, false},      {"0123", true, true, false},   {"-", false, true, false},
        {"-1.5", false, true, false},   {"1-2", false, false, false},  {"1.2.3", false, true, false},
        {"http", false, false, true},   {"svn+ssh", false, false, true}, {"x-y.z9", false, false, true},
        {"9p", false, false, false},    {"ht tp", false, false, false}, {"a_b", false, false, false},
        {"١٢", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDigits(c.text), c.digits) << c.text;
        EXPECT_EQ(IsNumberText(c.text), c.number) << c.text;
        EXPECT_EQ(IsURLScheme(c.text), c.scheme) << c.text;
    }
    EXPECT_FALSE(IsDigits(nullptr));
    EXPECT_FALSE(IsNumberText(nullptr));
    EXPECT_FALSE(IsURLScheme(nullptr));
}

TEST(TextChecks, BlanksAndLeadingSpaces)
{
    const struct {
        const char* text;
        bool blank;
        int leading;
    } cases[] = {
        {"", true, 0},           {" \t\r\n\v\f", true, 1}, {"　", true, 3},
        {" 　 x", false, 5},     {"x ", false, 0},         {"\t x", false, 0},
        {"\xe3\x80", false, 0},  {"\xc2\xa0", false, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBlank(c.text), c.blank) << c.text;
        EXPECT_EQ(CountLeadingSpaces(c.text), c.leading) << c.text;
    }
    EXPECT_TRUE(IsBlank(nullptr));
    EXPECT_EQ(CountLeadingSpaces(nullptr), 0);
}

} // namespace
