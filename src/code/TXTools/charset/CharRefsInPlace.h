// Numeric character references ("&#12354;", "&#x3042;") inside longer texts,
// as stored Shift_JIS text and CSV files carry the characters their charset
// cannot hold. Decoding works in place: a reference is never shorter than
// the UTF-8 bytes of its character.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

// Reads one reference at start ("&#" decimal or "&#x"/"&#X" hexadecimal
// digits, then ';', all before end; at least 4 bytes). Returns the code point
// with next just after the ';'. Returns -1 with next at start when there is
// no reference there, or -1 with next after the ';' when the number does not
// fit a signed 32-bit integer.
int32_t ParseCharRef(const char* start, const char* end, const char*& next);

// Replaces every reference by the UTF-8 bytes of its character. A reference
// stays as written when its code point is 0, a surrogate or above U+10FFFF,
// or below 128 while decodeAscii is false.
void DecodeCharRefsInPlace(HBasicString<>& text, bool decodeAscii);
