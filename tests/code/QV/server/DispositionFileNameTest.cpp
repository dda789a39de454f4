// File names of Content-Disposition headers: shortening by UTF-16 units with
// the extension kept, and the encoded form, decoded by Python's email module
// as the reference.
#include "QV/server/DispositionFileName.h"

#include <gtest/gtest.h>

#include <string>

#include "PythonReference.h"

namespace {

std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

} // namespace

// The extension counts against the limit: 250 letters plus ".pdf" at 200 keep 196 letters and the
// 4 units of ".pdf". When the part after the dot is itself longer than the limit, it is cut as
// well.
TEST(DispositionFileName, ShortenKeepsTheExtensionWhereItFits)
{
    // Three UTF-8 bytes for one unit: the limit of 60 holds 56 of these plus ".pdf", which a count
    // in bytes would miss.
    const std::string kanji = "\xE8\xAD\xB0";        // one UTF-16 unit
    // After 58 letters a limit of 59 leaves one unit, so the emoji goes whole; after 57 it ends
    // exactly at 59.
    const std::string emoji = "\xF0\x9F\x93\x84";    // two units
    struct Case {
        std::string name;
        int limit;
        std::string expected;
    } cases[] = {
        {"short.txt", 200, "short.txt"},
        {Repeat("a", 250) + ".pdf", 200, Repeat("a", 196) + ".pdf"},
        {Repeat("a", 250), 200, Repeat("a", 200)},
        {"a." + Repeat("x", 250), 200, "a" + Repeat("x", 199)},
        {Repeat(kanji, 70) + ".pdf", 60, Repeat(kanji, 56) + ".pdf"},
        // A character of two units is never cut in half.
        {Repeat("a", 58) + emoji + "b", 59, Repeat("a", 58)},
        {Repeat("a", 57) + emoji + "b", 59, Repeat("a", 57) + emoji},
        {"name.", 3, "nam"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ShortenFileName(c.name.c_str(), c.limit).GetText()), c.expected) << c.name;
}

TEST(DispositionFileName, EncodedNamesDecodeAsMailReadersDecodeThem)
{
    const std::string kanji = "\xE8\xAD\xB0";
    struct Case {
        std::string name;
        // When true, 70 kanji plus ".pdf" shrink to 60 units, while 70 ASCII letters stay whole,
        // so length alone does not decide.
        bool androidChrome;
        std::string expected;
    } cases[] = {
        {"report 2024.pdf", false, "report 2024.pdf"},
        {"\xE8\xAD\xB0\xE4\xBA\x8B\xE9\x8C\xB2\xEF\xBC\x88\xE6\x9C\x80\xE7\xB5\x82\xEF\xBC\x89.xlsx", false,
         "\xE8\xAD\xB0\xE4\xBA\x8B\xE9\x8C\xB2\xEF\xBC\x88\xE6\x9C\x80\xE7\xB5\x82\xEF\xBC\x89.xlsx"},
        {"a\tb\x7F.txt", false, "a_b_.txt"},
        {"50% \"off\"; 'now'.txt", false, "50% \"off\"; 'now'.txt"},
        {Repeat(kanji, 70) + ".pdf", true, Repeat(kanji, 56) + ".pdf"},
        {Repeat(kanji, 70) + ".pdf", false, Repeat(kanji, 70) + ".pdf"},
        {Repeat("a", 70) + ".pdf", true, Repeat("a", 70) + ".pdf"},
    };
    std::string input;
    std::string expected;
    for (const Case& c : cases) {
        const std::string encoded = EncodeDispositionFileName(c.name.c_str(), c.androidChrome).GetText();
        // Staying within this set keeps a blank, quote or semicolon in the name from ending the
        // header parameter early.
        EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                            "!#$&+-.^_`|~%"),
                  std::string::npos)
            << encoded;
        input += encoded + "\n";
        expected += c.expected + "\n";
    }
    // One Python run decodes the whole batch, one name per line.
    EXPECT_EQ(RunPythonReference("disposition_names.py", input), expected);
}
