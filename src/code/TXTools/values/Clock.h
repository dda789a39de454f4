// The program's own clock: the current time in seconds since 1970, which a
// test setting can move. Once set, it runs on from the set time at the pace
// of the real clock.
#pragma once

#include <cstdint>

// The real time, or the set time plus the real seconds since the first setting.
int32_t GetNow();

// Sets the clock; 0 unsets it (the next setting starts a new count).
void SetNow(int32_t now);
