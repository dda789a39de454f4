// Tests of TrimSpaces and SplitFirstWord.
#include "TXTools/strings/Words.h"

#include <gtest/gtest.h>

namespace {

TEST(Words, TrimSpaces)
{
    const struct {
        const char* text;
        const char* ascii;        // without ideographic spaces
        const char* ideographic;  // with them
    } cases[] = {
        {"  abc  ", "abc", "abc"},
        {"　abc　", "　abc　", "abc"},
        {" 　 abc \t　\n", "　 abc \t　", "abc"},
        {"a　b", "a　b", "a　b"},
        {" \t ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        HBasicString<> ascii(c.text);
        TrimSpaces(ascii, false);
        EXPECT_STREQ(ascii.GetText(), c.ascii) << c.text;
        HBasicString<> both(c.text);
        TrimSpaces(both, true);
        EXPECT_STREQ(both.GetText(), c.ideographic) << c.text;
    }
}

TEST(Words, SplitFirstWord)
{
    const struct {
        const char* text;
        const char* first;
        const char* rest;
    } cases[] = {
        {"山田 太郎", "山田", "太郎"},
        {"　山田　太郎　", "山田", "太郎"},
        {"山田　 　太郎 次郎", "山田", "太郎 次郎"},
        {"yamada", "yamada", ""},
        {"a\tb c", "a\tb", "c"},
        {"a　b c", "a", "b c"},
        {"a b　c", "a", "b　c"},
        {"   ", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        HBasicString<> first("stale");
        HBasicString<> rest("stale");
        SplitFirstWord(c.text, first, rest);
        EXPECT_STREQ(first.GetText(), c.first) << c.text;
        EXPECT_STREQ(rest.GetText(), c.rest) << c.text;
    }
}

} // namespace
