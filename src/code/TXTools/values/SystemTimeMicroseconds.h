// The current UTC time in the Windows file-time epoch (1601-01-01), split into
// whole seconds and the microseconds within the second. Callers mix both into
// identifiers, so the seconds are kept in 32 bits and wrap.
#pragma once

#include <cstdint>

void GetSystemTimeMicroseconds(uint32_t& seconds, uint32_t& microseconds);
