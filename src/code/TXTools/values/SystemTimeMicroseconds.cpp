// CLOCK_REALTIME shifted by the 11644473600 seconds between 1601 and 1970.
#include "TXTools/values/SystemTimeMicroseconds.h"

#include <ctime>

// Reads the real-time clock once, so both results belong to the same instant, and shifts only the
// seconds to the 1601 epoch.
void GetSystemTimeMicroseconds(uint32_t& seconds, uint32_t& microseconds)
{
    constexpr uint64_t kSecondsFrom1601To1970 = 11644473600ULL;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The sum is formed in 64 bits and then wraps: a clock at 0 gives 11644473600, stored as
    // 3054539008.
    seconds = static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) + kSecondsFrom1601To1970);
    microseconds = static_cast<uint32_t>(now.tv_nsec / 1000);
}
