// The stored string form shared by the store stream and the file-stream
// reader. Current form: 16-bit low half of the byte length, the marker 0xFFFE,
// 16-bit high half, then UTF-8 bytes (repaired only when malformed). Legacy
// form (read only): a signed 32-bit length, then Shift_JIS bytes whose numeric
// character references stand for characters the old writer could not encode.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

constexpr uint16_t kStringMarker = 0xFFFE;
constexpr int kStringHeaderSize = 6;

void EncodeStringHeader(uint32_t length, unsigned char out[kStringHeaderSize]);

// The first 32-bit value of a stored string tells the forms apart.
inline bool IsCurrentStringForm(uint32_t first)
{
    return (first >> 16) == kStringMarker;
}

// The byte length of a current-form string from its two halves.
inline int32_t CurrentStringLength(uint32_t first, uint16_t high)
{
    return static_cast<int32_t>((first & 0xFFFF) | (static_cast<uint32_t>(high) << 16));
}

void DecodeStoredText(HBasicString<>& out, const char* bytes, int32_t n);
// charRefs: pure ASCII is taken as it is, and numeric character references
// (ASCII ones included) are replaced afterwards; without it the bytes are
// always converted from Shift_JIS and references stay. Bytes that begin
// with a zero give the empty text, as a current-form text does.
void DecodeLegacyText(HBasicString<>& out, const char* bytes, int32_t n, bool charRefs);
