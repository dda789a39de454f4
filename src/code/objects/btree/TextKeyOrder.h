// How the text key maps order and normalise their keys. A comparison kind
// names byte order (0, 2, above 8) or one of six collations (3 to 8, each
// made once per process on first use); a normalisation kind names no form
// (1, 0, above 8) or one of seven Unicode normal forms (2 to 8).
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

// -1, 0 or 1 by the kind's order; INT32_MIN when the collator fails, which
// every caller takes as "smaller". Byte order puts the empty text first and
// compares bytes unsigned.
int32_t CompareText(int kind, const char* a, const char* b);

// Whether the normalisation kind names a normal form.
bool HasNormalForm(int kind);

// The text in the kind's normal form; unchanged for the kinds without one,
// when it is normalised already, or when normalising fails.
void NormalizeText(int kind, HBasicString<>& text);

// NormalizeText on a text value; a value of another tag stays as it is.
void NormalizeTextValue(int kind, HValue& key);
