// The operation logger on real files under a scratch user folder: what the
// settings let through, the day file's bytes as Python's csv module reads
// them, reading back in both directions, the store limit's purge, sending
// day files, and several processes appending to one day file at once.
#include "TXTools/logs/HLogger.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "CurrentDirectory.h"
#include "ScratchDirectory.h"
#include "CSVReference.h"
#include "FakeRequest.h"
#include "FileSizeLimit.h"
#include "ProcessState.h"
#include "StringListItems.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/HFile.h"
#include "TXTools/process/HPageOutput.h"
#include "TXTools/process/HRequestServices.h"
#include "TXTools/files/UserDirectory.h"

namespace fs = std::filesystem;

namespace {

// Python's name for the Shift_JIS variant the day files are written in.
constexpr char kPythonDayFileEncoding[] = "cp932";
// Logging on, one operation switched on and one off.
constexpr char kSystemOn[] = "[Global]\r\nStoreLimit=1m\r\n[System]\r\nUserAdd=1\r\nUserDelete=0\r\n";

// Marks where the page text ends in the captured standard output.
class MarkingPageOutput : public HPageOutput {
public:
    // Page text is dropped, so the captured output holds only markers and file bytes.
    void Write(const char*, int) override {}
    void BeginBinaryOutput() override
    {
        std::fputs("<page>", stdout);
        // Pushes the marker out of the stdio buffer, so it stays ahead of file bytes even if those
        // reach the descriptor by another route.
        std::fflush(stdout);
    }
};

HDate MakeDate(int year, int month, int day)
{
    // The casts are needed because brace initialization does not allow an int to be narrowed to
    // these field types.
    return HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
}

std::string DateText(const HDate& date)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}


// Sets up what a logger looks at: a user folder in scratch space, a fake request, the script's
// environment and a clock set to noon on 31 March 2024. All but the folder itself is process-wide
// state that TearDown must undo, or later tests would see it. The helpers write logger.ini under
// tx5/data/log and look for day files under tx5/log/system.
class OperationLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetUserDirectory(root.Path().c_str());
        SetRequestServices(&request);
        PutEnv("SCRIPT_NAME=/cgi-bin/qv.cgi");
        PutEnv("QUERY_STRING=page=AdminUser");
        SetLocalNow(2024, 3, 31, 12, 0, 0);
    }
    void TearDown() override
    {
        // Both pointers refer to members of this object, so they are cleared before the members
        // are destroyed.
        SetRequestServices(nullptr);
        SetUserDirectory(nullptr);
        SetNow(0);
        PutEnv("SCRIPT_NAME=");
        PutEnv("QUERY_STRING=");
    }

    // Pins the program clock to a local date and time, whatever TZ says.
    static void SetLocalNow(int year, int month, int day, int hour, int minute, int second)
    {
        // The parts are turned into a time through HDateTime in local time, so that the date in
        // day file names is the same in whichever zone the tests run.
        HDateTime local;
        local.Set(year, month, day, hour, minute, second, 0);
        SetNow(0);
        SetNow(local.GetTimeT());
    }
    void WriteSettings(const std::string& ini) const
    {
        fs::create_directories(root / "tx5/data/log");
        root.Write("tx5/data/log/logger.ini", ini);
    }
    static std::unique_ptr<HLogger> NewLogger()
    {
        // The result of Initialize is not checked here; a test that depends on it makes its own
        // logger and asserts the 1.
        auto logger = std::make_unique<HLogger>();
        logger->Initialize();
        return logger;
    }
    // Today's file holds the details "one", "two" and "three".
    std::unique_ptr<HLogger> NewLoggerWithThreeRecords() const
    {
        WriteSettings(kSystemOn);
        auto logger = NewLogger();
        // The order matters to the reading tests, which walk the file from "three" back to "one".
        // Level 2 is NOTIFY, the lowest level that is written.
        for (const char* detail : {"one", "two", "three"})
            EXPECT_EQ(logger->Write(2, "System", "UserAdd", detail), 1);
        return logger;
    }
    std::string DayFile(const char* name) const { return root / ("tx5/log/system/" + std::string(name)); }
    std::string Today() const { return DayFile("20240331.log"); }
    // Lays out day files without going through a logger, so a test can have files from past dates.
    // The folder is created here because no logger may have run yet.
    void MakeDayFiles(const std::vector<std::pair<const char*, const char*>>& files) const
    {
        fs::create_directories(root / "tx5/log/system");
        for (const auto& [name, bytes] : files)
            root.Write("tx5/log/system/" + std::string(name), bytes);
    }
    std::vector<std::string> DayFileNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "tx5/log/system"))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order; sorting makes the result comparable with a
        // literal list.
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchDirectory root;
    FakeRequest request;
};

}  // namespace

TEST_F(OperationLog, SettingsDecideWhetherARecordIsWritten)
{
    // A record needs a StoreLimit other than "no" in either case, and its own operation set to
    // exactly 1 (2 counts as off). A missing StoreLimit switches everything off, while an unknown
    // one such as "whatever" still lets records through. Section and key names are case-sensitive,
    // and a null name is refused.
    const struct {
        const char* ini;  // null: no logger.ini at all
        const char* application;
        const char* operation;
        int written;
    } cases[] = {
        {nullptr, "System", "UserAdd", 0},
        {"[System]\r\nUserAdd=1\r\n", "System", "UserAdd", 0},
        {"[Global]\r\nStoreLimit=no\r\n[System]\r\nUserAdd=1\r\n", "System", "UserAdd", 0},
        {"[Global]\r\nStoreLimit=NO\r\n[System]\r\nUserAdd=1\r\n", "System", "UserAdd", 0},
        {kSystemOn, "System", "UserDelete", 0},
        {kSystemOn, "System", "UserInit", 0},
        {kSystemOn, "Mail", "Delete", 0},
        {kSystemOn, "system", "UserAdd", 0},
        {kSystemOn, "System", "useradd", 0},
        {kSystemOn, nullptr, "UserAdd", 0},
        {kSystemOn, "System", nullptr, 0},
        {kSystemOn, "System", "UserAdd", 1},
        {"[Global]\r\nStoreLimit=00\r\n[System]\r\nUserAdd=1\r\n", "System", "UserAdd", 1},
        {"[Global]\r\nStoreLimit=whatever\r\n[System]\r\nUserAdd=1\r\n", "System", "UserAdd", 1},
        {"[Global]\r\nStoreLimit=1m\r\n[System]\r\nUserAdd=2\r\n", "System", "UserAdd", 0},
    };
    for (const auto& c : cases) {
        // Each case starts without settings and day files, so neither the previous logger.ini nor
        // its log can influence the result.
        fs::remove_all(root / "tx5");
        if (c.ini)
            WriteSettings(c.ini);
        auto logger = NewLogger();
        const std::string label = std::string(c.ini ? c.ini : "(no ini)") + " " +
                                  (c.application ? c.application : "(null)") + "/" +
                                  (c.operation ? c.operation : "(null)");
        EXPECT_EQ(logger->Write(HLogger::kNotify, c.application, c.operation, "detail"), c.written) << label;
        // A refused record must not even create an empty day file.
        EXPECT_EQ(fs::exists(Today()), c.written == 1) << label;
    }
}

TEST_F(OperationLog, OnlyLevelsFromNotifyToErrorAreWritten)
{
    WriteSettings(kSystemOn);
    auto logger = NewLogger();
    // The same operation is switched on throughout, so only the level decides. The file must end
    // up with NOTIFY, WARN and ERROR in that order.
    const struct {
        int level;
        const char* name;  // null: refused
    } cases[] = {{-1, nullptr}, {0, nullptr},  {1, nullptr},   {2, "NOTIFY"},
                 {3, "WARN"},   {4, "ERROR"},  {5, nullptr},   {100, nullptr}};
    std::string expected;
    for (const auto& c : cases) {
        EXPECT_EQ(logger->Write(c.level, "System", "UserAdd", "x"), c.name ? 1 : 0) << c.level;
        if (c.name)
            expected += std::string(c.name) + ",";
    }
    std::string levels;
    CSVRecords records;
    ASSERT_TRUE(ReadWithPython(Today(), kPythonDayFileEncoding, records));
    for (const auto& record : records)
        levels += record.at(0) + ",";
    EXPECT_EQ(levels, expected);
    // DEBUG and INFO have names although Write refuses them, so having a name does not mean that a
    // level is logged. A level out of range gives null.
    EXPECT_STREQ(HLogger::GetLevelName(0), "DEBUG");
    EXPECT_STREQ(HLogger::GetLevelName(1), "INFO");
    EXPECT_EQ(HLogger::GetLevelName(5), nullptr);
}

TEST_F(OperationLog, LabelsAreShownButNamesDecide)
{
    WriteSettings(kSystemOn);
    auto logger = NewLogger();
    // The arguments alternate: the application's name and label, then the operation's name and
    // label. Settings are looked up by name and the label goes into the file; an empty or null
    // label falls back to the name, as record "c" shows.
    EXPECT_EQ(logger->WriteEx(3, "System", "システム", "UserAdd", "ユーザー追加", "a"), 1);
    EXPECT_EQ(logger->WriteWithAppLabel(3, "System", "システム", "UserAdd", "b"), 1);
    EXPECT_EQ(logger->WriteEx(3, "System", "", "UserAdd", nullptr, "c"), 1);
    // Here the labels match an enabled pair but the names do not, so nothing is written.
    EXPECT_EQ(logger->WriteEx(3, "Mail", "System", "Delete", "UserAdd", "d"), 0) << "labels never switch logging on";
    EXPECT_EQ(logger->WriteEx(3, "System", "x", "UserDelete", "UserAdd", "e"), 0);
    CSVRecords records;
    ASSERT_TRUE(ReadWithPython(Today(), kPythonDayFileEncoding, records));
    ASSERT_EQ(records.size(), 3u);
    const std::vector<std::vector<std::string>> shown = {
        {"システム", "ユーザー追加", "a"}, {"システム", "UserAdd", "b"}, {"System", "UserAdd", "c"}};
    for (size_t i = 0; i < shown.size(); ++i) {
        // The nine columns are level, application, operation, time, user id, user name, URL,
        // client address and detail, numbered from 0. The detail is therefore column 8.
        ASSERT_EQ(records[i].size(), 9u);
        EXPECT_EQ(records[i][1], shown[i][0]) << i;
        EXPECT_EQ(records[i][2], shown[i][1]) << i;
        EXPECT_EQ(records[i][8], shown[i][2]) << i;
    }
}

TEST_F(OperationLog, RecordBytesOfAPlainRecord)
{
    WriteSettings(kSystemOn);
    request.loggedIn = true;
    request.userId = 1234;
    request.userName = "yamada";
    request.remoteAddress = "192.0.2.10";
    auto logger = NewLogger();
    ASSERT_EQ(logger->Write(2, "System", "UserAdd", "say \"hi\""), 1);
    // An empty detail still keeps its column: the expected line ends with a comma before the line
    // break.
    ASSERT_EQ(logger->Write(2, "System", "UserAdd", ""), 1);
    const std::string bytes = ScratchDirectory::Read(Today());
    const std::string common = "2024-03-31 12:00:00,1234,yamada,qv.cgi?page=AdminUser,192.0.2.10,";
    const std::string expected = "NOTIFY,System,UserAdd," + common + "\"say \"\"hi\"\"\"\r\n" +
                                 "NOTIFY,System,UserAdd," + common + "\r\n";
    // The clock may have ticked into the next second since it was set.
    std::string ticked = expected;
    // The replacement has the same length and no longer matches the search text, so the search can
    // go on from the same position and finds the next record's time.
    for (size_t at = 0; (at = ticked.find("12:00:00", at)) != std::string::npos;)
        ticked.replace(at, 8, "12:00:01");
    EXPECT_TRUE(bytes == expected || bytes == ticked) << bytes;
}

// Values holding commas, quotes and line breaks must come back as the same
// columns: X-Forwarded-For lists are comma-separated, names are free text.
TEST_F(OperationLog, PythonReadsEveryFieldBackAsWritten)
{
    WriteSettings(kSystemOn);
    request.loggedIn = true;
    request.userId = 7;
    request.userName = "Sato, \"Boss\" 次郎";
    request.remoteAddress = "198.51.100.1, 10.0.0.1";
    PutEnv("SCRIPT_NAME=/cgi-bin/qv.cgi");
    PutEnv("QUERY_STRING=page=A,B&pass=x,y");
    auto logger = NewLogger();
    // The line break inside the quoted detail must not end the record, and the commas in labels,
    // address and query must not add columns.
    ASSERT_EQ(logger->WriteEx(2, "System", "Sys,tem", "UserAdd", "Add \"user\"", "line one\r\nline, two"), 1);
    ASSERT_EQ(logger->Write(2, "System", "UserAdd", "next"), 1);

    CSVRecords records;
    ASSERT_TRUE(ReadWithPython(Today(), kPythonDayFileEncoding, records));
    ASSERT_EQ(records.size(), 2u);
    const std::vector<std::string> first = records[0];
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], "NOTIFY");
    EXPECT_EQ(first[1], "Sys,tem");
    EXPECT_EQ(first[2], "Add \"user\"");
    EXPECT_EQ(first[4], "7");
    EXPECT_EQ(first[5], "Sato, \"Boss\" 次郎");
    // The comma inside the password value is masked along with the rest of it, not taken as the
    // end of the value.
    EXPECT_EQ(first[6], "qv.cgi?page=A,B&pass=***");
    EXPECT_EQ(first[7], "198.51.100.1, 10.0.0.1");
    EXPECT_EQ(first[8], "line one\r\nline, two");
    EXPECT_EQ(records[1].size(), 9u);
    EXPECT_EQ(records[1][8], "next");

    HStringList fields;
    // -1 reads the last record. The returned offset is where that record starts, which is above 0
    // because another record comes before it.
    EXPECT_GT(logger->ReadRecords(MakeDate(2024, 3, 31), -1, fields), 0);
    EXPECT_EQ(ListItems(fields), records[1]) << "our own reader agrees";
}

TEST_F(OperationLog, CharactersOutsideShiftJISTravelAsReferences)
{
    WriteSettings(kSystemOn);
    request.loggedIn = true;
    request.userId = 3;
    // Neither the first kanji (U+20BB7, decimal 134071) nor the emoji (U+1F600, decimal 128512)
    // exists in cp932. They are stored as decimal character references.
    request.userName = "𠮷野 😀";
    auto logger = NewLogger();
    ASSERT_EQ(logger->Write(2, "System", "UserAdd", "髙橋 ①"), 1);

    CSVRecords records;
    ASSERT_TRUE(ReadWithPython(Today(), kPythonDayFileEncoding, records));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at(5), "&#134071;野 &#128512;");

    HStringList fields;
    // The only record begins at the start of the file, hence the 0. The reader turns the
    // references back into characters, so a caller never sees them.
    EXPECT_EQ(logger->ReadRecords(MakeDate(2024, 3, 31), -1, fields), 0);
    const std::vector<std::string> back = ListItems(fields);
    ASSERT_EQ(back.size(), 9u);
    EXPECT_EQ(back[5], "𠮷野 😀");
    EXPECT_EQ(back[8], "髙橋 ①");
}

TEST_F(OperationLog, ReadRecordsWalksBackwardsNewestFirst)
{
    auto logger = NewLoggerWithThreeRecords();
    const HDate today = MakeDate(2024, 3, 31);
    HStringList fields;
    int64_t offset = -1;
    std::vector<std::string> seen;
    std::vector<int64_t> offsets;
    for (int i = 0; i < 3; ++i) {
        // Each call reads the record that ends at the given offset and returns where that record
        // starts, which is the end of the one before. Feeding the result back in walks towards the
        // start of the file.
        offset = logger->ReadRecords(today, offset, fields);
        offsets.push_back(offset);
        ASSERT_EQ(fields.GetCount(), 9) << i;
        seen.push_back(fields.GetTail().GetText());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_GT(offsets[0], offsets[1]);
    EXPECT_GT(offsets[1], 0);
    EXPECT_EQ(offsets[2], 0);
    // 0 from the previous call means that the oldest record has been read. Calling again with 0
    // finds nothing in front of it, so the result is -1 and the old fields are cleared.
    EXPECT_EQ(logger->ReadRecords(today, 0, fields), -1);
    EXPECT_EQ(fields.GetCount(), 0);

    const int64_t length = static_cast<int64_t>(fs::file_size(Today()));
    EXPECT_EQ(logger->ReadRecords(today, length, fields), offsets[0]) << "the length is the end";
    // An offset past the end, a negative one other than -1, a date without a file and the none
    // date all give -1.
    EXPECT_EQ(logger->ReadRecords(today, length + 1, fields), -1);
    EXPECT_EQ(logger->ReadRecords(today, -2, fields), -1);
    EXPECT_EQ(logger->ReadRecords(MakeDate(2024, 3, 30), -1, fields), -1) << "no such day file";
    EXPECT_EQ(logger->ReadRecords(HDate::None(), -1, fields), -1);
}

TEST_F(OperationLog, CountRecordsSkipsForwards)
{
    auto logger = NewLoggerWithThreeRecords();
    const HDate today = MakeDate(2024, 3, 31);
    HStringList fields;

    // Starts at an offset, steps over the given number of records and returns where the next one
    // begins. The result can go straight to ReadRecords, which reads the record just passed: "one"
    // after one step.
    const int64_t afterOne = logger->CountRecords(today, 0, 1);
    ASSERT_GT(afterOne, 0);
    EXPECT_EQ(logger->ReadRecords(today, afterOne, fields), 0);
    EXPECT_STREQ(fields.GetTail().GetText(), "one");
    const int64_t afterTwo = logger->CountRecords(today, afterOne, 1);
    ASSERT_GT(afterTwo, afterOne);
    // One jump of two records has to arrive at the same offset as two jumps of one.
    EXPECT_EQ(logger->CountRecords(today, 0, 2), afterTwo);
    EXPECT_EQ(logger->ReadRecords(today, afterTwo, fields), afterOne);
    EXPECT_STREQ(fields.GetTail().GetText(), "two");

    // Reaching the end of the file counts as running out, so skipping exactly all three records
    // gives the same -1 as skipping four.
    EXPECT_EQ(logger->CountRecords(today, 0, 3), -1) << "the end of the file";
    EXPECT_EQ(logger->CountRecords(today, 0, 4), -1);
    // Skipping nothing returns the starting offset unchanged.
    EXPECT_EQ(logger->CountRecords(today, 0, 0), 0);
    EXPECT_EQ(logger->CountRecords(today, -1, 1), -1);
    EXPECT_EQ(logger->CountRecords(today, static_cast<int64_t>(fs::file_size(Today())) + 5, 1), -1);
    EXPECT_EQ(logger->CountRecords(MakeDate(2024, 3, 30), 0, 1), -1);
}

TEST_F(OperationLog, ExpiryDateByStoreLimit)
{
    // When the target month lacks the day, the result is the first of the following month: 31 May
    // less three months would be 31 February and becomes 1 March. "00" succeeds with the none
    // date, meaning that nothing expires, while "no", "2w", "0" and a missing key yield no date at
    // all. The unit letter may be upper or lower case.
    const struct {
        int year, month, day;
        const char* limit;  // null: no StoreLimit key
        bool computed;
        const char* expiry;  // null: the none date
    } cases[] = {
        {2024, 3, 31, "1m", true, "2024-03-01"},  // February has no 31st
        {2024, 3, 15, "1m", true, "2024-02-15"},
        {2024, 1, 10, "1M", true, "2023-12-10"},
        {2024, 5, 31, "3m", true, "2024-03-01"},
        {2024, 3, 31, "3m", true, "2023-12-31"},
        {2024, 3, 1, "1d", true, "2024-02-29"},
        {2024, 3, 2, "3d", true, "2024-02-28"},
        {2024, 1, 2, "3D", true, "2023-12-30"},
        {2024, 3, 31, "1w", true, "2024-03-24"},
        {2024, 3, 31, "00", true, nullptr},
        {2024, 3, 31, "no", false, nullptr},
        {2024, 3, 31, "2w", false, nullptr},
        {2024, 3, 31, "0", false, nullptr},
        {2024, 3, 31, nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        SetLocalNow(c.year, c.month, c.day, 12, 0, 0);
        WriteSettings(c.limit ? "[Global]\r\nStoreLimit=" + std::string(c.limit) + "\r\n" : "[Global]\r\n");
        HLogger logger;
        // A date that no case expects, so a call that reports success without setting the date is
        // noticed.
        HDate expiry = MakeDate(1999, 9, 9);
        const std::string label = DateText(MakeDate(c.year, c.month, c.day)) + " " + (c.limit ? c.limit : "(none)");
        ASSERT_EQ(logger.GetExpiryDate(expiry), c.computed) << label;
        if (!c.computed)
            continue;
        if (c.expiry)
            EXPECT_EQ(DateText(expiry), c.expiry) << label;
        else
            EXPECT_TRUE(expiry == HDate::None()) << label;
    }
}

// Only names of eight digits and ".log" are day files: a named log in the
// same folder must survive the purge.
TEST_F(OperationLog, DeleteFilesBeforeTouchesOnlyOlderDayFiles)
{
    // Seven digits, nine digits, another extension and plain names must all survive, although some
    // of them would sort before the cut-off date.
    MakeDayFiles({{"20231231.log", "a"},
                  {"20240229.log", "b"},
                  {"20240301.log", "c"},
                  {"20240302.log", "d"},
                  {"notes123.log", "named log"},
                  {"2024022.log", "short"},
                  {"202402280.log", "long"},
                  {"20240228.txt", "other type"},
                  {"access.log", "named log"}});
    // A folder whose name looks like an old day file; the purge removes files only.
    fs::create_directories(root / "tx5/log/system/20240101.log");
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    // The given date itself is kept: 20240229.log goes and 20240301.log stays.
    logger.DeleteFilesBefore(MakeDate(2024, 3, 1));
    EXPECT_EQ(DayFileNames(), (std::vector<std::string>{"20240101.log", "2024022.log", "20240228.txt",
                                                         "202402280.log", "20240301.log", "20240302.log",
                                                         "access.log", "notes123.log"}));
}

TEST_F(OperationLog, InitializePurgesByTheStoreLimitAndMakesTheSettingsFolder)
{
    // Initialize adds the log folder below tx5/data only when tx5/data is already there.
    fs::create_directories(root / "tx5/data");
    MakeDayFiles({{"20240329.log", "old"}, {"20240330.log", "yesterday"}, {"20240331.log", "today"}});
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    EXPECT_TRUE(fs::is_directory(root / "tx5/data/log"));
    EXPECT_EQ(DayFileNames().size(), 3u) << "no settings: nothing purged";

    // On 31 March a limit of one day gives 30 March as the expiry date, so the file of the 29th is
    // deleted and yesterday's is kept.
    root.Write("tx5/data/log/logger.ini", "[Global]\r\nStoreLimit=1d\r\n");
    // A second logger is used because the first was initialized before this logger.ini existed.
    HLogger next;
    ASSERT_EQ(next.Initialize(), 1);
    EXPECT_EQ(DayFileNames(), (std::vector<std::string>{"20240330.log", "20240331.log"}));
    EXPECT_EQ(next.Initialize(), 1) << "a second call keeps the directory";
    EXPECT_TRUE(next.HasDirectory());
    EXPECT_EQ(next.GetDirectory().Compare((root / "tx5/log/system").c_str()), 0);
}

TEST_F(OperationLog, NoUserFolderNoLogging)
{
    ScratchDirectory elsewhere;
    // Moves into an empty folder, so that a path built without a user folder, and therefore
    // relative, would leave something visible there.
    CurrentDirectory inside(elsewhere.Path());
    ASSERT_TRUE(inside.IsOk());
    SetUserDirectory(nullptr);
    HLogger logger;
    EXPECT_EQ(logger.Initialize(), 0);
    EXPECT_FALSE(logger.HasDirectory());
    EXPECT_FALSE(logger.SetStoreLimit("1m"));
    EXPECT_EQ(logger.Write(2, "System", "UserAdd", "x"), 0);
    HBasicString<> path;
    EXPECT_FALSE(logger.GetTodayFilePath(path));
    // Saving, appending and setting the limit must each fail on their own, not only Write, because
    // each of them can be called directly.
    EXPECT_FALSE(logger.AppendRecord(HBasicString<>("x\r\n")));
    EXPECT_FALSE(logger.SaveSettings());
    EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << "nothing made relative to the working folder";
}

TEST_F(OperationLog, DirectoryThatCannotBeMadeLeavesTheLoggerUnusable)
{
    // A plain file occupies the name of the folder, so none of the folders below it can be
    // created.
    root.Write("tx5", "a file where the folder should be");
    HLogger logger;
    EXPECT_EQ(logger.Initialize(), 0);
    EXPECT_FALSE(logger.HasDirectory());
}

TEST_F(OperationLog, SettingsSavedAndReadBackByTheNextProcess)
{
    fs::create_directories(root / "tx5/data");
    {
        HLogger logger;
        ASSERT_EQ(logger.Initialize(), 1);
        // No logger.ini yet: the very first setting must stick, or the
        // administrator's first save would silently lose it.
        EXPECT_TRUE(logger.SetStoreLimit("00"));
        EXPECT_TRUE(logger.SetEnabled("Mail", "Delete", true));
        // Switching an operation off stores an entry as well, which lets a reader tell "off" from
        // "never set".
        EXPECT_TRUE(logger.SetEnabled("Cabinet", "Delete", false));
        EXPECT_TRUE(logger.SaveSettings());
    }
    // Starts from the file alone; the first logger has gone out of scope and its settings with it.
    HLogger next;
    ASSERT_EQ(next.Initialize(), 1);
    HBasicString<> limit;
    ASSERT_TRUE(next.GetStoreLimit(limit));
    EXPECT_STREQ(limit.GetText(), "00");
    EXPECT_TRUE(next.IsLoggingOn());
    EXPECT_TRUE(next.IsEnabled("Mail", "Delete"));
    EXPECT_FALSE(next.IsEnabled("Cabinet", "Delete"));
    HValue value;
    ASSERT_TRUE(next.GetSetting("Cabinet", "Delete", value));
    EXPECT_EQ(value.GetTag(), HValue::kInteger);
    // An absent key and an absent section both give false, unlike the stored 0 above.
    EXPECT_FALSE(next.GetSetting("Cabinet", "Upload", value));
    EXPECT_FALSE(next.GetSetting("Nothing", "Delete", value));
    // A line break in a section name would split the line in logger.ini, so the name is refused.
    EXPECT_FALSE(next.SetSetting("Bad\nName", "Key", value));
    EXPECT_EQ(next.Write(2, "Mail", "Delete", "kept"), 1);
}

TEST_F(OperationLog, SaveFailureIsReportedAndTheChangeStaysPending)
{
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    // With no pending change this succeeds although the settings folder does not exist.
    EXPECT_TRUE(logger.SaveSettings()) << "nothing changed, nothing to write";
    ASSERT_TRUE(logger.SetStoreLimit("3m"));
    ASSERT_FALSE(fs::exists(root / "tx5/data/log")) << "its parent was missing, so it was not made";
    EXPECT_FALSE(logger.SaveSettings());
    fs::create_directories(root / "tx5/data/log");
    // The limit is not set again here. The failed save must have kept it marked as changed, or
    // this call would return true without writing anything.
    EXPECT_TRUE(logger.SaveSettings());
    EXPECT_NE(ScratchDirectory::Read(root / "tx5/data/log/logger.ini").find("StoreLimit=3m"), std::string::npos);
}

// A logger.ini that exists but cannot be read now (held by another process)
// must not be replaced by settings that lack its contents.
TEST_F(OperationLog, UnreadableSettingsAreNeverOverwritten)
{
    const std::string ini = "[Global]\r\nStoreLimit=1w\r\n[System]\r\nUserAdd=1\r\n";
    WriteSettings(ini);
    HLogger logger;
    {
        HFile holder;
        // Exclusive sharing makes the logger's attempt to read the settings fail while the file
        // plainly exists, which differs from having no settings yet.
        ASSERT_TRUE(holder.Open((root / "tx5/data/log/logger.ini").c_str(),
                                HFile::OpenRead | HFile::OpenWrite | HFile::ShareExclusive));
        // Initialize still succeeds, since the log folder is usable. Logging stays off because the
        // limit is unknown, and every change is refused.
        ASSERT_EQ(logger.Initialize(), 1);
        EXPECT_FALSE(logger.IsLoggingOn());
        EXPECT_FALSE(logger.SetEnabled("Mail", "Delete", true));
        EXPECT_FALSE(logger.SetStoreLimit("1d"));
        EXPECT_FALSE(logger.RemoveSettings("System"));
    }
    EXPECT_FALSE(logger.SetEnabled("Mail", "Delete", true)) << "still refused once the file is free again";
    // Since each change was refused, nothing is pending: the call reports success and leaves the
    // file as it was.
    EXPECT_TRUE(logger.SaveSettings());
    EXPECT_EQ(ScratchDirectory::Read(root / "tx5/data/log/logger.ini"), ini);
}

TEST_F(OperationLog, RemoveSettingsDropsTheSectionWithTheNextSave)
{
    WriteSettings("[Global]\r\nStoreLimit=1m\r\n[Mail]\r\nDelete=1\r\n");
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    ASSERT_TRUE(logger.IsEnabled("Mail", "Delete"));
    EXPECT_TRUE(logger.RemoveSettings("Mail"));
    // The removal takes effect in memory at once, before anything is saved.
    EXPECT_FALSE(logger.IsEnabled("Mail", "Delete"));
    // Removing a section that is not there counts as success.
    EXPECT_TRUE(logger.RemoveSettings("Absent"));
    ASSERT_TRUE(logger.SetEnabled("System", "UserAdd", true));
    ASSERT_TRUE(logger.SaveSettings());
    const std::string saved = ScratchDirectory::Read(root / "tx5/data/log/logger.ini");
    EXPECT_EQ(saved.find("[Mail]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("UserAdd=1"), std::string::npos) << saved;
}

TEST_F(OperationLog, FilePaths)
{
    HLogger logger;
    HBasicString<> path;
    // A log path needs the directory that Initialize sets.
    EXPECT_FALSE(logger.MakeNamedLogPath("errors", path)) << "no directory yet";
    ASSERT_EQ(logger.Initialize(), 1);
    const std::string folder = root / "tx5/log/system";
    ASSERT_TRUE(logger.GetDayFilePath(MakeDate(2024, 3, 5), path));
    EXPECT_EQ(std::string(path.GetText()), folder + "/20240305.log");
    ASSERT_TRUE(logger.GetTodayFilePath(path));
    EXPECT_EQ(std::string(path.GetText()), folder + "/20240331.log");
    EXPECT_FALSE(logger.GetDayFilePath(HDate::None(), path));
    ASSERT_TRUE(logger.MakeNamedLogPath("errors", path));
    EXPECT_EQ(std::string(path.GetText()), folder + "/errors.log");
    // The name becomes part of a path, so an empty one or one with either kind of slash is
    // refused; otherwise "../../secret" would lead out of the log folder.
    for (const char* name : {"", "../../secret", "a/b", "a\\b"})
        EXPECT_FALSE(logger.MakeNamedLogPath(name, path)) << name;
    EXPECT_FALSE(logger.MakeNamedLogPath(nullptr, path));
}

TEST_F(OperationLog, DeleteDayFile)
{
    MakeDayFiles({{"20240330.log", "x"}});
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    EXPECT_TRUE(logger.DeleteDayFile(MakeDate(2024, 3, 30)));
    EXPECT_FALSE(fs::exists(DayFile("20240330.log")));
    // A second deletion finds no file and reports that.
    EXPECT_FALSE(logger.DeleteDayFile(MakeDate(2024, 3, 30)));
}

TEST_F(OperationLog, PurgeOldFilesSendsTheDayFilesOfTheRange)
{
    // "00" keeps everything, so neither Initialize nor the calls below delete these old files and
    // every case sees the same set.
    WriteSettings("[Global]\r\nStoreLimit=00\r\n");
    MakeDayFiles({{"20240301.log", "a\r\n"},
                  {"20240302.log", "b\r\n"},
                  {"20240305.log", "c\r\n"},
                  {"notes123.log", "named\r\n"},
                  {"access.log", "named\r\n"}});
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    MarkingPageOutput page;
    SetPageOutput(&page);
    const HDate none = HDate::None();
    // Both ends of a range are included and need not have a file: 1 to 3 March sends the files of
    // the 1st and 2nd. Files go out in date order, and named logs are left out even when both
    // sides are open. A range without files sends nothing and still returns 1.
    const struct {
        HDate from, to;
        const char* sent;
    } cases[] = {
        {none, none, "a\r\nb\r\nc\r\n"},
        {MakeDate(2024, 3, 2), MakeDate(2024, 3, 2), "b\r\n"},
        {MakeDate(2024, 3, 2), MakeDate(2024, 3, 5), "b\r\nc\r\n"},
        {MakeDate(2024, 3, 1), MakeDate(2024, 3, 3), "a\r\nb\r\n"},
        {MakeDate(2024, 2, 1), MakeDate(2024, 2, 28), ""},
        {MakeDate(2024, 3, 3), MakeDate(2024, 3, 3), ""},
        // One open side: everything from, or everything up to, the date.
        {MakeDate(2024, 3, 2), none, "b\r\nc\r\n"},
        {none, MakeDate(2024, 3, 2), "a\r\nb\r\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(logger.PurgeOldFiles(c.from, c.to), 1);
        std::string out = testing::internal::GetCapturedStdout();
        // Every file is preceded by the page text's flush.
        for (size_t at; (at = out.find("<page>")) != std::string::npos;)
            out.erase(at, 6);
        EXPECT_EQ(out, c.sent) << DateText(c.from) << " .. " << DateText(c.to);
    }
    // The page object is local, so it is unregistered before it goes out of scope.
    SetPageOutput(nullptr);
}

TEST_F(OperationLog, PurgeOldFilesDeletesWhatTheLimitNoLongerKeeps)
{
    WriteSettings("[Global]\r\nStoreLimit=1d\r\n");
    HLogger logger;
    // The day files are created after this call, because its own purge would already have removed
    // the one of the 29th.
    ASSERT_EQ(logger.Initialize(), 1);
    // Left behind by a process that started the day before.
    MakeDayFiles({{"20240329.log", "old\r\n"}, {"20240330.log", "kept\r\n"}});
    testing::internal::CaptureStdout();
    logger.PurgeOldFiles(HDate::None(), HDate::None());
    // The expired file is deleted before the sending starts, so it is not part of the output. No
    // marking page output is registered here, so there is no marker to strip.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kept\r\n");
    EXPECT_FALSE(fs::exists(DayFile("20240329.log")));
}

TEST_F(OperationLog, SendFileCopiesEveryByteAfterThePageText)
{
    MarkingPageOutput page;
    SetPageOutput(&page);
    HLogger logger;
    // The sizes lie at and around multiples of 4096, plus an empty file, to catch a lost last
    // block or an extra one.
    for (size_t size : {size_t(0), size_t(4095), size_t(4096), size_t(8192), size_t(10001)}) {
        std::string bytes(size, '\0');
        // Seven is odd, so every run of 256 bytes contains each byte value once, starting 3, 10,
        // 17. NUL, line breaks and high bytes must all come through unchanged.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
        const std::string path = root.Write("send.bin", bytes);
        testing::internal::CaptureStdout();
        logger.SendFile(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "<page>" + bytes) << size;
    }
    testing::internal::CaptureStdout();
    // A missing file still flushes the page text but adds no bytes.
    logger.SendFile((root / "missing.log").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<page>");
    SetPageOutput(nullptr);
}

// Many processes write to today's file at the same moment; every record
// must arrive whole and in its own process's order.
TEST_F(OperationLog, ConcurrentProcessesAppendWholeRecords)
{
    constexpr int kProcesses = 8;
    constexpr int kRecords = 60;
    WriteSettings(kSystemOn);
    // Each child has its own HLogger, so the only thing that keeps the records apart is the
    // locking of the file.
    EXPECT_TRUE(RunChildProcessesTogether(kProcesses, [](int p) {
        HLogger logger;
        int failures = logger.Initialize() != 1;
        // The long filler makes a record over 3000 bytes, and a different letter for each process
        // makes mixed records easy to recognize.
        const std::string filler(3000, static_cast<char>('a' + p));
        for (int r = 0; r < kRecords; ++r) {
            // The process and record numbers come first so the check below can parse them; the
            // quotes and commas make the field go through CSV quoting.
            const std::string detail = std::to_string(p) + "," + std::to_string(r) + ",\"" + filler + "\"";
            failures += logger.Write(2, "System", "UserAdd", detail.c_str()) != 1;
        }
        return failures == 0;
    }));

    CSVRecords records;
    ASSERT_TRUE(ReadWithPython(Today(), kPythonDayFileEncoding, records));
    ASSERT_EQ(records.size(), static_cast<size_t>(kProcesses * kRecords));
    // Holds the next record number expected from each process and starts at 0 for each. Processes
    // may interleave freely, but a lost, repeated or swapped record breaks the count.
    std::map<int, int> next;
    for (const auto& record : records) {
        ASSERT_EQ(record.size(), 9u);
        int p = -1, r = -1, used = 0;
        // %n is not counted in the result, hence 2 and not 3. It stores the number of characters
        // consumed, which is where the quoted filler begins.
        ASSERT_EQ(std::sscanf(record[8].c_str(), "%d,%d,%n", &p, &r, &used), 2);
        ASSERT_TRUE(p >= 0 && p < kProcesses);
        EXPECT_EQ(r, next[p]++) << "process " << p;
        EXPECT_EQ(record[8].substr(used), "\"" + std::string(3000, static_cast<char>('a' + p)) + "\"");
    }
}

// A file held by another appender is waited for, not given up on.
TEST_F(OperationLog, AppendWaitsWhileAnotherProcessHoldsTheFile)
{
    WriteSettings(kSystemOn);
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    // The appender is forked first: a child would otherwise share the
    // holder's open file and with it the lock.
    int gate[2], done[2];
    // The gate lets the parent hold the child back until the lock is taken; over done the child
    // reports "s" before its write and "x" after it.
    ASSERT_EQ(pipe(gate), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Each side closes the pipe ends it does not use, so that a read returns instead of
        // waiting forever if the other process dies.
        close(gate[1]);
        close(done[0]);
        char ignored;
        (void)!read(gate[0], &ignored, 1);
        (void)!write(done[1], "s", 1);
        const int written = logger.Write(2, "System", "UserAdd", "waited");
        (void)!write(done[1], "x", 1);
        // _exit leaves without running exit handlers or flushing stdio buffers copied from the
        // parent, and without going on with the remaining tests in the child.
        _exit(written == 1 ? 0 : 1);
    }
    close(gate[0]);
    close(done[1]);
    HFile holder;
    // The file is created here and stays empty, so any size above 0 further down would come from
    // the child.
    ASSERT_TRUE(holder.Open(Today().c_str(), HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate));
    // Locking the first byte is enough to hold off an appender, even though the file has no bytes
    // yet.
    holder.LockRange(0, 1);
    (void)!write(gate[1], "x", 1);
    close(gate[1]);
    // Past the gate, the appender's only sleep is its wait for the lock.
    char step = 0;
    ASSERT_EQ(read(done[0], &step, 1), 1);
    EXPECT_EQ(step, 's');
    ASSERT_TRUE(WaitUntilSleeping(child));
    EXPECT_EQ(fs::file_size(Today()), 0u) << "the appender waits for the lock";
    // Closing the file releases the lock and lets the child's write go ahead.
    holder.Close();
    EXPECT_EQ(read(done[0], &step, 1), 1);
    EXPECT_EQ(step, 'x');
    close(done[0]);
    int status = 0;
    // Collects the child and the exit code in which it reports the result of its write.
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HStringList fields;
    logger.ReadRecords(MakeDate(2024, 3, 31), -1, fields);
    ASSERT_EQ(fields.GetCount(), 9);
    EXPECT_STREQ(fields.GetTail().GetText(), "waited");
}

// A record that does not fit (here: the file-size limit) is not left half
// written for the next record to run on from.
TEST_F(OperationLog, FailedWriteLeavesNoPartialRecord)
{
    WriteSettings(kSystemOn);
    HLogger logger;
    ASSERT_EQ(logger.Initialize(), 1);
    ASSERT_EQ(logger.Write(2, "System", "UserAdd", "first"), 1);
    const std::string before = ScratchDirectory::Read(Today());
    // The limit leaves room for 40 more bytes, far less than this record of over 500, so the write
    // can begin but not finish. The bytes already written have to be taken back.
    EXPECT_EQ(RunWithFileSizeLimit(before.size() + 40,
                                   [&] { return logger.Write(2, "System", "UserAdd", std::string(500, 'x').c_str()); }),
              0)
        << "the failure is reported";
    EXPECT_EQ(ScratchDirectory::Read(Today()), before);
    // The same logger must still work after the failure, and its next record must start on a line
    // of its own.
    ASSERT_EQ(logger.Write(2, "System", "UserAdd", "third"), 1);
    CSVRecords records;
    ASSERT_TRUE(ReadWithPython(Today(), kPythonDayFileEncoding, records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].at(8), "third");
}

// The process-wide instance and the switch that turns it off; each case in a
// child process of its own, since both last for the life of the process.
TEST_F(OperationLog, ProcessInstanceAndDisabling)
{
    WriteSettings(kSystemOn);
    EXPECT_TRUE(RunInChildProcess([] {
        HLogger& logger = HLogger::GetInstance();
        // Repeated calls return the same object, and it is ready to write without an explicit
        // Initialize.
        return &logger == &HLogger::GetInstance() && logger.HasDirectory() &&
               logger.Write(2, "System", "UserAdd", "x") == 1;
    }));
    // Removes the folder made by the first child, so that the check below shows whether the
    // disabled logger creates it again.
    fs::remove_all(root / "tx5/log");
    EXPECT_TRUE(RunInChildProcess([] {
        // Disabling succeeds only before the first use of the instance. GetInstance still returns
        // a logger afterwards, but one without a directory, which refuses to write.
        return DisableOperationLog() && !HLogger::GetInstance().HasDirectory() &&
               HLogger::GetInstance().Write(2, "System", "UserAdd", "x") == 0;
    }));
    EXPECT_FALSE(fs::exists(root / "tx5/log")) << "a disabled logger makes no folder";
    EXPECT_TRUE(RunInChildProcess([] {
        HLogger::GetInstance();
        return !DisableOperationLog() && HLogger::GetInstance().Write(2, "System", "UserAdd", "x") == 1;
    })) << "disabling after the first use changes nothing";
}
