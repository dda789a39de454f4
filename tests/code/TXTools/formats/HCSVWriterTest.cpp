// Tests of the CSV writer: quoting, the record framing of BeginLine and
// EndLine, and Python's csv module as the reference reader of what we write.
#include "TXTools/formats/HCSVWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "CSVReference.h"

namespace {

constexpr int kCreateBinary = 0x9002;

TEST(QuoteCSVField, QuotesEveryNonEmptyField)
{
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"", ""},
        {"a", "\"a\""},
        {"x\"y", "\"x\"\"y\""},
        {"\"", "\"\"\"\""},
        {"a,b\r\nc", "\"a,b\r\nc\""},
    };
    for (const auto& c : cases) {
        HBasicString<> text(c.text);
        QuoteCSVField(text);
        EXPECT_STREQ(text.GetText(), c.quoted) << c.text;
    }
}

class HCSVWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir / "out.csv";
        HFileException error;
        ASSERT_TRUE(m_writer.Open(m_path.c_str(), kCreateBinary, &error)) << error.GetCause();
    }
    std::string Written()
    {
        m_writer.Close();
        return ScratchDirectory::Read(m_path);
    }
    static void WriteRecord(HCSVWriter& writer, const std::vector<std::string>& record)
    {
        HStringList list;
        for (const auto& field : record)
            list.AddTail(field.c_str(), int(field.size()));
        writer.WriteRecord(list);
    }

    ScratchDirectory m_dir;
    std::string m_path;
    HCSVWriter m_writer;
};

TEST_F(HCSVWriterTest, WriteRecord)
{
    WriteRecord(m_writer, {"a", "", "x\"y"});
    WriteRecord(m_writer, {});
    WriteRecord(m_writer, {"", ""});
    EXPECT_EQ(Written(), "\"a\",,\"x\"\"y\"\r\n\r\n,\r\n");
}

TEST_F(HCSVWriterTest, FieldsBetweenBeginLineAndEndLine)
{
    m_writer.EndLine(false);
    m_writer.BeginLine();
    m_writer.WriteField("a");
    m_writer.WriteField("");
    m_writer.WriteField("b\"");
    m_writer.EndLine(true);
    m_writer.BeginLine();
    m_writer.WriteField("");
    m_writer.WriteField("c");
    m_writer.EndLine(false);
    // Fields written without BeginLine are not ended by EndLine.
    m_writer.WriteField("d");
    m_writer.EndLine(false);
    HBasicString<> quoted("e");
    m_writer.WriteQuoted(quoted);
    EXPECT_STREQ(quoted.GetText(), "\"e\"");
    EXPECT_EQ(Written(), "\"a\",,\"b\"\"\"\r\n,\"c\"\r\n\"d\"\"e\"");
}

TEST_F(HCSVWriterTest, OpenFailures)
{
    const std::string noFolder = m_dir / "missing/out.csv";
    HCSVWriter writer;
    HFileException error;
    EXPECT_FALSE(writer.Open(noFolder.c_str(), kCreateBinary, &error));
    EXPECT_EQ(error.GetCause(), HFileException::fileNotFound);
    EXPECT_THROW(HCSVWriter(noFolder.c_str(), kCreateBinary), HFileException);
}

// Python's csv reader (strict) is the reference: it reads what we write as
// the records we wrote. A record of one empty field is left out: we write it
// as an empty line, which Python reads as a record without fields.
TEST_F(HCSVWriterTest, PythonReadsWhatWeWrite)
{
    const CSVRecords records = {
        {"plain", "with,comma", "quote\"inside", "\"", "\"\"", "line\r\nbreak", "lf\nonly", "cr\ronly"},
        {" spaced ", "tab\there", "'apostrophe'", "semi;colon"},
        {"a", "", "b"},
        {"", "lead"},
        {"trail", ""},
        {"", ""},
        {"single"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xF0\x9F\x98\x80", "\xEF\xBD\xB1"},
    };
    for (const auto& record : records)
        WriteRecord(m_writer, record);
    m_writer.BeginLine();
    for (const auto& field : records[0])
        m_writer.WriteField(field.c_str());
    m_writer.EndLine(false);
    Written();

    CSVRecords read;
    ASSERT_TRUE(ReadWithPython(m_path, "utf-8", read));
    CSVRecords expected = records;
    expected.push_back(records[0]);
    EXPECT_EQ(read, expected);
}

}  // namespace
