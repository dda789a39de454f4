// The holiday file: its lines as written, the range of years, the comma
// bounds of a day, and the files that are stale, short or missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "QV/system/calendar/HHolidays.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HMap.h"

namespace {

// Saves and loads holiday files in a scratch folder, with 2023 passed in as the current year so
// that the results do not depend on the clock. Save asks a source map about dates and writes the
// year, the shown flag and one line of days for each year; Load reads that back, and GetLine,
// IsHoliday and IsShown answer from what was loaded. DateSet plays the source, and Lines builds
// the expected text or a file to be read.
constexpr int kYear = 2023;
// Both end years count, hence the + 1. With 1997 as the first year and seven years ahead, as the
// cases below have it, this is 2023 + 7 - 1997 + 1 = 34.
constexpr int kLines = kYear + HHolidays::kYearsAhead - HHolidays::kFirstYear + 1;

// A map of dates, as a calendar map of the stores answers Contains.
class DateSet : public HMap {
public:
    std::set<std::tuple<int, int, int>> days;
    int Contains(const HValue& key) override
    {
        const HDate* date = key.GetDate();
        return date && days.count({date->year, date->month, date->day});
    }
    HIterator* Iterate() override { return nullptr; }
};

HDate Date(int year, int month, int day)
{
    HDate date;
    date.Set(year, month, day);
    return date;
}

std::string Lines(int year, const char* show, const std::string& everyYear, int count)
{
    // Lines(2023, "0", ",", 2) gives "2023\n0\n,\n,\n": the same line is repeated for each year.
    std::string text = std::to_string(year) + "\n" + show + "\n";
    for (int i = 0; i < count; ++i)
        text += everyYear + "\n";
    return text;
}

class Holidays : public testing::Test {
protected:
    std::string Read() const
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

    ScratchDirectory scratch;
    std::string path = scratch / "holidays.txt";
    HHolidays holidays;
};

} // namespace

TEST_F(Holidays, SavedWithoutASourceEveryYearIsEmpty)
{
    ASSERT_TRUE(holidays.Save(path.c_str(), kYear, false, nullptr));
    EXPECT_EQ(Read(), Lines(kYear, "0", ",", kLines));
    // Saving alone loads nothing, so Load has to come before GetLine or IsShown.
    EXPECT_FALSE(holidays.IsLoaded());
    ASSERT_TRUE(holidays.Load(path.c_str(), kYear));
    EXPECT_FALSE(holidays.IsShown());
    const struct {
        int year;
        const char* line;  // null: out of range
    } cases[] = {{1996, nullptr}, {1997, ","}, {kYear, ","}, {kYear + 7, ","}, {kYear + 8, nullptr}};
    for (const auto& c : cases) {
        const HBasicString<>* line = holidays.GetLine(c.year);
        EXPECT_EQ(line ? line->GetText() : "(null)", std::string(c.line ? c.line : "(null)")) << c.year;
    }
}

TEST_F(Holidays, SavedDaysOfTheSourceAndTheCommasAroundThem)
{
    DateSet source;
    // 2040 lies past 2030, the last year kept, so that day is dropped without failing the save.
    source.days = {{2024, 1, 1}, {2024, 1, 19}, {2024, 12, 31}, {1997, 2, 11}, {2040, 1, 1}};
    ASSERT_TRUE(holidays.Save(path.c_str(), kYear, true, &source));
    ASSERT_TRUE(holidays.Load(path.c_str(), kYear));
    EXPECT_TRUE(holidays.IsShown());
    EXPECT_STREQ(holidays.GetLine(2024)->GetText(), ",1/1,1/19,12/31,");
    EXPECT_STREQ(holidays.GetLine(1997)->GetText(), ",2/11,");
    // The commas on both sides keep 1/1 from matching the start of 1/19. A day counts only in its
    // own year, so 1/1 of 2025 is no holiday, and a year out of range answers false.
    const struct {
        HDate date;
        bool holiday;
    } cases[] = {
        {Date(2024, 1, 19), true}, {Date(2024, 1, 9), false}, {Date(2024, 1, 1), true},
        {Date(2024, 12, 31), true}, {Date(2025, 1, 1), false}, {Date(2040, 1, 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holidays.IsHoliday(c.date), c.holiday) << c.date.year << "/" << int(c.date.month) << "/" << int(c.date.day);
}

TEST_F(Holidays, ReadFilesOfEveryShape)
{
    // A file is refused when its first line names another year, when one year's line is missing or
    // when it is empty, and Load then also deletes it. Line ends with a carriage return are
    // accepted, and the return does not stay in the line.
    const struct {
        std::string text;
        bool loads;
        bool kept;  // the file is still there afterwards
    } cases[] = {
        {Lines(kYear, "1", ",1/9,", kLines), true, true},
        {Lines(kYear, "1\r", ",1/9,\r", kLines), true, true},
        {Lines(kYear - 1, "1", ",", kLines), false, false},
        {Lines(kYear, "1", ",", kLines - 1), false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // A new object for each case, since one that has loaded a list keeps it and would not read
        // the next file.
        HHolidays fresh;
        Write(c.text);
        EXPECT_EQ(fresh.Load(path.c_str(), kYear), c.loads) << c.text.substr(0, 12);
        EXPECT_EQ(std::filesystem::exists(path), c.kept) << c.text.substr(0, 12);
        if (c.loads) {
            EXPECT_STREQ(fresh.GetLine(1997)->GetText(), ",1/9,");
            EXPECT_TRUE(fresh.IsHoliday(Date(kYear, 1, 9)));
            EXPECT_TRUE(fresh.IsShown());
        } else {
            EXPECT_EQ(fresh.GetLine(1997), nullptr);
        }
    }
}

TEST_F(Holidays, ReadOnceButAfterASaveReadAgain)
{
    EXPECT_FALSE(holidays.Load(path.c_str(), kYear)) << "no file yet";
    Write(Lines(kYear, "0", ",", kLines));
    ASSERT_TRUE(holidays.Load(path.c_str(), kYear)) << "a missing file is tried again";
    Write(Lines(kYear, "0", ",1/2,", kLines));
    ASSERT_TRUE(holidays.Load(path.c_str(), kYear));
    EXPECT_STREQ(holidays.GetLine(kYear)->GetText(), ",") << "a loaded list is kept";

    DateSet source;
    source.days = {{kYear, 5, 3}};
    ASSERT_TRUE(holidays.Save(path.c_str(), kYear, true, &source));
    ASSERT_TRUE(holidays.Load(path.c_str(), kYear));
    EXPECT_STREQ(holidays.GetLine(kYear)->GetText(), ",5/3,");
    EXPECT_TRUE(holidays.IsShown());
}

TEST_F(Holidays, AFileThatCannotBeWrittenIsNoSave)
{
    // The folder "missing" does not exist, and Save does not create it.
    EXPECT_FALSE(holidays.Save((scratch / "missing/holidays.txt").c_str(), kYear, false, nullptr));
}
