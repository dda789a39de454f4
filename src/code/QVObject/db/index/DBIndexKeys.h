// The key order of the database application's indexes and of its sorted
// search results. Texts order against each other by the comparison kind
// (byte order, or one of the collations 3 to 8) turned round, so that an
// index walked from its last entry lists them ascending after the empty
// keys; a text orders before every value that is no text, and every other
// pair orders by value kind first, then by value.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

// Negative when a orders before b, 0 when equal, positive after. A
// collation error answers INT32_MIN: the left key orders first.
int32_t CompareIndexKeys(const HValue& a, const HValue& b, int kind);

// The order of two UTF-8 texts (null read as the empty text): -1, 0 or 1,
// INT32_MIN when the kind's collator fails.
int32_t CompareIndexTexts(const char* a, const char* b, int kind);

// The order of the same pair taken the other way round. INT32_MIN, the
// collation error, stays INT32_MIN: it has no positive counterpart, and the
// error must keep ordering the left key first.
int32_t ReverseIndexOrder(int32_t order);
