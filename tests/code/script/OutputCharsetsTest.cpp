// The output charsets: page text converted by the output slot is what
// Python's codecs write for the same text (fixtures/charset_reference.py),
// with characters the charset lacks as the geta mark or as numeric
// references; the pre-output slot shows those losses in UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "HexText.h"
#include "PythonReference.h"
#include "ScriptTestHost.h"
#include "script/HScriptOutputSink.h"
#include "script/HtmlOutput.h"
#include "script/OutputCharsets.h"

namespace {

// Empties both slots again when a test ends.
struct SlotReset {
    // The slots outlast a single test, so a charset left in one would change the output of later
    // tests. As a destructor this also runs when an ASSERT leaves the test early.
    ~SlotReset()
    {
        SetOutputEncoding(nullptr, false);
        SetPreOutputConverter(nullptr, false);
    }
};

// Sends the text through a real sink into a memory stream and returns the bytes that arrive, after
// any conversion by the output slot.
std::string WrittenThroughSink(const std::string& text)
{
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    {
        // The sink lives in its own block so that it is gone before the stream is closed.
        HScriptOutputSink sink(stream);
        sink.Write(text.data(), static_cast<int>(text.size()));
        sink.Flush();
    }
    std::fclose(stream);
    // open_memstream sets data and size when the stream is flushed or closed, so they are read
    // after fclose. The buffer then belongs to the caller, who has to free it.
    std::string bytes(data, size);
    std::free(data);
    return bytes;
}

TEST(OutputCharsetsTest, PageTextMatchesPythonCodecs)
{
    SlotReset reset;
    const char* charsets[] = {"Shift_JIS", "shift_jis", "EUC-JP", "ISO-2022-JP"};
    const char* texts[] = {"plain ASCII", "日本語のテキスト", "ｶﾀｶﾅ and かな", "emoji 😀 here", "𠮷野家", "〓 itself"};
    // Python answers one line per request line, 4 charsets x 2 modes x 6 texts = 48. The checks
    // below read the answers in sequence, so both loops must keep the same order, with true
    // standing for "ncr" and false for "sub".
    std::string input;
    for (const char* charset : charsets)
        for (const char* mode : {"ncr", "sub"})
            for (const char* text : texts)
                input += std::string(StrICmp(charset, "Shift_JIS") == 0 ? "Shift_JIS" : charset) + "\t" + mode +
                         "\t" + ToHex(text) + "\n";
    std::istringstream expected(RunPythonReference("charset_reference.py", input));
    for (const char* charset : charsets) {
        for (bool ncr : {true, false}) {
            ASSERT_EQ(SetOutputEncoding(charset, ncr), 1) << charset;
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(charset) + (ncr ? " ncr " : " sub ") + text);
                std::string line;
                ASSERT_TRUE(std::getline(expected, line));
                EXPECT_EQ(ToHex(WrittenThroughSink(text)), line);
            }
        }
    }
}

TEST(OutputCharsetsTest, SlotNamesAndUnknownCharsets)
{
    SlotReset reset;
    EXPECT_STREQ(GetOutputConverterName("shift_jis"), "ibm-943_P15A-2003");
    EXPECT_STREQ(GetOutputConverterName("EUC-jp"), "ibm-33722_P12A_P12A-2009_U2");
    EXPECT_STREQ(GetOutputConverterName("windows-1252"), "windows-1252");
    ASSERT_EQ(SetOutputEncoding("windows-1252", false), 1);
    EXPECT_EQ(WrittenThroughSink("caf\xC3\xA9"), "caf\xE9");
    // A failed call does not keep the earlier charset: the slot ends up empty and the text leaves
    // as UTF-8.
    EXPECT_EQ(SetOutputEncoding("no-such-charset", false), 0);
    EXPECT_EQ(GetOutputSlot().GetConverter(), nullptr);
    EXPECT_EQ(WrittenThroughSink("caf\xC3\xA9"), "caf\xC3\xA9");
    // Shift_JIS is set first so that the next call has something to clear. For utf-8 success means
    // an empty slot, since the text needs no conversion.
    ASSERT_EQ(SetOutputEncoding("Shift_JIS", false), 1);
    EXPECT_EQ(SetOutputEncoding("utf-8", false), 1);
    EXPECT_EQ(GetOutputSlot().GetConverter(), nullptr);
}

TEST(OutputCharsetsTest, BinaryOutputIsNeverConverted)
{
    SlotReset reset;
    ASSERT_EQ(SetOutputEncoding("Shift_JIS", false), 1);
    char* data = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&data, &size);
    {
        HScriptOutputSink sink(stream);
        // From here the sink passes bytes through. The three bytes below are one UTF-8 character,
        // which Shift_JIS would have written as two.
        sink.BeginBinaryOutput();
        sink.Write("\xE3\x81\x82", 3);
        sink.Flush();
    }
    std::fclose(stream);
    EXPECT_EQ(std::string(data, size), "\xE3\x81\x82");
    std::free(data);
}

TEST(OutputCharsetsTest, PreOutputCharsetShowsLossesInUtf8)
{
    SlotReset reset;
    ScriptTestHost host;
    const std::string text = "a😀<あ";
    EXPECT_EQ(host.Written([&] { PutHtmlEscaped(text.c_str(), true, false); }), "a😀&lt;あ");
    ASSERT_EQ(SetPreOutputConverter("Shift_JIS", false), 1);
    EXPECT_EQ(host.Written([&] { PutHtmlEscaped(text.c_str(), true, false); }), "a〓&lt;あ");
    // File text loses the emoji too but keeps "<" as it is. JSON text ignores the slot and keeps
    // both.
    EXPECT_EQ(host.Written([&] { PutFileText(text.c_str()); }), "a〓<あ");
    EXPECT_EQ(host.Written([&] { PutJsonText(text.c_str()); }), "a😀<あ");
    ASSERT_EQ(SetPreOutputConverter("Shift_JIS", true), 1);
    // The reference &#128512; (U+1F600) is put in before the HTML escaping, so its ampersand is
    // escaped as well and the page shows the reference as text.
    EXPECT_EQ(host.Written([&] { PutHtmlEscaped(text.c_str(), true, false); }), "a&amp;#128512;&lt;あ");
    HBasicString<> out;
    // False tells that the charset has every character of the text, so nothing was replaced.
    EXPECT_FALSE(ApplyPreOutputCharset(HBasicString<>("あいう"), out));
}

} // namespace
