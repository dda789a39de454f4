// The JSON object and the JSON document reader, checked against Python's
// json module both ways (fixtures/json_reference.py): what Escape writes
// Python reads back to the same text, and what Python writes, with every
// escape and surrogate pairs, our reader turns into the same parameters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "HexText.h"
#include "PythonReference.h"
#include "ScriptTestHost.h"
#include "script/HJSONCommand.h"
#include "script/JsonDocument.h"

namespace {

// Splits at line feeds. An empty line in the middle stays as an empty entry and a line feed at the
// very end adds none, so entry i keeps belonging to input line i.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Texts holding every escape JSON has, every other control byte, DEL,
// multi-byte characters and characters outside the BMP.
std::vector<std::string> HardTexts()
{
    // The first text is empty on purpose: it must survive the trip as a text of no characters, not
    // vanish.
    std::vector<std::string> texts = {"", "plain", "quote \" backslash \\ slash /", "\b\f\n\r\t",
                                      "日本語テキスト", "emoji 😀 and 𠮷", "\x7f del", "</script>"};
    std::string controls;
    // Runs from 1 to 31, so the five controls with short escapes come again here between their
    // neighbours. Zero is left out because a parameter cannot hold it.
    for (int c = 1; c < 0x20; ++c)
        controls += static_cast<char>(c);
    texts.push_back(controls);
    return texts;
}

// Stands in for a request with a JSON body. Read parses a text into m_body, ExtractRequest then
// fetches it through GetJsonRequestBody and fills m_parameters, and All shows what arrived. The
// pointer handed out refers to a member, so it is good only while the host lives.
class JsonHost : public ScriptTestHost {
public:
    const picojson::value* GetJsonRequestBody() override { return m_hasBody ? &m_body : nullptr; }
    bool Read(const std::string& text)
    {
        // The flag is set again by every Read, so a refused text also withdraws the body that an
        // earlier Read had supplied.
        m_hasBody = ReadJsonDocument(text.data(), static_cast<int>(text.size()), m_body);
        return m_hasBody;
    }
    // The parameters of the name in request order, as text forms.
    std::vector<std::string> All(const char* name)
    {
        std::vector<std::string> values;
        // Walks the whole list instead of using Find, because an array adds several parameters of
        // one name and their order is part of what is tested.
        for (auto position = m_parameters.GetHeadPosition(); position; position = position->pNext) {
            HProperty* parameter = HItems<HProperty>::ItemAt(position);
            if (parameter->GetName().Compare(name) == 0)
                values.push_back(parameter->GetValue().GetString());
        }
        return values;
    }

    picojson::value m_body;
    bool m_hasBody = false;
};

// The command object is static, so the tests share one. They use or copy a result before the next
// Call.
const HValue* Call(const char* method, const std::vector<HValue>& arguments)
{
    static HJSONCommand json;
    return CallMethod(json, method, arguments);
}

TEST(HJSONCommandTest, EscapedTextsReadBackInPython)
{
    ScriptTestHost host;
    std::string input;
    std::vector<std::string> expected;
    for (const std::string& text : HardTexts()) {
        // One text per line works only because Escape turns a line feed into \n. A raw one would
        // shift all later lines and fail the comparison.
        input += std::string(Call("Escape", {TextArg(text)})->GetText()) + "\n";
        expected.push_back(ToHex(text));
    }
    // The first input line picks the script's mode and the rest are its data. Comparing whole
    // vectors also checks the number and order of the answers.
    EXPECT_EQ(Lines(RunPythonReference("json_reference.py", "loads\n" + input)), expected);
}

TEST(HJSONCommandTest, PythonWrittenTextsBecomeTheSameParameters)
{
    JsonHost host;
    std::string input;
    for (const std::string& text : HardTexts())
        input += "x" + ToHex(text) + "\n";
    std::vector<std::string> literals = Lines(RunPythonReference("json_reference.py", "dumps\n" + input));
    // Must stop the test on failure, since the loop uses i to index both lists.
    ASSERT_EQ(literals.size(), HardTexts().size());
    for (size_t i = 0; i < literals.size(); ++i) {
        SCOPED_TRACE(literals[i]);
        // Without this the t of the previous round would still be there, and the count of exactly
        // one value below would mean nothing.
        host.m_parameters.DeleteAll();
        // The literal brings its own quotes, so plain gives {"t": "plain"}.
        ASSERT_TRUE(host.Read("{\"t\": " + literals[i] + "}"));
        EXPECT_EQ(Call("ExtractRequest", {})->GetInt(), 1);
        std::vector<std::string> values = host.All("t");
        ASSERT_EQ(values.size(), 1u);
        // Our parameters hold text; a zero byte cannot be one.
        EXPECT_EQ(values[0], HardTexts()[i]);
    }
}

TEST(HJSONCommandTest, EscapeWritesShortEscapesAndBareForm)
{
    ScriptTestHost host;
    EXPECT_STREQ(Call("Escape", {TextArg("a\"/\tb")})->GetText(), "\"a\\\"\\/\\tb\"");
    HValue one;
    // A second argument of 1 leaves off the surrounding quotes, but the slash is still escaped.
    EXPECT_STREQ(Call("Escape", {TextArg("a/b"), one.SetInt(1)})->GetText(), "a\\/b");
    // Neither byte has a short escape, so both take the four-digit form with lower-case hex. DEL
    // is written that way too, although JSON would allow it raw.
    EXPECT_STREQ(Call("Escape", {TextArg("\x01\x7f")})->GetText(), "\"\\u0001\\u007f\"");
}

TEST(HJSONCommandTest, ExtractRequestCopiesScalarsAndArraysInNameOrder)
{
    JsonHost host;
    ASSERT_TRUE(host.Read(R"({"b": [1, 2.5, "x", null, [3], {}], "a": "y", "c": {}, "d": null, "e": true})"));
    // The result counts names, not values: a, b and e make 3, while five parameters are added
    // because b brings three. The empty object and the null add nothing.
    EXPECT_EQ(Call("ExtractRequest", {})->GetInt(), 3);
    EXPECT_EQ(host.All("a"), std::vector<std::string>{"y"});
    // Inside an array, null, nested arrays and objects are skipped, not flattened: the 3 in [3]
    // does not appear. A fraction is written with six decimals.
    EXPECT_EQ(host.All("b"), (std::vector<std::string>{"1", "2.500000", "x"}));
    EXPECT_TRUE(host.All("c").empty());
    EXPECT_TRUE(host.All("d").empty());
    EXPECT_EQ(host.All("e"), std::vector<std::string>{"1"});
}

TEST(HJSONCommandTest, ExtractRequestWithoutObjectBody)
{
    JsonHost host;
    // No body gives an empty value, while a body that is not an object gives the integer 0.
    // Callers can tell the two apart.
    EXPECT_TRUE(Call("ExtractRequest", {})->IsEmpty());
    ASSERT_TRUE(host.Read("[1, 2]"));
    EXPECT_EQ(Call("ExtractRequest", {})->GetInt(), 0);
    EXPECT_EQ(host.m_parameters.GetCount(), 0);
}

TEST(HJSONCommandTest, NumbersOutside32BitsStayDoublesAsPythonReadsThem)
{
    JsonHost host;
    // The tag follows the value and not its spelling: 4e0 is whole and fits, so it is an integer,
    // while 2147483648 is one above the largest 32-bit integer and stays a double.
    const struct {
        const char* text;
        int tag;
    } cases[] = {
        {"2147483647", HValue::kInteger}, {"-2147483648", HValue::kInteger}, {"2147483648", HValue::kReal},
        {"-2147483649", HValue::kReal},   {"1e300", HValue::kReal},         {"123456789012345678901234567890", HValue::kReal},
        {"0.1", HValue::kReal},           {"-0", HValue::kInteger},         {"4e0", HValue::kInteger},
    };
    std::string input;
    for (const auto& c : cases)
        input += std::string(c.text) + "\n";
    std::vector<std::string> python = Lines(RunPythonReference("json_reference.py", "loads\n" + input));
    ASSERT_EQ(python.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        host.m_parameters.DeleteAll();
        ASSERT_TRUE(host.Read(std::string("{\"n\": ") + cases[i].text + "}"));
        Call("ExtractRequest", {});
        const HValue& value = host.Parameter("n")[0];
        EXPECT_EQ(value.GetTag(), cases[i].tag);
        // Compared exactly, without tolerance. Zero and negative zero compare equal, so -0 passes
        // although it is held as an integer.
        EXPECT_EQ(value.GetDouble(), std::strtod(python[i].c_str(), nullptr));
    }
}

TEST(HJSONCommandTest, ReaderRefusesDeepNestingAndTrailingText)
{
    picojson::value value;
    // Objects count as much as arrays: 50,000 nested objects (300 KB) once
    // overflowed the stack.
    const struct {
        const char* name;
        const char* open[2];   // taken in turn from the outside in
        const char* close[2];
    } shapes[] = {
        {"arrays", {"[", "["}, {"]", "]"}},
        {"objects", {"{\"a\":", "{\"a\":"}, {"}", "}"}},
        {"mixed", {"{\"a\":", "[1,"}, {"}", "]"}},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // Builds a valid document of the given depth around a 0. For the mixed shape, depth 3
        // gives {"a":[1,{"a":0}]}.
        auto nested = [&](int depth) {
            std::string text;
            for (int level = 0; level < depth; ++level)
                text += shape.open[level % 2];
            text += "0";
            // Closes from the inside out with the same level number, so each closer fits its
            // opener. Otherwise the text would be refused for its syntax and the depth limit would
            // go untested.
            for (int level = depth - 1; level >= 0; --level)
                text += shape.close[level % 2];
            return text;
        };
        // The limit itself is still accepted; one level more is the first refusal.
        const std::string deepest = nested(kMaxJsonDepth);
        EXPECT_TRUE(ReadJsonDocument(deepest.data(), static_cast<int>(deepest.size()), value));
        for (int depth : {kMaxJsonDepth + 1, 50000}) {
            const std::string tooDeep = nested(depth);
            EXPECT_FALSE(ReadJsonDocument(tooDeep.data(), static_cast<int>(tooDeep.size()), value)) << depth;
        }
    }
    // About a million brackets that are never closed: the reader has to return false rather than
    // run out of stack.
    std::string hostile(1 << 20, '[');
    EXPECT_FALSE(ReadJsonDocument(hostile.data(), static_cast<int>(hostile.size()), value));
    // Both large exponents are correct JSON but lie beyond the range of a double, which ends near
    // 1.8e308, so they are refused instead of becoming infinity.
    const char* cases[] = {"{} x", "", "{\"a\":1,}", "\"\\ud800\"x", "[1e400]", "{\"c\": -1e3001}"};
    for (const char* text : cases)
        EXPECT_FALSE(ReadJsonDocument(text, static_cast<int>(std::strlen(text)), value)) << text;
    // White space around the document is allowed, and the 11 bytes include the final line break.
    EXPECT_TRUE(ReadJsonDocument(" {\"a\": 1}\r\n", 11, value));
}

TEST(HJSONCommandTest, LocalAndUtcConversionsFollowTheZone)
{
    ScriptTestHost host;
    // Under Asia/Tokyo (the suite's zone) local time is UTC + 9 hours.
    const HValue* local = Call("ParseISO8601ToLocal", {TextArg("2024-03-05T20:20:30Z")});
    ASSERT_EQ(local->GetTag(), HValue::kDateTime);
    HDateTime expected;
    expected.Set(2024, 3, 5, 20, 20, 30, 0);
    HDateTime expectedLocal;
    // These seconds are 20:20:30 UTC on 5 March, which is 05:20:30 on 6 March in Tokyo, so the
    // conversion has to carry into the date.
    ASSERT_TRUE(expectedLocal.SetTimeT(static_cast<int32_t>(1709670030)));
    EXPECT_EQ(*local->GetDateTime(), expectedLocal);
    HValue localValue = *local;
    const HValue* utc = Call("LocalToUTC", {localValue});
    ASSERT_EQ(utc->GetTag(), HValue::kDateTime);
    EXPECT_EQ(*utc->GetDateTime(), expected);
    HValue stamp;
    EXPECT_TRUE(Call("LocalToUTC", {stamp.SetTimeStamp(-1)})->IsEmpty());
    HValue endOfRange;
    // One second after 03:14:07, the last moment that a signed 32-bit count of seconds can hold.
    endOfRange.SetDateTime(HDateTime{HDate{2038, 1, 19}, HTime{3, 14, 8, 0}});
    EXPECT_TRUE(Call("UTCToLocal", {endOfRange})->IsEmpty());
}

} // namespace
