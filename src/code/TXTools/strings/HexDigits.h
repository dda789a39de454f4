// Bytes written as hexadecimal digits, two per byte, high digit first: the
// text form of digests and the first step of the text scrambler.
#pragma once

#include "TXTools/strings/HBasicString.h"

#include <cstddef>

// Writes 2 * count digits to out (no terminator).
void FormatHexDigits(char* out, const unsigned char* bytes, size_t count, bool upper);

// The value of one hexadecimal digit of either case; -1 for any other byte.
int HexDigitValue(char digit);
// bytes = the count bytes that exactly the length digits of text spell
// (either case); false for another length or any other byte.
bool ReadHexDigits(const char* text, size_t length, unsigned char* bytes, size_t count);

// out becomes the 2 * count digits of bytes; count is at most kMaxHexBytes
// (the longest digest).
constexpr size_t kMaxHexBytes = 64;
void AssignHexDigits(HBasicString<>& out, const unsigned char* bytes, size_t count, bool upper);
