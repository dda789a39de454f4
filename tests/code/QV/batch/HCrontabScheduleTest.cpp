// Crontab fields of scheduler entries: which texts are accepted, which are
// refused (with the field named), and which minutes a schedule holds.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "QV/batch/HCrontabSchedule.h"

TEST(HCrontabSchedule, AcceptsCrontabFormsAndRefusesWhatCronWouldNot)
{
    const struct {
        const char* text;
        const char* refusedField;  // null: accepted
    } cases[] = {
        {"*/15 8-18 * * 1-5", nullptr},
        {"5 9 * * *", nullptr},
        {"0,30 0-23/2 1,15 1-12 0-6", nullptr},
        {"5 9 * * * ", nullptr},          // a trailing blank is not a field
        {"5,\t,6 9 * * *", nullptr},       // empty list pieces are dropped
        {"5 9 * *", "five fields"},       // four fields
        {"5  9 * * *", "five fields"},    // two blanks: six fields
        {"5 9 0 * *", "day"},
        {"5 9 * * */7", "week"},
        {"*/0 * * * *", "minute"},        // a step of 0 would never end
        {"5-3 * * * *", "minute"},        // a range that runs backwards
        {"x * * * *", "minute"},          // no digits is no number
        {"1x * * * *", "minute"},
        {"60 * * * *", "minute"},
        {"5 24 * * *", "hour"},
        {"5 9 * 13 *", "month"},
        {"5 9 * 0 *", "month"},
        {"5 9 * * 7", "week"},
        {"5 9 * * -1", "week"},
        {"5 9 * * ,", "week"},            // nothing left in the field
        {"; 9 * * *", "minute"},
        {"", "five fields"},
    };
    for (const auto& c : cases) {
        HCrontabSchedule schedule;
        std::string error;
        const bool accepted = schedule.Parse(c.text, error);
        EXPECT_EQ(accepted, c.refusedField == nullptr) << "\"" << c.text << "\" " << error;
        if (c.refusedField) {
            EXPECT_EQ(error.rfind(c.refusedField, 0), 0u) << "\"" << c.text << "\" " << error;
        }
    }
}

TEST(HCrontabSchedule, HoldsTheMinutesItNames)
{
    // 2026-12-28 is a Monday (weekday 1).
    const auto at = [](int day, int hour, int minute) {
        struct tm time {};
        time.tm_year = 126;
        time.tm_mon = 11;
        time.tm_mday = day;
        time.tm_hour = hour;
        time.tm_min = minute;
        time.tm_isdst = -1;
        mktime(&time);
        return time;
    };
    const struct {
        const char* text;
        int day, hour, minute;
        bool due;
    } cases[] = {
        {"* * * * *", 28, 3, 17, true},
        {"*/15 8-18 * * 1-5", 28, 8, 45, true},
        {"*/15 8-18 * * 1-5", 28, 8, 46, false},
        {"*/15 8-18 * * 1-5", 28, 19, 0, false},
        {"*/15 8-18 * * 1-5", 27, 9, 0, false},  // Sunday
        {"5/20 * * * *", 28, 0, 45, true},        // 5, 25, 45
        {"5/20 * * * *", 28, 0, 5, true},
        {"5/20 * * * *", 28, 0, 20, false},
        {"0 0 1 * *", 1, 0, 0, true},
        {"0 0 1 * *", 2, 0, 0, false},
        {"0 0 1 * 1", 28, 0, 0, true},            // either day field, as in cron
        {"0 0 1 * 1", 29, 0, 0, false},
        {"30 23 * 12 *", 31, 23, 30, true},
        {"30 23 * 11 *", 31, 23, 30, false},
    };
    for (const auto& c : cases) {
        HCrontabSchedule schedule;
        std::string error;
        ASSERT_TRUE(schedule.Parse(c.text, error)) << c.text << " " << error;
        EXPECT_EQ(schedule.Matches(at(c.day, c.hour, c.minute)), c.due)
            << c.text << " at " << c.day << " " << c.hour << ":" << c.minute;
    }
}
