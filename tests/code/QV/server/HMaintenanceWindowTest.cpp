// The maintenance window: which times of day a window holds, windows over
// midnight, damaged files that must let requests through, and the
// parameters the error page reads. The clock is the caller's hour:minute.
#include "QV/server/HMaintenanceWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "ScratchDirectory.h"

namespace {

// Request parameters as the server would keep them.
class RecordedParameters : public HMaintenanceWindow::Parameters {
public:
    // Stored as text, so one map can hold both kinds and be compared in one step.
    void SetInteger(const char* name, int32_t value) override { values[name] = std::to_string(value); }
    void SetText(const char* name, const char* text) override { values[name] = text; }
    // A name that is absent was never set, which the tests tell apart from an empty text.
    std::map<std::string, std::string> values;
};

// Passes the length along with the bytes, so nothing depends on a terminating zero. The
// expectation does not stop the test, and the window is returned even when Parse fails.
HMaintenanceWindow Parsed(const std::string& file, bool expectValid = true)
{
    HMaintenanceWindow window;
    EXPECT_EQ(window.Parse(file.data(), file.size()), expectValid) << file;
    return window;
}

TEST(HMaintenanceWindow, TimesInTheWindow)
{
    const struct {
        const char* line2;
        const char* time;
        // Both ends belong to the window: 17:30 is in and 17:31 is out. A start later than the end
        // runs over midnight, so 22:00 to 02:00 holds 23:15 and 01:59 but not 12:00. All zeros, or
        // no times at all, mean the whole day, and the keys may come in any order.
        bool holds;
    } cases[] = {
        {"sh=09sm=00eh=17em=30", "09:00", true},  {"sh=09sm=00eh=17em=30", "17:30", true},
        {"sh=09sm=00eh=17em=30", "08:59", false}, {"sh=09sm=00eh=17em=30", "17:31", false},
        {"sh=22sm=00eh=02em=00", "23:15", true},  {"sh=22sm=00eh=02em=00", "01:59", true},
        {"sh=22sm=00eh=02em=00", "00:00", true},  {"sh=22sm=00eh=02em=00", "12:00", false},
        {"sh=22sm=00eh=02em=00", "02:01", false}, {"sh=00sm=00eh=00em=00", "13:47", true},
        {"", "00:00", true},                      {"", "23:59", true},
        {"em=45 eh=10 sm=15 sh=10", "10:30", true}, {"em=45 eh=10 sm=15 sh=10", "10:46", false},
    };
    for (const auto& c : cases) {
        const HMaintenanceWindow window = Parsed(std::string("Maintenance : File\n") + c.line2 + "\nText\n");
        // The hour is the first two characters, and the offset of 3 below skips the colon.
        // std::stoi reads base 10 by default, so "09" is 9.
        const int hour = std::stoi(std::string(c.time, 2));
        const int minute = std::stoi(std::string(c.time + 3, 2));
        EXPECT_EQ(window.Contains(hour, minute), c.holds) << c.line2 << " at " << c.time;
    }
}

// A damaged file must never hold every request off: values out of range and
// keys cut short make the window invalid, and an invalid window holds nothing.
TEST(HMaintenanceWindow, DamagedFilesHoldNothing)
{
    // Each value needs exactly two digits in range: "em=3", "sh=-1" and "sh=0:" all fail. In the
    // last entry a correct line follows the damaged one and does not rescue it.
    const char* damaged[] = {
        "",
        "Maintenance : File\nsh=25sm=00eh=02em=00\n",
        "Maintenance : File\nsh=09sm=60eh=17em=30\n",
        "Maintenance : File\nsh=09sm=00eh=17em=3\n",
        "Maintenance : File\nsh=9\n",
        "Maintenance : File\nsh=\n",
        "Maintenance : File\nsh=-1sm=00eh=00em=00\n",
        "Maintenance : File\nsh=0:sm=00eh=00em=00\n",
        "Maintenance : File\nsh=09sm=00eh=17em=3\nsh=00sm=00eh=23em=59\n",
    };
    for (const char* file : damaged)
        Parsed(file, false);
    HMaintenanceWindow window;
    // No data at all is rejected like an empty file.
    EXPECT_FALSE(window.Parse(nullptr, 0));
}

// Whatever the bytes, a window that parses is within the day's range.
TEST(HMaintenanceWindow, AnyBytesParse)
{
    // Keys and digits are mixed with noise so that some rounds come close to a real line, which
    // purely random bytes would rarely do.
    static const char* const pieces[] = {"sh=", "sm=", "eh=", "em=", "0", "9", "5", "\n", "\r", "x", "\xFF", "\0"};
    // The fixed seed gives the same byte sequences on each run, so a failing round can be
    // repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        for (int i = int(random() % 20); i > 0; --i) {
            const char* piece = pieces[random() % std::size(pieces)];
            // The "\0" piece has a strlen of 0 and would add nothing, so its one zero byte is
            // appended by explicit length.
            bytes.append(piece, *piece ? std::strlen(piece) : 1);
        }
        HMaintenanceWindow window;
        // Rejected input is a fine outcome here; the ranges are checked only for what Parse
        // accepts.
        if (!window.Parse(bytes.data(), bytes.size()))
            continue;
        // The cast turns a negative hour into a huge number, so one comparison checks both ends of
        // the range: -1 becomes 4294967295.
        ASSERT_LE(uint32_t(window.GetStartHour()), 23u);
        ASSERT_LE(uint32_t(window.GetEndHour()), 23u);
        ASSERT_LE(uint32_t(window.GetStartMinute()), 59u);
        ASSERT_LE(uint32_t(window.GetEndMinute()), 59u);
    }
}

TEST(HMaintenanceWindow, LinesAndText)
{
    // Only the third line is the text: the command line after it is left out, and the carriage
    // returns must not end up in the text.
    HMaintenanceWindow window = Parsed("Maintenance : File\r\nsh=01sm=02eh=03em=04\r\n\xE6\x9B\xB4\xE6\x96\xB0\xE4\xB8\xAD\r\ncommand=backup\r\n");
    EXPECT_EQ(window.GetStartHour(), 1);
    EXPECT_EQ(window.GetStartMinute(), 2);
    EXPECT_EQ(window.GetEndHour(), 3);
    EXPECT_EQ(window.GetEndMinute(), 4);
    EXPECT_STREQ(window.GetText().GetText(), "\xE6\x9B\xB4\xE6\x96\xB0\xE4\xB8\xAD");

    window = Parsed("only line one");
    // A file without a second line is valid and leaves the times at 0, which makes it an all-day
    // window.
    EXPECT_EQ(window.GetStartHour() + window.GetStartMinute() + window.GetEndHour() + window.GetEndMinute(), 0);
    EXPECT_TRUE(window.GetText().IsEmpty());
    window = Parsed("\n\nbad \xFF byte");
    // A byte that is not valid UTF-8 is replaced by U+FFFD, so the text stays valid UTF-8.
    EXPECT_STREQ(window.GetText().GetText(), "bad \xEF\xBF\xBD byte");
}

TEST(HMaintenanceWindow, IsMaintenanceReadsTheDataFolder)
{
    ScratchDirectory dir;
    RecordedParameters parameters;
    // Without a "maint" file in the folder there is no maintenance.
    EXPECT_FALSE(HMaintenanceWindow::IsMaintenance(dir.Path().c_str(), 10, 0, parameters));

    dir.Write("maint", "Maintenance : File\nsh=09sm=00eh=17em=30\nBack at half past five\ncommand=x\n");
    EXPECT_FALSE(HMaintenanceWindow::IsMaintenance(dir.Path().c_str(), 8, 59, parameters));
    // Outside the window no parameter may be set, not even the times.
    EXPECT_TRUE(parameters.values.empty());
    EXPECT_TRUE(HMaintenanceWindow::IsMaintenance(dir.Path().c_str(), 12, 0, parameters));
    // The hour arrives as the integer 9, not as the file's "09", and the command line is not
    // passed on.
    EXPECT_EQ(parameters.values, (std::map<std::string, std::string>{{"SetHour", "9"},
                                                                      {"SetMinute", "0"},
                                                                      {"EndHour", "17"},
                                                                      {"EndMinute", "30"},
                                                                      {"Text", "Back at half past five"}}));

    // A fresh recorder, since the earlier one still holds a "Text" entry that would hide its
    // absence here.
    RecordedParameters noText;
    dir.Write("maint", "Maintenance : File\n");
    EXPECT_TRUE(HMaintenanceWindow::IsMaintenance(dir.Path().c_str(), 3, 33, noText));
    // The four times are set even when the file gives none; the text is left out rather than set
    // empty.
    EXPECT_EQ(noText.values.size(), 4u);
    EXPECT_EQ(noText.values.count("Text"), 0u);
}

}  // namespace
