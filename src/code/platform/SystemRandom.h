// Random bytes from the kernel (getrandom), for everything that protects
// something: tokens, keys, salts. Never seeded, never predictable from the
// time or the process id.
#pragma once

#include <cstddef>

// Fills size bytes; false when the kernel cannot give them (the buffer's
// contents are then unspecified and must not be used).
bool FillSystemRandom(void* buffer, size_t size);
