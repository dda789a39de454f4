// Trimming and splitting user text at spaces, where the ideographic space
// U+3000 that Japanese input methods type counts as a space as well.
#pragma once

#include "TXTools/strings/HBasicString.h"

// Removes bytes 9-13 and 32 at both ends; with ideographic also U+3000,
// repeating until nothing more goes.
void TrimSpaces(HBasicString<>& text, bool ideographic);

// Of the text trimmed (ideographic too): first is the part before the first
// U+0020 or U+3000, rest the part from there on, trimmed the same way; a
// text without such a space is all first, with rest empty.
void SplitFirstWord(const char* text, HBasicString<>& first, HBasicString<>& rest);
