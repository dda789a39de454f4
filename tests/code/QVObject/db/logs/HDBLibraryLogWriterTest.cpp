// The operation log's file: the lines read back under Python's csv module
// (decoding Shift_JIS) as exactly the fields written, whatever they hold;
// the day's file made by the first line and appended to after; a database
// without settings writes nothing; Shift_JIS with character references;
// the record title; processes appending at once lose and mix no line; a
// file held by another waits and then gives up; deletion and download of
// days' files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/ChildProcesses.h"
#include "HexText.h"
#include "PythonReference.h"
#include "ThrownCode.h"
#include "db/DBTestSupport.h"
#include "QVObject/db/logs/HDBLibraryLogConf.h"
#include "QVObject/db/logs/HDBLibraryLogStream.h"
#include "QVObject/db/logs/HDBLibraryLogWriter.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/process/HRequestServices.h"
#include "platform/RangeLock.h"
#include "platform/ShareMode.h"

namespace {

// A writer whose operation, details and title the test sets.
class FieldsWriter : public HDBLibraryLogWriter {
public:
    using HDBLibraryLogWriter::HDBLibraryLogWriter;
    std::string GetOperationName() const override { return operation; }
    std::string GetDetails() const override { return details; }
    std::string GetRecordTitle() const override { return title; }
    // Replaces the settings' switch by a plain flag, so these tests can write lines in a database
    // that has no settings.
    bool IsDisabled() const override { return disabled; }
    using HDBLibraryLogWriter::GetRecordTitleText;

    std::string operation = "op";
    std::string details;
    std::string title;
    bool disabled = false;
};

// The request as the server would describe it: only the client address
// matters to the log.
class ClientRequest : public HRequestServices {
public:
    HDateTime GetRequestDateTime() const override { return HDateTime::None(); }
    bool GetLoginUser(uint32_t&, HBasicString<>&) const override { return false; }
    // The result says whether there is an address. With the empty default it is false, which is
    // the case of a batch run.
    bool GetRemoteAddress(HBasicString<>& out) const override
    {
        out = address.c_str();
        return !address.empty();
    }
    std::string address;
};

// Opens in binary so that the line ends \r\n are compared as stored. A missing file reads as "",
// the same as an empty one.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The cell a spreadsheet must see as text: a leading "=", "+", "-" or "@"
// behind a "'".
std::string Neutralised(const std::string& value)
{
    // Only the first character counts: "-1" becomes "'-1", while " =not first" and "'already
    // quoted" stay as they are.
    return !value.empty() && std::string("=+-@").find(value[0]) != std::string::npos ? "'" + value : value;
}

// "YYYY/MM/DD" and "HH:MM:SS" of the time stamp in the local zone, from the
// C library.
std::string LocalText(time_t stamp, const char* format)
{
    // The reference for the date and time columns is worked out by the C library and not by the
    // log's own date code, so both can't share a mistake.
    struct tm local {};
    localtime_r(&stamp, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Points the log into the scratch folder and stands in for the server's request, so the client
// address in a line is whatever the test sets.
class HDBLibraryLogWriterTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        system.fileDirectory = scratch / "file";
        // Registers a pointer to this fixture's member. It has to be cleared again in TearDown, or
        // it would dangle once the fixture is destroyed.
        SetRequestServices(&request);
    }
    void TearDown() override
    {
        SetRequestServices(nullptr);
        DBOneDatabaseTest::TearDown();
    }
    // Taken from the request time and not from the clock, so a test that runs across midnight
    // still looks for the same day's file.
    HDate Today() const
    {
        HDateTime now;
        now.SetTimeT(system.requestTime);
        return now.date;
    }
    // A folder below a plain file: no log folder can be made in it, whoever
    // runs the test.
    std::string UnmakableFolder()
    {
        // The stream is a temporary, closed at the end of the statement, so the plain file exists
        // before the path below it is used.
        std::ofstream(scratch / "plain") << "x";
        return scratch / "plain" + "/file";
    }
    std::string TodaysFile() const { return HDBLibraryLogName::FormatPath(did, Today()); }
    // The rows Python's csv module reads from the file, each field UTF-8.
    std::vector<std::vector<std::string>> PythonRows(const std::string& path)
    {
        std::vector<std::vector<std::string>> rows;
        // The script prints one line for each row, with the fields in hexadecimal and tabs between
        // them. A field that holds a tab, a quote or a line break therefore can't disturb the
        // splitting here.
        std::istringstream lines(RunPythonScript(QV_TEST_SOURCE_DIR "/db/fixtures/oplog_rows_reference.py", path));
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.rfind("ERROR", 0), 0u) << line;
            std::vector<std::string> row;
            // Walks from tab to tab. An empty stretch still counts as a field, so an empty column
            // stays in the row and the later ones keep their places.
            for (size_t start = 0;;) {
                const size_t tab = line.find('\t', start);
                const std::string hex = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
                std::string bytes;
                // Two digits make one byte: "3D31" becomes "=1".
                for (size_t i = 0; i + 1 < hex.size(); i += 2)
                    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
                row.push_back(bytes);
                // No further tab means that this was the last field; it has already been added.
                if (tab == std::string::npos)
                    break;
                start = tab + 1;
            }
            rows.push_back(row);
        }
        return rows;
    }

    ClientRequest request;
};

TEST_F(HDBLibraryLogWriterTest, PythonsCsvReaderReadsBackExactlyTheFieldsWritten)
{
    // The user name is a hard case as well: it starts with "-" and holds a comma and quotes, so
    // the name column needs the same treatment as the others.
    HTarget* odd = NewUser("-2+3,\"q\"");
    As(odd);
    request.address = "192.0.2.7";
    // Values that could break a row apart or add one: separators, lone and doubled quotes, the
    // kinds of line break, and texts shaped like the end of one field and the start of the next.
    const std::string values[] = {
        "plain",
        "a,b,c",
        "say \"hi\"",
        "\"",
        "\"\"",
        "line\nbreak",
        "carriage\rreturn",
        "both\r\nends",
        "\",\"forged\",\"column",
        "\"\r\n\"2024/01/01\",\"forged line",
        "=SUM(A1:A9)",
        "+1",
        "-1",
        "@cmd",
        "'already quoted",
        " =not first",
        "漢字とカナ,カンマ",
        "",
        "trailing quote\"",
    };
    for (const std::string& value : values) {
        FieldsWriter writer(did);
        // The same value goes into three neighbouring columns, so one that spilled over would
        // shift or change the next.
        writer.operation = value;
        writer.details = value;
        writer.title = value;
        EXPECT_EQ(writer.Write(), 1) << value;
    }
    const std::vector<std::vector<std::string>> rows = PythonRows(TodaysFile());
    // Checked first and as an ASSERT: a line break taken for a row's end would change the count,
    // and the loop below pairs rows with values by index.
    ASSERT_EQ(rows.size(), std::size(values));
    const std::string date = LocalText(system.requestTime, "%Y/%m/%d");
    const std::string time = LocalText(system.requestTime, "%H:%M:%S");
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string v = Neutralised(values[i]);
        // The column order of a line: date, time, client address, user id, user name, operation,
        // details, record title.
        const std::vector<std::string> expected = {date,
                                                   time,
                                                   "192.0.2.7",
                                                   std::to_string(odd->GetID()),
                                                   "'-2+3,\"q\"",
                                                   v,
                                                   v,
                                                   v};
        EXPECT_EQ(rows[i], expected) << "value " << i << ": " << values[i];
    }
}

TEST_F(HDBLibraryLogWriterTest, TheFirstLineMakesTheDaysFileAndTheNextIsAppended)
{
    const std::string folder = HDBLibraryLogName::GetDirectory(did);
    EXPECT_EQ(folder, scratch / "file" + "/DB/logs/" + std::to_string(did));
    // Asking for the folder's name doesn't make the folder; the first written line does.
    EXPECT_FALSE(IsDirectory(folder.c_str()));
    FieldsWriter first(did);
    first.operation = "one";
    ASSERT_EQ(first.Write(), 1);
    const std::string once = ReadBytes(TodaysFile());
    // A second writer object, so appending can't depend on anything the first one kept, such as an
    // open file.
    FieldsWriter second(did);
    second.operation = "two";
    ASSERT_EQ(second.Write(), 1);
    const std::string twice = ReadBytes(TodaysFile());
    // An ASSERT, since the next check cuts the text at the old length and means something only if
    // the old part is unchanged.
    ASSERT_EQ(twice.substr(0, once.size()), once) << "the first line stays as it was";
    const std::string date = LocalText(system.requestTime, "%Y/%m/%d");
    const std::string time = LocalText(system.requestTime, "%H:%M:%S");
    // A batch run: no address, nobody logged in.
    EXPECT_EQ(twice.substr(once.size()), "\"" + date + "\",\"" + time + "\",\"\",\"\",\"\",\"two\",\"\",\"\"\r\n");
    // The file starts directly with the quote of the first field, so the first three bytes are the
    // quote and the century of the year, \"20.
    EXPECT_EQ(once.substr(0, 3), "\"" + date.substr(0, 2)) << "no byte-order mark, no header";
}

TEST_F(HDBLibraryLogWriterTest, ADisabledWriterWritesNothingAndMakesNoFolder)
{
    FieldsWriter writer(did);
    writer.disabled = true;
    EXPECT_EQ(writer.Write(), 1);
    EXPECT_FALSE(IsDirectory((scratch / "file" + "/DB").c_str()));
    // Now the writer is enabled but its folder can't be made. It must report 0 and not throw, in
    // contrast to the 1 of a silenced writer.
    system.fileDirectory = UnmakableFolder();
    writer.disabled = false;
    EXPECT_EQ(writer.Write(), 0) << "a folder that cannot be made";
}

TEST_F(HDBLibraryLogWriterTest, CharactersOutsideShiftJISBecomeCharacterReferences)
{
    // The first character has a Shift_JIS code and the second has none, so one field shows both
    // outcomes.
    As(NewUser("漢\xF0\xA0\xAE\xB7"));  // U+20BB7, outside Shift_JIS
    ASSERT_EQ(FieldsWriter(did).Write(), 1);
    const std::string bytes = ReadBytes(TodaysFile());
    // Searched with its quotes, so the field must hold nothing else: 8A BF is the first character
    // in Shift_JIS, and 134071 is 0x20BB7 in decimal (131072 + 2999).
    EXPECT_NE(bytes.find("\"\x8A\xBF&#134071;\""), std::string::npos) << ToHex(bytes);
}

TEST_F(HDBLibraryLogWriterTest, TheRecordTitleFillsTheFieldsIntoTheTemplate)
{
    HDBField* five = NewField("String");
    HDBField* seven = NewField("Text");
    HDBRecord* record = NewRecordInDatabase(inner, 0);
    const int32_t number = record->GetProperty("RNumber")->GetInt();
    // Built from the real ids; with ids 5 and 7 it would read "%5F / %7F". The text between the
    // fields is kept as it is.
    const std::string pattern = "%" + std::to_string(five->GetID()) + "F / %" + std::to_string(seven->GetID()) + "F";
    FieldsWriter writer(did);
    // Without settings there is no template, so the title is empty even though the record exists.
    // This has to be checked before the settings are created.
    EXPECT_EQ(writer.GetRecordTitleText(number), "") << "no settings";
    GetOrCreateLibraryLogConf(inner)->SetProperty("Extend", pattern.c_str());
    // The rows fix two rules. A line break becomes one space, and \r\n counts as one. After that a
    // value longer than 20 characters is cut to 20 and gets "...": "0123456789 012345678" is 10 +
    // 1 + 9. Exactly 20 stay whole, and the row of 21 kanji shows that characters are counted and
    // not bytes.
    struct Case {
        std::string five;
        std::string seven;
        std::string title;
    } cases[] = {
        {"abc", "0123456789\r\n0123456789abcd", "abc / 0123456789 012345678..."},
        {"abc", "line\nbreak\rhere", "abc / line break here"},
        {"x", "01234567890123456789", "x / 01234567890123456789"},
        {"x", "一二三四五六七八九十一二三四五六七八九十一", "x / 一二三四五六七八九十一二三四五六七八九十..."},
        {"", "", " / "},
    };
    for (const Case& c : cases) {
        // All cases reuse the one record, so its number stays the same and only the values change.
        record->SetValue(five->GetID(), HValue().SetString(c.five.c_str()));
        record->SetValue(seven->GetID(), HValue().SetString(c.seven.c_str()));
        EXPECT_EQ(writer.GetRecordTitleText(number), c.title) << c.seven;
    }
    // A missing record gives the template with empty fields, the same text as the last case, and
    // not an error.
    EXPECT_EQ(writer.GetRecordTitleText(number + 100), " / ") << "no such record: the values are empty";
}

// Eight processes append 300 lines each to one day's file at once, each
// line long enough that an unlocked writer could be split: every line is
// there once, whole, and each process's lines keep their order.
TEST_F(HDBLibraryLogWriterTest, ProcessesAppendingAtOnceLoseAndMixNoLine)
{
    constexpr int kProcesses = 8;
    constexpr int kLines = 300;
    const std::string folder = HDBLibraryLogName::GetDirectory(did);
    // The lines are appended here without a writer, so the folder is made by the test.
    ASSERT_EQ(CreateDirectoryPath(folder.c_str(), true), 1);
    const std::string path = folder + "/log20240401.csv";
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // p is captured by copy because the loop goes on changing it; the rest is only read.
        children.push_back(StartChildProcess([&, p] {
            for (int i = 0; i < kLines; ++i) {
                // Letter and length both belong to the process: 5000 times "a" for process 0, up
                // to 5259 times "h" for process 7. A piece of another process's line would show in
                // either.
                const std::string filler(5000 + 37 * p, static_cast<char>('a' + p));
                // A failed append ends the child with 1, which the parent sees as its exit code;
                // without that, a lost line would show only in the final count.
                if (!AppendLibraryLogLine(path, FormatLibraryLogLine({std::to_string(p), std::to_string(i), filler})))
                    return 1;
            }
            return 0;
        }));
    }
    for (pid_t child : children)
        EXPECT_EQ(WaitForChildProcess(child), 0);
    // The line number expected next from each process. Starting at 0 and rising by one, it catches
    // a lost, doubled or reordered line at the row where it happens.
    std::vector<int> next(kProcesses, 0);
    int lines = 0;
    for (const std::vector<std::string>& row : PythonRows(path)) {
        ASSERT_EQ(row.size(), 3u);
        const int p = std::stoi(row[0]);
        // Guards the index into next, as a damaged first field could hold any number.
        ASSERT_TRUE(p >= 0 && p < kProcesses);
        EXPECT_EQ(std::stoi(row[1]), next[p]++) << "process " << p;
        EXPECT_EQ(row[2], std::string(5000 + 37 * p, static_cast<char>('a' + p)));
        ++lines;
    }
    // 8 times 300 is 2400. The order check alone wouldn't notice lines missing at a process's end.
    EXPECT_EQ(lines, kProcesses * kLines);
}

TEST_F(HDBLibraryLogWriterTest, AFileHeldByAnotherWriterIsWaitedForThenGivenUp)
{
    const std::string folder = HDBLibraryLogName::GetDirectory(did);
    ASSERT_EQ(CreateDirectoryPath(folder.c_str(), true), 1);
    const std::string path = folder + "/log20240401.csv";
    // Opened without denying others, so the append can open the file too and is stopped by the
    // range lock alone.
    const int held = OpenWithShareMode(path.c_str(), O_WRONLY | O_CREAT, ShareMode::DenyNone, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(LockFileRange(held, 0, kShareModeLockStart), 0);
    // The steady clock, because a change of the system time during the wait would spoil the
    // measurement.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(AppendLibraryLogLine(path, FormatLibraryLogLine({"x"})));
    // Ten attempts have nine pauses of 100 ms between them, 900 ms in all; the bound of 850 leaves
    // some room.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(850))
        << "ten attempts, 100 ms apart";
    // The file exists, since the test's own open created it, but the failed append must not have
    // left a part of its line.
    EXPECT_EQ(ReadBytes(path), "");
    ASSERT_EQ(UnlockFileRange(held, 0, kShareModeLockStart), 0);
    close(held);
    // The same call succeeds once the lock is gone, so the failure above came from the lock and
    // nothing else.
    EXPECT_TRUE(AppendLibraryLogLine(path, FormatLibraryLogLine({"x"})));
    EXPECT_EQ(ReadBytes(path), "\"x\"\r\n");
}

TEST_F(HDBLibraryLogWriterTest, FileNamesAndTheirDates)
{
    HDate date{2024, 4, 1};
    // Month and day are padded to two digits, which keeps the names at a fixed length that
    // ParseDate can read back.
    EXPECT_EQ(HDBLibraryLogName::FormatPath(12, date), scratch / "file" + "/DB/logs/12/log20240401.csv");
    struct Case {
        const char* name;
        bool parses;
        // The numbers are read as they stand and not checked against the calendar: 20241399 gives
        // month 13 and day 99. Characters before "log" are accepted, but a missing digit, another
        // ending or a dot after "log" is not.
        int year, month, day;
    } cases[] = {
        {"log20240401.csv", true, 2024, 4, 1},
        {"log20241399.csv", true, 2024, 13, 99},
        {"xxlog20240401.csv", true, 2024, 4, 1},
        {"log2024040.csv", false, 0, 0, 0},
        {"lo20240401.csv", false, 0, 0, 0},
        {"log20240401csvx", false, 0, 0, 0},
        {"log.20240401.csv", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Reset for each name, so a date left by the former case can't pass for this one's.
        HDate parsed = HDate::None();
        EXPECT_EQ(HDBLibraryLogName::ParseDate(c.name, parsed), c.parses) << c.name;
        if (c.parses) {
            EXPECT_TRUE(parsed.year == c.year && parsed.month == c.month && parsed.day == c.day) << c.name;
        }
    }
}

TEST_F(HDBLibraryLogWriterTest, DeletionRemovesTheDaysUpToTheDateAndKeepsOtherFiles)
{
    FieldsWriter writer(did);
    // Makes the folder without writing a line, so no file of today joins the ones made below.
    ASSERT_TRUE(writer.EnsureLogDirectory());
    const std::string folder = HDBLibraryLogName::GetDirectory(did);
    for (const char* name : {"log20240330.csv", "log20240331.csv", "log20240401.csv", "log20231231.csv", "notes.txt",
                             "log20240101.txt.bak"})
        std::ofstream(folder + "/" + name) << "x";
    // A folder with the name of a day's file and an early date: it must be neither removed nor
    // counted.
    ASSERT_EQ(CreateDirectoryPath((folder + "/log20230101.csv").c_str(), false), 1);
    // The given day is included: 30 March, 31 March and the December file of the year before make
    // 3.
    EXPECT_EQ(writer.DeleteLibraryLogFiles(HDate{2024, 3, 31}), 3);
    std::vector<std::string> left;
    // Checks a fixed list of names, so the result comes in this order whatever order the file
    // system would list them in.
    for (const char* name : {"log20240330.csv", "log20240331.csv", "log20240401.csv", "log20231231.csv", "notes.txt",
                             "log20240101.txt.bak", "log20230101.csv"})
        if (access((folder + "/" + name).c_str(), F_OK) == 0)
            left.push_back(name);
    EXPECT_EQ(left, (std::vector<std::string>{"log20240401.csv", "notes.txt", "log20240101.txt.bak",
                                              "log20230101.csv"}));
    system.fileDirectory = UnmakableFolder();
    // A folder that can't be had gives -1, which tells it apart from 0, a count of no deleted
    // files.
    EXPECT_EQ(writer.DeleteLibraryLogFiles(HDate{2024, 3, 31}), -1);
}

TEST_F(HDBLibraryLogWriterTest, TheDownloadSendsTheDaysFilesBackToBack)
{
    FieldsWriter writer(did);
    ASSERT_TRUE(writer.EnsureLogDirectory());
    const std::string folder = HDBLibraryLogName::GetDirectory(did);
    // Ends without a line break, so the comparison below would show any separator put between two
    // files.
    const std::string march(5000, 'm');
    std::ofstream(folder + "/log20240330.csv", std::ios::binary) << march;
    std::ofstream(folder + "/log20240402.csv", std::ios::binary) << "april\r\n";
    const std::string out = scratch / "out";
    // Runs one download into a file and returns the code of the exception, or -1 when none was
    // thrown.
    auto send = [&](HDate from, HDate to) {
        // The file is emptied for each run, so what it holds afterwards comes from this run only.
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        HDBLibraryLogStream stream(did, fd);
        const int code = ThrownCode<HToolsException>([&] { stream.Output(from, to); });
        close(fd);
        return code;
    };
    // 31 March and 1 April lie in the range but have no file; they are passed over without an
    // error.
    EXPECT_EQ(send({2024, 3, 30}, {2024, 4, 2}), -1);
    EXPECT_EQ(ReadBytes(out), march + "april\r\n");
    EXPECT_EQ(send({2024, 4, 2}, {2024, 4, 2}), -1);
    EXPECT_EQ(ReadBytes(out), "april\r\n");
    // Refused ranges: the end before the start, 30 February, month 13, day 0, and no date at all.
    // Unlike ParseDate, the download demands days that exist.
    struct Case {
        HDate from;
        HDate to;
    } refused[] = {
        {{2024, 4, 2}, {2024, 3, 30}}, {{2024, 2, 30}, {2024, 3, 1}}, {{2024, 13, 1}, {2024, 13, 2}},
        {{2024, 1, 0}, {2024, 1, 2}},  {HDate::None(), {2024, 1, 1}},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(send(c.from, c.to), 10401);
        // As the file was emptied before the call, an empty one shows that the range is checked
        // before the first byte goes out.
        EXPECT_EQ(ReadBytes(out), "") << "nothing is sent";
    }
}

} // namespace
