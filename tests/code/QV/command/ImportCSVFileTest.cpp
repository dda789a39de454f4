// The CSV import driver through whole requests of the root object: files
// written by Python's csv module (the reference writer) in the encodings
// users' tools write, the rejected rows and the import's report in "Errors",
// the row limit, the unit commits of the store and what stays of an import
// that an error ends, as the stored file shows it afterwards, and the
// removal of the uploaded file at the end of the request.
#include "QV/command/ImportCSVFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/DataSystemFixture.h"
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"
#include "QV/server/HServer.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralServer.h"

namespace {

constexpr int kRejected = 14001;

class CsvImportDriver : public DataSystemFixture {
protected:
    void SetUp() override
    {
        DataSystemFixture::SetUp();
        MakeMainStore({}, {"taro"});
        std::filesystem::create_directories(scratch / "tx5/file/upload");
    }

    // The file as the upload request stores it.
    void WriteUpload(const std::vector<std::vector<std::string>>& rows, const char* encoding = "utf-8")
    {
        ASSERT_TRUE(WritePythonCsvRows(rows, scratch / "tx5/file/upload/import.csv", encoding));
    }
    bool UploadExists() const { return std::filesystem::exists(scratch / "tx5/file/upload/import.csv"); }

    // One request that imports the upload into the main store with the
    // handler and notes the answer and the report of "Errors".
    int Import(const std::function<int(const HCsvRow&)>& handler, bool hasHeader = false, int maxRows = 100000,
               const char* store = "Quaden", int32_t unit = 0, const char* encoding = "")
    {
        std::remove((scratch / "notes").c_str());
        return RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            if (unit)
                dynamic_cast<HServer*>(GetGeneralServer())->GetSettings().importUnit = unit;
            try {
                Note("answer " + std::to_string(ImportCSVFile(store, "upload", "import.csv", encoding, hasHeader,
                                                              handler, maxRows)));
            } catch (const std::runtime_error&) {
                NoteReport(system);
                HTHROW(HServerException, 101);
            }
            NoteReport(system);
        });
    }
    void NoteReport(TestRootSystem& system) const
    {
        HObject* errors = system.GetObject("Errors");
        std::string line;
        for (const char* name : {"Rows", "Taken", "Rejected", "Committed", "LastLine", "Complete"})
            line += std::string(name) + "=" + errors->GetProperty(name)->GetString() + " ";
        Note(line);
        HCollection* entries = InterfaceOf<HCollection>(errors);
        for (HIterator* it = entries->GetIterator(); it->HasNext();) {
            HObject* entry = it->GetNext();
            line = "line";
            // Each answer is the entry's one result value: copied at once.
            for (const char* name : {"Line", "Code", "Label"})
                line += std::string(" ") + entry->GetProperty(name)->GetString();
            Note(line);
        }
    }

    // The rows a handler stored, "key=value" a line, in key order.
    std::string StoredRows()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* quaden = store.GetObject("Quaden");
            std::string text;
            for (int key = 1; key <= 300; ++key) {
                for (const char* part : {"A", "B"}) {
                    const std::string name = "Row" + std::to_string(key) + part;
                    const HValue* value = quaden->GetProperty(name.c_str());
                    if (value->GetTag() != HValue::kEmpty)
                        text += name + "=" + value->GetString() + "\n";
                }
            }
            return text;
        });
    }
};

// Stores the row's first field as key with two properties, A then B; the
// third field says how the row ends: "reject" after A, "throw" (a fault
// that is no server error) after A, otherwise taken after B.
int StoreRow(const HCsvRow& row)
{
    HObject* quaden = GetSystem()->GetObject("Quaden");
    const std::string key = "Row" + row.at(0);
    quaden->SetProperty((key + "A").c_str(), row.at(1).c_str());
    const std::string action = row.size() > 2 ? row[2] : "";
    if (action == "reject")
        return kRejected;
    if (action == "throw")
        throw std::runtime_error("fault");
    quaden->SetProperty((key + "B").c_str(), row.at(1).c_str());
    return 0;
}

std::vector<std::vector<std::string>> NumberedRows(int count, const char* action)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({std::to_string(i), "v" + std::to_string(i), action});
    return rows;
}

} // namespace

// What the handler sees is what Python wrote: multi-byte texts, quotes,
// commas and line breaks inside quoted fields, short and long rows, empty
// fields, a quoted first field right after a byte-order mark.
TEST_F(CsvImportDriver, RowsReachTheHandlerAsPythonWroteThem)
{
    const std::vector<std::vector<std::string>> rows = {
        {"名前, 区分", "メモ"},
        {"山田", "He said \"はい\"", "", "x"},
        {"一行目\n二行目", "a,b", "CR\r\nLF"},
        {"短い"},
        {"", "", ""},
        {"ｶﾀｶﾅ", "①②", "髙橋", "d", "e", "f"},
    };
    for (const CsvFileEncoding& encoding : kCsvFileEncodings) {
        SCOPED_TRACE(encoding.python);
        WriteUpload(rows, encoding.python);
        std::vector<std::vector<std::string>> seen;
        const char* name = encoding.encoding;
        ASSERT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem&) {
                      const int answer = ImportCSVFile(nullptr, "upload", "import.csv", name, false,
                                                       [&](const HCsvRow& row) {
                                                           std::string line;
                                                           for (const std::string& field : row)
                                                               line += "[" + field + "]";
                                                           Note(line);
                                                           return 0;
                                                       },
                                                       100000);
                      Note("answer " + std::to_string(answer));
                  }),
                  0);
        EXPECT_EQ(Notes(), "[名前, 区分][メモ]\n[山田][He said \"はい\"][][x]\n[一行目\n二行目][a,b][CR\nLF]\n[短い]\n[][][]\n"
                           "[ｶﾀｶﾅ][①②][髙橋][d][e][f]\nanswer 0\n");
        std::remove((scratch / "notes").c_str());
        EXPECT_FALSE(UploadExists()) << "the upload is removed after the commit";
    }
}

TEST_F(CsvImportDriver, RejectedRowsAreReportedByLineAndLeaveNothing)
{
    std::vector<std::vector<std::string>> rows = {{"Key", "Value", "Action"},
                                                  {"1", "one", ""},
                                                  {"2", "two\nlines", "reject"},
                                                  {"3", "three", ""},
                                                  {"4", "four", "reject"}};
    WriteUpload(rows);
    EXPECT_EQ(Import(StoreRow, true), 0);
    EXPECT_EQ(Notes(), "answer 2\n"
                       "Rows=4 Taken=2 Rejected=2 Committed=2 LastLine=5 Complete=1 \n"
                       "line 3 14001 \nline 5 14001 \n");
    EXPECT_EQ(StoredRows(), "Row1A=one\nRow1B=one\nRow3A=three\nRow3B=three\n");
    EXPECT_FALSE(UploadExists()) << "removed whether rows were rejected or not";
}

// After 100 rejected rows the import stops; the report says which row was
// the last one applied, so the page can tell that the rest was not.
TEST_F(CsvImportDriver, TheHundredthRejectStopsTheImportAndTheReportSaysWhere)
{
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header);
        auto rows = NumberedRows(130, "reject");
        rows[10][2] = "";  // row 11 is taken
        rows.push_back({"200", "after", ""});
        if (header)
            rows.insert(rows.begin(), {"Key", "Value", "Action"});
        WriteUpload(rows);
        EXPECT_EQ(Import(StoreRow, header), 0);
        const int first = header ? 2 : 1;
        std::string expected = "answer 100\nRows=131 Taken=1 Rejected=100 Committed=1 LastLine=" +
                               std::to_string(100 + first) + " Complete=1 \n";
        for (int line = first; line <= 100 + first; ++line) {
            if (line != 10 + first)
                expected += "line " + std::to_string(line) + " 14001 \n";
        }
        EXPECT_EQ(Notes(), expected);
        EXPECT_EQ(StoredRows(), "Row11A=v11\nRow11B=v11\n");
    }
}

TEST_F(CsvImportDriver, MoreRowsThanTheLimitChangeNothing)
{
    const struct {
        int rows;
        bool header;
        int code;
    } cases[] = {{5, false, 0}, {6, false, 14013}, {5, true, 0}, {6, true, 14013}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        MakeMainStore({}, {"taro"});
        auto rows = NumberedRows(c.rows, "");
        if (c.header)
            rows.insert(rows.begin(), {"Key", "Value", "Action"});
        WriteUpload(rows);
        EXPECT_EQ(Import(StoreRow, c.header, 5), c.code);
        EXPECT_EQ(StoredRows().empty(), c.code != 0) << "no row is applied before the count is known";
        EXPECT_EQ(UploadExists(), c.code != 0) << "a refused file stays for another try";
    }
}

// The page's column map ("Sort" on "CSVFile", "CSVAi" in the request): the
// handler sees the cells in the form's order; a row wider than the map is
// rejected alone, its extra fields in the entry's label, and the rows
// after it are imported.
TEST_F(CsvImportDriver, TheColumnMapOrdersTheCellsAndAWiderRowIsRejectedAlone)
{
    WriteUpload({{"1", "x", "v1"}, {"2", "y", "v2", "extra", "more"}, {"3", "z", "v3"}});
    EXPECT_EQ(RunRequest(HServer::kPost, {{"CSVA0", "0"}, {"CSVA1", "2"}, {"CSVA2", "1"}},
                         [&](TestRootSystem& system) {
                             system.ReopenMainStoreForWriting();
                             system.GetObject("CSVFile")->SetProperty("Sort", HValue().SetInt(1));
                             Note("answer " + std::to_string(ImportCSVFile("Quaden", "upload", "import.csv", "",
                                                                           false, StoreRow, 100000)));
                             NoteReport(system);
                         }),
              0);
    EXPECT_EQ(Notes(), "answer 1\nRows=3 Taken=2 Rejected=1 Committed=2 LastLine=3 Complete=1 \n"
                       "line 2 10201 extra,more\n");
    EXPECT_EQ(StoredRows(), "Row1A=v1\nRow1B=v1\nRow3A=v3\nRow3B=v3\n");
}

TEST_F(CsvImportDriver, AStoreThatDoesNotExistReadsNothing)
{
    WriteUpload(NumberedRows(3, ""));
    EXPECT_EQ(Import(StoreRow, false, 100000, "NoSuchStore"), 0);
    EXPECT_EQ(Notes(), "answer -1\nRows= Taken= Rejected= Committed= LastLine= Complete= \n");
    EXPECT_TRUE(UploadExists());
    EXPECT_EQ(StoredRows(), "");
}

TEST_F(CsvImportDriver, AMissingFileOrAPathOutOfTheFileAreaIsNoFile)
{
    for (const char* name : {"missing.csv", "../data/quaden.odbx", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(RunRequest(HServer::kPost, {}, [&](TestRootSystem&) {
                      ImportCSVFile(nullptr, "upload", name, "", false, [](const HCsvRow&) { return 0; }, 10);
                  }),
                  10302);
    }
}

// Unit commits of two rows, then a fault in row 6: the commits stay in the
// request's transaction, so nothing of the import is stored, no row half,
// and the report says how far it came and that nothing was committed.
TEST_F(CsvImportDriver, AnImportEndedByAFaultStoresNoRowAndSaysSo)
{
    auto rows = NumberedRows(8, "");
    rows[2][2] = "reject";
    rows[5][2] = "throw";
    WriteUpload(rows);
    EXPECT_EQ(Import(StoreRow, false, 100000, "Quaden", 2), 101);
    EXPECT_EQ(Notes(), "Rows=8 Taken=4 Rejected=1 Committed=0 LastLine=6 Complete=0 \nline 3 14001 \n");
    EXPECT_EQ(StoredRows(), "");
    EXPECT_TRUE(UploadExists());
    // The same file without the fault, in units of two: every row taken is
    // stored whole.
    rows[5][2] = "";
    WriteUpload(rows);
    EXPECT_EQ(Import(StoreRow, false, 100000, "Quaden", 2), 0);
    EXPECT_EQ(Notes(), "answer 1\nRows=8 Taken=7 Rejected=1 Committed=7 LastLine=8 Complete=1 \nline 3 14001 \n");
    std::string stored;
    for (int key : {1, 2, 4, 5, 6, 7, 8})
        stored += "Row" + std::to_string(key) + "A=v" + std::to_string(key) + "\nRow" + std::to_string(key) + "B=v" +
                  std::to_string(key) + "\n";
    EXPECT_EQ(StoredRows(), stored);
}
