// Reading and writing the stored record primitives straight from and to a
// file, for the block-format store that reads a record envelope before it
// knows how large the record is. A short read is an error (end of file).
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HFile;

// Exactly n bytes; fewer throws HFileException cause 14 (end of file).
void ReadStreamBytes(HFile& file, void* out, int32_t n);
// A stored string in either form; the legacy form is decoded from Shift_JIS
// without the character-reference step. No maximum length applies.
void ReadStreamString(HFile& file, HBasicString<>& out);
// The current form; length < 0: the text's own length.
void WriteStreamString(HFile& file, const char* text, int32_t length);
