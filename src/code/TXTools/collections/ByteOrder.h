// Byte-order reversal of one stored number, for the big-endian typed reads
// and writes of files.
#pragma once

#include <algorithm>

// Reverses the bytes of a 2-, 4- or 8-byte value in place; other sizes are
// left alone.
inline void SwapBytes(void* data, int size)
{
    if (size == 2 || size == 4 || size == 8) {
        auto* bytes = static_cast<unsigned char*>(data);
        std::reverse(bytes, bytes + size);
    }
}
