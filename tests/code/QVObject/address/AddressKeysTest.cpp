// The index keys of companies and persons: the name key's folding against
// Python's unicodedata, and the legal-form words in the order given.
#include <sstream>
#include <string>

#include "PythonReference.h"
#include "QVObject/address/AddressKeys.h"
#include "objects/model/HProperties.h"
#include <gtest/gtest.h>

namespace {

std::string Utf8(uint32_t code)
{
    std::string out;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return out;
}

struct Words {
    explicit Words(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        for (const auto& [name, value] : pairs)
            args.Add(name)->GetValue().SetString(value);
    }
    HProperties args;
};

std::string NameKey(const char* text, const Words& words, bool fold = true)
{
    std::string key;
    MakeCompanyNameKey(text, key, words.args, fold);
    return key;
}

TEST(AddressKeys, FoldingAgreesWithUnicodedataOnFullWidthFormsAndAscii)
{
    // Every printable ASCII character, the full-width forms block and the
    // ideographic space, one at a time and all in one text.
    std::string input;
    std::vector<std::string> characters;
    for (uint32_t code = 0x20; code < 0x7F; ++code)
        characters.push_back(Utf8(code));
    for (uint32_t code = 0xFF01; code <= 0xFF5E; ++code)
        characters.push_back(Utf8(code));
    characters.push_back(Utf8(0x3000));
    characters.push_back(Utf8(0x3042));  // hiragana stays
    for (const std::string& c : characters)
        input += c + "\n";
    const std::string expected = RunPythonReference("company_name_fold.py", input);
    ASSERT_FALSE(expected.empty());
    std::istringstream lines(expected);
    const Words none{};
    std::string whole;
    std::string wholeExpected;
    for (const std::string& c : characters) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        if (c == " " || c == Utf8(0x3000))
            line = " ";  // the reader drops a line of one blank
        // Full-width forms other than digits and letters are not folded.
        const bool folds = line.size() == 1;
        const std::string want = folds ? line : c;
        EXPECT_EQ(NameKey(("x" + c + "x").c_str(), none), "x" + want + "x") << c;
        whole += c;
        wholeExpected += want;
    }
    EXPECT_EQ(NameKey(whole.c_str(), none), wholeExpected);
    EXPECT_EQ(NameKey("\xEF\xBC\xA1" "BC", none, false), "\xEF\xBC\xA1" "BC");
}

TEST(AddressKeys, LegalFormWordsAreStrippedInArgumentOrder)
{
    struct Case {
        const char* text;
        std::initializer_list<std::pair<const char*, const char*>> words;
        const char* key;
        bool result;
    };
    const Case cases[] = {
        // The first word that matches at either end wins: A before B.
        {"B Acme A", {{"PrefixSuffix", "a"}, {"PrefixSuffix", "b"}}, "b acme", true},
        {"B Acme A", {{"PrefixSuffix", "b"}, {"PrefixSuffix", "a"}}, "acme a", true},
        {"Inc Acme", {{"prefixsuffix", "inc"}}, "acme", true},
        {"Acme  Inc", {{"PrefixSuffix", "inc"}}, "acme", true},
        // A name that is only the word keeps it.
        {"Inc", {{"PrefixSuffix", "inc"}}, "inc", true},
        {"Inc  ", {{"PrefixSuffix", "inc"}}, "inc  ", true},
        // "Prefix" strips only before the name, and only with a rest.
        {"The Acme", {{"Prefix", "the"}}, "acme", true},
        {"Acme the", {{"Prefix", "the"}}, "acme the", true},
        {"the ", {{"Prefix", "the"}}, "the ", true},
        {"Co The Acme", {{"PrefixSuffix", "co"}, {"Prefix", "the"}}, "acme", true},
        {"Acme", {{"PrefixSuffix", ""}}, "acme", true},
        {"", {}, "", false},
        {"\xE3\x80\x80", {}, " ", true},
    };
    for (const Case& c : cases) {
        const Words words{c.words};
        std::string key;
        EXPECT_EQ(MakeCompanyNameKey(c.text, key, words.args, true), c.result) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
    }
}

TEST(AddressKeys, ReadingKeyIsTheHalfWidthReading)
{
    std::string key;
    EXPECT_TRUE(MakeReadingKey("\xE3\x82\x84\xE3\x81\xBE\xE3\x81\xA0", key));  // やまだ
    EXPECT_EQ(key, "\xEF\xBE\x94\xEF\xBE\x8F\xEF\xBE\x80\xEF\xBE\x9E");        // ﾔﾏﾀﾞ
    EXPECT_FALSE(MakeReadingKey("", key));
    EXPECT_EQ(key, "");
}

}  // namespace
