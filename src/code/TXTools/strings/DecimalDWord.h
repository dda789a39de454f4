// Reading an unsigned 32-bit number from a text that must be nothing but
// decimal digits (ids in parameter names and argument lists).
#pragma once

#include <cstdint>

// True, with the number, for a non-empty text of ASCII digits whose value
// fits 32 bits; false (out unchanged) for anything else.
bool ParseDecimalDWord(const char* text, uint32_t& out);
