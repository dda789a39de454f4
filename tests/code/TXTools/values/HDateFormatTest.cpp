// Tests of HDateFormat: era boundaries, the date, time and date-time codes,
// appending, and printing to the page output.
#include "TXTools/values/HDateFormat.h"

#include <gtest/gtest.h>

#include <string>

#include "TXTools/process/HPageOutput.h"

namespace {

// Formats dates, times and date-times and compares the text with tables of expected results. The
// Format and Append functions add to a buffer the caller passes in, so the loops make a fresh one
// for each check. The Print functions send their text to the page output that SetPageOutput
// installed, and the last test puts a capturing object there for its duration. The helper here
// returns a std::string, so the text outlives the local buffer.
std::string Date(const HDate& date, const char* code)
{
    HBasicString<> out;
    HDateFormat::FormatDate(out, date, code);
    return out.GetText();
}

// Most rows pair the last day of one era with the first day of the next, because eras change
// within a year: 1989-1-7 is still S64 and 1989-1-8 is H1. The era year goes up at New Year, not
// on the anniversary, so S1 lasts from 1926-12-25 to 12-31 and 1927-1-1 is S2. Dates before
// 1868-9-8 have no era and show the plain year. The Japanese forms write year 1 as 元, the dotted
// form as 1.
TEST(HDateFormatTest, EraBoundaries)
{
    const struct {
        HDate date;
        const char* japanese;  // "emdjp"
        const char* dotted;    // "emddt"
        const char* month;     // "emnjp"
    } cases[] = {
        {{1868, 9, 7}, "1868年9月7日", "1868.9.7", "1868年9月"},
        {{1868, 9, 8}, "明治元年9月8日", "M1.9.8", "明治元年9月"},
        {{1912, 7, 29}, "明治45年7月29日", "M45.7.29", "明治45年7月"},
        {{1912, 7, 30}, "大正元年7月30日", "T1.7.30", "大正元年7月"},
        {{1926, 12, 24}, "大正15年12月24日", "T15.12.24", "大正15年12月"},
        {{1926, 12, 25}, "昭和元年12月25日", "S1.12.25", "昭和元年12月"},
        {{1927, 1, 1}, "昭和2年1月1日", "S2.1.1", "昭和2年1月"},
        {{1989, 1, 7}, "昭和64年1月7日", "S64.1.7", "昭和64年1月"},
        {{1989, 1, 8}, "平成元年1月8日", "H1.1.8", "平成元年1月"},
        {{1989, 12, 31}, "平成元年12月31日", "H1.12.31", "平成元年12月"},
        {{2019, 4, 30}, "平成31年4月30日", "H31.4.30", "平成31年4月"},
        {{2019, 5, 1}, "令和元年5月1日", "R1.5.1", "令和元年5月"},
        {{2023, 2, 26}, "令和5年2月26日", "R5.2.26", "令和5年2月"},
        {{1, 1, 1}, "1年1月1日", "1.1.1", "1年1月"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Date(c.date, "emdjp"), c.japanese);
        EXPECT_EQ(Date(c.date, "emddt"), c.dotted);
        EXPECT_EQ(Date(c.date, "emnjp"), c.month);
    }
}

// A null, empty or unknown code gives the same text as ymd. A code that starts with n leaves out
// the year, so nmd gives 2/26 and nmnjp just 2月.
TEST(HDateFormatTest, DateCodes)
{
    const HDate date{2023, 2, 26};
    const struct {
        const char* code;
        const char* text;
    } cases[] = {
        {nullptr, "2023/2/26"}, {"", "2023/2/26"},     {"bogus", "2023/2/26"}, {"YMD", "2023/2/26"},
        {"nmd", "2/26"},        {"ymdjp", "2023年2月26日"}, {"ymnjp", "2023年2月"}, {"nmdjp", "2月26日"},
        {"nmnjp", "2月"},       {"y", "2023"},         {"ym", "2023/2"},       {"ymd", "2023/2/26"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Date(date, c.code), c.text) << (c.code ? c.code : "(null)");
}

// On the 12-hour clock hour 0 and the end-of-day hour 24 both read 12 AM, and noon reads 12 PM;
// the 24-hour forms keep 0 and 24 apart. The hour is not padded, minutes and seconds have two
// digits, and hundredths are dropped without rounding: 9:05:07.50 prints as 9:05:07.
TEST(HDateFormatTest, TimeCodes)
{
    const struct {
        HTime time;
        bool withSeconds;
        const char* latin24;
        const char* latin12;
        const char* japanese24;
        const char* japanese12;
    } cases[] = {
        {{0, 0, 0, 0}, false, "0:00", "12:00 AM", "0時00分", "午前12時00分"},
        {{12, 0, 0, 0}, false, "12:00", "12:00 PM", "12時00分", "午後12時00分"},
        {{12, 30, 0, 0}, false, "12:30", "12:30 PM", "12時30分", "午後12時30分"},
        {{9, 5, 7, 50}, true, "9:05:07", "9:05:07 AM", "9時05分07秒", "午前9時05分07秒"},
        {{9, 5, 7, 50}, false, "9:05", "9:05 AM", "9時05分", "午前9時05分"},
        {{23, 59, 59, 0}, true, "23:59:59", "11:59:59 PM", "23時59分59秒", "午後11時59分59秒"},
        {{11, 59, 0, 0}, false, "11:59", "11:59 AM", "11時59分", "午前11時59分"},
        {{24, 0, 0, 0}, false, "24:00", "12:00 AM", "24時00分", "午前12時00分"},
    };
    for (const auto& c : cases) {
        // Null and the unknown code x must give the same 24-hour text as 24 does.
        const struct {
            const char* code;
            const char* text;
        } forms[] = {{nullptr, c.latin24}, {"24", c.latin24}, {"x", c.latin24}, {"12", c.latin12},
                     {"24jp", c.japanese24}, {"12jp", c.japanese12}};
        for (const auto& form : forms) {
            HBasicString<> out;
            HDateFormat::FormatTime(out, c.time, form.code, c.withSeconds);
            EXPECT_STREQ(out.GetText(), form.text) << int(c.time.hour) << " " << (form.code ? form.code : "(null)");
        }
    }
}

// The leading 12 or 24 picks the clock and the rest picks the date form. Without that number emdjp
// is no date-time code and falls back to the slash date with a 24-hour time, though FormatDate
// accepts it. The codes y, ym and ymd print no time, so withSeconds does not matter for them.
TEST(HDateFormatTest, DateTimeCodes)
{
    const HDateTime dateTime{{2019, 5, 1}, {13, 5, 9, 0}};
    const struct {
        const char* code;
        bool withSeconds;
        const char* text;
    } cases[] = {
        {nullptr, false, "2019/5/1 13:05"},
        {"", true, "2019/5/1 13:05:09"},
        {"bogus", false, "2019/5/1 13:05"},
        {"12", false, "2019/5/1 1:05 PM"},
        {"12", true, "2019/5/1 1:05:09 PM"},
        {"24emdjp", false, "令和元年5月1日 13時05分"},
        {"12emdjp", true, "令和元年5月1日 午後1時05分09秒"},
        {"24ymdjp", true, "2019年5月1日 13時05分09秒"},
        {"12ymdjp", false, "2019年5月1日 午後1時05分"},
        {"24nmdjp", false, "5月1日 13時05分"},
        {"12nmdjp", false, "5月1日 午後1時05分"},
        {"emdjp", false, "2019/5/1 13:05"},
        {"y", true, "2019"},
        {"ym", false, "2019/5"},
        {"ymd", true, "2019/5/1"},
    };
    for (const auto& c : cases) {
        HBasicString<> out;
        HDateFormat::FormatDateTime(out, dateTime, c.code, c.withSeconds);
        EXPECT_STREQ(out.GetText(), c.text) << (c.code ? c.code : "(null)");
    }
}

TEST(HDateFormatTest, FormattingAppends)
{
    HBasicString<> out;
    HDateFormat::FormatDate(out, HDate{2019, 4, 30}, "emdjp");
    HDateFormat::FormatDate(out, HDate{2019, 5, 1}, "emddt");
    EXPECT_STREQ(out.GetText(), "平成31年4月30日R1.5.1");
}

// AppendDateParts has one flag each for year, month and day and puts a slash just between the
// parts it prints: year and day without the month give 2019/1, where the 1 is the day.
TEST(HDateFormatTest, BuildingBlocks)
{
    const HDate date{2019, 5, 1};
    // The names are looked up by era, oldest first, so their order matters: a date in 2019 from
    // May on takes the last one, R.
    const char* const shortNames[HDateFormat::kEraCount] = {"M", "T", "S", "H", "R"};
    // The functions under test differ in their parameters. Lambdas without captures convert to
    // plain function pointers, which lets one table hold them all.
    const struct {
        void (*build)(HBasicString<>&, const HDate&, const char* const*);
        const char* text;
    } cases[] = {
        {[](HBasicString<>& o, const HDate& d, const char* const* n) { HDateFormat::AppendEra(o, d, n, true); }, "R元"},
        {[](HBasicString<>& o, const HDate& d, const char* const* n) { HDateFormat::AppendEra(o, d, n, false); }, "R1"},
        {[](HBasicString<>& o, const HDate& d, const char* const*) { HDateFormat::AppendDateParts(o, d, false, true, false); }, "5"},
        {[](HBasicString<>& o, const HDate& d, const char* const*) { HDateFormat::AppendDateParts(o, d, true, false, true); }, "2019/1"},
        {[](HBasicString<>& o, const HDate& d, const char* const*) { HDateFormat::AppendSlashDate(o, d, false); }, "5/1"},
        {[](HBasicString<>& o, const HDate& d, const char* const*) { HDateFormat::AppendJapaneseDate(o, d, true, false); }, "2019年5月"},
        {[](HBasicString<>& o, const HDate& d, const char* const*) { HDateFormat::AppendEraDate(o, d, false); }, "令和元年5月"},
    };
    for (const auto& c : cases) {
        HBasicString<> out;
        c.build(out, date, shortNames);
        EXPECT_STREQ(out.GetText(), c.text);
    }
}

class HCapturedOutput : public HPageOutput {
public:
    // Takes exactly length bytes and so does not rely on a terminating null.
    void Write(const char* text, int length) override { captured.append(text, length); }
    std::string captured;
};

TEST(HDateFormatTest, PrintsGoToThePageOutput)
{
    HCapturedOutput output;
    SetPageOutput(&output);
    HDateFormat::PrintDate(HDate{1989, 1, 8}, "emdjp");
    HDateFormat::PrintDateTime(HDateTime{{1989, 1, 7}, {0, 30, 0, 0}}, "12", false);
    HDateFormat::PrintTime(HTime{12, 0, 5, 0}, "12jp", true);
    // The page output now points at a local object, so it must be reset before this function
    // returns; a later print would otherwise use a dangling pointer.
    SetPageOutput(nullptr);
    // The three prints run together because none adds a separator.
    EXPECT_EQ(output.captured, "平成元年1月8日1989/1/7 12:30 AM午後12時00分05秒");
    EXPECT_NE(&GetPageOutput(), &output);
}

} // namespace
