// HRegex over UTF-8 text: compile flags, searches with byte offsets and
// pointers, and literal replacement including empty matches.
#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "HexText.h"
#include "PythonReference.h"
#include "TXTools/strings/HRegex.h"

namespace {

// Runs HRegex through compiling, searching and replacing, mostly from tables of patterns and
// texts. Search takes a plain C string and answers with pointers into it, whereas FindFrom and
// FindNext work on an ICU UText and answer with byte offsets; this wrapper opens that UText and
// closes it again. The UText refers to the caller's characters without copying them, so they must
// outlive the wrapper. FindFrom sets the text, FindNext goes on after the last match, and
// GetMatchRange reads that match again.
struct HWrappedText {
    explicit HWrappedText(const char* text)
    {
        UErrorCode status = U_ZERO_ERROR;
        wrapped = utext_openUTF8(nullptr, text, -1, &status);
    }
    ~HWrappedText() { utext_close(wrapped); }
    UText* wrapped;
};

} // namespace

TEST(HRegex, CompileFailureLeavesTheObjectEmpty)
{
    HRegex regex("abc");
    EXPECT_EQ(regex.Search("xabc", nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(regex.Compile("(ab", false, false, false), 0);
    // The same search found a match before. A failed Compile therefore drops the earlier pattern
    // instead of keeping it, and a null pattern counts as a failure too.
    EXPECT_EQ(regex.Search("xabc", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(regex.Compile(nullptr, false, false, false), 0);
    HRegex broken("[a-");
    EXPECT_EQ(broken.Search("a-", nullptr, nullptr, nullptr), 0);
    HBasicString<> out("old", -1);
    // Without a usable pattern the text is still copied to the output and replaces "old", with a
    // count of 0.
    EXPECT_EQ(broken.ReplaceAll("abc", "x", out), 0);
    EXPECT_EQ(std::string(out.GetText()), "abc");
}

TEST(HRegex, CompileFlags)
{
    // The three flags stand in the order in which Compile takes them. Without multiLine, ^ and $
    // hold only at the ends of the whole text, so "^b$" misses the middle line. The last row shows
    // that ignoring case does not make half-width and full-width katakana equal.
    const struct {
        const char* pattern;
        bool caseSensitive;
        bool multiLine;
        bool dotAll;
        const char* text;
        int found;
    } kCases[] = {
        {"abc", false, false, false, "xABCx", 1},
        {"abc", true, false, false, "xABCx", 0},
        {"abc", true, false, false, "xabcx", 1},
        {"^b$", false, false, false, "a\nb\nc", 0},
        {"^b$", false, true, false, "a\nb\nc", 1},
        {"a.b", false, false, false, "a\nb", 0},
        {"a.b", false, false, true, "a\nb", 1},
        {"ｶﾀｶﾅ", false, false, false, "全角カタカナ", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        HRegex regex;
        ASSERT_EQ(regex.Compile(c.pattern, c.caseSensitive, c.multiLine, c.dotAll), 1);
        EXPECT_EQ(regex.Search(c.text, c.text, nullptr, nullptr), c.found);
    }
}

TEST(HRegex, SearchReturnsPointersIntoTheText)
{
    const char text[] = "日本語で12個";
    HRegex regex("\\d\\d");
    const char* begin = nullptr;
    const char* end = nullptr;
    ASSERT_EQ(regex.Search(text, text, &begin, &end), 1);
    // Four characters of three bytes each come before the digits, so the match covers bytes 12 to
    // 14.
    EXPECT_EQ(begin, text + 12);
    EXPECT_EQ(end, text + 14);
}

TEST(HRegex, SearchFromInsideACharacterStartsAtTheNextOne)
{
    const char text[] = "日本語";
    HRegex regex(".");
    const char* begin = nullptr;
    const char* end = nullptr;
    // Offset 1 is inside 日, which fills bytes 0..2, so the search begins at 3 and "." takes all of
    // 本, 3..6.
    ASSERT_EQ(regex.Search(text, text + 1, &begin, &end), 1);
    EXPECT_EQ(begin, text + 3);
    EXPECT_EQ(end, text + 6);
    ASSERT_EQ(regex.Search(text, nullptr, &begin, nullptr), 1);
    EXPECT_EQ(begin, text);
    // Offset 8 is inside the last character. The next boundary is the end of the text, where "."
    // has nothing to match.
    EXPECT_EQ(regex.Search(text, text + 8, &begin, nullptr), 0);
    EXPECT_EQ(regex.Search("", nullptr, &begin, nullptr), 0);
    EXPECT_EQ(regex.Search(nullptr, nullptr, &begin, nullptr), 0);
}

TEST(HRegex, FindFromAndFindNextReportByteOffsets)
{
    HWrappedText text("日本と日本");
    HRegex regex("日本");
    int32_t start = -1;
    int32_t end = -1;
    // Offset 3 is already past the start of the first 日本, so the match is the second one: three
    // characters, nine bytes in.
    ASSERT_EQ(regex.FindFrom(text.wrapped, 3, &start, &end), 1);
    EXPECT_EQ(start, 9);
    EXPECT_EQ(end, 15);
    ASSERT_EQ(regex.FindFrom(text.wrapped, 0, &start, &end), 1);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 6);
    ASSERT_EQ(regex.FindNext(&start, nullptr), 1);
    EXPECT_EQ(start, 9);
    // Reads the end of the match that FindNext has just found, without moving on. Either pointer
    // may be null when the caller doesn't want that value.
    EXPECT_EQ(regex.GetMatchRange(nullptr, &end), 1);
    EXPECT_EQ(end, 15);
    EXPECT_EQ(regex.FindNext(&start, &end), 0);
}

TEST(HRegex, FindNextWithoutTextFindsNothing)
{
    // "x*" matches even an empty text, so an answer of 0 can only come from there being no text to
    // search.
    HRegex regex("x*");
    int32_t start = -1;
    EXPECT_EQ(regex.FindNext(&start, nullptr), 0);
    EXPECT_EQ(regex.GetMatchRange(&start, nullptr), 0);
}

TEST(HRegex, ReplaceAllReplacesLiterally)
{
    // For "x*" over "axxb" the matches are the empty one at 0, "xx" at 1..3 and an empty one at 3
    // before the b. That makes three dashes, "-a--b", and the empty match at the end, 4, is not
    // replaced. A null replacement deletes the matches.
    const struct {
        const char* pattern;
        const char* text;
        const char* replacement;
        const char* result;
        int count;
    } kCases[] = {
        {"a", "banana", "x", "bxnxnx", 3},
        {"x*", "abc", "-", "-a-b-c", 3},         // before every character, not after the last
        {"x*", "日本", "-", "-日-本", 2},        // empty matches step whole characters
        {"x*", "axxb", "-", "-a--b", 3},
        {"a", "banana", nullptr, "bnn", 3},
        {"(b)", "abc", "$1\\", "a$1\\c", 1},     // no group references
        {"$", "abc", "X", "abc", 0},             // a match at the very end is not replaced
        {"z", "abc", "X", "abc", 0},
        {"本", "日本語本", "ほん", "日ほん語ほん", 2},
        {"a", "", "x", "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        HRegex regex(c.pattern);
        HBasicString<> out("previous", -1);
        EXPECT_EQ(regex.ReplaceAll(c.text, c.replacement, out), c.count);
        EXPECT_EQ(std::string(out.GetText(), out.GetLength()), c.result);
    }
    HRegex regex("a");
    HBasicString<> out("previous", -1);
    EXPECT_EQ(regex.ReplaceAll(nullptr, "x", out), 0);
    EXPECT_EQ(out.GetLength(), 0);
}

// Empty matches over malformed UTF-8 step exactly as far as the matcher does
// (a cut or stray sequence is one character of its own bytes), so no text is
// repeated or skipped.
TEST(HRegex, ReplaceAllOverMalformedText)
{
    // The count equals the number of steps the matcher takes. E3 81 before an a is one cut
    // sequence and gets one dash, while ED A0 80, an encoded surrogate, counts as three single
    // bytes. CodePointCursor treats those same three bytes as one character, so it can't be used
    // to predict these steps.
    const struct {
        const char* text;
        const char* result;
        int count;
    } kCases[] = {
        {"a\xE3", "-a-\xE3", 2},
        {"\xE3" "a", "-\xE3-a", 2},
        {"\xE3\x81" "a", "-\xE3\x81-a", 2},
        {"\x81\x81", "-\x81-\x81", 2},
        {"\xF0\x9F\x98" "b\xE6\x97\xA5", "-\xF0\x9F\x98-b-\xE6\x97\xA5", 3},
        {"\xED\xA0\x80", "-\xED-\xA0-\x80", 3},
    };
    HRegex regex("x*");
    for (const auto& c : kCases) {
        HBasicString<> out;
        EXPECT_EQ(regex.ReplaceAll(c.text, "-", out), c.count) << c.result;
        EXPECT_EQ(std::string(out.GetText(), out.GetLength()), c.result);
    }
}

// Property: replacing every empty match by nothing gives the text back, for
// any bytes at all.
TEST(HRegex, ReplaceAllWithNothingKeepsAnyText)
{
    // "x{0}" matches the empty string at every position and nothing else, so the result depends
    // only on how text between matches is copied.
    HRegex regex("x{0}");
    std::string cut(400, '\xE3');
    HBasicString<> out;
    regex.ReplaceAll(cut.c_str(), "", out);
    EXPECT_EQ(std::string(out.GetText(), out.GetLength()), cut);

    // The fixed seed repeats the same texts on every run, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // The values run from 1 to 255. Zero is left out because ReplaceAll receives a C string
        // and would stop there, making the comparison fail.
        for (int i = 1 + int(random() % 12); i > 0; --i)
            text += char(1 + random() % 255);
        regex.ReplaceAll(text.c_str(), "", out);
        ASSERT_EQ(std::string(out.GetText(), out.GetLength()), text);
    }
}

// Reference: Python's re module on valid UTF-8 (see the script for the one
// rule in which ours differs from re.sub: no replacement at the very end).
TEST(HRegex, ReplaceAllAgreesWithPython)
{
    const struct {
        const char* pattern;
        const char* text;
        const char* replacement;
    } kCases[] = {
        {"a", "banana", "x"},
        {"x*", "abc", "-"},
        {"x*", "xax", "-"},
        {"x*", "abxd", "-"},
        {"x*", "日本語", "-"},
        {"x*", "😀é", ""},
        {"\\b", "ab cd", "|"},
        {"(?=b)", "abab", "^"},
        {"[0-9]+", "a1b22c333", "#"},
        {"本", "日本語本", "ほん"},
        {"B", "abcABC", "_"},
        {"\\s*", "a b  c", "."},
        {"$", "abc", "X"},
        {"^", "abc", "X"},
        {"a|", "bab", "-"},
        {".", "カタカナ", "\\1"},
    };
    // All cases are gathered into one input so that the script runs once. Each line has five
    // fields separated by tabs: pattern, text, replacement, our result and our count. Hex keeps
    // tabs, line breaks and non-ASCII bytes in the first four from upsetting that layout.
    std::string input;
    for (const auto& c : kCases) {
        HRegex regex(c.pattern);
        HBasicString<> out;
        const int count = regex.ReplaceAll(c.text, c.replacement, out);
        input += ToHex(c.pattern) + "\t" + ToHex(c.text) + "\t" + ToHex(c.replacement) + "\t" +
                 ToHex(out.GetText(), size_t(out.GetLength())) + "\t" + std::to_string(count) + "\n";
    }
    // The number of cases is part of the expected answer, so a script that skipped some lines
    // would fail the test too.
    EXPECT_EQ(RunPythonReference("regex_replace_reference.py", input),
              "checked " + std::to_string(std::size(kCases)) + "\n");
}

// A pattern that backtracks without end (a user's typing) gives up as no
// match in about two seconds instead of holding the request.
TEST(HRegex, APatternThatBacktracksWithoutEndFailsAsNoMatch)
{
    HRegex regex;
    ASSERT_EQ(regex.Compile("(a+)+$", true, false, false), 1);
    // The 40 letters can be divided among the groups in 2^39 ways, and the final "!" makes each of
    // them fail, so trying them all would not end in any useful time.
    const std::string text = std::string(40, 'a') + "!";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(regex.Search(text.c_str(), nullptr, nullptr, nullptr), 0);
    // The bound is far above the expected two seconds, so a slow machine does not fail the test;
    // it only shows that the search gives up.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}
