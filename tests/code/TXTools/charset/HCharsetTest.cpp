// Conversions, charset names, detection and display widths of the charset
// services (the checks against Python's codecs are in HCharsetReferenceTest).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "TXTools/charset/HCharset.h"

namespace {

class HConverter {
public:
    explicit HConverter(const char* charset)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(GetConverterName(charset), &status);
    }
    ~HConverter() { ucnv_close(m_converter); }
    operator UConverter*() const { return m_converter; }

private:
    UConverter* m_converter = nullptr;
};

UConverter* GetUTF8ConverterForTest()
{
    static HConverter converter(nullptr);
    return converter;
}

std::string Text(const HBasicString<>& s)
{
    return std::string(s.GetText(), s.GetLength());
}

std::string Bytes(const HBasicString<0, char>& s)
{
    return std::string(s.GetText(), s.GetLength());
}

} // namespace

TEST(HCharset, GetConverterNameMapsCharsetNames)
{
    const struct {
        const char* charset;
        const char* converter;
    } kCases[] = {
        {nullptr, "UTF-8"},
        {"Shift_JIS", "ibm-943_P15A-2003"},
        {"shift_jis", "ibm-943_P15A-2003"},
        {"SHIFT_JIS", "ibm-943_P15A-2003"},
        {"ISO-2022-JP", "ISO_2022,locale=ja,version=4"},
        {"iso-2022-jp", "ISO_2022,locale=ja,version=4"},
        {"EUC-JP", "ibm-33722_P12A_P12A-2009_U2"},
        {"GB2312", "gb18030"},
        {"gbk", "gb18030"},
        {"windows-1252", "windows-1252"},
        {"", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.charset ? c.charset : "(null)");
        EXPECT_STREQ(GetConverterName(c.charset), c.converter);
        HConverter opened(c.charset);
        if (*c.converter) {
            EXPECT_NE(static_cast<UConverter*>(opened), nullptr) << "ICU has no converter " << c.converter;
        }
    }
}

TEST(HCharset, EncodeWritesUnmappableCharactersAsDecimalReferences)
{
    const struct {
        const char* text;
        bool references;
        const char* bytes;
        int substituted;
    } kCases[] = {
        {"a😀b", true, "a&#128512;b", 1},
        {"〜", true, "&#12316;", 1},
        {"日本", true, "\x93\xFA\x96\x7B", 0},
        {"a😀b", false, "a\xFC\xFC" "b", 1},
        {"€", false, "\xFC\xFC", 1},
        {"", true, "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        HBasicString<> text(c.text, -1);
        HBasicString<0, char> out;
        int substituted = -1;
        EXPECT_EQ(text.EncodeShiftJIS(out, c.references, &substituted), 1);
        EXPECT_EQ(Bytes(out), c.bytes);
        EXPECT_EQ(substituted, c.substituted);
    }
}

TEST(HCharset, EncodeReferencesKeepTheShiftStateOfIso2022)
{
    HConverter converter("ISO-2022-JP");
    HBasicString<> text("日😀本", -1);
    HBasicString<0, char> out;
    int substituted = 0;
    EXPECT_EQ(text.Encode(converter, out, true, &substituted), 1);
    EXPECT_EQ(Bytes(out), "\x1B$BF|\x1B(B&#128512;\x1B$BK\\\x1B(B");
    EXPECT_EQ(substituted, 1);
}

TEST(HCharset, EncodeReportsInvalidUTF8AndStillWritesTheRest)
{
    HBasicString<> text("ab\xE3\x81" "c\xFF", -1);
    HBasicString<0, char> out;
    EXPECT_EQ(text.EncodeShiftJIS(out, false, nullptr), 0);
    EXPECT_EQ(Bytes(out), "ab\xFC\xFC" "c\xFC\xFC");
    EXPECT_EQ(text.EncodeShiftJIS(out, true, nullptr), 0);
    EXPECT_EQ(Bytes(out), "ab&#65533;c&#65533;");
    EXPECT_EQ(text.Encode(GetUTF8ConverterForTest(), out, false, nullptr), 0);
    EXPECT_EQ(Bytes(out), "ab\xEF\xBF\xBD" "c\xEF\xBF\xBD");
}

TEST(HCharset, EncodeGrowsTheOutputForLongResults)
{
    // Every unmappable character becomes a reference several times longer.
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "😀あ";
    HBasicString<> utf8(text.data(), static_cast<int>(text.size()));
    HBasicString<0, char> out;
    int substituted = 0;
    ASSERT_EQ(utf8.EncodeShiftJIS(out, true, &substituted), 1);
    std::string expected;
    for (int i = 0; i < 500; ++i)
        expected += "&#128512;\x82\xA0";
    EXPECT_EQ(Bytes(out), expected);
}

TEST(HCharset, NullConverterFailsAndChangesNothing)
{
    HBasicString<> text("keep", -1);
    EXPECT_EQ(text.Decode(nullptr, "abc", 3), 0);
    EXPECT_EQ(Text(text), "keep");
    HBasicString<0, char> out("old", -1);
    int substituted = 7;
    EXPECT_EQ(text.Encode(nullptr, out, true, &substituted), 0);
    EXPECT_EQ(Bytes(out), "old");
}

TEST(HCharset, DecodeGrowsWhenTheTextGetsLonger)
{
    // Two Shift_JIS bytes become three UTF-8 bytes: the second pass has to run.
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        bytes += "\x82\xA0\xB1";
        expected += "あｱ";
    }
    HBasicString<0, char> sjis(bytes.data(), static_cast<int>(bytes.size()));
    HBasicString<> text;
    EXPECT_EQ(text.DecodeShiftJIS(sjis), 1);
    EXPECT_EQ(Text(text), expected);
}

TEST(HCharset, DecodeResults)
{
    const struct {
        const char* bytes;
        int length;
        int result;
        const char* text;
    } kCases[] = {
        {"\x93\xFA\x96\x7B", -1, 1, "日本"},
        {"\x93\xFA\x96\x7B", 2, 1, "日"},
        {"", -1, 1, ""},
        {nullptr, -1, 1, ""},
        {"A\x85\x40", -1, 1, "A\xEF\xBF\xBD"},          // unassigned: substituted, not an error
        {"A\x82", -1, 0, "A\x1A"},                     // cut short: reported, never dropped
        {"A\x81\x20" "B", -1, 0, "A\x1A B"},           // bad trail byte
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "(null)");
        HBasicString<> text("previous", -1);
        EXPECT_EQ(text.Decode(HConverter("Shift_JIS"), c.bytes, c.length), c.result);
        EXPECT_EQ(Text(text), c.text);
    }
}

TEST(HCharset, DecodeOfOwnTextReadsItBeforeWriting)
{
    HBasicString<> text("\x82\xA0\x82\xA2\x82\xA4", -1);
    EXPECT_EQ(text.Decode(HConverter("Shift_JIS"), text.GetText() + 2, 4), 1);
    EXPECT_EQ(Text(text), "いう");
}

TEST(HCharset, ConversionsRestoreTheCachedConvertersCallbacks)
{
    // A failed conversion must not leave state behind for the next one.
    HBasicString<> bad("\xFF", -1);
    HBasicString<0, char> out;
    EXPECT_EQ(bad.EncodeShiftJIS(out, false, nullptr), 0);
    HBasicString<0, char> cut("\x82", -1);
    HBasicString<> text;
    EXPECT_EQ(text.DecodeShiftJIS(cut), 0);
    HBasicString<> good("あ", -1);
    EXPECT_EQ(good.EncodeShiftJIS(out, false, nullptr), 1);
    EXPECT_EQ(Bytes(out), "\x82\xA0");
    EXPECT_EQ(text.DecodeShiftJIS(out), 1);
    EXPECT_EQ(Text(text), "あ");
}

TEST(HCharset, RepairUTF8LeavesValidTextAlone)
{
    HBasicString<> text("日本語 text", -1);
    const char* before = text.GetText();
    text.RepairUTF8();
    EXPECT_EQ(text.GetText(), before);
    EXPECT_EQ(Text(text), "日本語 text");
}

TEST(HCharset, DetectCharsetNamesJapaneseEncodings)
{
    const std::string sample = "日本語の文章です。これは文字コードを判定するための少し長めのテキストです。"
                               "ひらがなとカタカナと漢字が混ざっています。";
    const struct {
        const char* charset;
        const char* detected;
    } kCases[] = {
        {"Shift_JIS", "Shift_JIS"},
        {"EUC-JP", "EUC-JP"},
        {"ISO-2022-JP", "ISO-2022-JP"},
        {nullptr, "UTF-8"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.detected);
        HBasicString<> text(sample.data(), static_cast<int>(sample.size()));
        HBasicString<0, char> bytes;
        ASSERT_EQ(text.Encode(HConverter(c.charset), bytes, false, nullptr), 1);
        HBasicString<> name;
        DetectCharset(name, bytes.GetText(), bytes.GetLength());
        EXPECT_EQ(Text(name), c.detected);
        HBasicString<> decoded;
        DecodeAutoDetect(decoded, bytes.GetText(), bytes.GetLength());
        EXPECT_EQ(Text(decoded), sample);
    }
}

TEST(HCharset, DetectCharsetKeepsTheNameWhenNothingIsFound)
{
    HBasicString<> name("unchanged", -1);
    DetectCharset(name, nullptr, 0);
    EXPECT_EQ(Text(name), "unchanged");
}

TEST(HCharset, DecodeAutoDetectRepairsTextTakenAsUTF8)
{
    HBasicString<> out;
    DecodeAutoDetect(out, "plain ascii", -1);
    EXPECT_EQ(Text(out), "plain ascii");
}

TEST(HCharset, GetDisplayWidthCountsColumns)
{
    const struct {
        const char* text;
        int length;
        int width;
    } kCases[] = {
        {"a", -1, 1},
        {"漢", -1, 2},
        {"\xCC\x81", -1, 0},     // combining acute accent
        {"e\xCC\x81", -1, 1},
        {"ｱ", -1, 1},            // half-width katakana
        {"Ａ", -1, 2},           // full-width letter
        {"é", -1, 2},            // ambiguous counts wide
        {"\t", -1, 0},           // neutral
        {"😀", -1, 2},
        {"漢字", 3, 2},
        {"漢字", 4, 2},          // a character cut by the length is not counted
        {"ab\xE6", -1, 2},       // nor one cut by the end of the text
        {"", -1, 0},
        {nullptr, -1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(GetDisplayWidth(c.text, c.length), c.width);
    }
    const HBasicString<> text("日本語abc", -1);
    EXPECT_EQ(text.GetDisplayWidth(), 9);
}
