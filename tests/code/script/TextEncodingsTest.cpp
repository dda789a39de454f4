// URL, Base64 and the HTML and JavaScript escapes, checked against Python's
// base64, urllib.parse, html and string literals (fixtures/escape_reference.py)
// on a table of texts with non-ASCII and control characters, and against the
// exact results the pages and peers rely on.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EscapeReference.h"
#include "script/TextEncodings.h"
#include "script/TextEscapes.h"

namespace {

// Copies by length, not up to the first zero byte, so a comparison covers the whole content.
std::string Text(const HBasicString<>& s)
{
    return std::string(s.GetText(), s.GetLength());
}

std::string Bytes(const HBasicString<0, char>& s)
{
    return std::string(s.GetText(), s.GetLength());
}

// The size is passed so that inputs with zero bytes go in uncut.
HBasicString<0, char> ByteString(const std::string& s)
{
    return HBasicString<0, char>(s.data(), static_cast<int>(s.size()));
}

TEST(TextEncodingsTest, Base64AgreesWithPython)
{
    std::vector<std::pair<std::string, std::string>> requests;
    // The texts come first and the byte strings after them, so an index into kEscapeTexts is also
    // an index into inputs; the second loop relies on this to reuse the answers.
    std::vector<std::string> inputs = kEscapeTexts;
    inputs.insert(inputs.end(), kByteStrings.begin(), kByteStrings.end());
    for (const auto& data : inputs) {
        requests.emplace_back("b64", data);
        requests.emplace_back("b64url", data);
    }
    // All requests go to Python in one call. With two requests per input, the answers for input i
    // are at 2i and 2i + 1.
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto bytes = ByteString(inputs[i]);
        Base64EncodeByteString(bytes);
        EXPECT_EQ(Bytes(bytes), answers[2 * i]) << ToHex(inputs[i]);
        auto urlBytes = ByteString(inputs[i]);
        Base64UrlEncodeByteString(urlBytes);
        EXPECT_EQ(Bytes(urlBytes), answers[2 * i + 1]) << ToHex(inputs[i]);

        // Decoding gives the bytes back exactly, zero bytes included.
        Base64DecodeByteString(bytes);
        EXPECT_EQ(Bytes(bytes), inputs[i]) << ToHex(inputs[i]);
    }
    for (size_t i = 0; i < kEscapeTexts.size(); ++i) {
        HBasicString<> text(kEscapeTexts[i].c_str());
        Base64EncodeString(text);
        EXPECT_EQ(Text(text), answers[2 * i]);
        Base64DecodeString(text);
        EXPECT_EQ(Text(text), kEscapeTexts[i]);
    }
}

TEST(TextEncodingsTest, Base64DecodingOfShortAndOddTexts)
{
    // Whole groups of four are decoded and a shorter rest is dropped: "YWJjZA" gives "abc", and it
    // takes the padding in "YWJjZA==" to get the "d" as well. In "YWJ-" the last six bits become
    // 0, which makes the third byte 64, "@". "AEFB" decodes to a zero byte and "AA"; only the zero
    // is left out, and the text goes on after it.
    struct {
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"YWJjZA==", "abcd"},
        {"YWJjZA", "abc"},  // the partial group is ignored
        {"YQ", ""},
        {"", ""},
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YW==", "a"},
        {"YWJ-", "ab@"},  // "-" is outside the standard alphabet: 0
        {"AAAA", ""},        // a text holds no zero bytes
        {"QUFB" "AEFB", "AAA" "AA"},
    };
    for (const auto& c : cases) {
        HBasicString<> text(c.encoded);
        Base64DecodeString(text);
        EXPECT_EQ(Text(text), c.decoded) << c.encoded;
    }
    // The text is chosen so that its last six bits are 62, one of the two values where the
    // alphabets differ: "-" for URLs, "+" in the standard one.
    HBasicString<> url("abcd?>");
    Base64UrlEncodeString(url);
    EXPECT_EQ(Text(url), "YWJjZD8-");
    HBasicString<> plain("abcd?>");
    Base64EncodeString(plain);
    EXPECT_EQ(Text(plain), "YWJjZD8+");
}

TEST(TextEncodingsTest, UrlEncodingAgreesWithPython)
{
    std::vector<std::pair<std::string, std::string>> requests;
    std::vector<std::string> inputs = kEscapeTexts;
    inputs.insert(inputs.end(), kByteStrings.begin(), kByteStrings.end());
    for (const auto& data : inputs) {
        requests.emplace_back("quoteplus", data);
        requests.emplace_back("attrchars", data);
    }
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < inputs.size(); ++i) {
        HBasicString<> encoded;
        // Takes a pointer and a length because the byte strings may hold zero bytes or sequences
        // that are not valid text.
        UrlEncodeBytes(inputs[i].data(), static_cast<int>(inputs[i].size()), encoded);
        EXPECT_EQ(Text(encoded), answers[2 * i]) << ToHex(inputs[i]);
        HBasicString<> attrChars;
        UrlEncodeAttrChars(inputs[i].data(), static_cast<int>(inputs[i].size()), attrChars);
        EXPECT_EQ(Text(attrChars), answers[2 * i + 1]) << ToHex(inputs[i]);

        // Decoding gives the bytes back, except that "%00" is never decoded
        // (a zero byte would cut the value short wherever it is used as text).
        auto bytes = ByteString(Text(encoded));
        // The byte form is used for the way back, since UrlDecode repairs invalid sequences and
        // would change the byte strings.
        UrlDecodeByteString(bytes);
        std::string expected = inputs[i];
        // The position need not move on after a replacement: "%00" as text holds no zero byte, so
        // the next search finds a later one or ends the loop.
        for (size_t at = 0; (at = expected.find('\0', at)) != std::string::npos;)
            expected.replace(at, 1, "%00");
        EXPECT_EQ(Bytes(bytes), expected) << ToHex(inputs[i]);
    }
    HBasicString<> text("a b&c");
    UrlEncode(text);
    EXPECT_EQ(Text(text), "a+b%26c");
    // One character of three UTF-8 bytes becomes three escapes, and decoding has to join them
    // again.
    text = "あ";
    UrlEncode(text);
    EXPECT_EQ(Text(text), "%E3%81%82");
    UrlDecode(text);
    EXPECT_EQ(Text(text), "あ");
}

TEST(TextEncodingsTest, UrlDecodingKeepsPercentSignsThatDoNotDecode)
{
    // A percent sign that starts no valid escape is kept and reading goes on right after it, so
    // "%%41" gives "%A". Decoded characters are not decoded again: "%2B+" gives a plus and a
    // blank. A plus or blank as the first digit counts as 0, so "%+A" is byte 10, a line feed.
    struct {
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"%41", "A"},          {"a+b", "a b"},          {"%zz", "%zz"},
        {"%00", "%00"},        {"50%", "50%"},          {"%4", "%4"},
        {"%%41", "%A"},        {"%2B+", "+ "},          {"%e3%81%82", "あ"},
        {"%4g", "%4g"},        {"%+A", "\n"},           {"% 9", "\t"},
        {"100%25", "100%"},
    };
    for (const auto& c : cases) {
        HBasicString<0, char> bytes(c.encoded);
        UrlDecodeByteString(bytes);
        EXPECT_EQ(Bytes(bytes), c.decoded) << c.encoded;
    }
    // Length -1 means up to the first zero byte, so the escape behind it is not counted. Decoding
    // works in place and returns the new length.
    char buffer[] = "a%41b+c\0%41";
    EXPECT_EQ(UrlDecodeBuffer(buffer, -1), 5);
    EXPECT_STREQ(buffer, "aAb c");
    EXPECT_EQ(UrlDecodeBuffer(nullptr, -1), 0);
    char limited[] = "%41%42";
    // Only "%41%" lies within the limit: the first escape decodes and the cut-off "%" stays. The
    // result is also terminated at its new end, or the comparison below would read on into the old
    // text.
    EXPECT_EQ(UrlDecodeBuffer(limited, 4), 2);
    EXPECT_STREQ(limited, "A%");
}

TEST(TextEncodingsTest, UrlDecodingRepairsTextLikePython)
{
    // Each input decodes to bytes that are not valid UTF-8, except the first: a character cut
    // short, a byte that never occurs, or a lead byte followed by "(". The text form must repair
    // them exactly as Python does.
    const std::vector<std::string> inputs = {"%E3%81%82", "%E3%81", "%FF+x", "a%C3%28b", "%E3%81%"};
    std::vector<std::pair<std::string, std::string>> requests;
    for (const auto& data : inputs)
        requests.emplace_back("unquotetext", data);
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < inputs.size(); ++i) {
        HBasicString<> text(inputs[i].c_str());
        UrlDecode(text);
        EXPECT_EQ(Text(text), answers[i]) << inputs[i];
    }
}

TEST(TextEncodingsTest, AttributeCharactersForDownloadNames)
{
    const std::string name = "報告 (1)+#$&.^_`|~!;\"'*%.pdf";
    HBasicString<> out;
    UrlEncodeAttrChars(name.data(), static_cast<int>(name.size()), out);
    // Here a blank becomes "%20" and "+" stays itself, unlike in UrlEncode, where a blank becomes
    // "+". Parentheses, quotes, the semicolon, the star and the percent sign are escaped; the
    // other signs in the name pass through.
    EXPECT_EQ(Text(out), "%E5%A0%B1%E5%91%8A%20%281%29+#$&.^_`|~!%3B%22%27%2A%25.pdf");
    auto bytes = ByteString(Text(out));
    UrlDecodeByteString(bytes);
    EXPECT_EQ(Bytes(bytes), "報告 (1) #$&.^_`|~!;\"'*%.pdf");  // "+" is a blank to the form decoder
}

}  // namespace
