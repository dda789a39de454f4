// The CSV row reader of uploaded files: a table of the row and field rules,
// files written by Python's csv module (a writer we did not write) read back
// field for field, line breaks inside quotes kept in their field, character
// sets with the ";NCR" option, byte-order marks, the row position, and the
// script view that starts again at the first row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "QVObject/db/csv/HDBCSVReader.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The tests write exact bytes to a file in a scratch directory and compare whole rows, so that a
// lost, added or shifted field shows as a difference.
class HDBCSVReaderTest : public ::testing::Test {
protected:
    // Binary mode and an explicit size keep CR, LF and malformed bytes exactly as given. A second
    // call with the same name overwrites the file, which Read relies on when a test calls it many
    // times.
    std::string File(const std::string& bytes, const char* name = "rows.csv")
    {
        const std::string path = scratch / name;
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        return path;
    }
    // Collects the rows from the reader's present position to the end. ReleaseRow is what lets
    // FetchRow move on: without it the same row would stay current and the loop would never end.
    static Rows ReadAll(HDBCSVReader& reader)
    {
        Rows rows;
        while (reader.FetchRow()) {
            std::vector<std::string> fields;
            // A field's text may be null, from which no std::string can be built; it counts as an
            // empty field.
            for (auto* node = reader.GetHeadPosition(); node; node = node->pNext)
                fields.emplace_back(node->item.GetText() ? node->item.GetText() : "");
            rows.push_back(fields);
            reader.ReleaseRow();
        }
        return rows;
    }
    // Opens a new reader on a freshly written file, so each call starts at the first byte with no
    // state from an earlier one.
    Rows Read(const std::string& bytes, const char* charset = "")
    {
        HDBCSVReader reader(File(bytes).c_str(), charset);
        EXPECT_TRUE(reader.IsOpen());
        return ReadAll(reader);
    }

    ScratchDirectory scratch;
};

TEST_F(HDBCSVReaderTest, RowsAndFieldsFollowTheRules)
{
    // The end of the file and the end of a line differ: "a," gives one field, since nothing
    // follows the comma, while "a,\n" gives two. In the same way "\n" is a row with one empty
    // field, but an empty file has no row. A quote opens a quoted field only at the field's start;
    // elsewhere it is plain text.
    struct Case {
        const char* what;
        std::string bytes;
        Rows rows;
    } cases[] = {
        {"an empty line", "\n", {{""}}},
        {"CR LF then a last line without end", "a,b\r\nc", {{"a", "b"}, {"c"}}},
        {"CR alone ends a row", "a\rb\r", {{"a"}, {"b"}}},
        {"LF alone ends a row", "a\nb\n", {{"a"}, {"b"}}},
        {"a comma at the very end", "a,", {{"a"}}},
        {"a comma before the line end", "a,\n", {{"a", ""}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"a doubled quote", "\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}},
        {"a comma inside quotes", "\"a,b\",c\n", {{"a,b", "c"}}},
        {"LF inside quotes", "\"one\ntwo\",x\n", {{"one\ntwo", "x"}}},
        {"CR LF inside quotes stays in the field", "\"one\r\ntwo\",x\r\ny\r\n", {{"one\r\ntwo", "x"}, {"y"}}},
        {"CR inside quotes stays in the field", "\"one\rtwo\"\r", {{"one\rtwo"}}},
        {"text after the closing quote is dropped", "\"a\"junk,b\n", {{"a", "b"}}},
        {"a quote inside an unquoted field", "a\"b,c\n", {{"a\"b", "c"}}},
        {"an unclosed quote runs to the end", "\"open,\nstill", {{"open,\nstill"}}},
        {"quoted empty field", "\"\"\n", {{""}}},
        {"nothing", "", {}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"Japanese text", "名前,\"東京, 日本\"\r\n", {{"名前", "東京, 日本"}}},
        {"malformed UTF-8 is repaired", "a\xff" "b\n", {{"a\xEF\xBF\xBD" "b"}}},
        {"references stay without NCR", "&#9312;&#010;\n", {{"&#9312;&#010;"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.bytes), c.rows) << c.what;
}

TEST_F(HDBCSVReaderTest, ByteOrderMarkYieldsTheSameRows)
{
    const std::string body = "x,\"y\r\nz\"\r\n1,2\r\n";
    EXPECT_EQ(Read("\xEF\xBB\xBF" + body), Read(body));
    // The comparison above would also pass if both readings were wrong in the same way, so the
    // rows are spelled out once.
    EXPECT_EQ(Read(body), (Rows{{"x", "y\r\nz"}, {"1", "2"}}));
}

TEST_F(HDBCSVReaderTest, ShiftJISWithNCRDecodesReferences)
{
    // "氏名" in Shift_JIS, then a reference to U+2460 and a line feed one.
    const std::string bytes = "\x8E\x81\x96\xBC,&#9312;&#x2461;&#010;&#65;\r\n";
    // The option is accepted in lower case. Decimal 9312 is U+2460 and hexadecimal 2461 the sign
    // after it; both are decoded, as is the line feed, while 65, a printable ASCII letter, stays a
    // reference.
    const Rows withNCR = Read(bytes, "Shift_JIS;ncr");
    ASSERT_EQ(withNCR.size(), 1u);
    ASSERT_EQ(withNCR[0].size(), 2u);
    EXPECT_EQ(withNCR[0][0], "氏名");
    EXPECT_EQ(withNCR[0][1], "①②\n&#65;") << "ASCII references stay";
    // The same bytes without the option: the character set is still decoded, but every reference
    // stays as text.
    EXPECT_EQ(Read(bytes, "Shift_JIS"), (Rows{{"氏名", "&#9312;&#x2461;&#010;&#65;"}}));
}

TEST_F(HDBCSVReaderTest, ThePositionFollowsEachRowAndTheReaderCanChangeCharset)
{
    HDBCSVReader reader(File("ab,c\r\nd\n\x8E\x81\n").c_str(), "");
    ASSERT_TRUE(reader.FetchRow());
    // The position counts bytes, line end included: "ab,c" and CR LF make 6, then "d" and LF bring
    // it to 8.
    EXPECT_EQ(reader.GetRowPosition(), 6);
    // A second fetch without a release succeeds but does not advance, so the count is still that
    // of "ab" and "c".
    EXPECT_TRUE(reader.FetchRow()) << "a current row stays current";
    EXPECT_EQ(reader.GetCount(), 2);
    reader.ReleaseRow();
    ASSERT_TRUE(reader.FetchRow());
    EXPECT_EQ(reader.GetRowPosition(), 8);
    reader.ReleaseRow();
    // The new character set holds for the rows fetched from here on. The third row's two bytes are
    // one Shift_JIS character and would be malformed as UTF-8.
    reader.SetCharset("Shift_JIS");
    ASSERT_TRUE(reader.FetchRow());
    EXPECT_STREQ(reader.GetHeadPosition()->item.GetText(), "氏");
    reader.ReleaseRow();
    EXPECT_FALSE(reader.FetchRow());
    EXPECT_FALSE(reader.Open("/nonexistent")) << "already open";
    reader.Close();
    // A failed open leaves the reader closed, and fetching from it then gives no row instead of
    // throwing.
    EXPECT_FALSE(reader.Open((scratch / "missing.csv").c_str()));
    EXPECT_FALSE(reader.FetchRow());
}

// Python's csv writer is the reference: whatever it writes, with CR LF or
// LF line ends and line breaks of either kind inside fields, reads back as
// the rows it was given.
TEST_F(HDBCSVReaderTest, FilesWrittenByPythonsCSVModuleReadBack)
{
    for (int seed = 1; seed <= 40; ++seed) {
        const std::string path = scratch / ("python" + std::to_string(seed) + ".csv");
        // The script gets the seed and the path; it writes the CSV file there and prints the rows
        // it wrote as the listing.
        const std::string listing = RunPythonScript(QV_TEST_SOURCE_DIR "/db/fixtures/csv_rows_reference.py",
                                                       std::to_string(seed) + " " + path);
        ASSERT_FALSE(listing.empty()) << seed;
        Rows expected;
        std::istringstream lines(listing);
        // Each line of the listing is a row and each word a field in hexadecimal, so that commas,
        // spaces and line breaks inside fields survive the splitting. A lone "-" is an empty
        // field: "612c62 -" gives "a,b" and "".
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::istringstream words(line);
            for (std::string hex; words >> hex;) {
                std::string field;
                for (size_t i = 0; hex != "-" && i + 1 < hex.size(); i += 2)
                    field.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
                fields.push_back(field);
            }
            expected.push_back(fields);
        }
        HDBCSVReader reader(path.c_str(), "UTF-8");
        EXPECT_EQ(ReadAll(reader), expected) << "seed " << seed;
    }
}

TEST_F(HDBCSVReaderTest, ScriptRowsStartAgainAtEveryIteration)
{
    HDBCSVRows rows;
    rows.SetFile(File("a,b\nc\n").c_str(), "");
    // The collection is fetched once and used for both passes and again after the file is changed,
    // so it must follow the rows object's current file.
    auto* collection = static_cast<HCollection*>(rows.GetInterface(IFACE_COLLECTION));
    ASSERT_NE(collection, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<std::vector<std::string>> seen;
        // Each GetIterator begins at the first row again; if it went on from where the last one
        // ended, the second pass would see no rows.
        for (HIterator* walk = collection->GetIterator(); walk->HasNext();) {
            HObject* row = walk->GetNext();
            auto* vector = static_cast<HVector*>(row->GetInterface(IFACE_VECTOR));
            std::vector<std::string> fields;
            HVectorIterator* field = vector->GetIterator();
            while (field->HasNext())
                fields.emplace_back(field->GetNext()->GetText());
            EXPECT_EQ(static_cast<size_t>(vector->GetCount()), fields.size());
            EXPECT_THROW(field->GetNext(), HInvalidArgumentException) << "past the last field";
            seen.push_back(fields);
        }
        EXPECT_EQ(seen, (Rows{{"a", "b"}, {"c"}})) << "pass " << pass;
    }
    // A file that cannot be opened makes an empty collection, so a script's loop simply does not
    // run.
    rows.SetFile((scratch / "missing.csv").c_str(), "");
    EXPECT_FALSE(collection->GetIterator()->HasNext());
}

} // namespace
