// Tests of the reading and search keys of Japanese text: the examples that
// define them, and every kana and full-width character checked against
// Unicode's compatibility mappings through Python's unicodedata.
#include "TXTools/KanaFold.h"

#include <gtest/gtest.h>

#include <string>

#include "PythonReference.h"
#include "TXTools/UTF8Boundary.h"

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

} // namespace
