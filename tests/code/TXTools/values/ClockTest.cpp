// Tests of the program clock: unset it follows the real clock; once set it
// runs on from the set time.
#include "TXTools/values/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace {

// Sets the program clock with SetNow and reads it back with GetNow, leaving room for a second that
// ticks over between two calls. The set time is shared by the whole program, so TearDown unsets it
// after each test, also after a failed one.
class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { SetNow(0); }
};

TEST_F(ClockTest, UnsetClockIsTheRealTime)
{
    const time_t before = std::time(nullptr);
    const int32_t now = GetNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

TEST_F(ClockTest, SetClockRunsOnWithTheRealClock)
{
    const int32_t firstSecondOf2020 = 1577836800;
    const time_t realStart = std::time(nullptr);
    SetNow(firstSecondOf2020);
    EXPECT_LE(GetNow() - firstSecondOf2020, 1);
    // The sleep is longer than a second, so the whole-second count must rise by at least 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const int32_t elapsed = GetNow() - firstSecondOf2020;
    EXPECT_GE(elapsed, 1);
    EXPECT_LE(elapsed, std::time(nullptr) - realStart);
}

TEST_F(ClockTest, ResettingKeepsTheFirstStartAndZeroUnsets)
{
    SetNow(1000000000);
    SetNow(2000000000);
    EXPECT_GE(GetNow(), 2000000000);
    EXPECT_LE(GetNow(), 2000000001);
    SetNow(0);
    EXPECT_LE(std::abs(GetNow() - static_cast<int32_t>(std::time(nullptr))), 1);
}

} // namespace
