// The regular expression object against Python's re (fixtures/
// regex_reference.py) for patterns where ICU and Python agree and no match
// is empty (the two differ at the text's end there), and the object's own
// rules: a failed compile forgets the old pattern, replacements are literal.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "HexText.h"
#include "PythonReference.h"
#include "ScriptTestHost.h"
#include "script/HRegexObject.h"

namespace {

// Undoes ToHex on the script's answers. The bound i + 1 < size() also holds for an empty text,
// where size() - 1 would wrap around, and it ignores a single digit left at the end.
std::string Unhex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(HRegexObjectTest, MatchAndReplaceAgreeWithPython)
{
    ScriptTestHost host;
    // Matching is greedy and goes on after each match: \d{2,3} turns 1 12 1234 12345 into 1 N N4
    // NN. The replacement $1 \2 must come out as written, not as groups.
    const struct {
        const char* pattern;
        bool ignoreCase;
        const char* text;
        const char* replacement;
    } cases[] = {
        {"[0-9]+", false, "a1b22c333", "#"},
        {"abc", true, "xABCyabc", "-"},
        {"(\\w+)@(\\w+)\\.com", false, "mail bob@example.com now", "$1 \\2"},
        {"あ+", false, "ああいあ", "ア"},
        {"\\s+", false, "a \t b\n\nc", " "},
        {"[^\\x00-\\x7F]", false, "aé😀b", "?"},
        {"^a", false, "aaa", "b"},
        {"colou?r", true, "COLOR colour", "hue"},
        {"z", false, "none here", "x"},
        {"\\d{2,3}", false, "1 12 1234 12345", "N"},
    };
    std::string input;
    // Fields are sent as hex because some texts hold tabs and line feeds, which would otherwise
    // break the tab-separated lines.
    for (const auto& c : cases)
        input += ToHex(c.pattern) + "\t" + ToHex(c.ignoreCase ? "i" : "") + "\t" + ToHex(c.text) + "\t" + ToHex(c.replacement) + "\n";
    std::istringstream answers(RunPythonReference("regex_reference.py", input));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string line;
        // Answers come in the order of the cases, so exactly one line is read per case.
        ASSERT_TRUE(std::getline(answers, line));
        // The first field is the first match in hex, or - for none, which no hex text can equal.
        std::string first = line.substr(0, line.find('\t'));
        std::string replaced = Unhex(line.substr(line.find('\t') + 1));
        HRegexObject regex;
        HValue flag;
        // The second argument works the other way round from the table's flag: 0 ignores case, 1
        // respects it.
        ASSERT_EQ(CallMethod(regex, "Compile", {TextArg(c.pattern), flag.SetInt(c.ignoreCase ? 0 : 1)})->GetInt(), 1);
        const HValue* match = CallMethod(regex, "Match", {TextArg(c.text)});
        // The tag is checked as well, since a match of no characters is a kString value and must
        // not pass for no match.
        if (first == "-")
            EXPECT_TRUE(match->IsEmpty() && match->GetTag() == HValue::kEmpty);
        else
            EXPECT_EQ(std::string(match->GetText()), Unhex(first));
        EXPECT_EQ(std::string(CallMethod(regex, "Replace", {TextArg(c.text), TextArg(c.replacement)})->GetText()), replaced);
    }
}

TEST(HRegexObjectTest, FailedCompileForgetsTheEarlierPattern)
{
    ScriptTestHost host;
    HRegexObject regex;
    ASSERT_EQ(CallMethod(regex, "Compile", {TextArg("b")})->GetInt(), 1);
    EXPECT_TRUE(CallMethod(regex, "Compile", {TextArg("(b")})->IsEmpty());
    // Had the pattern b survived the failed compile, this would give axc.
    EXPECT_STREQ(CallMethod(regex, "Replace", {TextArg("abc"), TextArg("x")})->GetText(), "abc");
    EXPECT_TRUE(CallMethod(regex, "Match", {TextArg("abc")})->IsEmpty());
    EXPECT_TRUE(CallMethod(regex, "Compile", {})->IsEmpty());
}

TEST(HRegexObjectTest, EmptyMatchesAndMissingArguments)
{
    ScriptTestHost host;
    HRegexObject regex;
    // Before any Compile, Match finds nothing and Replace hands its text back unchanged.
    EXPECT_TRUE(CallMethod(regex, "Match", {TextArg("abc")})->IsEmpty());
    EXPECT_STREQ(CallMethod(regex, "Replace", {TextArg("abc"), TextArg("x")})->GetText(), "abc");
    ASSERT_EQ(CallMethod(regex, "Compile", {TextArg("x*")})->GetInt(), 1);
    // x* matches nothing before a and again before b, but is not tried at the end of the text,
    // where Python would add a third dash.
    EXPECT_STREQ(CallMethod(regex, "Replace", {TextArg("ab"), TextArg("-")})->GetText(), "-a-b");
    const HValue* empty = CallMethod(regex, "Match", {TextArg("ab")});
    EXPECT_EQ(empty->GetTag(), HValue::kString);
    // For an empty text the start is already the end, so there is no match at all, unlike the
    // empty string found in ab.
    EXPECT_TRUE(CallMethod(regex, "Match", {TextArg("")})->GetTag() == HValue::kEmpty);
    EXPECT_TRUE(CallMethod(regex, "Replace", {TextArg("ab")})->GetTag() == HValue::kEmpty);
    EXPECT_TRUE(CallMethod(regex, "NoSuchMethod", {TextArg("ab")})->GetTag() == HValue::kEmpty);
}

} // namespace
