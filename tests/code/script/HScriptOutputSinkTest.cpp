// The page output sink: charset conversion in chunks, buffering and the XML
// character filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TXTools/charset/HCharset.h"
#include "TXTools/process/HException.h"
#include "script/HScriptOutputSink.h"

namespace {

// A stream in memory and what was written to it.
class MemoryStream {
public:
    MemoryStream() : m_stream(open_memstream(&m_data, &m_size)) {}
    ~MemoryStream()
    {
        std::fclose(m_stream);
        std::free(m_data);
    }
    FILE* Get() { return m_stream; }
    std::string Contents()
    {
        std::fflush(m_stream);
        return std::string(m_data, m_size);
    }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    FILE* m_stream;
};

// A buffered stream that records each write its buffer makes, as the pipe to
// the web server would receive them.
class RecordingStream {
public:
    RecordingStream() : m_stream(fopencookie(this, "w", {nullptr, &Record, nullptr, nullptr})) {}
    ~RecordingStream() { std::fclose(m_stream); }
    FILE* Get() { return m_stream; }
    const std::vector<std::string>& Writes() const { return m_writes; }

private:
    static ssize_t Record(void* cookie, const char* bytes, size_t size)
    {
        static_cast<RecordingStream*>(cookie)->m_writes.emplace_back(bytes, size);
        return static_cast<ssize_t>(size);
    }

    std::vector<std::string> m_writes;
    FILE* m_stream;
};

} // namespace

TEST(ScriptOutputSinkTest, LongJapaneseTextConvertsToShiftJISInChunks)
{
    // 日 93FA, 本 967B, 語 8CEA in the Shift_JIS code table.
    std::string text, expected;
    for (int i = 0; i < 3334; ++i) {
        text += "日本語";
        expected += "\x93\xFA\x96\x7B\x8C\xEA";
    }
    text += "\xF0\x9F\x98\x80|\xFF|";  // a character Shift_JIS lacks, then a malformed byte
    MemoryStream stream;
    HScriptOutputSink sink(stream.Get());
    UConverter* converter = OpenConverter("ibm-943_P15A-2003");
    ASSERT_NE(converter, nullptr);
    sink.SetConverter(converter);
    sink.Write(text.data(), static_cast<int>(text.size()));
    sink.Flush();
    ucnv_close(converter);
    std::string written = stream.Contents();
    ASSERT_GT(written.size(), expected.size());
    EXPECT_EQ(written.substr(0, expected.size()), expected);
    std::string tail = written.substr(expected.size());
    // Each of the two becomes the charset's substitute: never dropped, never raw.
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '|'), 2) << tail;
    EXPECT_NE(tail.front(), '|');
    EXPECT_EQ(tail.find('\xFF'), std::string::npos);
    EXPECT_EQ(tail.back(), '|');
}

TEST(ScriptOutputSinkTest, BufferedTextWaitsForTheFlush)
{
    MemoryStream stream;
    HScriptOutputSink sink(stream.Get());
    sink.Write("before ", 7);
    sink.SetBuffering(true, 1024);
    sink.Write("held", 4);
    EXPECT_EQ(stream.Contents(), "before ");
    EXPECT_STREQ(sink.GetContents().GetText(), "held");
    sink.Flush();
    EXPECT_EQ(stream.Contents(), "before held");
    EXPECT_TRUE(sink.GetContents().IsEmpty());
}

TEST(ScriptOutputSinkTest, TheXmlFilterDropsCarriageReturnsAndRefusesMalformedText)
{
    MemoryStream stream;
    HScriptOutputSink sink(stream.Get());
    sink.SetBuffering(true, 0);
    sink.SetXmlFilter(true);
    sink.Write("<a>\r\n</a>", 9);
    sink.Flush();
    EXPECT_EQ(stream.Contents(), "<a>\n</a>");
    sink.Write("\xFF", 1);
    try {
        sink.Flush();
        ADD_FAILURE() << "malformed text flushed";
    } catch (const HServerException& error) {
        EXPECT_EQ(error.GetCode(), 101);
    }
    EXPECT_EQ(stream.Contents(), "<a>\n</a>");
    sink.Flush();  // after one refusal the buffer goes out unfiltered
    EXPECT_EQ(stream.Contents(), "<a>\n</a>\xFF");
}

TEST(ScriptOutputSinkTest, FilterXmlCharsKeepsWhatXmlAllows)
{
    struct {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {"\xEF\xBB\xBFtext", true, "text"},
        {"a\tb\nc\rd\x01\x1F", true, "a\tb\ncd"},
        {"\xEF\xBF\xBE\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},  // U+FFFE dropped, U+FFFD kept
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {std::string("ab\0cd", 5), true, "ab"},
        {"\xED\xA0\x80", false, ""},                         // an encoded surrogate
        {"ok\xC3", false, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        HBasicString<0, char> out("stale");
        EXPECT_EQ(FilterXmlChars(c.in.data(), static_cast<int>(c.in.size()), out), c.ok) << c.in;
        EXPECT_EQ(std::string(out.GetText(), static_cast<size_t>(out.GetLength())), c.out) << c.in;
    }
}

// Header bytes go out at once, unconverted, ahead of held page text; held
// text that is dropped never reaches the stream.
TEST(ScriptOutputSinkTest, HeadBytesGoAheadOfHeldTextAndDroppedTextNeverAppears)
{
    MemoryStream stream;
    HScriptOutputSink sink(stream.Get());
    UConverter* converter = OpenConverter("ibm-943_P15A-2003");
    ASSERT_NE(converter, nullptr);
    sink.SetConverter(converter);
    sink.SetBuffering(true, 64);
    sink.Write("日", 3);
    sink.WriteHead("X: 日\n\n", 8);
    EXPECT_EQ(stream.Contents(), "X: 日\n\n");
    EXPECT_TRUE(sink.HasBuffered());
    sink.Flush();
    EXPECT_EQ(stream.Contents(), "X: 日\n\n\x93\xFA");
    sink.Write("lost", 4);
    sink.DiscardBuffered();
    sink.SetBuffering(false, 64);
    sink.Flush();
    ucnv_close(converter);
    EXPECT_FALSE(sink.HasBuffered());
    EXPECT_EQ(stream.Contents(), "X: 日\n\n\x93\xFA");
}

// Header lines written before the page's text is held back (a cookie of the
// login stage) wait for the rest of their block: the flush that starts the
// holding, and a process that dies before the blank line, leave nothing on
// the stream; the block then goes out in one write, and a BOM after it stays
// ahead of the held text.
TEST(ScriptOutputSinkTest, HeaderBlockGoesOutWholeInOneWrite)
{
    RecordingStream stream;
    HScriptOutputSink sink(stream.Get());
    sink.WriteHead("Set-Cookie: QVSESSID=1\r\n", 24);
    sink.SetBuffering(true, 64);
    sink.Write("page", 4);
    sink.WriteHead("X-A: 1\n", 7);
    std::fflush(stream.Get());
    EXPECT_TRUE(stream.Writes().empty());
    sink.WriteHead("Content-Type: text/html\n\n", 25);
    sink.WriteHead("\xEF\xBB\xBF", 3);
    std::fflush(stream.Get());
    ASSERT_EQ(stream.Writes().size(), 1u);
    EXPECT_EQ(stream.Writes()[0], "Set-Cookie: QVSESSID=1\r\nX-A: 1\nContent-Type: text/html\n\n");
    sink.Flush();
    ASSERT_EQ(stream.Writes().size(), 2u);
    EXPECT_EQ(stream.Writes()[1], "\xEF\xBB\xBFpage");
}
