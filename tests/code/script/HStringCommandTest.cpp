// Edge cases of the String and Math objects that the fixture pages do not
// reach: resource keys that hold printf directives, file names cut to the
// download limit, malformed UTF-8, and indexes outside the text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "NodeReference.h"
#include "ScriptTestHost.h"
#include "script/HMathCommand.h"
#include "script/HStringCommand.h"
#include "script/TextEscapes.h"

namespace {

// Script methods are reached by name through CallMethod, with a host created first in the test,
// while FormatResourceKey, ShortenFileName and CleanFileName are called directly. ResourceHost
// answers every lookup with the same text and records the key, so a test can see what the host was
// asked for. Where a method also reports through a named parameter, the test reads that back from
// the host after the call. The escape test hands its output to node for an independent reading,
// and the Rand tests check form and spread because the value differs from call to call.
class ResourceHost : public ScriptTestHost {
public:
    HBasicString<> GetResourceText(const char* key) override
    {
        // The vector holds std::string, so the key is copied and stays readable after the caller's
        // buffer is gone.
        m_keys.push_back(key);
        return HBasicString<>("text");
    }
    std::vector<std::string> m_keys;
};

TEST(HStringCommandTest, ResourceKeysFormatOnlyOneIntegerConversion)
{
    // Only the first integer conversion takes the number: 255 turns "%x.%d" into "ff.%d".
    // Directives such as %s and %n must stay as text, because printf would take a pointer for them
    // that was never passed. An oversized width or run of flags is also left as it stands.
    const struct {
        const char* key;
        int number;
        const char* expected;
    } cases[] = {
        {"Msg.Item%d", 7, "Msg.Item7"},
        {"Msg.Item%03d", 7, "Msg.Item007"},
        {"Msg.Item%ld", -2, "Msg.Item-2"},
        {"Msg.Item%x.%d", 255, "Msg.Itemff.%d"},
        {"Msg.%s.%n.%p", 1, "Msg.%s.%n.%p"},
        {"Msg.100%%", 1, "Msg.100%"},
        {"Msg.%", 1, "Msg.%"},
        {"Msg.%99999999999d", 1, "Msg.%99999999999d"},
        {"Msg.%-----------------------------d", 1, "Msg.%-----------------------------d"},
        {"Msg.%-05d", 3, "Msg.3    "},
        {"Plain.Key", 1, "Plain.Key"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FormatResourceKey(c.key, c.number).GetText(), c.expected) << c.key;
}

TEST(HStringCommandTest, GetResourceAsksTheHostWithTheFormattedKey)
{
    ResourceHost host;
    HStringCommand string;
    // With no number given, %d is filled with 1, which makes the recorded key "A.B1". The next
    // call spells the method in lower case, so names must match without regard to case.
    EXPECT_STREQ(CallMethod(string, "GetResource", {TextArg("A.B%d")})->GetText(), "text");
    EXPECT_STREQ(CallMethod(string, "getresource", {TextArg("A.%s"), IntArg(3)})->GetText(), "text");
    EXPECT_EQ(host.m_keys, (std::vector<std::string>{"A.B1", "A.%s"}));
}

TEST(HStringCommandTest, FileNamesAreCutToTheLimitKeepingTheExtension)
{
    // The limit covers the whole name, extension included, and the expected values fit UTF-16
    // units: one emoji counts 2, so "😀.txt" is 6 and a second emoji would make 8, over the limit
    // of 7. A character is dropped whole rather than split. An extension too long for the limit is
    // not kept: "ab.cdefghij" at 5 loses its dot and becomes "abcde".
    const struct {
        std::string name;
        int limit;
        std::string expected;
    } cases[] = {
        {"short.txt", 200, "short.txt"},
        {"abcdefgh.txt", 8, "abcd.txt"},
        {"abcdefgh", 5, "abcde"},
        {"abcdefgh.", 5, "abcde"},
        {"ab.cdefghij", 5, "abcde"},
        {"あいうえお.pdf", 6, "あい.pdf"},
        {"😀😀😀.txt", 7, "😀.txt"},
        {"😀😀😀", 3, "😀"},
    };
    for (const auto& c : cases) {
        // ShortenFileName changes its argument in place, so each case works on a fresh copy.
        HBasicString<> name(c.name.c_str());
        ShortenFileName(name, c.limit);
        EXPECT_STREQ(name.GetText(), c.expected.c_str()) << c.name;
    }
}

TEST(HStringCommandTest, CleanFileNameIsSafeInAUrlPath)
{
    // Separators, quotes, question marks and control characters become "_", while "#" and "%" are
    // percent-encoded. With encode set, the underscore is encoded too, so a slash ends up as %5F,
    // and a space becomes "+". Only the last dot stays literal, to keep the extension.
    const struct {
        const char* name;
        bool encode;
        const char* expected;
    } cases[] = {
        {"a/b\\c#1?\"%.txt", false, "a_b_c%231__%25.txt"},
        {"tab\there.txt", false, "tab_here.txt"},
        {"報告 書.v1.txt", true, "%E5%A0%B1%E5%91%8A+%E6%9B%B8%2Ev1.txt"},
        {"../../etc/passwd", true, "%2E%2E%5F%2E.%5Fetc%5Fpasswd"},
    };
    for (const auto& c : cases) {
        HBasicString<> name(c.name);
        CleanFileName(name, c.encode, 200);
        EXPECT_STREQ(name.GetText(), c.expected) << c.name;
    }
}

TEST(HStringCommandTest, IndexesOutsideTheTextReadNothingOutside)
{
    ScriptTestHost host;
    HStringCommand string;
    // A negative start counts as 0, and "..." marks that text was left out after the two
    // characters.
    EXPECT_STREQ(CallMethod(string, "StrMid", {TextArg("abc"), IntArg(-5), IntArg(2)})->GetText(), "ab...");
    EXPECT_EQ(CallMethod(string, "StrMidLong", {TextArg("12"), IntArg(-1)})->GetInt(), 0);
    EXPECT_EQ(CallMethod(string, "StrMidLong", {TextArg("12"), IntArg(2)})->GetInt(), 0);
    // Indexes count bytes here: 2 is the last byte of the three-byte character, not a digit, so
    // the answer is 0. The literal is split because "\x82" followed by 99 would be read as one
    // longer hex escape.
    EXPECT_EQ(CallMethod(string, "StrMidLong", {TextArg("\xE3\x81\x82" "99"), IntArg(2)})->GetInt(), 0);
    EXPECT_EQ(CallMethod(string, "StrMidLong", {TextArg(" +99x"), IntArg(0)})->GetInt(), 99);
    EXPECT_EQ(CallMethod(string, "CompareNoCase", {TextArg("abc"), TextArg("ABD"), IntArg(2)})->GetInt(), 0);
    EXPECT_EQ(CallMethod(string, "CompareNoCase", {TextArg("b"), TextArg("a")})->GetInt(), 1);
    // The result is the distance between the first differing letters, 'a' - 'c' = -2, not just a
    // sign.
    EXPECT_EQ(CallMethod(string, "CompareNoCase", {TextArg("a"), TextArg("c")})->GetInt(), -2);
}

TEST(HStringCommandTest, MalformedUtf8GivesNoReferences)
{
    ScriptTestHost host;
    HStringCommand string;
    // The second argument names a parameter on the host that receives the success flag; 0 there
    // tells a failure from a text that is really empty.
    const HValue* result = CallMethod(string, "UTF8ToNCR", {TextArg("a\xFF"), TextArg("ok")});
    EXPECT_STREQ(result->GetText(), "");
    EXPECT_EQ(host.Parameter("ok")->GetInt(), 0);
    EXPECT_STREQ(CallMethod(string, "UTF8ToNCR", {TextArg("\xEF\xBB\xBF" "A")})->GetText(), "&#x41;");
}

// The method's simpler escape also writes "<" as an escape: node reads each
// literal back as the text, CRs included, and none holds a "<".
TEST(HStringCommandTest, EscapeJavaScriptStringLeavesNoLessThanSign)
{
    ScriptTestHost host;
    HStringCommand string;
    std::vector<std::string> escaped;
    for (const std::string& text : kScriptBreakouts) {
        const HValue* result = CallMethod(string, "EscapeJavaScriptString", {TextArg(text)});
        escaped.emplace_back(result->GetText());
        EXPECT_EQ(escaped.back().find('<'), std::string::npos) << escaped.back();
    }
    // This relies on "</script>" staying the first entry of kScriptBreakouts.
    EXPECT_EQ(escaped[0], "\\x3C/script>");
    // The skip comes after the checks that need no node, so those run on every machine.
    if (NodeProgram().empty())
        GTEST_SKIP() << "node is not installed";
    const auto answers = EvaluateInNode(escaped);
    ASSERT_TRUE(answers.has_value());
    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(answers->size(), kScriptBreakouts.size());
    for (size_t i = 0; i < kScriptBreakouts.size(); ++i)
        EXPECT_EQ((*answers)[i], kScriptBreakouts[i]) << escaped[i];
}

TEST(HStringCommandTest, RandIsSixteenHexDigits)
{
    ScriptTestHost host;
    HStringCommand string;
    std::string text = CallMethod(string, "Rand", {})->GetText();
    ASSERT_EQ(text.size(), 16u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    char pid[16];
    // The first half is the process id, padded with zeros to eight digits: 4242 gives "00001092".
    std::snprintf(pid, sizeof pid, "%08x", static_cast<unsigned>(getpid()));
    EXPECT_EQ(text.substr(0, 8), pid);
}

// A clock-seeded generator gives at most 15 bits and repeats across processes
// started together; the random half must use the full 32 bits.
TEST(HStringCommandTest, RandDrawsFullWidthNumbers)
{
    ScriptTestHost host;
    HStringCommand string;
    std::set<std::string> seen;
    bool aboveFifteenBits = false;
    for (int i = 0; i < 16; ++i) {
        // The first eight digits are the same on each call in this process, so they are dropped;
        // left in, they would push no draw apart.
        const std::string number = std::string(CallMethod(string, "Rand", {})->GetText()).substr(8);
        // An even 32-bit draw stays at or below 0x7FFF once in 131072 times, so sixteen in a row
        // doing so is practically impossible.
        aboveFifteenBits = aboveFifteenBits || std::stoul(number, nullptr, 16) > 0x7FFF;
        seen.insert(number);
    }
    EXPECT_TRUE(aboveFifteenBits);
    EXPECT_EQ(seen.size(), 16u);
}

TEST(HMathCommandTest, RoundedQuotientsOutside32BitsSaturate)
{
    ScriptTestHost host;
    HMathCommand math;
    EXPECT_EQ(CallMethod(math, "DividesForDouble", {TextArg("1e300"), IntArg(1)})->GetInt(), 2147483647);
    // The lowest int is written as a difference because 2147483648 does not fit an int, so its
    // negation could not be written directly.
    EXPECT_EQ(CallMethod(math, "Percentage", {IntArg(-2147483647 - 1), IntArg(1)})->GetInt(), -2147483647 - 1);
    EXPECT_EQ(CallMethod(math, "DividesForDouble", {TextArg("nan"), IntArg(1)})->GetInt(), 0);
    // The positive counterpart does not fit 32 bits, so the lowest value comes back unchanged.
    EXPECT_EQ(CallMethod(math, "Negate", {IntArg(-2147483647 - 1)})->GetInt(), -2147483647 - 1);
}

} // namespace
