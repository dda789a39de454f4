// Our conversions checked against Python's codecs (fixtures/codec_reference.py)
// on a table of texts and byte sequences. Rows where the converters we use
// differ from Python's on purpose say why; the test also checks that Python
// really differs there, so a stale reason shows up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HexText.h"
#include "PythonReference.h"
#include "TXTools/charset/HCharset.h"
#include "TXTools/strings/HexDigits.h"

namespace {

// Reads two digits per byte, so "8e" becomes 8 * 16 + 14 = 0x8E. A last digit without a partner is
// ignored.
std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(HexDigitValue(hex[i]) * 16 + HexDigitValue(hex[i + 1]));
    return bytes;
}

// One answer line per request line, from one run of the reference script.
std::vector<std::string> AskPython(const std::vector<std::string>& requests)
{
    std::string input;
    for (const auto& request : requests)
        input += request + "\n";
    std::vector<std::string> answers;
    const std::string output = RunPythonReference("codec_reference.py", input);
    // Cuts the output at line ends. A last line without one still counts, because find then gives
    // npos, substr takes the rest, and start moves to the end of the output.
    for (size_t start = 0; start < output.size();) {
        const size_t end = output.find('\n', start);
        answers.push_back(output.substr(start, end - start));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    // A wrong number of answers fails here without stopping the test. The resize then fills up
    // with empty strings, so callers can go on indexing by request number without reading past the
    // end.
    EXPECT_EQ(answers.size(), requests.size());
    answers.resize(requests.size());
    return answers;
}

// Owns an ICU converter for the length of a scope. EncodeWith and DecodeWith open a new one per
// call, so shift states, as ISO-2022-JP has them, and half-read characters cannot leak from one
// case into the next.
struct HOpenedConverter {
    explicit HOpenedConverter(const char* charset)
    {
        // ICU functions return at once when the status passed in already holds a failure, so it
        // has to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        converter = ucnv_open(GetConverterName(charset), &status);
        // A fatal assertion cannot be used in a constructor, so a failed open is recorded and the
        // converter stays null, which ucnv_close accepts.
        EXPECT_TRUE(U_SUCCESS(status)) << charset;
    }
    ~HOpenedConverter() { ucnv_close(converter); }
    UConverter* converter = nullptr;
};

// What one encoding gave: result is 0 for invalid UTF-8 and 1 otherwise, and substituted is 1 when
// some character had no mapping. Lossy output therefore still has result 1, and both fields must
// be checked.
struct HEncoded {
    int result;
    int substituted;
    std::string bytes;
};

// Encodes UTF-8 text to the charset. With characterReferences set, unmappable characters are
// written as HTML character references instead of the charset's substitution character.
HEncoded EncodeWith(const char* charset, const std::string& text, bool characterReferences)
{
    HOpenedConverter opened(charset);
    HBasicString<> utf8(text.data(), static_cast<int>(text.size()));
    HBasicString<0, char> out;
    // The braces zero both numbers, so substituted has a defined value even if Encode returns
    // without setting it.
    HEncoded encoded{};
    encoded.result = utf8.Encode(opened.converter, out, characterReferences, &encoded.substituted);
    // Copies by length and not up to a terminator, so a zero byte in the output would show up in
    // the comparison.
    encoded.bytes.assign(out.GetText(), out.GetLength());
    return encoded;
}

// Returns the result of Decode together with the UTF-8 text. The pair lets a caller compare both
// at once, as the read-back check of the encode test does.
std::pair<int, std::string> DecodeWith(const char* charset, const std::string& bytes)
{
    HOpenedConverter opened(charset);
    HBasicString<> text;
    const int result = text.Decode(opened.converter, bytes.data(), static_cast<int>(bytes.size()));
    return {result, std::string(text.GetText(), text.GetLength())};
}

// Each table row states how the two sides relate, and the tests assert that relation on both
// sides. A converter that starts to agree with Python therefore fails its kDiffer row instead of
// passing unnoticed.
enum class HVerdict {
    kAgree,        // Python's answer is ours: same bytes, same unmappable text, same invalid input
    kBothReadBack, // different bytes, but each side reads the other's back to the text
    kOursOnly,     // Python cannot convert it; ours is given
    kPythonOnly,   // Python converts it; ours substitutes (encode) or reports (decode)
    kDiffer,       // both convert, to different results; ours is given
};

// ourHex holds our exact bytes and must be set for kBothReadBack, kOursOnly and kDiffer. The other
// two verdicts do not read it and leave it null. As text is a plain C string, a row cannot contain
// a zero byte.
struct HEncodeCase {
    const char* charset;
    const char* codec;
    const char* text;
    HVerdict verdict;
    const char* ourHex;
    const char* why;
};

// Example: our bytes for the first character of the row with ourHex "fbfcfab1" are FB FC. The
// decode table reads these rows and the EE/ED copies in one sample, "fbfcfab1eee0ed95", and
// expects agreement.
const char kIbmRows[] = "IBM extension kanji: IBM-943 writes IBM's own rows FA-FC, Python's cp932 the "
                        "NEC-selected copies in rows ED-EE; both tables read both";
const char kJisCodePoints[] = "JIS-style code points (wave dash U+301C, double vertical line, minus, cent, "
                              "pound, not): IBM-943 maps 0x8160 etc. only to the Windows code points "
                              "(U+FF5E ...); Python's cp932 also accepts the JIS ones one way";
// Example from the encode table: the circled one is AD A1, where 0xAD is 0xA0 + 13 for row 13,
// while the Roman numeral one takes three bytes, 8F F3 AB.
const char kIbmEucExtensions[] = "IBM EUC-JP carries NEC row 13 and the IBM extensions (in rows 0xF3-0xF4 of the "
                                 "0x8F set); Python's euc_jp has plain JIS X 0208/0212 only";

// The rows hold raw UTF-8, so this source must stay in UTF-8. Some samples are malformed on
// purpose: an over-long form, a sequence cut short, a surrogate and a stray 0xFF. The literal
// before "b" is split because \xAFb would be read as one escape. An ourHex value can be traced by
// hand: in "1b2e411b4e69", ESC . A puts ISO-8859-1 into G2, ESC N shifts to it for one character,
// and 0x69 is 0xE9 without its high bit.
const HEncodeCase kEncodeCases[] = {
    {"Shift_JIS", "cp932", "abc", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "日本語のテキスト", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "ｱｲｳｴｵｶﾞﾊﾟ｡｢｣", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "①⑳ⅠⅩ㈱№∵㍻", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "～∥－￠￡￢", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "\\~", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "鰯と😀と한국어と€", HVerdict::kAgree, nullptr, nullptr},
    {"shift_jis", "cp932", "a\xC0\xAF" "b", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "あ\xE3\x81", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "\xED\xA0\x80", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "x\xFFy", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "髙﨑", HVerdict::kBothReadBack, "fbfcfab1", kIbmRows},
    {"Shift_JIS", "cp932", "ⅰ纊", HVerdict::kBothReadBack, "fa40fa5c", kIbmRows},
    {"Shift_JIS", "cp932", "〜", HVerdict::kPythonOnly, nullptr, kJisCodePoints},
    {"Shift_JIS", "cp932", "‖−¢£¬", HVerdict::kPythonOnly, nullptr, kJisCodePoints},
    {"Shift_JIS", "cp932", "\x1A", HVerdict::kDiffer, "7f",
     "IBM-943 exchanges the control codes 0x1A, 0x1C and 0x7F (the IBM PC convention)"},
    {"Shift_JIS", "shift_jis", "¥‾", HVerdict::kPythonOnly, nullptr,
     "JIS X 0201 Roman has yen sign and overline at 0x5C/0x7E, and Python's shift_jis writes them there; "
     "IBM-943 (like cp932) keeps 0x5C/0x7E as backslash and tilde and has no yen sign or overline"},
    {"Shift_JIS", "shift_jis", "\\~", HVerdict::kAgree, nullptr, nullptr},

    {"EUC-JP", "euc_jp", "abc日本語", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "ｱｲｳﾞ", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "鰯纊∵", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "😀한", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "a\xC0\xAF", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "①Ⅰ㈱", HVerdict::kOursOnly, "ada18ff3ab8ff3b7", kIbmEucExtensions},
    {"EUC-JP", "euc_jp", "ⅰ", HVerdict::kOursOnly, "8ff3a1", kIbmEucExtensions},
    {"EUC-JP", "euc_jp", "￢", HVerdict::kOursOnly, "a2cc",
     "IBM EUC-JP puts the full-width not sign U+FFE2 at 0xA2CC as cp932 does; Python's euc_jp puts U+00AC there"},
    {"EUC-JP", "euc_jp", "¥‾", HVerdict::kPythonOnly, nullptr,
     "Python's euc_jp also writes yen sign and overline as 0x5C/0x7E; IBM EUC-JP keeps those bytes ASCII"},
    {"EUC-JP", "euc_jp", "丂", HVerdict::kPythonOnly, nullptr,
     "IBM EUC-JP holds only the IBM-selected kanji of JIS X 0212"},
    {"EUC-JP", "euc_jp", "¢£¬", HVerdict::kDiffer, "8ee08ee18ee2",
     "IBM EUC-JP writes the Latin-1 cent, pound and not signs as single-shifted 0xE0-0xE2; Python's euc_jp "
     "uses JIS X 0208 row 1"},

    {"ISO-2022-JP", "iso2022_jp_2", "abc日本語", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "鰯纊丂ⅰ", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "ⅰ∵", HVerdict::kBothReadBack, "1b242843252121711b2842",
     "after a KS X 1001 character ICU stays in KS X 1001 for the next one, Python goes back to JIS X 0208; "
     "both are valid ISO-2022-JP-2"},
    {"ISO-2022-JP", "iso2022_jp_2", "¥‾", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "한국어", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "😀", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "日\xE6\x9C", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "ｱｲｳ", HVerdict::kOursOnly, "b1b2b3",
     "the JIS8 form of ISO-2022-JP that we use writes half-width katakana as 8-bit bytes; ISO-2022-JP-2 "
     "has no half-width katakana"},
    {"ISO-2022-JP", "iso2022_jp_2", "①Ⅰ㈱", HVerdict::kOursOnly, "1b24422d212d352d6a1b2842",
     "NEC row 13 (circled numbers, Roman numerals) inside JIS X 0208, as Japanese mail clients write it; "
     "plain JIS X 0208 has no row 13"},
    {"ISO-2022-JP", "iso2022_jp_2", "é", HVerdict::kBothReadBack, "1b2e411b4e69",
     "ICU writes Latin-1 letters through the ISO-8859-1 G2 set, Python through JIS X 0212"},
    {"ISO-2022-JP", "iso2022_jp_2", "¢£¬", HVerdict::kDiffer, "1b2e411b4e221b4e231b4e2c",
     "ICU writes the Latin-1 signs through the ISO-8859-1 G2 set, Python through JIS X 0208 row 1, which "
     "ICU reads as the full-width signs U+FFE0-U+FFE2"},
    {"ISO-2022-JP", "iso2022_jp_2", "€", HVerdict::kDiffer, "1b2e461b4e24",
     "ICU writes the euro sign through ISO-8859-7:2003 in G2, which Python's older ISO-8859-7 lacks; "
     "Python uses KS X 1001"},

    {"GB2312", "gb18030", "中文简体", HVerdict::kAgree, nullptr, nullptr},
    {"GBK", "gb18030", "日本語ｱｲｳ①Ⅰ㈱髙﨑〜～", HVerdict::kAgree, nullptr, nullptr},
    {"GB2312", "gb18030", "😀한국어€¥", HVerdict::kAgree, nullptr, nullptr},
    {"GB2312", "gb18030", "中\xF0\x9F\x98", HVerdict::kAgree, nullptr, nullptr},
};

// Gives the failure trace a readable verdict. Without a default branch, compilers can warn when a
// new enumerator has no name here; the return at the end covers values outside the enumeration.
const char* VerdictName(HVerdict verdict)
{
    switch (verdict) {
    case HVerdict::kAgree:
        return "agree";
    case HVerdict::kBothReadBack:
        return "both read back";
    case HVerdict::kOursOnly:
        return "ours only";
    case HVerdict::kPythonOnly:
        return "Python only";
    case HVerdict::kDiffer:
        return "differ";
    }
    return "";
}

} // namespace

// Encodes all rows first and then asks Python once for everything, since our bytes are themselves
// part of the questions. The verdicts are checked only after the answers are in.
TEST(HCharsetReference, EncodeAgreesWithPythonCodecs)
{
    struct HOurs {
        HEncoded plain;
        HEncoded references;
    };
    std::vector<HOurs> ours;
    std::vector<std::string> requests;
    for (const auto& c : kEncodeCases) {
        // Encodes each text twice, because the plain run shows the substitution and the bytes,
        // while the run with references shows whether the unmappable characters survive.
        ours.push_back({EncodeWith(c.charset, c.text, false), EncodeWith(c.charset, c.text, true)});
        // The three requests of a row must stay together and in this order, as the answers are
        // found by position alone. They are sent for every verdict, even where an answer goes
        // unread, to keep the step at three.
        requests.push_back(std::string("encode ") + c.codec + " " + ToHex(c.text));
        // Python reading our bytes, and our text with references resolved.
        requests.push_back(std::string("decode ") + c.codec + " " + ToHex(ours.back().plain.bytes));
        requests.push_back(std::string("ncr ") + c.codec + " " + ToHex(ours.back().references.bytes));
    }
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < std::size(kEncodeCases); ++i) {
        const auto& c = kEncodeCases[i];
        const HEncoded& plain = ours[i].plain;
        // Row i owns the answers 3i to 3i + 2, so row 2 reads the answers 6, 7 and 8.
        const std::string& python = answers[3 * i];
        const std::string& pythonReadsOurs = answers[3 * i + 1];
        const std::string& pythonResolvesOurs = answers[3 * i + 2];
        // The text is shown in hex because it may be malformed UTF-8. The test on why is needed,
        // as a std::string must not be built from a null pointer.
        SCOPED_TRACE(std::string(c.charset) + " vs " + c.codec + " [" + VerdictName(c.verdict) + "] " +
                     ToHex(c.text) + (c.why ? std::string(": ") + c.why : ""));
        switch (c.verdict) {
        // Agreement has three forms, picked by Python's answer: "invalid" for malformed UTF-8,
        // "unmappable" for a character the codec lacks, or "ok" with the bytes in hex. The row
        // does not say which one is expected.
        case HVerdict::kAgree:
            if (python == "invalid") {
                EXPECT_EQ(plain.result, 0) << "invalid UTF-8 must be reported";
                EXPECT_EQ(ours[i].references.result, 0);
            } else if (python == "unmappable") {
                // A character without a mapping is no error for Encode: the result stays 1 and
                // only the substitution flag tells of the loss.
                EXPECT_EQ(plain.result, 1);
                EXPECT_EQ(plain.substituted, 1);
            } else {
                EXPECT_EQ(plain.result, 1);
                EXPECT_EQ(plain.substituted, 0);
                EXPECT_EQ("ok " + ToHex(plain.bytes), python);
            }
            break;
        // Checks the exchange in both directions: Python decodes our bytes to the text, and our
        // decoder does the same with Python's bytes.
        case HVerdict::kBothReadBack:
            EXPECT_EQ(ToHex(plain.bytes), c.ourHex);
            EXPECT_EQ(pythonReadsOurs, "ok " + ToHex(c.text));
            // Fatal, because substr(3) below relies on the "ok " prefix and would throw on an
            // answer shorter than three characters. A failure here ends the whole test, so later
            // rows are not checked.
            ASSERT_EQ(python.rfind("ok ", 0), 0u) << python;
            // Fails once both sides write the same bytes, which means that the row belongs under
            // kAgree.
            EXPECT_NE(python, "ok " + ToHex(plain.bytes));
            EXPECT_EQ(DecodeWith(c.charset, FromHex(python.substr(3))), std::make_pair(1, std::string(c.text)));
            break;
        case HVerdict::kOursOnly:
            EXPECT_EQ(python, "unmappable");
            EXPECT_EQ(plain.result, 1);
            EXPECT_EQ(plain.substituted, 0);
            EXPECT_EQ(ToHex(plain.bytes), c.ourHex);
            break;
        // Our bytes are not compared here; the flag alone proves that the converter had no mapping
        // where Python has one.
        case HVerdict::kPythonOnly:
            EXPECT_EQ(python.rfind("ok ", 0), 0u) << python;
            EXPECT_EQ(plain.result, 1);
            EXPECT_EQ(plain.substituted, 1);
            break;
        // No read-back is asked for, since the two sides may give the same bytes different
        // meanings. Our bytes are pinned instead, and Python's must be valid but different.
        case HVerdict::kDiffer:
            EXPECT_EQ(python.rfind("ok ", 0), 0u) << python;
            EXPECT_NE(python, "ok " + ToHex(plain.bytes));
            EXPECT_EQ(ToHex(plain.bytes), c.ourHex);
            break;
        }
        // Unmappable characters written as references come back through Python's
        // codec and HTML reference resolution unchanged.
        if (ours[i].references.result == 1 && ours[i].references.substituted == 1) {
            // Stands outside the switch and so applies under any verdict. Invalid input and fully
            // mapped text do not get here. The wave dash row, for example, has no mapping on our
            // side, so its reference must bring back the same character.
            EXPECT_EQ(pythonResolvesOurs, "ok " + ToHex(c.text));
        }
    }
}

namespace {

// ourText is our expected UTF-8 result. It is null for kAgree and may be null for kPythonOnly,
// where our side can refuse the input without giving a text worth comparing.
struct HDecodeCase {
    const char* charset;
    const char* codec;
    const char* hex;
    HVerdict verdict;
    const char* ourText;
    const char* why;
};

// U+FFFD, the replacement character, in UTF-8.
const char kSubstitute[] = "\xEF\xBF\xBD";

// Some rows are broken on purpose: "4182" ends after a lead byte, and "418120" follows one with a
// byte that cannot be a trail byte. The row "1a1c7f" matches the encode table: byte 0x7F decodes
// to U+001A here, and U+001A encodes to 0x7F there.
const HDecodeCase kDecodeCases[] = {
    {"Shift_JIS", "cp932", "93fa967b8cea", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "b1b2b3dedf", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "87408754878a8782", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "fbfcfab1eee0ed95", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "816081618c5c7e", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "f040f9fc", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "4182", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "418120", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "8540", HVerdict::kAgree, nullptr, nullptr},
    {"Shift_JIS", "cp932", "80a0fdfeff", HVerdict::kDiffer, "\x1A\x1A\x1A\x1A\x1A",
     "IBM-943 leaves the single bytes 0x80, 0xA0 and 0xFD-0xFF unassigned; Python's cp932 reads them as "
     "U+0080 and private-use U+F8F0-U+F8F3"},
    {"Shift_JIS", "cp932", "1a1c7f", HVerdict::kDiffer, "\x1C\x7F\x1A",
     "IBM-943 exchanges the control codes 0x1A, 0x1C and 0x7F (the IBM PC convention)"},
    {"Shift_JIS", "shift_jis", "5c7e", HVerdict::kAgree, nullptr, nullptr},

    {"EUC-JP", "euc_jp", "c6fccbdcb8ec8eb18fd4e3", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "a4", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "8e", HVerdict::kAgree, nullptr, nullptr},
    {"EUC-JP", "euc_jp", "ada18ff3ab", HVerdict::kOursOnly, "①Ⅰ", kIbmEucExtensions},
    {"EUC-JP", "euc_jp", "8fb0a1", HVerdict::kPythonOnly, kSubstitute,
     "IBM EUC-JP holds only the IBM-selected kanji of JIS X 0212"},
    {"EUC-JP", "euc_jp", "a1f1a1f2a2cc", HVerdict::kDiffer, "￠￡￢",
     "IBM EUC-JP reads JIS X 0208 row 1 with the Windows code points (full-width signs), Python with Latin-1"},

    {"ISO-2022-JP", "iso2022_jp_2", "1b2442467c4b5c386c1b2842", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_ext", "1b28493132331b2842", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "1b24", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "1b24284322661b2842", HVerdict::kAgree, nullptr, nullptr},
    {"ISO-2022-JP", "iso2022_jp_2", "1b2442224c1b2842", HVerdict::kDiffer, "￢",
     "ICU reads JIS X 0208 with the Windows code points: 0x224C is U+FFE2 for it, U+00AC for Python"},
    {"ISO-2022-JP", "iso2022_jp_2", "1b2428413c721b2842", HVerdict::kPythonOnly, nullptr,
     "RFC 1554 designates GB 2312 as ESC $ A; Python writes ESC $ ( A, which ICU refuses as an escape it "
     "does not support"},

    {"GB2312", "gb18030", "d6d0cec49439fc36", HVerdict::kAgree, nullptr, nullptr},
    {"GB2312", "gb18030", "81", HVerdict::kAgree, nullptr, nullptr},
    {"GB2312", "gb18030", "418130", HVerdict::kAgree, nullptr, nullptr},
    {"GBK", "gb18030", "ff", HVerdict::kAgree, nullptr, nullptr},
};

// Looks for both marks of unreadable input, since U+001A also occurs as a substitute: "80a0fdfeff"
// decodes to five of them. U+001A can be genuine as well, from byte 0x7F in Shift_JIS, so a hit
// only means something where a substitute is expected.
bool HasSubstitute(const std::string& text)
{
    return text.find(kSubstitute) != std::string::npos || text.find('\x1A') != std::string::npos;
}

} // namespace

// One request per row here, so answer i belongs to row i. Our own decoding can wait until the
// answers are in, because Python is asked about the table's bytes and not about our output.
TEST(HCharsetReference, DecodeAgreesWithPythonCodecs)
{
    std::vector<std::string> requests;
    for (const auto& c : kDecodeCases)
        requests.push_back(std::string("decode ") + c.codec + " " + c.hex);
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < std::size(kDecodeCases); ++i) {
        const auto& c = kDecodeCases[i];
        const auto [result, text] = DecodeWith(c.charset, FromHex(c.hex));
        const std::string& python = answers[i];
        SCOPED_TRACE(std::string(c.charset) + " vs " + c.codec + " [" + VerdictName(c.verdict) + "] " + c.hex +
                     (c.why ? std::string(": ") + c.why : ""));
        switch (c.verdict) {
        case HVerdict::kAgree:
            // For bytes, Python has a single refusal, "error". Our side may either report failure
            // or leave a visible substitute in the text; both count as agreement.
            if (python == "error") {
                EXPECT_TRUE(result == 0 || HasSubstitute(text)) << "bad input must not pass silently: " << text;
            } else {
                EXPECT_EQ(result, 1);
                EXPECT_EQ("ok " + ToHex(text), python);
            }
            break;
        case HVerdict::kOursOnly:
            // Fails when Python learns to read these bytes, which would make the reason given in
            // the row stale.
            EXPECT_EQ(python, "error");
            EXPECT_EQ(result, 1);
            EXPECT_EQ(text, c.ourText);
            break;
        case HVerdict::kPythonOnly:
            EXPECT_EQ(python.rfind("ok ", 0), 0u) << python;
            // Both ways of signalling a loss are accepted: the escape sequence row expects ICU to
            // refuse, while "8fb0a1" has to yield U+FFFD.
            EXPECT_TRUE(result == 0 || HasSubstitute(text)) << text;
            if (c.ourText) {
                EXPECT_EQ(text, c.ourText);
            }
            break;
        case HVerdict::kDiffer:
        // No decode row uses kBothReadBack. The label shares the kDiffer checks, so the switch
        // covers the whole enumeration.
        case HVerdict::kBothReadBack:
            EXPECT_EQ(python.rfind("ok ", 0), 0u) << python;
            EXPECT_NE(python, "ok " + ToHex(text));
            EXPECT_EQ(result, 1);
            EXPECT_EQ(text, c.ourText);
            break;
        }
    }
}

// Python's "replace" decoding puts one U+FFFD for each maximal bad subpart, as
// ICU's UTF-8 converter does.
TEST(HCharsetReference, RepairUTF8ReplacesLikePython)
{
    // The number of replacements is what the samples probe. "ab" with a cut-off E3 81 gets one
    // U+FFFD for both bytes, as they could begin a character. The surrogate ED A0 80 gets three,
    // because A0 can never follow ED.
    const char* const kTexts[] = {
        "plain ASCII",
        "日本語と😀",
        "a\xC0\xAF" "b",         // over-long "/"
        "a\x80" "b",             // lone continuation byte
        "\xED\xA0\x80",          // surrogate
        "\xF4\x90\x80\x80",      // above U+10FFFF
        "ab\xE3\x81",            // cut short at the end
        "\xE3\x81\xE3\x81\x82",  // cut short before a good character
        "\xC2\xA9\xFE\xFF\xC2",  // bytes that start nothing
        "\xE0\x80\x80\xF0\x80\x80\x80",
    };
    std::vector<std::string> requests;
    for (const char* text : kTexts)
        requests.push_back(std::string("repair utf-8 ") + ToHex(text));
    const auto answers = AskPython(requests);
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        SCOPED_TRACE(ToHex(kTexts[i]));
        // No sample contains a zero byte, so the terminated string carries the whole text.
        HBasicString<> text(kTexts[i], -1);
        text.RepairUTF8();
        // RepairUTF8 changes the string in place, so its length is read afterwards: one bad byte
        // grows to the three bytes of U+FFFD.
        EXPECT_EQ("ok " + ToHex(text.GetText(), text.GetLength()), answers[i]);
    }
}
