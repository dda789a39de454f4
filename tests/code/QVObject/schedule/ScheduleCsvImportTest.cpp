// Holidays, anniversaries and the schedule's CSV imports against a real
// "Calendar" store, with the CSV files written by Python's csv module in
// Shift_JIS and UTF-8: the date forms of each row kind, the kept and
// replaced entries, the failed rows by number, and files refused whole.
#include "QVObject/schedule/ScheduleCsvImport.h"

#include <picojson.h>

#include <fstream>

#include "QVObject/schedule/HAnniversaryMap.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "ScheduleAccessFixture.h"
#include "common/PythonCsvFile.h"

namespace {

// Imports holidays, anniversaries and events from CSV rows and files and checks both the stored
// result and the reported failures. The helpers write a file, ImportCsvRows reads it and hands
// each readable row to a row function, and that function's non-zero code is reported with the
// row's number. Missing rights are thrown as exceptions instead of being returned as row codes.
// Tests start with Alice logged in as administrator; those that check refusals switch the user and
// must switch back before relying on her rights.
class ScheduleImport : public ScheduleAccess {
protected:
    void SetUp() override
    {
        // Must come first: it creates the store objects and members used below.
        ScheduleAccess::SetUp();
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", store.CreateObject("Object")), 1);
        // The name column of event rows is matched against these names, for users as well as for
        // the group.
        alice->SetProperty("Name", "山田 花子");
        group->SetProperty("Name", "Sales Team");
        carol->SetProperty("Name", "Carol");
        As(alice, true);
    }

    // A CSV file of the rows in the Python encoding; its path.
    std::string WriteCsv(const std::vector<HCsvRow>& rows, const char* encoding)
    {
        const std::string path = NextPath();
        EXPECT_TRUE(WritePythonCsvRows(rows, path, encoding));
        return path;
    }
    // Takes a request instead of rows, so that a "repeat" of one row and a count can describe a
    // file of many rows.
    std::string Write(picojson::object request, const char* encoding)
    {
        const std::string path = NextPath();
        EXPECT_TRUE(WritePythonCsv(std::move(request), path, encoding));
        return path;
    }
    // Each call gives a new name, rows1.csv, then rows2.csv, so a test can keep several files side
    // by side.
    std::string NextPath() { return scratch / ("rows" + std::to_string(++m_files) + ".csv"); }
    // Reads without a header, so row 1 is the file's first record. The fixed date supplies the
    // year 2025 for rows that give only month and day.
    std::vector<HCsvRowFailure> ImportHolidays(const std::string& path, bool overwrite)
    {
        return ImportCsvRows(path.c_str(), "Shift_JIS", false,
                             [&](const HCsvRow& row) { return ImportHolidayCSVRow(row, Day(2025, 1, 1), overwrite); });
    }
    static std::vector<std::pair<int32_t, int>> Pairs(const std::vector<HCsvRowFailure>& failures)
    {
        std::vector<std::pair<int32_t, int>> pairs;
        for (const HCsvRowFailure& failure : failures)
            pairs.emplace_back(failure.row, failure.code);
        return pairs;
    }

private:
    int m_files = 0;
};

TEST_F(ScheduleImport, HolidayRowDateForms)
{
    // A date without a year takes it from the date passed in: "2/11" with 2025-06-01 becomes
    // 2025-02-11, even though that day is already past. Both full forms are checked against the
    // calendar, so 30 February gives 10401 with dashes and with slashes.
    struct Case {
        const char* date;
        int code;
        HDate stored;
    } cases[] = {
        {"2024-02-11", 0, Day(2024, 2, 11)}, {"2024/5/3", 0, Day(2024, 5, 3)},   {"2/11", 0, Day(2025, 2, 11)},
        {"2024-02-30", 10401, HDate::None()}, {"2024/2/30", 10401, HDate::None()}, {"13/1", 10401, HDate::None()},
        {"Feb 11", 10401, HDate::None()},     {"", 10401, HDate::None()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImportHolidayCSVRow({c.date, "建国記念の日"}, Day(2025, 6, 1), false), c.code) << c.date;
        if (c.stored.IsValid()) {
            EXPECT_EQ(GetHolidayName(c.stored), "建国記念の日") << c.date;
        }
    }
    // Without a valid date to take the year from, "2/11" cannot be completed and the row gives
    // 101.
    EXPECT_EQ(ImportHolidayCSVRow({"2/11", "x"}, HDate::None(), false), 101);
}

TEST_F(ScheduleImport, HolidayFileKeepsOrReplacesExistingNames)
{
    const std::string first = WriteCsv({{"2025-01-01", "元日"}, {"1/13", "成人の日"}}, "shift_jis");
    EXPECT_TRUE(ImportHolidays(first, false).empty());
    // Names the same two days in other date forms, plus a row with month 13.
    const std::string second = WriteCsv({{"2025-01-01", "元旦"}, {"2025/1/13", "成人式"}, {"2025-13-01", "x"}},
                                        "shift_jis");
    // A day that already has a name is kept without counting as a failure; only the third row is
    // reported.
    EXPECT_EQ(Pairs(ImportHolidays(second, false)), (std::vector<std::pair<int32_t, int>>{{3, 10401}}));
    EXPECT_EQ(GetHolidayName(Day(2025, 1, 1)), "元日");
    EXPECT_EQ(GetHolidayName(Day(2025, 1, 13)), "成人の日");
    // With overwrite on, the same file replaces both names.
    ImportHolidays(second, true);
    EXPECT_EQ(GetHolidayName(Day(2025, 1, 1)), "元旦");
    EXPECT_EQ(GetHolidayName(Day(2025, 1, 13)), "成人式");
}

TEST_F(ScheduleImport, HolidayListMaintenance)
{
    AddHoliday(Day(2024, 2, 29), "leap");
    AddHoliday(Day(2025, 1, 1), "new year");
    // Adding to a taken day throws 502 and renaming a day that is not in the list throws 501, so
    // neither call stands in for the other.
    EXPECT_EQ(ThrownCode<HServerException>([&] { AddHoliday(Day(2024, 2, 29), "again"); }), 502);
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyHoliday(Day(2024, 3, 1), "none"); }), 501);
    ModifyHoliday(Day(2024, 2, 29), "renamed");
    EXPECT_EQ(GetHolidayName(Day(2024, 2, 29)), "renamed");
    // Only the year of the date counts: 7 July 2024 removes 29 February 2024 and leaves 1 January
    // 2025.
    DeleteHolidaysOfYear(Day(2024, 7, 7));
    EXPECT_EQ(GetHolidayName(Day(2024, 2, 29)), "");
    EXPECT_EQ(GetHolidayName(Day(2025, 1, 1)), "new year");
    EXPECT_TRUE(DeleteHoliday(Day(2025, 1, 1)));
    // The result tells whether there was something to delete; a second delete is no error.
    EXPECT_FALSE(DeleteHoliday(Day(2025, 1, 1)));
}

TEST_F(ScheduleImport, OnlyAnAdministratorChangesHolidays)
{
    AddHoliday(Day(2024, 1, 1), "kept");
    // The import row asks to overwrite, so that without the rights check it would really change
    // the kept name.
    const std::function<void()> changes[] = {
        [] { AddHoliday(Day(2024, 1, 2), "x"); },
        [] { ModifyHoliday(Day(2024, 1, 1), "x"); },
        [] { DeleteHoliday(Day(2024, 1, 1)); },
        [] { DeleteHolidaysOfYear(Day(2024, 1, 1)); },
        [] { ImportHolidayCSVRow({"2024-01-01", "x"}, Day(2024, 1, 1), true); },
    };
    for (const auto& change : changes) {
        // Code commits first and then requires that a refusal left no pending change. A guest gets
        // 10102, a user without administrator rights 10104.
        EXPECT_EQ(Code(nullptr, change), 10102);
        EXPECT_EQ(Code(bob, change), 10104);
    }
    // Code leaves Bob logged in, so Alice is put back before the names are read.
    As(alice, true);
    EXPECT_EQ(GetHolidayName(Day(2024, 1, 1)), "kept");
    EXPECT_EQ(GetHolidayName(Day(2024, 1, 2)), "");
}

TEST_F(ScheduleImport, EventRowsFollowTheScheduleAccessRights)
{
    const HCsvRow forCarol{"1", "2024/5/13", "9:00", "2024/5/13", "10:00", "会議", "", "", "Carol"};
    // Carol's schedule is open to herself only, so Bob's import throws 14302 and the inner check
    // of the return value is not reached.
    EXPECT_EQ(Code(bob, [&] { EXPECT_EQ(ImportEventCSVRow(forCarol), 0); }), 14302);
    EXPECT_EQ(Count(), 0);
    // -1 means that nothing was thrown; the inner check then requires the row's own code to be 0.
    EXPECT_EQ(Code(carol, [&] { EXPECT_EQ(ImportEventCSVRow(forCarol), 0); }), -1);
    EXPECT_EQ(Count(), 1);
}

TEST_F(ScheduleImport, WorkdaysAreWeekdaysWithoutHoliday)
{
    AddHoliday(Day(2024, 5, 15), "mid-week");
    AddHoliday(Day(2040, 1, 4), "far");
    // For the 2040 dates the weekday does not decide: 3 January counts as a workday, but 4 January
    // does not, because the holiday list is still consulted.
    struct Case {
        HDate date;
        bool workday;
    } cases[] = {
        {Day(2024, 5, 18), false}, // Saturday
        {Day(2024, 5, 19), false}, // Sunday
        {Day(2024, 5, 15), false}, // Wednesday, a holiday
        {Day(2024, 5, 16), true},
        {Day(2040, 1, 3), true},   // weekday unknown
        {Day(2040, 1, 4), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWorkday(c.date), c.workday) << int(c.date.year) << "-" << int(c.date.month) << "-" << int(c.date.day);
}

TEST_F(ScheduleImport, HolidayDownloadFallsDueOncePerQuarter)
{
    // The boundary is the latest quarter start at or before the time, on the first of the month at
    // 2:00. At 1:00 on 1 March 2024 two hours back is 29 February, so the result is 1 December
    // 2023. January also falls back to December of the year before.
    struct Case {
        HDateTime time;
        HDateTime boundary;
    } cases[] = {
        {At(Day(2024, 3, 1), 3), At(Day(2024, 3, 1), 2)},
        {At(Day(2024, 3, 1), 1), At(Day(2023, 12, 1), 2)}, // two hours back is still February
        {At(Day(2024, 5, 20), 12), At(Day(2024, 3, 1), 2)},
        {At(Day(2024, 1, 15), 12), At(Day(2023, 12, 1), 2)},
        {At(Day(2024, 12, 31), 23), At(Day(2024, 12, 1), 2)},
    };
    for (const Case& c : cases) {
        const HDateTime boundary = GetHolidayImportBoundary(c.time);
        EXPECT_EQ(boundary.date.Compare(c.boundary.date), 0) << int(c.time.date.month) << "/" << int(c.time.date.day);
        EXPECT_EQ(boundary.time.Compare(c.boundary.time), 0);
    }
    // With an empty time the request time is used: 1 July 2024 leads to 1 June.
    system.requestTime = At(Day(2024, 7, 1), 9).GetTimeT();
    EXPECT_EQ(GetHolidayImportBoundary(HDateTime::None()).date.Compare(Day(2024, 6, 1)), 0);
}

TEST_F(ScheduleImport, AnniversariesAreKeptPerMonthAndDay)
{
    // Gives the import something to replace: the row for 4/1 overwrites "old", whereas
    // AddAnniversary on a taken day throws 502.
    AddAnniversary(4, 1, "old");
    // The year 1990 is accepted but not kept; only month and day form the key.
    EXPECT_EQ(ImportAnniversaryCSVRow({"1990/4/1", "入社記念日"}), 0);
    EXPECT_EQ(GetAnniversaryName(4, 1), "入社記念日");
    EXPECT_EQ(ThrownCode<HServerException>([] { AddAnniversary(4, 1, "again"); }), 502);
    // Without a year 29 February is a valid day, while 30 February is refused with or without one.
    EXPECT_EQ(ImportAnniversaryCSVRow({"2/29", "閏日"}), 0);
    EXPECT_EQ(GetAnniversaryName(2, 29), "閏日");
    for (const char* bad : {"2/30", "4-1", "", "1990/2/30", "13/1"})
        EXPECT_EQ(ImportAnniversaryCSVRow({bad, "x"}), 10401) << bad;
    // The same bad day is thrown here but returned as a code by the row import.
    EXPECT_EQ(ThrownCode<HServerException>([] { AddAnniversary(2, 30, "x"); }), 10401);
    EXPECT_TRUE(DeleteAnniversary(2, 29));
    EXPECT_FALSE(DeleteAnniversary(2, 29));
    DeleteAllAnniversaries();
    EXPECT_EQ(GetAnniversaryName(4, 1), "");
    As(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([] { AddAnniversary(5, 5, "guest"); }), 10102);
}

TEST_F(ScheduleImport, EventFileInEitherEncoding)
{
    for (const char* encoding : {"shift_jis", "utf-8"}) {
        // Both passes add to the same store, so the count is compared with the one before the
        // pass.
        const int32_t before = Count();
        const std::string path = WriteCsv(
            {
                {"No", "開始日", "開始時刻", "終了日", "終了時刻", "予定", "内容", "メモ", "名前"},
                {"1", "2024/5/13", "9:00", "2024/5/13", "10:30", "会議", "予算", "3階, 第2会議室\n資料持参", "山田 花子"},
                {"2", "2024/5/14", "", "2024/5/14", "", "外出", "", "", " sales team "},
                {"3", "2024/5/15", "9:00", "2024/5/15", "10:00", "会議", "", "", "誰でもない"},
                {"4", "2024/5/32", "9:00", "2024/5/32", "10:00", "会議", "", "", "山田 花子"},
                {"5", "2024/5/16", "25:00", "2024/5/16", "10:00", "会議", "", "", "山田 花子"},
            },
            encoding);
        const auto failures = ImportCsvRows(path.c_str(), std::string(encoding) == "utf-8" ? "" : "Shift_JIS",
                                            true, ImportEventCSVRow);
        // The header is row 1, so the entries numbered 4 and 5 are rows 5 and 6. Records are
        // counted, not text lines: the line break inside the first memo does not shift the
        // numbers. The bad date gives 10401 and the hour 25 gives 10404.
        EXPECT_EQ(Pairs(failures), (std::vector<std::pair<int32_t, int>>{{5, 10401}, {6, 10404}})) << encoding;
        // Of five entries two fail, and the one with an unknown name is passed over without a
        // failure, which leaves two. " sales team " still finds the group despite its spaces and
        // letter case.
        ASSERT_EQ(Count(), before + 2) << encoding;
    }
    HObject* meeting = nullptr;
    // Looks through the low ids for the first stored event of this kind; the bound ends the search
    // if there is none.
    for (uint32_t id = 1; id < 200 && !meeting; ++id) {
        HObject* event = FindCalendarEvent(map, id);
        if (event && std::string(event->GetProperty("Event")->GetString()) == "会議")
            meeting = event;
    }
    ASSERT_NE(meeting, nullptr);
    // The title joins the event and content columns with a colon.
    EXPECT_STREQ(meeting->GetProperty("Title")->GetString(), "会議:予算");
    EXPECT_STREQ(meeting->GetProperty("Memo")->GetString(), "3階, 第2会議室\n資料持参");
    // The importing user becomes the event's creator.
    EXPECT_EQ(meeting->GetProperty("UID")->GetDWord(), Id(alice));
    EXPECT_EQ(GetEventUserIds(meeting), (HIdList{Id(alice)}));
}

TEST_F(ScheduleImport, TooManyRowsChangeNothing)
{
    // Describes one row repeated 100001 times, one more than allowed.
    const std::string path = Write(picojson::object{{"repeat", picojson::value(picojson::array{
                                                                   picojson::value(picojson::array{
                                                                       picojson::value("2025-01-01"),
                                                                       picojson::value("x")}),
                                                                   picojson::value(100001.0)})}},
                                   "utf-8");
    int applied = 0;
    EXPECT_EQ(ThrownCode<HServerException>([&] {
                  ImportCsvRows(path.c_str(), "", false, [&](const HCsvRow&) { return ++applied, 0; });
              }),
              14013);
    // The number of rows is checked before the first one is applied, so a file that is too long
    // leaves nothing half imported.
    EXPECT_EQ(applied, 0);
    // With a header row the same file holds exactly the allowed number.
    EXPECT_TRUE(ImportCsvRows(path.c_str(), "", true, [&](const HCsvRow&) { return ++applied, 0; }).empty());
    EXPECT_EQ(applied, 100000);
}

TEST_F(ScheduleImport, UnreadableFilesAreRefused)
{
    int applied = 0;
    // Counts the rows that reach the callback and returns 0, which means success.
    const auto count = [&](const HCsvRow&) { return ++applied, 0; };
    const std::string missing = scratch / "missing.csv";
    EXPECT_THROW(ImportCsvRows(missing.c_str(), "", false, count), HFileException);
    // A quote left open: the rows before it are taken, the broken one is reported.
    const std::string broken = scratch / "broken.csv";
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the import opens it.
    ASSERT_TRUE(std::ofstream(broken) << "2025-01-01,a\r\n2025-01-02,\"b\r\n");
    // The unreadable row is reported as row 2 with 10204 and does not reach the callback, so only
    // the first row is counted.
    EXPECT_EQ(Pairs(ImportCsvRows(broken.c_str(), "", false, count)),
              (std::vector<std::pair<int32_t, int>>{{2, 10204}}));
    EXPECT_EQ(applied, 1);
}

TEST_F(ScheduleImport, ImportStopsAfterAHundredFailedRows)
{
    // 150 rows with a bad date. The text is plain ASCII, so reading the UTF-8 file as Shift_JIS
    // gives the same characters.
    const std::string path = Write(picojson::object{{"repeat", picojson::value(picojson::array{
                                                                   picojson::value(picojson::array{
                                                                       picojson::value("bad"), picojson::value("x")}),
                                                                   picojson::value(150.0)})}},
                                   "utf-8");
    const auto failures = ImportHolidays(path, false);
    // The import ends at the hundredth failure, so the last one reported is row 100 and the other
    // 50 rows add nothing.
    ASSERT_EQ(failures.size(), 100u);
    EXPECT_EQ(failures.back().row, 100);
}

} // namespace
