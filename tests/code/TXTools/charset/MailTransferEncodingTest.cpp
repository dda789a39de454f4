#include "TXTools/charset/MailTransferEncoding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"

namespace {

using Codec = bool (*)(ByteBuffer&, const char*, uint32_t);

std::string Decode(Codec codec, const std::string& input)
{
    HByteBuffer out;
    EXPECT_TRUE(codec(out, input.data(), static_cast<uint32_t>(input.size())));
    return std::string(out.Text(), out.length);
}

std::string Encode64(const std::string& input)
{
    HByteBuffer out;
    EXPECT_TRUE(Base64Encode(out, input.data(), static_cast<uint32_t>(input.size())));
    return std::string(out.Text(), out.length);
}

std::string EncodeQP(const std::string& input)
{
    HByteBuffer out;
    EXPECT_TRUE(QuotedPrintableEncode(out, input.c_str()));
    return std::string(out.Text(), out.length);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex.empty() ? "-" : hex;
}

std::string Unhex(const std::string& hex)
{
    std::string bytes;
    for (size_t at = 0; hex != "-" && at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// One Python call for many inputs: results in input order.
std::vector<std::string> Reference(const std::string& operation, const std::vector<std::string>& inputs)
{
    std::string request;
    for (const std::string& input : inputs)
        request += operation + " " + Hex(input) + "\n";
    std::istringstream lines(RunPythonReference("transfer_encoding.py", request));
    std::vector<std::string> results;
    for (std::string line; std::getline(lines, line);)
        results.push_back(Unhex(line));
    EXPECT_EQ(results.size(), inputs.size()) << "Python reference failed";
    results.resize(inputs.size());
    return results;
}

// Bytes of every value, in lengths that end on each base64 group position.
std::vector<std::string> SampleBytes()
{
    std::vector<std::string> samples;
    for (size_t length : {1, 2, 3, 57, 58, 59, 100, 1000, 4099}) {
        std::string bytes(length, '\0');
        for (size_t at = 0; at < length; ++at)
            bytes[at] = static_cast<char>((at * 167 + length) % 256);
        samples.push_back(bytes);
    }
    return samples;
}

TEST(Base64, Rfc4648Vectors)
{
    const struct {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Encode64(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(Decode(Base64Decode, c.encoded), c.plain) << c.encoded;
    }
}

// Python's base64 module is the reference for both directions.
TEST(Base64, MatchesPythonBase64)
{
    const std::vector<std::string> samples = SampleBytes();
    const std::vector<std::string> encoded = Reference("b64encode", samples);
    const std::vector<std::string> broken = Reference("b64lines-crlf", samples);
    for (size_t index = 0; index < samples.size(); ++index) {
        EXPECT_EQ(Encode64(samples[index]), encoded[index]) << "length " << samples[index].size();
        EXPECT_EQ(Decode(Base64Decode, broken[index]), samples[index]) << "length " << samples[index].size();
    }
}

// Python's encodebytes (LF lines) with blanks and CR LF put in anywhere:
// base64 skips them wherever they stand, also inside a group and before the
// padding.
TEST(Base64, DecodesPythonLinesWithBreaksAndBlanksAnywhere)
{
    const std::vector<std::string> samples = SampleBytes();
    const std::vector<std::string> lines = Reference("b64lines-lf", samples);
    for (size_t index = 0; index < samples.size(); ++index) {
        EXPECT_EQ(Decode(Base64Decode, lines[index]), samples[index]) << "length " << samples[index].size();
        std::string spaced;
        for (size_t at = 0; at < lines[index].size(); ++at)
            spaced += (at % 7 == 3 ? " " : at % 11 == 5 ? "\r\n" : "") + lines[index].substr(at, 1);
        EXPECT_EQ(Decode(Base64Decode, spaced), samples[index]) << "length " << samples[index].size();
    }
}

TEST(Base64, ZeroCountEncodesAZeroTerminatedText)
{
    HByteBuffer out;
    ASSERT_TRUE(Base64Encode(out, "user\1auth", 0));
    EXPECT_STREQ(out.Text(), "dXNlcgFhdXRo");
}

TEST(Base64, DecodingOfDamagedInput)
{
    const struct {
        std::string encoded;
        std::string plain;
    } cases[] = {
        {"QUI=", "AB"},               // one padding character: two bytes
        {"QQ==", "A"},                // two padding characters: one byte
        {"QUJDQQ", "ABC"},            // unpadded final pair dropped
        {"QU\r\nJD", "ABC"},          // line breaks and blanks are skipped
        {"QU J D", "ABC"},
        {std::string("QUJD\0QUJD", 9), "ABC"},  // a zero byte ends decoding
        {"Q*==", ""},                 // one valid character writes nothing
        {"====", ""},                 // a group without valid characters writes nothing
        // Foreign characters, a tab, '=' inside a group, bytes above 127 and
        // the URL-safe digits among them, stand for a zero digit.
        {"QUJD\tQUJD", "ABC\x01\x05"},
        {"QU=DQUJD", "A@ABC"},
        {"Q\x80JDQUJD", "@\x02" "ABC"},
        {"-_JDQUJD", std::string("\0ABC", 4)},
        {"QUI=QUJD", "ABABC"},        // decoding goes on behind padding
        {"QUJ", ""},                  // the end inside a group drops it
        {"QUJDQ\r\n", "ABC"},
        {"QUJD QUJD\r\nQUJD", "ABCABCABC"},
        {std::string("QU\0JD", 5), ""},  // a zero byte inside a group drops it
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(Base64Decode, c.encoded), c.plain) << c.encoded;
}

TEST(QuotedPrintable, EncodingEscapesEverythingButPrintables)
{
    EXPECT_EQ(EncodeQP("a=b"), "a=3Db");
    EXPECT_EQ(EncodeQP("a b\r\n\t"), "a=20b=0D=0A=09");
    EXPECT_EQ(EncodeQP("\xe3\x81\x82~\x7f"), "=E3=81=82~=7F");
    HByteBuffer out;
    EXPECT_FALSE(QuotedPrintableEncode(out, ""));
    EXPECT_FALSE(QuotedPrintableEncode(out, nullptr));
    EXPECT_EQ(out.length, 0u);
}

TEST(QuotedPrintable, SoftBreakAfterTheSeventySeventhCharacter)
{
    const std::string letters(100, 'a');
    EXPECT_EQ(EncodeQP(letters), std::string(77, 'a') + "=\r\n" + std::string(23, 'a'));
}

// Python's quopri must read what we write, and we must read what it writes.
TEST(QuotedPrintable, RoundTripsWithPythonQuopri)
{
    std::vector<std::string> samples;
    for (const std::string& bytes : SampleBytes()) {
        std::string text = bytes;
        for (char& c : text)
            c = c ? c : 'z';  // the encoder takes zero-terminated text
        samples.push_back(text);
    }
    std::vector<std::string> ours;
    for (const std::string& text : samples)
        ours.push_back(EncodeQP(text));
    const std::vector<std::string> decodedByPython = Reference("qpdecode", ours);
    // quopri keeps LF as a hard line break, so its input carries none
    std::vector<std::string> withoutLineFeeds = samples;
    for (std::string& text : withoutLineFeeds)
        for (char& c : text)
            c = c == '\n' ? 'n' : c;
    const std::vector<std::string> encodedByPython = Reference("qpencode-crlf", withoutLineFeeds);
    for (size_t index = 0; index < samples.size(); ++index) {
        EXPECT_EQ(decodedByPython[index], samples[index]) << "length " << samples[index].size();
        EXPECT_EQ(Decode(QuotedPrintableDecode, encodedByPython[index]), withoutLineFeeds[index]);
    }
}

TEST(QuotedPrintable, Decoding)
{
    const struct {
        std::string encoded;
        std::string plain;
    } cases[] = {
        {"=41=\r\nB", "AB"},   // escape, soft line break, letter
        {"ab=", "ab"},         // a trailing lone '=' ends decoding
        {"ab=4", "ab"},
        {"=e3=81=82", "\xe3\x81\x82"},  // lower-case digits
        {"x=3D\r\ny", "x=\r\ny"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(QuotedPrintableDecode, c.encoded), c.plain) << c.encoded;
}

TEST(PercentDecode, UsesThePercentSign)
{
    EXPECT_EQ(Decode(PercentDecode, "a%20b%E3%81%82=41"), "a b\xe3\x81\x82=41");
}

TEST(NoCaseSearch, FoldsAsciiLettersOnly)
{
    const struct {
        const char* text;
        const char* pattern;
        int position;  // -1: not found
    } cases[] = {
        {"Content-Type: TEXT/plain", "text/PLAIN", 14},
        {"abc", "", 0},
        {"abc", "abcd", -1},
        {"[x]", "{X}", -1},          // only A-Z fold
        {"\xc3\x84", "\xc3\xa4", -1},  // no folding outside ASCII
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        const char* found = StrIStr(c.text, c.pattern);
        EXPECT_EQ(found ? int(found - c.text) : -1, c.position) << c.text << " / " << c.pattern;
    }
    EXPECT_EQ(StrIStr(nullptr, "a"), nullptr);
    EXPECT_TRUE(CharEqualNoCase('Q', 'q'));
    EXPECT_FALSE(CharEqualNoCase('@', '`'));
}

}  // namespace
