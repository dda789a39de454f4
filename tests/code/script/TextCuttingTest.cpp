// Cutting texts by characters (never inside a UTF-8 sequence), splitting,
// blank collapsing and reply quoting.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TXTools/strings/HStringArray.h"
#include "script/TextCutting.h"

namespace {

TEST(TextCuttingTest, TruncateText)
{
    // At most five dots are written, so asking for 7 gives 5, and a suffix takes the place of the
    // dots. The mark appears only if something was cut: "abc" to 0 characters leaves "...", but an
    // empty text stays empty. A negative limit counts as 0. The split literal before "b" keeps
    // that letter from being read as part of the hex escape.
    struct {
        const char* text;
        int maxChars;
        int dots;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"あいうえお", 3, 3, nullptr, "あいう..."},
        {"あいうえお", 3, 7, nullptr, "あいう....."},
        {"あいうえお", 3, 2, nullptr, "あいう.."},
        {"あいうえお", 3, 0, nullptr, "あいう"},
        {"あいうえお", 3, 3, "…", "あいう…"},
        {"あいうえお", 5, 3, nullptr, "あいうえお"},
        {"あいうえお", 9, 3, nullptr, "あいうえお"},
        {"abc", 0, 3, nullptr, "..."},
        {"abc", -2, 0, nullptr, ""},
        {"", 0, 3, nullptr, ""},
        {"a\xF0\x9F\x98\x80" "b", 2, 0, nullptr, "a\xF0\x9F\x98\x80"},
        {"ab\xE3\x81", 2, 1, nullptr, "ab."},  // a cut-off last character counts as one
    };
    for (const auto& c : cases) {
        HBasicString<> out("old");
        TruncateText(HBasicString<>(c.text), c.maxChars, out, c.dots, c.suffix);
        EXPECT_STREQ(out.GetText(), c.expected) << c.text << " " << c.maxChars << " " << c.dots;
    }
}

TEST(TextCuttingTest, GetSubstring)
{
    // Starts count from 0 and a negative one is taken as 0. The result is the number of characters
    // taken, without the mark: 2 from position 1 of five gives 2 and "いう...". A result of 0 is
    // ambiguous: a count of 0 inside the text still writes the mark, while a start at or past the
    // end leaves out alone.
    struct {
        const char* text;
        int start;
        int count;
        int dots;
        int taken;
        const char* expected;
    } cases[] = {
        {"あいうえお", 1, 2, 3, 2, "いう..."},
        {"あいうえお", 1, 2, 9, 2, "いう....."},
        {"あいうえお", 3, 2, 3, 2, "えお"},   // ends exactly: no mark
        {"あいうえお", 3, 9, 3, 2, "えお"},   // ends first: the rest
        {"あいうえお", 0, 0, 3, 0, "..."},
        {"あいうえお", 5, 1, 3, 0, "old"},    // at the end: unchanged
        {"あいうえお", 8, 1, 3, 0, "old"},
        {"", 0, 3, 3, 0, "old"},
        {"abc", -1, 1, 0, 1, "a"},
    };
    for (const auto& c : cases) {
        HBasicString<> out("old");
        EXPECT_EQ(GetSubstring(HBasicString<>(c.text), c.start, c.count, out, c.dots), c.taken)
            << c.text << " " << c.start << " " << c.count;
        EXPECT_STREQ(out.GetText(), c.expected) << c.text << " " << c.start << " " << c.count;
    }
}

TEST(TextCuttingTest, SplitString)
{
    // Each separator found adds one piece, so "a,,b," with three commas gives four, the last one
    // empty. An empty text still gives one empty piece, an empty separator gives the whole text,
    // and case matters: "x" does not split at "X".
    struct {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b,", ",", {"a", "", "b", ""}},
        {"", ",", {""}},
        {"abc", "", {"abc"}},
        {"a::b::", "::", {"a", "b", ""}},
        {"aXbxc", "x", {"aXb", "c"}},
        {"東京、大阪、", "、", {"東京", "大阪", ""}},
    };
    for (const auto& c : cases) {
        HStringArray list;
        // A leftover entry shows that SplitString empties the list before filling it.
        list.Append("stale", 5);
        SplitString(HBasicString<>(c.text), c.separator, list);
        std::vector<std::string> pieces;
        for (int i = 0; i < list.GetSize(); ++i)
            pieces.emplace_back(list.GetAt(i).GetText());
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

TEST(TextCuttingTest, CollapseBlanksAndQuoteText)
{
    // A leading run shrinks to one blank while a trailing run vanishes. Tabs are not blanks here,
    // and a blank after a tab is kept.
    struct {
        const char* text;
        const char* collapsed;
    } blanks[] = {
        {"  a   b  ", " a b"}, {"a b", "a b"}, {"   ", ""}, {"a\t\t b", "a\t\t b"}, {"", ""},
    };
    for (const auto& c : blanks) {
        // CollapseBlanks appends to what out holds, so the bracket must survive; QuoteText below
        // replaces the old content.
        HBasicString<> out("[");
        CollapseBlanks(HBasicString<>(c.text), out);
        EXPECT_EQ(std::string(out.GetText()), std::string("[") + c.collapsed) << c.text;
    }
    // The mark goes before each line, and a line feed at the very end opens no further line:
    // "one\ntwo\n" gets two marks, not three. A null text counts as empty.
    struct {
        const char* text;
        const char* quoted;
    } quotes[] = {
        {"one\ntwo\n", "> one\n> two\n"},
        {"one\ntwo", "> one\n> two"},
        {"\n\n", "> \n> \n"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : quotes) {
        HBasicString<> out("old");
        QuoteText(c.text, out);
        EXPECT_STREQ(out.GetText(), c.quoted);
    }
}

}  // namespace
