// Tests of HPerfCounter: elapsed seconds between two readings.
#include "TXTools/logs/HPerfCounter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Takes two readings around a 20 ms sleep, checks that their difference comes out in seconds, and
// that swapping the readings makes it negative.
TEST(HPerfCounterTest, SecondsSinceMeasuresTheElapsedTime)
{
    HPerfCounter start;
    start.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    HPerfCounter end;
    end.Start();
    EXPECT_GE(end.SecondsSince(start), 0.019);
    EXPECT_LT(end.SecondsSince(start), 5.0);
    EXPECT_LT(start.SecondsSince(end), 0.0);
}

} // namespace
