// The byte-level request readers: query strings, form bodies, cookies.
#include <gtest/gtest.h>

#include "PythonReference.h"
#include "QV/server/RequestPairs.h"

using namespace std::string_literals;

namespace {

std::string Joined(const HRawPairs& pairs)
{
    std::string out;
    for (const HRawPair& pair : pairs)
        out += "[" + pair.name + "|" + pair.value + "]";
    return out;
}

} // namespace

TEST(RequestPairs, QueryStringPairs)
{
    const struct {
        const char* query;
        const char* expected;
    } cases[] = {
        {"a=1&a=2", "[a|1][a|2]"},
        {"x=", ""},                                  // an empty value yields nothing
        {"novalue&b=2", "[b|2]"},                    // a piece without '='
        {"q=%E6%97%A5", "[q|%E6%97%A5]"},            // kept escaped
        {"text=%E6%97%A5", "[text|\xE6\x97\xA5]"},   // "text" is decoded
        {"TEXT=a+b", "[TEXT|a b]"},
        {"v=<b>", "[v|%3Cb%3E]"},                    // raw bytes are escaped
        {"v=a b", "[v|a+b]"},
        {"a=1&&b=2&", "[a|1][b|2]"},
        {"n==x", "[n|%3Dx]"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(ReadQueryPairs(c.query)), c.expected) << c.query;
}

TEST(RequestPairs, FormBodyPairs)
{
    const struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {"x=", "[x|]"},  // an empty value counts in a body
        {"?a=1&b=2", "[a|1][b|2]"},
        {"q=%E6%97%A5", "[q|\xE6\x97\xA5]"},
        {"a+b=c+d", "[a+b|c d]"},  // names as sent, values decoded
        {"encoding=Shift_JIS%3BNCR", "[encoding|Shift_JIS;NCR]"},
        {"lonely&=v", "[|v]"},
        // Zero bytes stay in names and values; "%00" is no escape.
        {"p=%00", "[p|%00]"},
        {"x\0y=1&v=a\0b"s, "[x\0y|1][v|a\0b]"s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(ReadFormPairs(c.body)), c.expected) << c.body;
}

// A '%' that begins no escape stays as sent, and a long name is a name like
// any other: no text is refused.
TEST(RequestPairs, BrokenEscapesAndLongNamesAreRead)
{
    const std::string longName(5000, 'n');
    const struct {
        std::string text;
        std::string form;
        std::string query;
    } cases[] = {
        {"a=%zz", "[a|%zz]", "[a|%zz]"},
        {"a=1&b=%4", "[a|1][b|%4]", "[a|1][b|%4]"},
        {"a=%", "[a|%]", "[a|%]"},
        {"b=%G0%41", "[b|%G0A]", "[b|%G0%41]"},
        {"text=%zz%41+", "[text|%zzA ]", "[text|%zzA ]"},
        {"c=100%", "[c|100%]", "[c|100%]"},
        {longName + "=1", "[" + longName + "|1]", "[" + longName + "|1]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Joined(ReadFormPairs(c.text)), c.form) << c.text;
        EXPECT_EQ(Joined(ReadQueryPairs(c.text)), c.query) << c.text;
    }
}

// Reference: Python's urllib.parse.unquote_plus decodes form values.
TEST(RequestPairs, FormValuesDecodeAsPythonDoes)
{
    // Python, too, keeps a '%' that begins no escape.
    const std::string values[] = {"a%20b+c", "%E3%81%82%E3%81%84", "100%25", "%2B%26%3D", "x+y+%2B",
                                  "%zz", "%4", "100%", "%G0%41", "%%41"};
    std::string input, expected;
    for (const std::string& value : values) {
        input += value + "\n";
        expected += "[v|" + ReadFormPairs("v=" + value)[0].value + "]\n";
    }
    EXPECT_EQ(RunPythonReference("unquote_plus.py", input), expected);
}

TEST(RequestPairs, EscapeQueryValueKeepsEscapes)
{
    EXPECT_EQ(EscapeQueryValue("abc-._~+%41"), "abc-._~+%41");
    EXPECT_EQ(EscapeQueryValue("a b/\xE6"), "a+b%2F%E6");
}

TEST(RequestPairs, CookieReplacement)
{
    const struct {
        const char* header;
        const char* name;
        const char* value;
        const char* expected;
    } cases[] = {
        {"a=1; QVSESSID=old; b=2", "QVSESSID", "abc", "a=1; b=2; QVSESSID=abc"},
        {"QVSESSID=old; b=2", "QVSESSID", "abc", "b=2; QVSESSID=abc"},
        {"", "x", "1", "x=1"},
        {"x=1;x=2;  y=3 ", "x", "9", "y=3; x=9"},
        {"flag; x=1", "y", "2", "flag; x=1; y=2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceCookie(c.header, c.name, c.value), c.expected) << c.header;
    EXPECT_EQ(Joined(ReadCookiePairs(" a=1;b=x=y; flag ;")), "[a|1][b|x=y][flag|]");
    const std::string longName(kMaxCookieNameLength + 1, 'n');
    EXPECT_EQ(Joined(ReadCookiePairs("a=1; " + longName + "=2; " + longName.substr(1) + "=3")),
              "[a|1][" + longName.substr(1) + "|3]");
}
