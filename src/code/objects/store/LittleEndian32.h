// Unsigned 32-bit numbers in the little-endian byte order of the block-format
// store files, independent of the host's order.
#pragma once

#include <cstdint>

inline void StoreLE32(unsigned char* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline uint32_t LoadLE32(const unsigned char* in)
{
    return in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
}
