// The CSV draft reader as page scripts walk it: records and fields over
// raw bytes in several encodings, line ends inside fields, character
// references, the column map of the import form (placing, skipping, the
// multiple target, a target given twice, rows wider than the map) and the
// file's name below the file area.
#include "QVObject/common/HDraftCSVFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"
#include "objects/model/HProperties.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Only the file area: the reader needs nothing else of the system object.
class FileAreaSystem : public HGeneralSystem {
public:
    // Registers the object as the current system, which is how the reader comes to its file
    // directory without being given it.
    explicit FileAreaSystem(std::string folder) : m_folder(std::move(folder)) { SetSystem(this); }
    // Takes the registration back, so that no pointer to a destroyed object remains for the next
    // test.
    ~FileAreaSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return 0; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return 0; }
    // The pointer refers to m_folder and is valid as long as this object lives.
    const char* GetFileDirectory() override { return m_folder.c_str(); }
    HFileActions& GetFileActions() override { return m_actions; }

private:
    std::string m_folder;
    RecordedFileActions m_actions;
};

using Rows = std::vector<std::vector<std::string>>;

// Walk collects each row in three ways: the cells its iteration shows are returned, while the full
// cells and the "extra" text go into the two members. The members grow with every call, so a test
// that compares them clears them before each file.
class DraftCSVFile : public ::testing::Test {
protected:
    // Walks the file the way a template's for-each does, each row by its
    // vector iteration.
    Rows Walk(HDraftCSVFile& file)
    {
        Rows rows;
        // Opening happens here and not at construction. A bad name or column map therefore throws
        // at this call.
        HIterator* it = InterfaceOf<HCollection>(&file)->GetIterator();
        while (it->HasNext()) {
            HObject* row = it->GetNext();
            // Since the row object is reused, its contents are copied out before the next GetNext
            // replaces them.
            EXPECT_EQ(row, &file.GetRow()) << "one row object for every row";
            std::vector<std::string> cells;
            HVectorIterator* cell = InterfaceOf<HVector>(row)->GetIterator();
            while (cell->HasNext())
                cells.emplace_back(cell->GetNext()->GetString());
            rows.push_back(cells);
            // Kept apart from the returned cells because a mapped row may hold more cells than its
            // iteration shows.
            cellRows.push_back(file.GetRow().GetCells());
            extras.emplace_back(row->GetProperty("extra")->GetString());
        }
        EXPECT_FALSE(it->HasNext()) << "the end stays the end";
        return rows;
    }
    // Writes the bytes under a fixed name and reads them with a new reader. Sort 1 switches the
    // column map on; with the default 0 the parameters are passed but fields stay in file order.
    // The caller keeps the parameters alive, as only a plain pointer is handed over.
    Rows Read(const std::string& bytes, const char* encoding, const HProperties* parameters = nullptr, int sort = 0)
    {
        scratch.Write("upload.csv", bytes);
        HDraftCSVFile file(parameters);
        file.SetProperty("filename", HValue().SetString("upload.csv"));
        file.SetProperty("ENCODING", HValue().SetString(encoding));
        file.SetProperty("Sort", HValue().SetInt(sort));
        return Walk(file);
    }

    ScratchDirectory scratch;
    // Must be declared after the scratch directory, since members are built in that order and this
    // one needs its path.
    FileAreaSystem system{scratch.Path()};
    Rows cellRows;  // every row's cells, also those its iteration leaves out
    std::vector<std::string> extras;
};

// Request parameters as the import form sends them.
std::shared_ptr<HProperties> Parameters(std::initializer_list<std::pair<const char*, const char*>> values)
{
    auto parameters = std::make_shared<HProperties>();
    // The input is a list of pairs and not a map so that a name can be given twice, as one of the
    // tests needs.
    for (const auto& [name, value] : values)
        parameters->Add(name)->GetValue().SetString(value);
    return parameters;
}

} // namespace

TEST_F(DraftCSVFile, RecordsAndFieldsInFileOrder)
{
    // Line ends inside quotes all become a single line feed: "x\r\ny" reads as "x\ny". An empty
    // line is a row with one empty field, yet an empty file has no rows. In the Shift_JIS case the
    // second byte of a character equals a backslash and must stay part of it. Character references
    // are decoded only when the encoding name ends in ";NCR", and even then "&#65;" stays as
    // written.
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
        Rows rows;
    } cases[] = {
        {"doubled quotes", "a,\"\"\"word\"\"\",c\r\n", "", {{"a", "\"word\"", "c"}}},
        {"line break inside quotes", "\"x\r\ny\",\"p\nq\",\"r\rs\"\r\nz\r\n", "", {{"x\ny", "p\nq", "r\ns"}, {"z"}}},
        {"trailing comma, empty line", "a,b,\r\n\r\nc", "", {{"a", "b", ""}, {""}, {"c"}}},
        {"lone CR line ends", "a\rb\r", "", {{"a"}, {"b"}}},
        {"no final line break", "a,\"b\"", "", {{"a", "b"}}},
        {"UTF-8 mark before a quoted field", "\xEF\xBB\xBF\"a,b\",c\r\n", "UTF-8", {{"a,b", "c"}}},
        {"Shift_JIS", "\x82\xA0,\"\x95\\\"\r\n", "Shift_JIS", {{"あ", "表"}}},
        {"references decoded", "&#12354;,a&#010;b,&#65;\r\n", "Shift_JIS;NCR", {{"あ", "a\nb", "&#65;"}}},
        {"references as written", "&#12354;,a&#010;b\r\n", "Shift_JIS", {{"&#12354;", "a&#010;b"}}},
        {"invalid UTF-8 repaired", "a\xFF\r\n", "", {{"a\xEF\xBF\xBD"}}},
        {"empty file", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.bytes, c.encoding), c.rows);
    }
}

TEST_F(DraftCSVFile, ARecordThatDoesNotParseEndsTheWalkAndSaysSo)
{
    // In the second record a letter follows the closing quote. The walk ends there, so the correct
    // third record is not delivered either.
    scratch.Write("upload.csv", "a,b\r\n\"x\"y,z\r\nc\r\n");
    HDraftCSVFile file;
    file.SetProperty("FileName", HValue().SetString("upload.csv"));
    EXPECT_EQ(Walk(file), (Rows{{"a", "b"}}));
    // To the caller HasNext looks the same as at a normal end; only this flag tells the two apart.
    // The file is already closed by then.
    EXPECT_TRUE(file.HasSyntaxError());
    EXPECT_FALSE(file.IsOpen());
}

// The column map of the import form: for source column i, "CSVAi" names
// the cell; -1 leaves the column out.
TEST_F(DraftCSVFile, TheColumnMapPlacesSkipsAndAppendsFields)
{
    // In the second case field 0 goes to cell 1 and field 1 to cell 0; fields 2 and 3 have no
    // entry, so their cells stay empty and "a,b,c,d" gives b, a and two blanks. In the third,
    // columns 0 and 1 share target 1, so p and q are appended behind the three regular cells and
    // cell 1 itself stays empty.
    const struct {
        const char* name;
        std::shared_ptr<HProperties> parameters;
        std::string bytes;
        Rows cells;
        // Only fields beyond the map's width go here, joined by commas: with two mapped columns
        // "a,b,c,d" leaves "c,d". The following shorter row has an empty text again, so nothing
        // carries over.
        std::vector<std::string> extras;  // the "Extra" of each row
    } cases[] = {
        {"placed and skipped", Parameters({{"CSVA0", "2"}, {"CSVA1", "-1"}, {"CSVA2", "0"}}), "x,y,z\r\n",
         {{"z", "", "x"}}, {""}},
        {"columns between the map and MaxCell skipped", Parameters({{"CSVA0", "1"}, {"CSVA1", "0"}, {"MaxCell", "4"}}),
         "a,b,c,d\r\na\r\n", {{"b", "a", "", ""}, {"", "a", "", ""}}, {"", ""}},
        {"multiple target appended", Parameters({{"CSVA0", "1"}, {"CSVA1", "1"}, {"CSVA2", "0"}, {"CanMultiple", "1"}}),
         "p,q,r\r\n", {{"r", "", "", "p", "q"}}, {""}},
        {"target outside the cells dropped", Parameters({{"CSVA0", "5"}, {"CSVA1", "0"}, {"MaxCell", "1"}}),
         "a,b\r\n", {{"b"}}, {""}},
        {"no target cells: file order", Parameters({{"MaxCell", "0"}}), "a,b,c\r\n", {{"a", "b", "c"}}, {""}},
        {"a wider row keeps its extra fields apart and is read alone",
         Parameters({{"CSVA0", "0"}, {"CSVA1", "1"}}), "a,b,c,d\r\ne,f\r\n", {{"a", "b"}, {"e", "f"}},
         {"c,d", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        extras.clear();
        cellRows.clear();
        // The returned rows are ignored because the iteration may leave cells out; the full cells
        // recorded by Walk are compared instead.
        Read(c.bytes, "", c.parameters.get(), 1);
        EXPECT_EQ(cellRows, c.cells);
        EXPECT_EQ(extras, c.extras);
    }
}

TEST_F(DraftCSVFile, MappedRowsHoldTheirCellsByIndex)
{
    scratch.Write("upload.csv", "x,y,z\r\nonly\r\n");
    // Field 0 goes to cell 2, field 1 is left out and field 2 goes to cell 0, so cell 1 is never
    // filled.
    const auto parameters = Parameters({{"CSVA0", "2"}, {"CSVA1", "-1"}, {"CSVA2", "0"}});
    HDraftCSVFile file(parameters.get());
    file.SetProperty("FileName", HValue().SetString("upload.csv"));
    file.SetProperty("Sort", HValue().SetInt(1));
    HIterator* it = file.GetIterator();
    ASSERT_TRUE(it->HasNext());
    HVector* row = InterfaceOf<HVector>(it->GetNext());
    EXPECT_EQ(file.GetRow().GetCells(), (HCsvRow{"z", "", "x"}));
    // The count and access by index cover all three cells, including the "x" that the iteration
    // below does not reach.
    EXPECT_EQ(row->GetCount(), 3);
    EXPECT_STREQ(row->GetAt(2)->GetString(), "x");
    // The walk over a mapped row shows as many cells as it had fields in use.
    std::vector<std::string> shown;
    for (HVectorIterator* cell = row->GetIterator(); cell->HasNext();)
        shown.emplace_back(cell->GetNext()->GetString());
    // Three fields less the skipped one leave two in use, so the iteration stops after cells 0 and
    // 1.
    EXPECT_EQ(shown, (std::vector<std::string>{"z", ""}));
    // The next row starts with the first row's cells, all empty.
    ASSERT_TRUE(it->HasNext());
    it->GetNext();
    // The single field goes to cell 2. Cell 0 is empty and does not keep the "z" of the row
    // before.
    EXPECT_EQ(file.GetRow().GetCells(), (HCsvRow{"", "", "only"}));
    EXPECT_FALSE(it->HasNext());
    // Without "Sort" the same file reads in file order.
    file.SetProperty("Sort", HValue().SetInt(0));
    // A new call starts the file from the beginning and applies the changed "Sort". The reader can
    // also be walked through its own HasNext and GetNext.
    file.GetIterator();
    ASSERT_TRUE(file.HasNext());
    file.GetNext();
    EXPECT_EQ(file.GetRow().GetCells(), (HCsvRow{"x", "y", "z"}));
}

TEST_F(DraftCSVFile, ATargetGivenTwiceNeedsCanMultiple)
{
    scratch.Write("upload.csv", "a,b\r\n");
    const auto twice = Parameters({{"CSVA0", "1"}, {"CSVA1", "1"}});
    // The first "CanMultiple" is "x" and only the second is "1", yet the repeated target is
    // accepted: a "1" counts even when it is not the first entry of that name.
    const auto allowed = Parameters({{"CSVA0", "1"}, {"CSVA1", "1"}, {"CanMultiple", "x"}, {"CanMultiple", "1"}});
    for (const auto& [parameters, code] : {std::pair{twice.get(), 14010}, std::pair{allowed.get(), -1}}) {
        HDraftCSVFile file(parameters);
        file.SetProperty("FileName", HValue().SetString("upload.csv"));
        file.SetProperty("Sort", HValue().SetInt(1));
        // The clash is reported when the walk is started, before a row is read. The value -1
        // stands for no exception.
        EXPECT_EQ(ThrownCode<HQVException>([&] { file.GetIterator(); }), code);
    }
}

TEST_F(DraftCSVFile, AFileThatDoesNotOpenOrLeadsOutOfTheFileArea)
{
    scratch.Write("upload.csv", "a\r\n");
    // A missing file, a path up out of the area, an absolute path and an empty name all end in the
    // same error code, so a caller cannot tell them apart by it.
    for (const char* name : {"missing.csv", "../upload.csv", "/etc/passwd", ""}) {
        SCOPED_TRACE(name);
        HDraftCSVFile file;
        file.SetProperty("FileName", HValue().SetString(name));
        EXPECT_EQ(ThrownCode<HServerException>([&] { file.GetIterator(); }), 10302);
        // After the failed start the reader answers as if at its end and does not throw again.
        EXPECT_FALSE(file.HasNext());
    }
}

TEST_F(DraftCSVFile, OnlyTheCollectionInterfaceAndThreeProperties)
{
    HDraftCSVFile file;
    // The file is a collection of rows and each row a vector of cells. Neither offers the other's
    // interface, so a script cannot take one for the other.
    EXPECT_NE(file.GetInterface(IFACE_COLLECTION), nullptr);
    EXPECT_EQ(file.GetInterface(IFACE_VECTOR), nullptr);
    EXPECT_EQ(file.SetProperty("Other", HValue().SetInt(1)), 0);
    EXPECT_EQ(file.GetRow().GetInterface(IFACE_COLLECTION), nullptr);
    EXPECT_NE(file.GetRow().GetInterface(IFACE_VECTOR), nullptr);
}
