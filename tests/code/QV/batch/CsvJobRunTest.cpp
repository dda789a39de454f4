// The job "csv" as qv runs it for "-csv" on an installation made by the
// installation script, with the database catalogue and a database store
// written through the object model and the CSV file by Python's csv module:
// an import of every column (the record numbers, the stamps, the fields)
// with a header row, again with "-d", and each option error with its log
// line and a failed exit status; a failing import, with or without "-d",
// and a job killed at random points store nothing of the file.
#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "BatchTestFiles.h"
#include "CgiProcess.h"
#include "CsvImportStores.h"
#include "ChildProcesses.h"
#include "PythonReference.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "ScratchDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"
#include "db/StoreIntegrity.h"

namespace fs = std::filesystem;

namespace {

using BatchTestFiles::ReadWhole;

class CsvJobRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BatchTestFiles::MakeInstallation(Home()));
        MakeCatalogue();
    }
    std::string Home() const { return scratch.Path(); }
    // The catalogue "DB" with two databases: the first with the fields
    // "Name" (String, with uniqueNames indexed and unique) and "Amount"
    // (Number), the second without "Fields".
    void MakeCatalogue(bool uniqueNames = false) { MakeCsvCatalogue(scratch.Path(), uniqueNames, dids, fids); }
    std::string StorePath(uint32_t did) const { return scratch / ("tx5/data/db/" + std::to_string(did) + ".dbmx"); }
    std::string WriteCSV(const char* name, const std::vector<std::vector<std::string>>& rows)
    {
        return WriteImportCsv(scratch / name, rows);
    }
    CgiResult Job(const std::vector<std::string>& options)
    {
        fs::remove(scratch / "tx5/log/sched/dynamic/csv.log");
        std::vector<std::string> arguments = {"-csv"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunCgiProcess(Home() + "/qv.cgi", arguments, {{"PATH", std::getenv("PATH")}}, "", Home(), 120);
    }
    std::string Log() const { return ReadWhole(scratch / "tx5/log/sched/dynamic/csv.log"); }
    // Record number -> "name|amount" ("-" for none), read from the store file.
    std::map<int32_t, std::string> Records(int32_t upTo = 20)
    {
        std::map<int32_t, std::string> found;
        HSQLiteDatabase store;
        EXPECT_TRUE(store.Open(StorePath(dids[0]).c_str(), 1, nullptr, 10, nullptr));
        HObject* inner = store.GetObject("Database");
        HMap* records = inner ? InterfaceOf<HMap>(inner->GetObject("Records")) : nullptr;
        for (int32_t number = 1; records && number <= upTo; ++number) {
            auto* record = InterfaceOf<HRecord>(records->Lookup(HValue().SetInt(number)));
            if (!record)
                continue;
            const char* name = record->GetValue(fids[0])->GetString();
            const HValue* amount = record->GetValue(fids[1]);
            found[number] = std::string(name ? name : "") + "|" +
                            (amount->IsEmpty() ? std::string("-") : std::to_string(amount->GetDouble()));
        }
        store.Close(nullptr);
        return found;
    }
    std::string Id(size_t index) const { return std::to_string(dids[index]); }

    ScratchDirectory scratch;
    std::vector<uint32_t> dids;
    std::vector<uint32_t> fids;
};

} // namespace

TEST_F(CsvJobRun, AnImportWritesEveryRowAndDeleteAllStartsAgain)
{
    const std::string path = WriteCSV("orders.csv", {{"3", "x", "nobody", "x", "x", "Tea, green", "12.50"},
                                                     {"", "x", "", "x", "x", "Rice", "7"},
                                                     {"", "", "", "", "", "Salt", "1,000"}});
    const CgiResult run = Job({"-l", Id(0), "-i", path, "-f", "-e", "UTF-8"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    const std::map<int32_t, std::string> expected = {
        {3, "Tea, green|12.500000"}, {4, "Rice|7.000000"}, {5, "Salt|1000.000000"}};
    EXPECT_EQ(Records(), expected) << Log();

    const std::string again = WriteCSV("again.csv", {{"", "", "", "", "", "Only", "1"}});
    const CgiResult second = Job({"-d", "-l", Id(0), "-f", "-i", again});
    ASSERT_EQ(second.exitCode, 0) << second.output << Log();
    EXPECT_EQ(Records(), (std::map<int32_t, std::string>{{1, "Only|1.000000"}})) << "numbering starts again";
}

TEST_F(CsvJobRun, OptionErrorsFailTheJobWithTheirLogLine)
{
    const std::string path = WriteCSV("orders.csv", {{"1", "", "", "", "", "A", "1"}});
    fs::create_directories(scratch / "folder.csv");
    fs::remove(scratch / "tx5/page/DBCommandLineExport.html");
    // An option without its value is refused before the job's log opens,
    // as for every job: its line goes to the console.
    const struct {
        std::vector<std::string> options;
        const char* line;
        bool console = false;
    } cases[] = {
        {{"-i", path}, "Invalid library id"},
        {{"-l", "abc", "-i", path}, "Invalid library id"},
        {{"-l", "0", "-i", path}, "Invalid library id"},
        {{"-l", Id(0), "-i", Home() + "/missing.csv"}, "Cannot import, invalid parameter"},
        {{"-l", Id(0), "-i", Home() + "/folder.csv"}, "Cannot import, invalid parameter"},
        {{"-l", Id(0), "-i"}, "Invalid parameter: -i ()", true},
        {{"-i", path, "-l"}, "Invalid parameter: -l ()", true},
        {{"-l", Id(0), "-i", path, "-e"}, "Invalid parameter: -e ()", true},
        {{"-l", Id(0), "-o"}, "Invalid parameter: -o ()", true},
        // "-I" is not "-i": the job exports, and the page is not installed.
        {{"-l", Id(0), "-I", path}, "File DBCommandLineExport.html not found"},
        {{"-l", Id(1)}, "Cannot export, invalid argument"},
        // An output file that cannot be made.
        {{"-l", Id(0), "-i", path, "-o", Home() + "/no/such/folder/out.txt"}, "Cannot import, invalid parameter"},
        {{"-l", Id(0), "-o", Home() + "/no/such/folder/out.txt"}, "Failed to export"},
    };
    for (const auto& c : cases) {
        const CgiResult run = Job(c.options);
        EXPECT_EQ(run.exitCode, 1) << c.line << run.output;
        const std::string written = c.console ? run.output : Log();
        EXPECT_NE(written.find(c.line), std::string::npos) << c.line << "\n" << written;
    }
    EXPECT_TRUE(Records().empty()) << "no failed run wrote a record";
}

// A value twice in a field that forbids duplicates, the second time in the
// second batch: the job fails with the field's id in its log, and nothing
// of the file is stored.
TEST_F(CsvJobRun, ADuplicateFailsTheJobAndStoresNothing)
{
    std::filesystem::remove_all(scratch / "tx5/data/db");
    std::filesystem::remove(scratch / "tx5/data/db.odbx");
    MakeCatalogue(true);
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= 1500; ++i)
        rows.push_back({"", "", "", "", "", i == 1500 ? "n1" : "n" + std::to_string(i), std::to_string(i)});
    const std::string path = WriteCSV("twice.csv", rows);
    const CgiResult run = Job({"-l", Id(0), "-i", path, "-f"});
    // The exception goes on from the job: the process ends as failed.
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(Log().find("Duplicate value exist, fieldID(" + std::to_string(fids[0]) + ")"), std::string::npos)
        << Log();
    EXPECT_TRUE(Records(1600).empty());
}

// "-d" empties the database only together with an import that succeeds: a
// duplicate, or a file of more rows than one import may write, fails the
// job and leaves the records there.
TEST_F(CsvJobRun, DeleteAllKeepsTheRecordsWhenTheImportFails)
{
    std::filesystem::remove_all(scratch / "tx5/data/db");
    std::filesystem::remove(scratch / "tx5/data/db.odbx");
    MakeCatalogue(true);
    const std::string first = WriteCSV("first.csv", {{"", "", "", "", "", "Kept", "1"}, {"", "", "", "", "", "Too", "2"}});
    ASSERT_EQ(Job({"-l", Id(0), "-i", first, "-f"}).exitCode, 0) << Log();
    const std::map<int32_t, std::string> before = Records();
    ASSERT_EQ(before.size(), 2u);
    const std::string twice = WriteCSV("twice.csv", {{"", "", "", "", "", "Same", "1"}, {"", "", "", "", "", "Same", "2"}});
    std::vector<std::vector<std::string>> many;
    for (int i = 0; i <= 100000; ++i)
        many.push_back({"", "", "", "", "", "m" + std::to_string(i), "1"});
    const std::string tooMany = WriteCSV("many.csv", many);
    const struct {
        std::vector<std::string> options;
        const char* line;
    } cases[] = {
        {{"-d", "-l", Id(0), "-i", twice, "-f"}, "Duplicate value exist"},
        {{"-d", "-l", Id(0), "-i", tooMany, "-f"}, "14013"},
    };
    for (const auto& c : cases) {
        const CgiResult run = Job(c.options);
        EXPECT_NE(run.exitCode, 0) << c.line << run.output;
        EXPECT_NE(Log().find(c.line), std::string::npos) << c.line << "\n" << Log();
        EXPECT_EQ(Records(), before) << c.line;
    }
}

// The job killed (SIGKILL) at random points of a "-d" import of 10000 rows
// into a database that holds the same rows from an earlier import (after a
// record of its own): every store file passes Python's sqlite3 integrity
// check after each kill, and the database holds either what it held or the
// new import whole (the deletion included), never a part, and once whole
// it stays so; the run that follows imports the file once.
TEST_F(CsvJobRun, AJobKilledAnywhereStoresAllOrNothingAndRunsAgain)
{
    constexpr int kRows = 10000;
    const std::string first = WriteCSV("first.csv", {{"", "", "", "", "", "Old", "1"}});
    ASSERT_EQ(Job({"-l", Id(0), "-i", first, "-f"}).exitCode, 0) << Log();
    std::vector<std::vector<std::string>> rows;
    for (int i = 1; i <= kRows; ++i)
        rows.push_back({"", "", "", "", "", "r" + std::to_string(i), std::to_string(i)});
    const std::string path = WriteCSV("big.csv", rows);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(Job({"-l", Id(0), "-i", path, "-f"}).exitCode, 0) << Log();
    const auto fullRun = std::chrono::steady_clock::now() - started;
    // What the plain import left (the old record first, the rows after it)
    // and what the "-d" import makes (the rows from 1).
    std::map<int32_t, std::string> held;
    std::map<int32_t, std::string> replaced;
    held[1] = "Old|1.000000";
    for (int i = 1; i <= kRows; ++i) {
        const std::string row = "r" + std::to_string(i) + "|" + std::to_string(i) + ".000000";
        held[i + 1] = row;
        replaced[i] = row;
    }
    ASSERT_EQ(Records(kRows + 10), held);

    const std::vector<std::string> arguments = {Home() + "/qv.cgi", "-csv", "-d", "-l", Id(0), "-i", path, "-f"};
    const std::string pathVariable = std::string("PATH=") + std::getenv("PATH");
    std::mt19937 random(20261229);
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(fullRun).count();
    int killed = 0;
    bool whole = false;
    for (int round = 0; round < 8; ++round) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        char* envp[] = {const_cast<char*>(pathVariable.c_str()), nullptr};
        const pid_t child = StartChildProcess([&] {
            if (chdir(Home().c_str()) != 0)
                return 126;
            execve(argv[0], argv.data(), envp);
            return 127;
        });
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<long long>(0, longest)(random)));
        kill(child, SIGKILL);
        const int ended = WaitForChildProcess(child);
        EXPECT_TRUE(ended == -SIGKILL || ended == 0) << ended;
        killed += ended == -SIGKILL;
        for (const std::string& store : {StorePath(dids[0]), std::string(scratch / "tx5/data/db.odbx")})
            EXPECT_EQ(IntegrityInPython(store), "ok") << store;
        const std::map<int32_t, std::string> found = Records(kRows + 10);
        EXPECT_TRUE(found == replaced || (!whole && found == held))
            << "round " << round << ": " << found.size() << " records";
        whole = found == replaced;
    }
    EXPECT_GT(killed, 0);
    if (!whole) {
        ASSERT_EQ(Job({"-d", "-l", Id(0), "-i", path, "-f"}).exitCode, 0) << Log();
    }
    EXPECT_EQ(Records(kRows + 10), replaced);
}

// The export through the installation's own page: every record in the
// layout that the import reads, in the character set of "-e" (Shift_JIS,
// read here by Python's cp932 codec), with the names of the columns first;
// that file imported again with "-d" gives the same records.
TEST_F(CsvJobRun, AnExportInShiftJISImportsBackToTheSameRecords)
{
    const std::string path = WriteCSV("orders.csv", {{"3", "", "", "", "", "\u2460\u3231\u9ad9\uff5e, \\\"hi\\\"", "12.5"},
                                                     {"", "", "", "", "", "two\\nlines", "7"},
                                                     {"", "", "", "", "", "\uff76\uff85", ""}});
    ASSERT_EQ(Job({"-l", Id(0), "-i", path, "-f", "-e", "UTF-8"}).exitCode, 0) << Log();
    const std::map<int32_t, std::string> before = Records();
    const std::map<int32_t, std::string> expected = {
        {3, "①㈱髙～, \"hi\"|12.500000"}, {4, "two\r\nlines|7.000000"}, {5, "ｶﾅ|-"}};
    ASSERT_EQ(before, expected);

    const std::string out = Home() + "/out.csv";
    const CgiResult run = Job({"-l", Id(0), "-o", out, "-f", "-e", "Shift_JIS"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    const std::string bytes = ReadWhole(out);
    picojson::value read;
    ASSERT_EQ(picojson::parse(read, RunPythonReference("csv_read_rows_cp932.py", bytes)), "") << bytes;
    const picojson::array& rows = read.get<picojson::array>();
    ASSERT_EQ(rows.size(), 4u) << bytes;
    const auto cells = [&](size_t row) {
        std::vector<std::string> texts;
        for (const picojson::value& cell : rows[row].get<picojson::array>())
            texts.push_back(cell.get<std::string>());
        return texts;
    };
    EXPECT_EQ(cells(0), (std::vector<std::string>{"RNumber", "CTime", "Creator", "MTime", "Modifier", "Name", "Amount"}));
    const std::vector<std::string> first = cells(1);
    ASSERT_EQ(first.size(), 7u);
    EXPECT_EQ(first[0], "3");
    EXPECT_EQ(first[5], "①㈱髙～, \"hi\"");
    EXPECT_EQ(first[6], "12.500000");
    EXPECT_EQ(cells(2).at(5), "two\nlines");

    ASSERT_EQ(Job({"-d", "-l", Id(0), "-i", out, "-f", "-e", "Shift_JIS"}).exitCode, 0) << Log();
    EXPECT_EQ(Records(), before);
}

// An export runs the installation's page "DBCommandLineExport" with the
// request it describes (here a page that writes the parameters back), into
// the "-o" file; the column list key names the fields and the
// record-information columns in file order.
TEST_F(CsvJobRun, AnExportRunsTheExportPageIntoTheOutputFile)
{
    scratch.Write("tx5/page/DBCommandLineExport.html",
                  "rows $DID $VID $CT $RNumber $BP [$FieldName] [$fencoding]\n$FSID\n");
    const std::string out = Home() + "/out.txt";
    const CgiResult run = Job({"-l", Id(0), "-o", out, "-f", "-e", "Shift_JIS"});
    ASSERT_EQ(run.exitCode, 0) << run.output << Log();
    const std::string written = ReadWhole(out);
    EXPECT_EQ(written.substr(0, written.find('\n')), "rows " + Id(0) + " all 1 1 ed [1] [Shift_JIS]") << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << "nothing but the page: " << written;
    EXPECT_NE(run.output.find("End"), std::string::npos) << "the job's last log lines stay on the console";
    EXPECT_EQ(run.output.find("rows "), std::string::npos) << "the page's output goes to the file only";
    const std::string key = written.substr(written.find('\n') + 1, written.find('\n', written.find('\n') + 1) -
                                                                      written.find('\n') - 1);
    ASSERT_FALSE(key.empty()) << written;
    std::string listed;
    for (const auto& entry : fs::recursive_directory_iterator(scratch.Path()))
        if (entry.path().filename() == key)
            listed = ReadWhole(entry.path());
    EXPECT_EQ(listed, std::to_string(fids[0]) + "\n" + std::to_string(fids[1]) +
                          "\nRNumber\nCreator\nCTime\nModifier\nMTime\n");
}
