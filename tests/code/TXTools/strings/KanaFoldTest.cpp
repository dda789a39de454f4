// Tests of the reading and search keys of Japanese text and of the kana-text
// test: the examples that define them, and every kana and full-width
// character and random mixed text checked against Unicode's compatibility
// mappings and character names through Python's unicodedata.
#include "TXTools/strings/KanaFold.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/UTF8Boundary.h"

namespace {

std::string Reading(const char* text)
{
    HBasicString<> key("stale");
    NormalizeReading(key, text);
    return key.GetText();
}

std::string SearchKey(const char* text)
{
    HBasicString<> key(text);
    NormalizeKana(key);
    return key.GetText();
}

TEST(KanaFold, ReadingKeys)
{
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"やまだ　たろう", "ﾔﾏﾀﾞ0ﾀﾛｳ"},
        {"ガッコー", "ｶﾞﾂｺ"},
        {"ぱぴぷぺぽ", "ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"},
        {"ヴァイオリン", "ｳﾞｱｲｵﾘﾝ"},
        {"ヰヱヲヮヵヶ", "ｲｴｦﾜｶｹ"},
        {"ｓｍｉｔｈ ＳＭＩＴＨ １２", "SMITH SMITH 12"},
        {"abc-xyz", "ABC-XYZ"},
        {"か\xe3\x82\x99か\xe3\x82\x9aか゛か゜", "ｶﾞｶﾟｶﾞｶﾟ"},
        {"ア・イ", "ｱ･ｲ"},
        {"ｱｰｲ", "ｱｲ"},
        {"30°", "30"},
        {"山田", "山田"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reading(c.text), c.key) << c.text;
}

TEST(KanaFold, SearchKeys)
{
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"Ａ１- ", "A1"},
        {"やまだ　たろう", "ﾔﾏﾀﾞﾀﾛｳ"},
        {"ｬｯﾎﾟｰ", "ﾔﾂﾎﾟ"},
        {"「東京」、大阪。", "｢東京｣､大阪｡"},
        {"‘a’“b”＂＇", "'A'\"B\"\"'"},
        {"＄１００￥＼", "$100\\＼"},
        {"tab\there\r\nline", "TABHERELINE"},
        {"ア・イ－ウ", "ｱｲｳ"},
        {"ｶ\xe3\x82\x9b", "ｶﾞ"},
        {"\xff\xfe", "\xff\xfe"},  // not UTF-8: kept as it is
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchKey(c.text), c.key) << c.text;
}

TEST(KanaFold, FoldKanaWidthAppends)
{
    HBasicString<> out("x:");
    FoldKanaWidth(out, "あ");
    EXPECT_STREQ(out.GetText(), "x:ｱ");
}

TEST(KanaFold, PersonNames)
{
    const struct {
        const char* name;
        const char* key;
    } cases[] = {
        {"やまだ　たろう", "ﾔﾏﾀﾞ ﾀﾛｳ"},
        {" Yamada  Taro ", "YAMADA TARO"},
        {"ヤマダ", "ﾔﾏﾀﾞ"},
        {"", ""},
    };
    for (const auto& c : cases) {
        HBasicString<> name(c.name);
        NormalizePersonName(name);
        EXPECT_STREQ(name.GetText(), c.key) << c.name;
    }
}

void AddLines(std::string& input, char kind, uint32_t first, uint32_t last)
{
    for (uint32_t c = first; c <= last; ++c) {
        char bytes[4];
        const int length = EncodeUTF8Text(c, bytes);
        const std::string text(bytes, length);
        const std::string folded = kind == 'R' ? Reading(text.c_str()) : SearchKey(text.c_str());
        input += std::string(1, kind) + '\t' + text + '\t' + folded + '\n';
    }
}

TEST(KanaFold, EveryKanaAndFullWidthCharacterMatchesUnicode)
{
    std::string input;
    int lines = 0;
    for (char kind : {'R', 'S'}) {
        const uint32_t ranges[][2] = {{0x21, 0x7E}, {0x3041, 0x3096}, {0x30A1, 0x30F6}, {0xFF01, 0xFF9F}};
        for (const auto& range : ranges) {
            AddLines(input, kind, range[0], range[1]);
            lines += static_cast<int>(range[1] - range[0] + 1);
        }
    }
    EXPECT_EQ(RunPythonReference("kana_fold_reference.py", input), "checked " + std::to_string(lines) + "\n");
}

std::string Utf8(uint32_t c)
{
    char bytes[4];
    return std::string(bytes, EncodeUTF8Text(c, bytes));
}

std::string KanaLine(const std::string& text)
{
    return "K\t" + text + "\t" + (IsKanaText(text.c_str(), -1) ? "1" : "0") + "\n";
}

std::string ReadingLine(const std::string& text)
{
    return "R\t" + text + "\t" + Reading(text.c_str()) + "\n";
}

TEST(KanaFold, ReadingsAndKanaTextMatchUnicodeOnEveryKanaCodePointAndMixedText)
{
    // The code points ICU assigns (the reference skips what Python's tables
    // do not, and then counts fewer lines).
    std::vector<std::string> characters;
    const uint32_t ranges[][2] = {{0x20, 0x7E}, {0xB0, 0xB0}, {0x3000, 0x30FF}, {0xFF00, 0xFFEF}};
    for (const auto& range : ranges)
        for (uint32_t c = range[0]; c <= range[1]; ++c)
            if (u_isdefined(static_cast<UChar32>(c)))
                characters.push_back(Utf8(c));
    std::string input;
    int lines = 0;
    for (const std::string& c : characters) {
        // Alone, and after a kana, where the marks and blanks may stand.
        input += ReadingLine(c) + KanaLine(c) + KanaLine("\xE3\x82\xA2" + c);
        lines += 3;
    }
    std::mt19937 random(3);
    characters.insert(characters.end(), {"\xE5\xB1\xB1", "\xE7\x94\xB0", "\xC3\xA9"});
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        for (int length = 1 + static_cast<int>(random() % 8); length > 0; --length)
            text += characters[random() % characters.size()];
        input += ReadingLine(text) + KanaLine(text);
        lines += 2;
    }
    EXPECT_EQ(RunPythonReference("kana_fold_reference.py", input), "checked " + std::to_string(lines) + "\n");
}

} // namespace
