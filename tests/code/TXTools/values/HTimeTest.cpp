// Tests of HTime: validity (24:00 as the end of a day) and ordering.
#include "TXTools/values/HTime.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "ExpectAscending.h"

namespace {

// Checks which times HTime accepts, how it orders them and how it copies them. Hour 24 is valid
// only with minute, second and hundredths all 0, and it sorts after 23:59:59.99. Set and Assign
// report validity through their result.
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

// Every byte counts as a signed byte, field by field, also at the bytes
// where the sign flips.
TEST(HTimeTest, CompareIsFieldByFieldOnSignedBytes)
{
    // Seven bytes in four fields make 2401 times and about 5.8 million pairs, so each byte added
    // here lengthens the test considerably.
    const uint8_t bytes[] = {0, 1, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    std::vector<HTime> times;
    for (uint8_t h : bytes)
        for (uint8_t m : bytes)
            for (uint8_t s : bytes)
                for (uint8_t c : bytes)
                    times.push_back(HTime{h, m, s, c});
    const auto fields = [](const HTime& t) {
        // As int8_t the byte 0xFF is -1 and sorts before 0, where an unsigned comparison would put
        // it last.
        return std::tuple<int8_t, int8_t, int8_t, int8_t>(t.hour, t.minute, t.second, t.hundredths);
    };
    for (const HTime& a : times)
        for (const HTime& b : times) {
            const int expected = fields(a) < fields(b) ? -1 : fields(b) < fields(a) ? 1 : 0;
            ASSERT_EQ(a.Compare(b), expected);
        }
}

TEST(HTimeTest, AssignCopiesAndReportsValidity)
{
    HTime time{};
    // False tells that the copied time is invalid, not that the copy failed; the fields are taken
    // over all the same.
    EXPECT_FALSE(time.Assign(HTime::None()));
    EXPECT_EQ(time, HTime::None());
    EXPECT_TRUE(time.Assign(HTime{24, 0, 0, 0}));
}

} // namespace
