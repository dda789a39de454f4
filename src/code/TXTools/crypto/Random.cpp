// state = state * 214013 + 2531011 (mod 2^32); the result is bits 16-30.
#include "TXTools/crypto/Random.h"

#include <cstdint>
#include <ctime>

namespace {

// Keeps one state for the whole process, seeded at the first draw at the latest and advanced one
// step per number.
uint32_t g_state = 1;
bool g_seeded = false;

}  // namespace

void SeedRandomOnce()
{
    if (g_seeded)
        return;
    g_seeded = true;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    g_state = static_cast<uint32_t>(now.tv_nsec / 1000000);
}

int Random()
{
    SeedRandomOnce();
    g_state = g_state * 214013u + 2531011u;
    // From a state of 1 the next state is 2745024, which gives 41.
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}
