// The CSV runner over a real SQLite store: files written by Python's csv
// module in cp932 and UTF-8 with and without BOM, failed rows (in memory,
// after writing half, by throwing) that leave nothing behind as Python's
// sqlite3 reads the closed file, the failure lines with and without a
// header, and the unit commits between rows.
#include "QVObject/common/CsvRowImport.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "PythonCsvFile.h"
#include "ScratchDirectory.h"
#include "StoreTextRows.h"
#include "TXTools/process/HException.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

namespace {

// Imports CSV files into a real store file and checks what stays behind, both through the live
// objects and by reading the closed file from outside. The fixture installs a server that supplies
// the import unit and creates a store with an empty list and vector; the row callback changes both
// and fails on request, at different stages of its work. The store subclass logs at which row
// count each commit came. The tests compare failure rows and codes, surviving names and that
// commit log, so the log has to be cleared after setup and before each case.
class ImportUnitServer : public HGeneralServer {
public:
    int32_t GetImportUnit() override { return unit; }
    int32_t unit = kDefaultImportUnit;
};

// Counts the commits and the rows applied before each.
class CountingStore : public HSQLiteDatabase {
public:
    // The row count is noted before the commit is passed on, so an entry of 1000 means that the
    // commit was asked for after 1000 applied rows, whether or not it then succeeded.
    bool Commit(int flag) override
    {
        EXPECT_FALSE(inRow) << "a commit inside a row";
        commitsAfter.push_back(rowsApplied);
        return HSQLiteDatabase::Commit(flag);
    }
    // Both this flag and rowsApplied are maintained by the callback of the unit commit test alone;
    // with ApplyCardRow they keep their initial values.
    bool inRow = false;
    int rowsApplied = 0;
    std::vector<int> commitsAfter;
};

using Failures = std::vector<std::pair<int32_t, int>>;

// Drops everything but row and code, so that expected failures can be written as plain pairs.
Failures Pairs(const std::vector<HCsvRowFailure>& failures)
{
    Failures pairs;
    for (const HCsvRowFailure& failure : failures)
        pairs.emplace_back(failure.row, failure.code);
    return pairs;
}

class CsvStoreImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetServer(&server);
        CreateStore("import.odbx");
    }
    void TearDown() override { SetServer(nullptr); }

    // A new store file with an empty "Cards" list and "Names" vector.
    void CreateStore(const std::string& name)
    {
        // Kept beyond the call because the file is read again by this path once the store is
        // closed.
        path = scratch / name;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
        HTarget* root = Root();
        ASSERT_EQ(root->SetObject("Cards", store.CreateObject("List")), 1);
        ASSERT_EQ(root->SetObject("Names", store.CreateObject("Items")), 1);
        ASSERT_TRUE(store.CommitAndReload(0));
        // Forgets commits made while building the store, so that the log holds those of the import
        // alone.
        store.commitsAfter.clear();
    }

    // Looked up on each call, as are the list and vector below, because a commit can reload the
    // root; do not hold these pointers across an import.
    HTarget* Root() { return static_cast<HTarget*>(store.GetRoot()); }
    HContainerList* Cards() { return dynamic_cast<HContainerList*>(Root()->GetObject("Cards")); }
    HVector* Names() { return InterfaceOf<HVector>(Root()->GetObject("Names")); }

    // A card, then its name in "Names": column 2 "fail" answers an error
    // with the card made, "written" writes the card to the file first,
    // "throw" throws with both made, "crash" throws no server exception.
    int ApplyCardRow(const HCsvRow& row)
    {
        auto* card = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        card->SetProperty("Name", row[0].c_str());
        // The card joins the list before the mode is looked at, so every failing mode has at least
        // one change to undo.
        EXPECT_EQ(Cards()->Add(card), 1);
        // A row may have a single column; the mode is then empty and the row succeeds.
        const std::string mode = row.size() > 1 ? row[1] : "";
        if (mode == "fail")
            return 10204;
        if (mode == "written") {
            // Puts the unfinished row into the file before failing, so undoing it in memory alone
            // would not be enough.
            store.WriteChanges();
            return 15124;
        }
        HValue name;
        name.SetString(row[0].c_str());
        // Reached by "throw" and "crash" but not by "fail" or "written", so the failures cover
        // rows with one and with both containers changed.
        Names()->Add(name);
        if (mode == "throw")
            HTHROW(HQVException, 14003);
        if (mode == "crash")
            throw std::runtime_error("not a row failure");
        return 0;
    }
    std::vector<HCsvRowFailure> Import(const std::string& file, const char* encoding, bool header)
    {
        return ImportCsvRows(file.c_str(), encoding, header, [this](const HCsvRow& row) { return ApplyCardRow(row); },
                             store);
    }
    std::vector<std::string> CardNames()
    {
        std::vector<std::string> names;
        HContainerList* cards = Cards();
        for (HIterator* it = cards->GetIterator(); it->HasNext();)
            names.emplace_back(it->GetNext()->GetProperty("Name")->GetString());
        return names;
    }
    std::vector<std::string> IndexNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Names()->GetCount(); ++i)
            names.emplace_back(Names()->GetAt(i)->GetString());
        return names;
    }
    // Commits and closes the store as the end of a request does and reads
    // it with Python's sqlite3.
    picojson::object ReadClosedStore(const std::vector<std::string>& texts)
    {
        // Committing first matters: a leftover of a failed row that was still only in memory would
        // be written here and then be found in the file.
        EXPECT_TRUE(store.Commit(0)) << store.GetErrorText();
        EXPECT_TRUE(store.Close(nullptr)) << store.GetErrorText();
        return ReadStoreTextRows(path, texts);
    }

    ImportUnitServer server;
    ScratchDirectory scratch;
    std::string path;
    // Declared last and so destroyed first, before the directory that holds its file.
    CountingStore store;
};

}  // namespace

TEST_F(CsvStoreImport, FailedRowsLeaveNothingInEveryEncoding)
{
    // The second name contains a line break, so file lines and rows differ from there on, and the
    // expected failure numbers hold only if rows are counted.
    const std::vector<std::string> good = {"\xE5\xB1\xB1\xE7\x94\xB0", "\xE4\xBD\x90\xE8\x97\xA4\n\xE8\x8A\xB1\xE5\xAD\x90",
                                           "\xEF\xBD\xB6\xEF\xBE\x85", "\xE4\xBC\x8A\xE8\x97\xA4",
                                           "\xE6\xB8\xA1\xE8\xBE\xBA"};
    const std::vector<std::string> bad = {"\xE9\x88\xB4\xE6\x9C\xA8", "\xE9\xAB\x98\xE6\xA9\x8B",
                                          "\xE7\x94\xB0\xE4\xB8\xAD"};
    // The last two rows have a missing column and surplus columns; neither is a failure.
    const std::vector<std::vector<std::string>> body = {
        {good[0], "ok"},   {good[1], "ok"},    {bad[0], "fail"}, {bad[1], "written"},
        {bad[2], "throw"}, {good[2], "ok"},    {good[3]},        {good[4], "ok", "extra", "columns"},
    };
    // The empty encoding name is used for UTF-8 both with and without a BOM.
    const struct {
        const char* python;
        const char* encoding;
        bool header;
    } files[] = {
        {"cp932", "Shift_JIS", true}, {"cp932", "Shift_JIS", false}, {"utf-8", "", true},
        {"utf-8-sig", "", true},      {"utf-8-sig", "", false},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(std::string(f.python) + (f.header ? " with header" : " without header"));
        // Closes the store of SetUp or of the previous round; each round then creates a file under
        // a name of its own.
        store.Close(nullptr);
        CreateStore(std::string(f.python) + (f.header ? "-header" : "") + ".odbx");
        std::vector<std::vector<std::string>> rows = body;
        if (f.header)
            rows.insert(rows.begin(), {"\xE5\x90\x8D\xE5\x89\x8D", "\xE7\x8A\xB6\xE6\x85\x8B"});
        const std::string file = scratch / "cards.csv";
        ASSERT_TRUE(WritePythonCsvRows(rows, file, f.python));
        // Failure numbers start at 1 and count the header: the first bad row is the third of the
        // body, so it is reported as 3 without a header and as 4 with one.
        const int32_t first = f.header ? 2 : 1;
        EXPECT_EQ(Pairs(Import(file, f.encoding, f.header)),
                  (Failures{{first + 2, 10204}, {first + 3, 15124}, {first + 4, 14003}}));
        EXPECT_EQ(CardNames(), good);
        EXPECT_EQ(IndexNames(), good);
        std::vector<std::string> texts = good;
        texts.insert(texts.end(), bad.begin(), bad.end());
        const picojson::object read = ReadClosedStore(texts);
        ASSERT_TRUE(read.count("found"));
        // The root, the list, the vector and one record per card.
        EXPECT_EQ(read.at("rows").get<double>(), 3 + good.size());
        const picojson::object& found = read.at("found").get<picojson::object>();
        // Two places hold each good name, the card's property and the entry in the vector; a count
        // of 1 would mean a half-kept row.
        for (const std::string& name : good)
            EXPECT_EQ(found.at(name).get<double>(), 2) << name;
        for (const std::string& name : bad)
            EXPECT_EQ(found.at(name).get<double>(), 0) << name;
    }
}

TEST_F(CsvStoreImport, OtherExceptionsRollBackTheRowAndPass)
{
    const std::string file = scratch / "crash.csv";
    ASSERT_TRUE(WritePythonCsvRows({{"kept", "ok"}, {"lost", "crash"}, {"never", "ok"}}, file, "utf-8"));
    // Unlike the server exception of "throw", this one leaves the import, so the third row is
    // never applied, while the row before the crash stays.
    EXPECT_THROW(Import(file, "", false), std::runtime_error);
    EXPECT_EQ(CardNames(), std::vector<std::string>{"kept"});
    EXPECT_EQ(IndexNames(), std::vector<std::string>{"kept"});
}

TEST_F(CsvStoreImport, UnitCommitsBetweenRows)
{
    // A commit comes only when another row follows: 5 rows in units of 5 give none, and 3 rows in
    // units of 1 give commits after 1 and 2. Unit 0 acts like 1000, so 1001 rows give one commit.
    const struct {
        int32_t unit;
        int rows;
        std::vector<int> commitsAfter;
    } cases[] = {
        {HGeneralServer::kDefaultImportUnit, 2500, {1000, 2000}},
        {3, 8, {3, 6}},
        {5, 5, {}},
        {1, 3, {1, 2}},
        {0, 1001, {1000}},
        {-4, 999, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        server.unit = c.unit;
        store.commitsAfter.clear();
        store.rowsApplied = 0;
        const std::string file = scratch / "unit.csv";
        // Asks the writer to repeat a one-column row instead of building thousands of rows here.
        ASSERT_TRUE(WritePythonCsv(
            picojson::object{{"repeat", picojson::value(picojson::array{
                                            picojson::value(picojson::array{picojson::value("x")}),
                                            picojson::value(static_cast<double>(c.rows))})}},
            file, "utf-8"));
        EXPECT_TRUE(ImportCsvRows(file.c_str(), "", false,
                                  [this](const HCsvRow&) {
                                      store.inRow = true;
                                      // Each row finds the root afresh: a unit commit reloads it.
                                      EXPECT_NE(Root()->GetObject("Cards"), nullptr);
                                      ++store.rowsApplied;
                                      store.inRow = false;
                                      return 0;
                                  },
                                  store)
                        .empty());
        EXPECT_EQ(store.rowsApplied, c.rows);
        EXPECT_EQ(store.commitsAfter, c.commitsAfter);
    }
}

TEST_F(CsvStoreImport, UnitCommitKeepsTheRowsBeforeAFailure)
{
    server.unit = 2;
    const std::string file = scratch / "units.csv";
    ASSERT_TRUE(WritePythonCsvRows({{"a", "ok"}, {"b", "ok"}, {"c", "written"}, {"d", "ok"}, {"e", "fail"}}, file,
                                   "utf-8"));
    EXPECT_EQ(Pairs(Import(file, "", false)), (Failures{{3, 15124}, {5, 10204}}));
    // One commit follows b and one follows d, so the failed row c counts towards the unit of 2. No
    // commit follows e, the last row.
    EXPECT_EQ(store.commitsAfter.size(), 2u);
    // Undoing c must not reach back to a and b, which were committed just before it.
    EXPECT_EQ(CardNames(), (std::vector<std::string>{"a", "b", "d"}));
    EXPECT_EQ(IndexNames(), (std::vector<std::string>{"a", "b", "d"}));
}
