/*
 * Checks how mail addresses and header texts are parsed, encoded, folded and converted for
 * outgoing mail. Tables drive the parsing and encoding tests; entries live in an HByteBuffer that
 * the calls change in place and that also records where the bare address lies. A null converter
 * stands for UTF-8 output, other charsets get an ICU converter that the test owns. The last two
 * tests hand the results to Python scripts, so that our own decoder is not the judge of our own
 * encoder.
 */
#include "QVObject/mailformat/MailAddressEncode.h"

#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"
#include "TXTools/charset/HCharset.h"

namespace {

// unique_ptr calls this just for a non-null pointer, so the empty Converter used for UTF-8 is
// never closed.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The converters outgoing mail writes with.
Converter Open(const char* charset) { return Converter(OpenConverter(GetMailConverterName(charset))); }

// addressStart and addressEnd are offsets into the entry's text, the end exclusive. They mean
// something only after ParseAddress or EncodeAddressBuffer has succeeded.
std::string AddressOf(const ByteBuffer& entry)
{
    return std::string(entry.Text() + entry.addressStart, static_cast<size_t>(entry.addressEnd - entry.addressStart));
}

// The entry loses its outer blanks but otherwise stays as written, with quotes, comments and inner
// blanks; the address loses the blank after "<" too. An @ inside quotes does not make an address,
// so "a@b" in quotes is passed over for c@d. Parentheses nest.
TEST(MailAddressEncodeTest, ParsesEntries)
{
    struct Case {
        const char* list;
        const char* entry;
        const char* address;
        const char* rest;  // where the cursor stops
    } cases[] = {
        {"Taro Yamada <taro@example.jp>", "Taro Yamada <taro@example.jp>", "taro@example.jp", ""},
        {"  taro@example.jp  , next@x", "taro@example.jp", "taro@example.jp", ", next@x"},
        {"\"Yamada, Taro\" <taro@example.jp>", "\"Yamada, Taro\" <taro@example.jp>", "taro@example.jp", ""},
        {"taro@example.jp (Taro (Sales))", "taro@example.jp (Taro (Sales))", "taro@example.jp", ""},
        {"Taro < taro@example.jp>", "Taro < taro@example.jp>", "taro@example.jp", ""},
        {"山田 <taro@example.jp>", "山田 <taro@example.jp>", "taro@example.jp", ""},
        {"\"a@b\" c@d", "\"a@b\" c@d", "c@d", ""},
    };
    for (const Case& c : cases) {
        HByteBuffer entry;
        const char* cursor = c.list;
        // Starts at -1 so that the 0 expected below proves that ParseAddress set it.
        int32_t error = -1;
        ASSERT_TRUE(ParseAddress(entry, &cursor, &error)) << c.list;
        EXPECT_EQ(error, 0);
        EXPECT_EQ(BufferText(entry), c.entry);
        EXPECT_EQ(AddressOf(entry), c.address) << c.list;
        // The cursor stops on the comma without consuming it, so a caller walking a list has to
        // step over it.
        EXPECT_STREQ(cursor, c.rest);
    }
}

// There are two ways to fail. Bad syntax, such as a line break, an open quote or an unclosed
// bracket, sets kMailAddressSyntax. A well-formed entry without a usable address returns false
// with error 0, so a caller that looks at the error alone would take it for a success. The byte EE
// announces a three-byte character; skipping three bytes on its word would jump over the line
// break behind it.
TEST(MailAddressEncodeTest, RefusesEntries)
{
    struct Case {
        std::string list;
        int32_t error;
    } cases[] = {
        {"Taro\r\n <taro@example.jp>", kMailAddressSyntax},
        // inside quotes too: the entry goes into header lines and commands as it is
        {"\"Taro\r\nBcc: evil@example.jp\" <taro@example.jp>", kMailAddressSyntax},
        {"\"a\nb\" <taro@example.jp>", kMailAddressSyntax},
        {"<taro@example.jp\r>", kMailAddressSyntax},
        {"\"\xee\r\nBcc: evil@example.jp\" <taro@example.jp>", kMailAddressSyntax},  // behind a stray lead byte
        {"   ", kMailAddressSyntax},
        {"\"open <taro@example.jp>", kMailAddressSyntax},
        {"Taro <taro@example.jp", kMailAddressSyntax},
        {"taro@example.jp (open", kMailAddressSyntax},
        {"no address here", 0},
        {"Taro <>", 0},
        {std::string(246, 'a') + "@example.jp", 0},
    };
    for (const Case& c : cases) {
        HByteBuffer entry;
        const char* cursor = c.list.c_str();
        int32_t error = -1;
        EXPECT_FALSE(ParseAddress(entry, &cursor, &error)) << c.list;
        EXPECT_EQ(error, c.error) << c.list;
    }
    // 245 letters and the 11 characters of "@example.jp" make 256, the longest address accepted.
    // One letter more is refused in the table above.
    std::string longest = std::string(245, 'a') + "@example.jp";
    HByteBuffer entry;
    const char* cursor = longest.c_str();
    // The error pointer may be null.
    EXPECT_TRUE(ParseAddress(entry, &cursor, nullptr));
}

TEST(MailAddressEncodeTest, ParsesAddressLists)
{
    HStringList list;
    // The comma inside the quotes does not split the entry. With these flags the second a@x is
    // dropped as a duplicate and the unclosed last entry is skipped, which leaves two.
    EXPECT_EQ(ParseAddressList("a@x, \"B, b\" <b@x>, a@x , broken <c@x", list, false, true), 2);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetHead().GetText(), "a@x");
    EXPECT_STREQ(list.GetTail().GetText(), "b@x");
    HStringList whole;
    // With the flags the other way round the duplicate stays, so the count is 3 and the tail is
    // a@x again.
    EXPECT_EQ(ParseAddressList("a@x, \"B, b\" <b@x>, a@x", whole, true, false), 3);
    EXPECT_STREQ(whole.GetTail().GetText(), "a@x");
    HStringList refused;
    // With both flags off, one entry without an address makes the whole call return -1.
    EXPECT_EQ(ParseAddressList("a@x, nobody", refused, false, false), -1);
}

// ASCII words in front of the first Japanese one stay readable, so "Mr. " is not encoded, while a
// quoted name is encoded together with its quotes. An entry without angle brackets has no display
// name to encode and stays as it is.
TEST(MailAddressEncodeTest, EncodesJapaneseDisplayNames)
{
    // The table holds raw pointers from get(), so this owner must outlive it.
    Converter jis = Open("ISO-2022-JP");
    struct Case {
        const char* entry;
        const char* charset;
        UConverter* converter;
        const char* expected;
    } cases[] = {
        {"Taro Yamada <taro@example.jp>", "ISO-2022-JP", jis.get(), "Taro Yamada <taro@example.jp>"},
        {"山田 太郎 <taro@example.jp>", "ISO-2022-JP", jis.get(), "=?ISO-2022-JP?B?GyRCOzNFRBsoQiAbJEJCQE86GyhC?= <taro@example.jp>"},
        {"\"山田\" <taro@example.jp>", "UTF-8", nullptr, "=?UTF-8?B?IuWxseeUsCI=?= <taro@example.jp>"},
        {"Mr. 山田 <taro@example.jp>", "UTF-8", nullptr, "Mr. =?UTF-8?B?5bGx55Sw?= <taro@example.jp>"},
        {"山田 taro@example.jp", "UTF-8", nullptr, "山田 taro@example.jp"},
    };
    for (const Case& c : cases) {
        HByteBuffer entry;
        entry.AppendText(c.entry);
        int32_t error = -1;
        ASSERT_TRUE(EncodeAddressBuffer(entry, c.converter, c.charset, &error)) << c.entry;
        EXPECT_EQ(BufferText(entry), c.expected);
        // Encoding changes the length of the name, so the offsets must move along: for "Mr. 山田"
        // the address starts at byte 12 before and at byte 26 after.
        EXPECT_EQ(AddressOf(entry), "taro@example.jp");
        EXPECT_EQ(entry.encoded, 1);
        // A second call on an entry already marked as encoded must succeed and change nothing.
        ASSERT_TRUE(EncodeAddressBuffer(entry, c.converter, c.charset, &error));
        EXPECT_EQ(BufferText(entry), c.expected) << "encoded twice";
    }
}

TEST(MailAddressEncodeTest, UnconvertibleNameFails)
{
    Converter jis = Open("ISO-2022-JP");
    HByteBuffer entry;
    // The emoji has no code in ISO-2022-JP. The call must fail rather than write a substitute
    // character.
    entry.AppendText("😀 <taro@example.jp>");
    int32_t error = 0;
    EXPECT_FALSE(EncodeAddressBuffer(entry, jis.get(), "ISO-2022-JP", &error));
    EXPECT_EQ(error, kMailEncodeFailed);
}

// For texts that must encode without error. A failure is reported through EXPECT, and the buffer
// is still returned for the caller's own checks.
std::string EncodeHeader(const std::string& text, UConverter* converter, const char* charset)
{
    HByteBuffer header;
    header.Append(text.data(), static_cast<uint32_t>(text.size()));
    int32_t error = -1;
    EXPECT_TRUE(EncodeHeaderText(&header, converter, charset, &error)) << text;
    EXPECT_EQ(error, 0);
    return BufferText(header);
}

// Splits at CRLF and keeps the blank that starts a folded line: "a\r\n b" gives "a" and " b". The
// piece after the last break is added even when empty, so the result has at least one element.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(MailAddressEncodeTest, FoldsLongAsciiTexts)
{
    std::string words;
    while (words.size() < 200) {
        // Numbering by the current length makes the words differ (word0, word6, word12, word19),
        // so a lost or swapped word shows in the comparison.
        words += "word" + std::to_string(words.size()) + " ";
    }
    words.pop_back();
    std::string folded = EncodeHeader(words, nullptr, "UTF-8");
    std::vector<std::string> lines = Lines(folded);
    // At least 199 characters at no more than 76 a line need three lines.
    EXPECT_GE(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76u) << lines[i];
        if (i > 0) {
            EXPECT_EQ(lines[i][0], ' ');
        }
    }
    std::string unfolded;
    for (const std::string& line : lines) {
        // Folding puts a line break before an existing blank and adds nothing else, so joining the
        // lines gives back the exact text.
        unfolded += line;
    }
    EXPECT_EQ(unfolded, words);
    // Without a blank there is no place to fold, and the text stays whole even though it is too
    // long for a line.
    std::string solid(200, 'x');
    EXPECT_EQ(EncodeHeader(solid, nullptr, "UTF-8"), solid);
    int32_t error = 0;
    EXPECT_FALSE(EncodeHeaderText(nullptr, nullptr, "UTF-8", &error));
    EXPECT_EQ(error, 3);
}

TEST(MailAddressEncodeTest, EncodedWordsStayWithinTheLimitAndEndInAscii)
{
    Converter jis = Open("ISO-2022-JP");
    std::string text;
    // 120 characters need several encoded words. Of 75 characters, 18 are the frame, which leaves
    // room for 56 of base64 or 42 bytes; six of those are escape sequences, so a word holds at
    // most 18 of these two-byte characters.
    for (int i = 0; i < 40; ++i) {
        text += "日本語";
    }
    for (const std::string& line : Lines(EncodeHeader(text, jis.get(), "ISO-2022-JP"))) {
        std::string word = line[0] == ' ' ? line.substr(1) : line;
        // RFC 2047 allows 75 characters for an encoded word, frame included.
        EXPECT_LE(word.size(), 75u);
        EXPECT_EQ(word.substr(0, 16), "=?ISO-2022-JP?B?");
        // The prefix has 16 characters and the closing "?=" has 2, hence the 18.
        std::string bytes = FromBase64Text(word.substr(16, word.size() - 18));
        // A reader decodes each word on its own, so each must switch back to ASCII with ESC ( B
        // before it ends, not just the last.
        EXPECT_EQ(bytes.substr(bytes.size() - 3), "\x1b(B") << word;
    }
}

TEST(MailAddressEncodeTest, ExtraHeaders)
{
    // Entries are separated by a zero byte, with none after the last. It is added as a char
    // because a string literal would be cut off at it. The value of X-Tarvex-Notify-Id is expected
    // back unencoded, unlike that of X-Notice.
    std::string lines = std::string("X-Notice: 日本") + '\0' + "X-Tarvex-Notify-Id: 日本" + '\0' + "X-Plain: ok";
    HByteBuffer headers;
    headers.Append(lines.data(), static_cast<uint32_t>(lines.size()));
    int32_t error = -1;
    ASSERT_TRUE(EncodeExtraHeaders(headers, nullptr, "UTF-8", &error));
    std::string expected = std::string("X-Notice: =?UTF-8?B?5pel5pys?=") + '\0' + "X-Tarvex-Notify-Id: 日本" + '\0' + "X-Plain: ok";
    EXPECT_EQ(BufferText(headers), expected);
    // names and notify values go out unencoded, so a line break in them fails the whole
    for (const std::string& entry : {std::string("X-Tarvex-Notify-Id: 1\r\nBcc: evil@example.jp"),
                                     std::string("X-Name\nBcc: evil@example.jp: value"),
                                     std::string("X-Tarvex-Notify-Id: 1\rX")}) {
        // The bad entry comes second, so a good one in front of it must not save the call.
        const std::string both = std::string("X-Plain: ok") + '\0' + entry;
        HByteBuffer refused;
        refused.Append(both.data(), static_cast<uint32_t>(both.size()));
        error = -1;
        EXPECT_FALSE(EncodeExtraHeaders(refused, nullptr, "UTF-8", &error)) << entry;
        EXPECT_EQ(error, kMailAddressSyntax);
    }
}

TEST(MailAddressEncodeTest, ConvertChunkKeepsWholeCharacters)
{
    const std::string text = "aあいう";
    const char* cursor = text.c_str();
    uint32_t remaining = static_cast<uint32_t>(text.size());
    HByteBuffer out;
    // The limit counts bytes, but no character is split: "a" takes 1 and "あ" 3, and "い" would
    // bring the total to 7, so 4 bytes are written and 6 of the 10 remain.
    ASSERT_TRUE(ConvertChunk(nullptr, &out, 5, &cursor, &remaining));
    EXPECT_EQ(BufferText(out), "aあ");
    EXPECT_EQ(remaining, 6u);
    Converter sjis = Open("Shift_JIS");
    // Goes on from where the first call left the cursor. With no output buffer and a limit of -1
    // the call tests whether the rest can be converted, and still consumes it.
    EXPECT_TRUE(ConvertChunk(sjis.get(), nullptr, -1, &cursor, &remaining));
    EXPECT_EQ(remaining, 0u);
    const std::string bad = "a😀";
    cursor = bad.c_str();
    remaining = static_cast<uint32_t>(bad.size());
    // Shift_JIS has no code for the emoji, so the check fails although the "a" before it could be
    // converted.
    EXPECT_FALSE(ConvertChunk(sjis.get(), nullptr, -1, &cursor, &remaining));
}

// Every character of the Basic Multilingual Plane, one at a time: what we
// write in ISO-2022-JP, Python's codec (which reads JIS X 0208 as its
// standard maps it, as mail readers do) reads back as that character, and
// what it can write in plain ISO-2022-JP we do not refuse. Half-width
// katakana, NEC and IBM extensions and the Windows forms of six JIS codes
// (FULLWIDTH TILDE for WAVE DASH and so on) are refused, so their texts go
// out in UTF-8.
TEST(MailAddressEncodeTest, Iso2022JpIsWhatStandardReadersRead)
{
    Converter jis = Open("ISO-2022-JP");
    std::string lines;
    for (UChar32 code = 1; code < 0x10000; ++code) {
        // Surrogates are halves of a pair, not characters, and have no UTF-8 form. Without these
        // 2048, the codes 1 to FFFF leave the 63487 that the script must report.
        if (code >= 0xD800 && code < 0xE000)
            continue;
        std::string utf8;
        icu::UnicodeString(code).toUTF8String(utf8);
        const char* cursor = utf8.c_str();
        uint32_t remaining = static_cast<uint32_t>(utf8.size());
        HByteBuffer out;
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(code));
        lines += hex;
        // Success alone is not enough: the character must also have been consumed whole. A line of
        // input holds the code and the bytes in hex, such as "0041 41" for the letter A, or "-" in
        // place of the bytes when the character was refused.
        if (ConvertChunk(jis.get(), &out, 75, &cursor, &remaining) && remaining == 0) {
            for (uint32_t at = 0; at < out.length; ++at) {
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(out.data[at]));
                lines += hex;
            }
        } else {
            lines += "-";
        }
        lines += "\n";
    }
    EXPECT_EQ(RunPythonReference("iso2022jp_reference.py", lines), "checked 63487\n");
}

// Python's email package reads back what we write: the same texts and
// display names in every charset, and the same address.
TEST(MailAddressEncodeTest, PythonReadsWhatWeWrite)
{
    struct Case {
        const char* header;
        const char* text;
        const char* charset;
    } cases[] = {
        {"Subject", "日本語の件名です。長い件名は複数のエンコードワードに分けて折り返します。まだ続きます。", "ISO-2022-JP"},
        {"Subject", "日本語の件名と ASCII words", "Shift_JIS"},
        {"Subject", "Ünïcödé and 日本語 and emoji 😀 in UTF-8", "UTF-8"},
        {"Subject", "a long plain subject line that is written in ASCII only and has to be folded at blanks", "UTF-8"},
        {"To", "山田 太郎 <taro@example.jp>", "ISO-2022-JP"},
        {"To", "\"山田, 太郎\" <taro@example.jp>", "UTF-8"},
    };
    std::string input;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // UTF-8 takes the null converter, since the text is already in that charset.
        Converter converter = std::string(c.charset) == "UTF-8" ? Converter() : Open(c.charset);
        HByteBuffer value;
        value.AppendText(c.text);
        int32_t error = 0;
        if (std::string(c.header) == "To") {
            ASSERT_TRUE(EncodeAddressBuffer(value, converter.get(), c.charset, &error)) << c.text;
            HBasicString<> name, address;
            std::string text = c.text;
            // The script is to answer with the display name, a line break and the address. The
            // name is what stands before " <".
            expected.push_back(text.substr(0, text.find(" <")) + "\n" + AddressOf(value));
        } else {
            ASSERT_TRUE(EncodeHeaderText(&value, converter.get(), c.charset, &error)) << c.text;
            expected.push_back(c.text);
        }
        // Base64 puts one header on one line of input, even when folding has put line breaks into
        // it.
        input += Base64Text(std::string(c.header) + ": " + BufferText(value)) + "\n";
    }
    // A quoted name is encoded with its quotes, so readers show them.
    expected[5] = "\"山田, 太郎\"\ntaro@example.jp";
    std::istringstream lines(RunPythonReference("read_encoded.py", input));
    for (const std::string& text : expected) {
        std::string line;
        // Fails on a missing line, so output that ends early is not compared as empty text.
        ASSERT_TRUE(std::getline(lines, line));
        // The answers are base64 as well, because name and address are joined by a line break.
        EXPECT_EQ(FromBase64Text(line), text);
    }
}

}  // namespace
