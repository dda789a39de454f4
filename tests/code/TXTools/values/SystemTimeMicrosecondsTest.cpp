// The 1601-based system time agrees with the C library's 1970-based clock.
#include "TXTools/values/SystemTimeMicroseconds.h"

#include <ctime>
#include <gtest/gtest.h>

namespace {

uint64_t RealtimeSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec);
}

TEST(SystemTimeMicrosecondsTest, SecondsSince1601WrapIn32Bits)
{
    // The window comes from the clock the function reads; time() reads a
    // coarser one that may still show the last second.
    const uint64_t before = RealtimeSeconds();
    uint32_t seconds = 0, microseconds = 0;
    GetSystemTimeMicroseconds(seconds, microseconds);
    const uint64_t after = RealtimeSeconds();
    const uint32_t low = static_cast<uint32_t>(before + 11644473600ULL);
    const uint32_t high = static_cast<uint32_t>(after + 11644473600ULL);
    EXPECT_GE(seconds - low, 0u);
    EXPECT_LE(seconds - low, high - low);
    EXPECT_LT(microseconds, 1000000u);
}

}  // namespace
