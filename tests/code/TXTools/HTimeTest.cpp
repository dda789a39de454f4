// Tests of HTime: validity (24:00 as the end of a day) and ordering.
#include "TXTools/HTime.h"

#include <gtest/gtest.h>

#include "ExpectAscending.h"

namespace {

TEST(HTimeTest, Validity)
{
    const struct {
        int hour, minute, second, hundredths;
        bool valid;
    } cases[] = {
        {0, 0, 0, 0, true},     {23, 59, 59, 99, true}, {24, 0, 0, 0, true},     {24, 0, 0, 1, false},
        {24, 1, 0, 0, false},   {24, 0, 1, 0, false},   {23, 60, 0, 0, false},   {23, 59, 60, 0, false},
        {23, 59, 59, 100, false}, {25, 0, 0, 0, false}, {255, 255, 255, 255, false},
    };
    for (const auto& c : cases) {
        HTime time{};
        EXPECT_EQ(time.Set(c.hour, c.minute, c.second, c.hundredths), c.valid)
            << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
    }
    EXPECT_FALSE(HTime::None().IsValid());
}

TEST(HTimeTest, CompareOrdersFieldsAndPutsTheNoneTimeFirst)
{
    const HTime ordered[] = {HTime::None(), {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0},
                             {9, 5, 7, 0}, {23, 59, 59, 99}, {24, 0, 0, 0}};
    ExpectAscending(ordered);
}

TEST(HTimeTest, AssignCopiesAndReportsValidity)
{
    HTime time{};
    EXPECT_FALSE(time.Assign(HTime::None()));
    EXPECT_EQ(time, HTime::None());
    EXPECT_TRUE(time.Assign(HTime{24, 0, 0, 0}));
}

} // namespace
