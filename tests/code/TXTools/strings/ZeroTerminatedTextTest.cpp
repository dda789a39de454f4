// Tests of the zero-terminated text helpers: null safety, ASCII-only folding,
// the line-break allowances of the prefix and suffix tests, path parts,
// formatted length and the reverse searches over UTF-8 characters.
#include "TXTools/strings/ZeroTerminatedText.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "TXTools/process/HException.h"

namespace {

// Index of a found pointer in text, -1 for null.
int IndexIn(const char* text, const char* found) { return found == nullptr ? -1 : static_cast<int>(found - text); }

TEST(ZeroTerminatedText, StrChr)
{
    const char* text = "abcAé";  // é is C3 A9
    const struct {
        const char* text;
        int c;
        int expected, expectedNoCase;
    } cases[] = {
        {text, 'b', 1, 1},   {text, 'a', 0, 0},    {text, 'A', 3, 0},  {text, 'z', -1, -1},
        {text, 0, -1, -1},   {text, 0xC3, 4, 4},   {text, 0xA9, 5, 5}, {text, static_cast<char>(0xC3), -1, -1},
        {text, 0x1C3, -1, -1}, {nullptr, 'a', -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IndexIn(c.text, StrChr(c.text, c.c)), c.expected) << c.c;
        EXPECT_EQ(IndexIn(c.text, StrChrNoCase(c.text, c.c)), c.expectedNoCase) << c.c;
    }
}

TEST(ZeroTerminatedText, SubstringSearch)
{
    const struct {
        const char* text;
        const char* pattern;
        int length;
        bool noCase;
        int expected;
    } cases[] = {
        {"aab", "ab", -1, true, 1},      // the position right after a failed partial match is tested
        {"aab", "ab", -1, false, 1},
        {"xAAB", "ab", -1, true, 2},
        {"xAAB", "ab", -1, false, -1},
        {"abc", "abcd", -1, false, -1},  // the text ends before the pattern
        {"abcabd", "abdx", 3, false, 3}, // only length bytes of the pattern
        {"abc", "", -1, false, -1},
        {"abc", "b", 0, false, -1},
        {"", "a", -1, false, -1},
        {"ÄÖ", "ö", -1, true, -1},       // no folding outside ASCII
        {"ab\0cd", "b\0c", 3, false, -1}, // a zero in the pattern never matches
        {nullptr, "a", -1, false, -1},
        {"abc", nullptr, -1, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexIn(c.text, FindTextEx(c.text, c.pattern, c.length, c.noCase)), c.expected)
            << (c.text ? c.text : "(null)") << " / " << (c.pattern ? c.pattern : "(null)");

    const char* text = "xyzAB";
    EXPECT_EQ(IndexIn(text, StrStrNoCase(text, "ab")), 3);
    EXPECT_EQ(IndexIn(text, StrStr(text, "AB")), 3);
    EXPECT_EQ(StrStr(text, "ab"), nullptr);
    EXPECT_EQ(StrStr(text, ""), nullptr);
    EXPECT_EQ(StrStr(nullptr, "a"), nullptr);
    EXPECT_EQ(IndexIn(text, StrNStr(text, "ABC", 2)), 3);
    EXPECT_EQ(StrStr(text, text), text);
    EXPECT_EQ(FindTextEx(text, text, 2, true), text);
}

TEST(ZeroTerminatedText, CaseInsensitiveComparison)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"ABC", "abd", -1}, {"abc", "ABC", 0},  {nullptr, "", 0},  {"", nullptr, 0},   {nullptr, nullptr, 0},
        {nullptr, "a", -1}, {"a", nullptr, 1},  {"ab", "a", 1},    {"a", "ab", -1},    {"[", "a", -1},
        {"é", "É", 1},      {"z", "\xC3", -1},  {"Name", "NAME", 0},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases)
        EXPECT_EQ(sign(StrICmp(c.a, c.b)), c.sign) << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    EXPECT_EQ(StrICmp(nullptr, "B"), -'b');  // minus the first folded byte
    EXPECT_EQ(StrICmp("B", nullptr), 'b');
    EXPECT_EQ(StrICmp("abc", "ABD"), 'c' - 'd');
    EXPECT_EQ(StrICmp("[", "A"), '[' - 'a');  // folded before subtracting

    EXPECT_EQ(StrNICmp("ABCx", "abcy", 3), 0);
    EXPECT_LT(StrNICmp("ABCx", "abcy", 4), 0);
    EXPECT_EQ(StrNICmp("ab", "ab", 10), 0);  // stops after the zero byte
    EXPECT_GT(StrNICmp("ab", "a", 10), 0);
    EXPECT_EQ(StrNICmp("x", "y", 0), 0);
}

TEST(ZeroTerminatedText, StartsWithNoCase)
{
    const struct {
        const char* text;
        const char* prefix;
        bool skip, expected;
    } cases[] = {
        {"\r\nHello world", "hello", true, true},
        {"\r\nHello world", "hello", false, false},
        {"\n\n\rHELLO", "hello", true, true},
        {"Hello", "hello world", false, false},
        {"Hello", "", false, true},
        {"Hello", nullptr, true, true},
        {nullptr, "a", true, false},
        {nullptr, nullptr, true, false},
        {nullptr, "", false, true},
        {nullptr, "a", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartsWithNoCase(c.text, c.prefix, c.skip), c.expected)
            << (c.text ? c.text : "(null)") << " / " << (c.prefix ? c.prefix : "(null)") << " / " << c.skip;
}

TEST(ZeroTerminatedText, EndsWithNoCase)
{
    const struct {
        const char* text;
        const char* suffix;
        bool allow, expected;
    } cases[] = {
        {"report.TXT\r\n", "txt", true, true},
        {"report.TXT\r\n", "txt", false, false},
        {"report.txt", ".TXT", false, true},
        {"txt.txt.doc", "txt", false, false},
        {"txtxtxt", "txt", false, true},  // overlapping occurrences: the last one is tested
        {"abc\r\nx", "abc", true, false},
        {"abc", "", true, false},
        {"abc", nullptr, true, false},
        {nullptr, "abc", true, false},
        {"bc", "abc", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndsWithNoCase(c.text, c.suffix, c.allow), c.expected)
            << (c.text ? c.text : "(null)") << " / " << (c.suffix ? c.suffix : "(null)") << " / " << c.allow;
}

TEST(ZeroTerminatedText, SkipNewlines)
{
    const char* text = "\r\n\n x";
    EXPECT_EQ(SkipNewlines(text), text + 3);
    EXPECT_EQ(SkipNewlines(nullptr), nullptr);
    EXPECT_EQ(SkipNewlines(""), std::string(""));
}

TEST(ZeroTerminatedText, PathSeparators)
{
    const char* path = "a\\b/c";
    EXPECT_EQ(IndexIn(path, FindPathSeparator(path)), 1);
    EXPECT_EQ(FindPathSeparator("abc"), nullptr);
    EXPECT_EQ(FindPathSeparator(nullptr), nullptr);
    EXPECT_EQ(IndexIn(path, FindLastPathSeparator(path, nullptr)), 3);
    EXPECT_EQ(IndexIn(path, FindLastPathSeparator(path, path + 3)), 1);
    EXPECT_EQ(FindLastPathSeparator(path, path + 1), nullptr);
    EXPECT_EQ(FindLastPathSeparator("", nullptr), nullptr);
    EXPECT_EQ(FindLastPathSeparator(nullptr, nullptr), nullptr);

    const struct {
        const char* path;
        const char* part;
    } cases[] = {
        {"/usr/lib/file.txt", "file.txt"}, {"dir/sub/", "sub/"}, {"C:\\x\\y\\", "y\\"}, {"name", "name"},
        {"dir/", "dir/"},                  {"/", "/"},           {"a/", "a/"},           {"", ""},
        {"/name", "name"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FindFileNamePart(c.path), c.part) << c.path;
    EXPECT_EQ(FindFileNamePart(nullptr), nullptr);
}

int FormatLength(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = FormatLengthV(format, args);
    va_end(args);
    return length;
}

TEST(ZeroTerminatedText, FormatLength)
{
    EXPECT_EQ(FormatLength("%d", 12345), 5);
    EXPECT_EQ(FormatLength(""), 0);
    EXPECT_EQ(FormatLength("%s=%s", "key", "日本"), 10);
    EXPECT_EQ(FormatLength("%5.1f|%-4s|", 3.14159, "a"), 11);
    // A wide character that the C locale cannot write makes the format unusable.
    try {
        FormatLength("%lc", static_cast<wint_t>(0x3042));
        FAIL() << "no exception";
    } catch (const HInvalidArgumentException& e) {
        EXPECT_EQ(e.GetSourceFile(), nullptr);
    }
}

TEST(ZeroTerminatedText, ReverseFind)
{
    // "aあa" : a at 0, あ (E3 81 82) at 1..3, a at 4
    const char* utf8 = "a\xE3\x81\x82" "a";
    const struct {
        const char* text;
        int start, length;
        const char* pattern;
        int patternLength;
        bool noCase;
        int utf8Result, byteResult;
    } cases[] = {
        {"abcabc", -1, -1, "abc", -1, false, 3, 3},
        {"abcabc", 4, -1, "abc", -1, false, 3, 3},  // may run past start
        {"abcabc", 3, -1, "abc", -1, false, 0, 0},
        {"abcabc", 0, -1, "abc", -1, false, -1, -1},
        {"abcabc", 7, -1, "abc", -1, false, -1, -1},
        {"abcabc", 6, -1, "ABC", -1, true, 3, 3},
        {"abcabc", 6, -1, "ABC", -1, false, -1, -1},
        {"abcabc", -1, 5, "abc", -1, false, 0, 0},  // must fit the length
        {"abcabc", -1, -1, "cx", 1, false, 5, 5},
        {"abcabc", -1, -1, "", -1, false, -1, -1},
        {"", -1, -1, "a", -1, false, -1, -1},
        {utf8, -1, -1, "\x82", -1, false, -1, 3},   // a continuation byte is never a UTF-8 start
        {utf8, 3, -1, "\xE3\x81\x82", -1, false, 1, 1},
        {utf8, 4, -1, "a", -1, false, 0, 0},
        {utf8, -1, -1, "a", -1, false, 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReverseFindUTF8(c.text, c.start, c.length, c.pattern, c.patternLength, c.noCase), c.utf8Result)
            << c.text << " / " << c.pattern << " from " << c.start;
        EXPECT_EQ(ReverseFindBytes(c.text, c.start, c.length, c.pattern, c.patternLength, c.noCase), c.byteResult)
            << c.text << " / " << c.pattern << " from " << c.start;
    }
    EXPECT_EQ(ReverseFindUTF8(nullptr, -1, -1, "a", -1, false), -1);
    EXPECT_EQ(ReverseFindBytes("a", -1, -1, nullptr, -1, false), -1);
}

TEST(ZeroTerminatedText, FindLastChar)
{
    const char* text = "a/b\xE3\x81\x82/c";  // / at 1 and 6
    EXPECT_EQ(IndexIn(text, FindLastChar(text, '/', -1)), 6);
    EXPECT_EQ(IndexIn(text, FindLastChar(text, '/', 6)), 1);
    EXPECT_EQ(IndexIn(text, FindLastChar(text, 0xE3, -1)), 3);
    EXPECT_EQ(FindLastChar(text, 0x81, -1), nullptr);  // inside a character
    EXPECT_EQ(FindLastChar(text, 'z', -1), nullptr);
    EXPECT_EQ(FindLastChar("", '/', -1), nullptr);
    EXPECT_EQ(FindLastChar(nullptr, '/', -1), nullptr);
}

}  // namespace
