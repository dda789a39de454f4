// HPerfCounter on CLOCK_MONOTONIC, which always has nanosecond resolution
// on Linux, so the factor from readings to seconds is fixed.
#include "TXTools/logs/HPerfCounter.h"

#include <ctime>

namespace {
constexpr double kSecondsPerReading = 1e-9;
constexpr int64_t kReadingsPerSecond = 1000000000;
}

void HPerfCounter::Start()
{
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    m_reading = static_cast<int64_t>(now.tv_sec) * kReadingsPerSecond + now.tv_nsec;
}

double HPerfCounter::SecondsSince(const HPerfCounter& earlier) const
{
    return static_cast<double>(m_reading - earlier.m_reading) * kSecondsPerReading;
}
