// Reading a list of argument strings one after the other.
#pragma once

#include <cstdint>

#include "TXTools/strings/HStringList.h"

// The string at the position, which moves on; a shared empty string at the
// end of the list.
const HBasicString<>& GetNextArgument(HStringList::Node*& position);
// The next string's number when it is a non-empty text of decimal digits
// that fits 32 bits, else the default; the position moves on either way.
uint32_t GetNextArgumentDWord(HStringList::Node*& position, uint32_t defaultValue);
