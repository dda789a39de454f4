// The stored record of the maps keyed by UTF-8 texts: a format marker (1,
// 0xFFFE), root id, entry count and two 16-bit kinds, the normalisation
// kind and one the map names (its comparison kind or its format state).
// The older 8-byte record holds only the entry count and the root id.
#pragma once

#include <cstdint>

#include "objects/store/HDatabaseBuffer.h"

struct HTextMapRecord {
    int32_t count = 0;
    uint32_t rootID = 0;
    uint16_t normalization = 1;
    uint16_t kind = 0;
};

// Reads either form; false for the older one, which sets count and root id
// only and leaves both kinds as they were.
bool ReadTextMapRecord(HDatabaseBuffer& stream, HTextMapRecord& record);
// Always the 16-byte form.
void WriteTextMapRecord(HDatabaseBuffer& stream, const HTextMapRecord& record);
