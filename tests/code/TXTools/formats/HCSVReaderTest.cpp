// Tests of the CSV reader: record syntax forwards and backwards, positions
// handed back between reads, syntax errors, charsets, and Python's csv
// module as the reference writer of files we must read identically.
#include "TXTools/formats/HCSVReader.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "CSVReference.h"
#include "StringListItems.h"
#include "TXTools/formats/HCSVWriter.h"

namespace {

constexpr int kReadBinary = 0x8001;
constexpr int kCreateBinary = 0x9002;

std::string Show(const std::string& bytes)
{
    std::string shown;
    for (unsigned char c : bytes)
        shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, char(c));
    return shown;
}

class HCSVReaderTest : public ::testing::Test {
protected:
    HCSVReader& Open(const std::string& bytes, const char* encoding = nullptr)
    {
        const std::string path = m_dir.Write("t.csv", bytes);
        HFileException error;
        EXPECT_TRUE(m_reader.Open(path.c_str(), kReadBinary, &error)) << error.GetCause();
        if (encoding)
            m_reader.SetEncoding(encoding);
        return m_reader;
    }
    // Both stop at a bound, so that a reader that never moves on fails the
    // test instead of hanging it.
    static constexpr size_t kRecordBound = 100000;

    CSVRecords ReadForward()
    {
        CSVRecords records;
        HStringList list;
        while (records.size() < kRecordBound && m_reader.ReadCSVRecord(&list))
            records.push_back(ListItems(list));
        return records;
    }
    CSVRecords ReadBackward()
    {
        m_reader.Seek(0, 2);
        CSVRecords records;
        HStringList list;
        while (records.size() < kRecordBound && m_reader.ReadCSVRecordFromIterator(&list))
            records.push_back(ListItems(list));
        return records;
    }

    ScratchDirectory m_dir;
    HCSVReader m_reader;
};

TEST_F(HCSVReaderTest, ReadsRecordsForwards)
{
    const struct {
        std::string bytes;
        CSVRecords records;
    } cases[] = {
        {"a,\"b,c\",\"d\"\"e\"\r\n", {{"a", "b,c", "d\"e"}}},
        {"\"x\r\ny\",z\r\n", {{"x\r\ny", "z"}}},
        {"a\rb\nc\r\n", {{"a"}, {"b"}, {"c"}}},
        {"a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"a\r\n\"b,c\"", {{"a"}, {"b,c"}}},
        {"a,b", {{"a", "b"}}},
        {"a,", {{"a", ""}}},
        {",a\r\n,\r\n", {{"", "a"}, {"", ""}}},
        {"\"\",x\r\n", {{"", "x"}}},
        {"a\"b,c\r\n", {{"a\"b", "c"}}},
        {std::string("a\0b,\"c\0\"\r\n", 10), {{"ab", "c"}}},
        // A UTF-8 byte-order mark is no part of the first field, which may
        // then be quoted.
        {"\xEF\xBB\xBF" "a\r\n", {{"a"}}},
        {"\xEF\xBB\xBF" "\"a,b\",c\r\n", {{"a,b", "c"}}},
        {"\xEF\xBB\xBF" "\r\nx", {{""}, {"x"}}},
        {"\xEF\xBB" "a\r\n", {{"\xEF\xBF\xBD" "a"}}},
        {"\xE3\x81\x82,\xE8\xA1\xA8\r\n", {{"\xE3\x81\x82", "\xE8\xA1\xA8"}}},
        {"bad\xFF\r\n", {{"bad\xEF\xBF\xBD"}}},
        {"\r\nabc\r\n", {{""}, {"abc"}}},
        // A one-byte line end at the very start cannot be told from one
        // already read, so it is taken as read.
        {"\nabc\n", {{"abc"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        Open(c.bytes);
        EXPECT_EQ(ReadForward(), c.records) << Show(c.bytes);
    }
}

TEST_F(HCSVReaderTest, ReadsRecordsBackwards)
{
    const struct {
        std::string bytes;
        CSVRecords newestFirst;
    } cases[] = {
        {"r1\r\nr2\r\nr3\r\n", {{"r3"}, {"r2"}, {"r1"}}},
        {"\"a,b\",c\r\nd\r\n", {{"d"}, {"a,b", "c"}}},
        {"a,\"b,c\",\"d\"\"e\"\r\n", {{"a", "b,c", "d\"e"}}},
        {"\"x\r\ny\",z\r\n", {{"x\r\ny", "z"}}},
        {"\"\"\"\",\"\",\"a\"\"\"\"\"\r\n", {{"\"", "", "a\"\""}}},
        {"a\rb\nc\r\n", {{"c"}, {"b"}, {"a"}}},
        {"a\r\n\r\nb\r\n", {{"b"}, {""}, {"a"}}},
        {",a\r\n", {{"", "a"}}},
        {"x\r\n,a\r\n", {{"", "a"}, {"x"}}},
        // A last record without its line end may still be being written.
        {"a\r\nb", {{"a"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        Open(c.bytes);
        EXPECT_EQ(ReadBackward(), c.newestFirst) << Show(c.bytes);
    }
}

// Each position handed out is where the next read in that direction starts,
// also from a fresh reader, as a log viewer pages through a file.
TEST_F(HCSVReaderTest, PositionsResumeReading)
{
    Open("r1\r\n\"r,2\"\r\nr3\r\n");
    HStringList list;
    std::vector<int64_t> ends;
    while (m_reader.ReadCSVRecord(&list))
        ends.push_back(m_reader.GetPosition());
    EXPECT_EQ(ends, (std::vector<int64_t>{3, 10, 15}));

    const std::string path = m_dir / "t.csv";
    CSVRecords newestFirst;
    for (int64_t offset = -1;;) {
        HCSVReader reader(path.c_str(), kReadBinary);
        reader.Seek(offset < 0 ? 0 : offset, offset < 0 ? 2 : 0);
        if (!reader.ReadCSVRecordFromIterator(&list))
            break;
        newestFirst.push_back(ListItems(list));
        offset = reader.GetPosition();
        if (offset < 0)
            break;
    }
    EXPECT_EQ(newestFirst, (CSVRecords{{"r3"}, {"r,2"}, {"r1"}}));

    HCSVReader forward(path.c_str(), kReadBinary);
    EXPECT_EQ(forward.Seek(3, 0), 3);
    ASSERT_TRUE(forward.ReadCSVRecord(&list));
    EXPECT_EQ(ListItems(list), std::vector<std::string>{"r,2"});
    // From inside a record, the rest of it is skipped.
    forward.Seek(1, 0);
    ASSERT_TRUE(forward.ReadCSVRecord(&list));
    EXPECT_EQ(ListItems(list), std::vector<std::string>{"r,2"});
}

TEST_F(HCSVReaderTest, LongRecordIsCutAndTheNextOneFollows)
{
    std::string bytes;
    for (int i = 0; i < 10250; ++i)
        bytes += i ? ",f" + std::to_string(i) : "f0";
    bytes += "\r\nnext\r\n";
    Open(bytes);
    HStringList list;
    ASSERT_TRUE(m_reader.ReadCSVRecord(&list));
    ASSERT_EQ(list.GetCount(), HCSVReader::kMaxFields);
    EXPECT_EQ(ListItems(list).back(), "f10239");
    ASSERT_TRUE(m_reader.ReadCSVRecord(&list));
    EXPECT_EQ(ListItems(list), std::vector<std::string>{"next"});

    m_reader.Seek(0, 2);
    ASSERT_TRUE(m_reader.ReadCSVRecordFromIterator(&list));
    ASSERT_TRUE(m_reader.ReadCSVRecordFromIterator(&list));
    ASSERT_EQ(list.GetCount(), HCSVReader::kMaxFields);
    EXPECT_EQ(ListItems(list).front(), "f10");
}

// A broken record ends reading with false and leaves the reader on the
// quote at fault, which is neither the end nor before the start, so a
// caller can tell a broken file from one read to its end.
TEST_F(HCSVReaderTest, UnbalancedQuotesStopReadingAtTheQuote)
{
    struct Broken {
        std::string bytes;
        CSVRecords before;
        int64_t quoteAt;
    };
    const Broken forward[] = {
        {"\"abc", {}, 0},
        {"x,\"abc\r\ndef\r\n", {}, 2},
        {"\"a\"b,c\r\n", {}, 2},
        {"x\r\n\"a\" ,b\r\n", {{"x"}}, 5},
    };
    const Broken backward[] = {
        {"abc\"\r\n", {}, 3},
        {"x,a\"b\"\r\n", {}, 3},
        {"x,a\"b\"\r\nok\r\n", {{"ok"}}, 3},
    };
    for (const bool forwards : {true, false}) {
        for (const Broken& c : forwards ? std::span<const Broken>(forward) : std::span<const Broken>(backward)) {
            Open(c.bytes);
            EXPECT_EQ(forwards ? ReadForward() : ReadBackward(), c.before) << Show(c.bytes);
            EXPECT_EQ(m_reader.GetPosition(), c.quoteAt) << Show(c.bytes);
        }
    }

    // Reading on skips the rest of the broken record.
    Open("\"a\"b\r\nnext\r\n");
    HStringList list;
    EXPECT_FALSE(m_reader.ReadCSVRecord(&list));
    ASSERT_TRUE(m_reader.ReadCSVRecord(&list));
    EXPECT_EQ(ListItems(list), std::vector<std::string>{"next"});
}

TEST_F(HCSVReaderTest, FieldReadersReportHowTheFieldEnded)
{
    const std::string path = m_dir.Write("t.csv", "a,\"b\"\r\n\r\n");
    HFile file;
    ASSERT_TRUE(file.Open(path.c_str(), kReadBinary, nullptr));
    HFileIterator it;
    it.Attach(&file);
    HBasicString<> field;
    const struct {
        int result;
        const char* text;
    } fields[] = {
        {HCSVReader::FieldEnded, "a"},
        {HCSVReader::RecordEnded, "b"},
        {HCSVReader::RecordEnded, ""},
        {HCSVReader::NoField, ""},
    };
    for (const auto& expected : fields) {
        EXPECT_EQ(HCSVReader::ReadCSVField(it, nullptr, false, &field), expected.result);
        EXPECT_STREQ(field.GetText(), expected.text);
    }
}

TEST_F(HCSVReaderTest, Charsets)
{
    // ソ and 表 end in 0x5C, the backslash, in Shift_JIS.
    Open("\x83\x5C,\x95\x5C\r\n", "Shift_JIS");
    EXPECT_EQ(ReadForward(), (CSVRecords{{"\xE3\x82\xBD", "\xE8\xA1\xA8"}}));

    const std::string refs = "&#9731;&#60;,x\r\n";
    const struct {
        const char* encoding;
        const char* first;
    } cases[] = {
        {"Shift_JIS;NCR", "\xE2\x98\x83&#60;"},
        {"shift_jis;ncr", "\xE2\x98\x83&#60;"},
        {"Shift_JIS", "&#9731;&#60;"},
        {"UTF-8;NCR", "\xE2\x98\x83&#60;"},
        {nullptr, "&#9731;&#60;"},
    };
    for (const auto& c : cases) {
        Open(refs);
        m_reader.SetEncoding(c.encoding);
        EXPECT_EQ(ReadForward(), (CSVRecords{{c.first, "x"}})) << (c.encoding ? c.encoding : "null");
        EXPECT_EQ(ReadBackward(), (CSVRecords{{c.first, "x"}})) << (c.encoding ? c.encoding : "null");
    }
}

TEST_F(HCSVReaderTest, OpenFailures)
{
    const std::string missing = m_dir / "missing.csv";
    HFileException error;
    EXPECT_FALSE(m_reader.Open(missing.c_str(), kReadBinary, &error));
    EXPECT_EQ(error.GetCause(), HFileException::fileNotFound);
    EXPECT_EQ(m_reader.Seek(0, 2), 0);
    EXPECT_FALSE(m_reader.ReadCSVRecord(nullptr));
    try {
        HCSVReader reader(missing.c_str(), kReadBinary);
        FAIL() << "a missing file must throw";
    } catch (const HFileException& thrown) {
        EXPECT_EQ(thrown.GetCause(), HFileException::fileNotFound);
    }
}

// Records written by our writer, large enough that fields straddle the
// reading window in both directions, read back the same forwards and
// backwards.
TEST_F(HCSVReaderTest, WrittenRecordsReadBackInBothDirections)
{
    std::mt19937 random(20240229);
    const std::string alphabet[] = {"a", "Z", "0", " ", ",", "\"", "\r", "\n", "\r\n", "\xE3\x81\x82", "'"};
    CSVRecords records;
    for (int r = 0; r < 600; ++r) {
        std::vector<std::string> record(1 + random() % 6);
        for (auto& field : record) {
            const int length = random() % 4 == 0 ? 0 : random() % 40;
            for (int i = 0; i < length; ++i)
                field += alphabet[random() % std::size(alphabet)];
        }
        // A lone empty field is written as an empty line.
        if (record.size() == 1 && record[0].empty())
            record[0] = "x";
        records.push_back(record);
    }
    const std::string path = m_dir / "t.csv";
    {
        HCSVWriter writer(path.c_str(), kCreateBinary);
        for (const auto& record : records) {
            HStringList list;
            for (const auto& field : record)
                list.AddTail(field.c_str(), int(field.size()));
            writer.WriteRecord(list);
        }
    }
    ASSERT_GT(ScratchDirectory::Read(path).size(), 3u * 4096);
    ASSERT_TRUE(m_reader.Open(path.c_str(), kReadBinary, nullptr));
    EXPECT_EQ(ReadForward(), records);
    const CSVRecords newestFirst(records.rbegin(), records.rend());
    EXPECT_EQ(ReadBackward(), newestFirst);
}

// Python's csv writer is the reference: what it writes we read identically,
// in UTF-8 and in Shift_JIS (Python's cp932, whose table agrees with ours on
// every character used here), forwards and backwards.
TEST_F(HCSVReaderTest, ReadsWhatPythonWrites)
{
    const CSVRecords records = {
        {"plain", "with,comma", "quote\"inside", "\"", "line\r\nbreak", "lf\nonly", " spaced "},
        {"a", "", "b"},
        {""},
        {"", "lead"},
        {"trail", ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE3\x82\xBD\xE8\xA1\xA8", "\xEF\xBD\xB1"},
        {"\xE2\x91\xA0\xE9\xAB\x99\xEF\xA8\x91", "\xEF\xBD\x9E\xEF\xBC\x8D", "back\\slash~"},
    };
    const struct {
        const char* python;
        const char* ours;
    } encodings[] = {{"utf-8", nullptr}, {"cp932", "Shift_JIS"}};
    for (const auto& encoding : encodings) {
        const std::string path = m_dir / "python.csv";
        ASSERT_TRUE(WriteWithPython(path, encoding.python, records));
        ASSERT_TRUE(m_reader.Open(path.c_str(), kReadBinary, nullptr));
        if (encoding.ours)
            m_reader.SetEncoding(encoding.ours);
        EXPECT_EQ(ReadForward(), records) << encoding.python;
        const CSVRecords newestFirst(records.rbegin(), records.rend());
        EXPECT_EQ(ReadBackward(), newestFirst) << encoding.python;
    }
}

}  // namespace
