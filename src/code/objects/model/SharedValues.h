// Result values shared by the whole process, for script properties that
// answer a pointer to a value they do not own: a number computed on the spot
// goes into one shared value that the next such answer overwrites, and a
// condition that holds answers the one value holding the integer 1.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

// The shared integer value, now holding number; valid until the next call.
const HValue* GetSharedIntegerValue(int32_t number);

// The shared string value, now holding length bytes of text; valid until
// the next call.
const HValue* GetSharedStringValue(const char* text, int length);

// The integer 1; the answer of boolean properties when the condition holds
// (the shared null value of HValue when it does not).
const HValue& GetTrueValue();
// The integer 0; the answer of properties that say "no" rather than "none".
const HValue& GetFalseValue();
