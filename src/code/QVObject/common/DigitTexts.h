// DigitTexts: number texts typed by users (company signs, import columns)
// compared without the zeros they were padded with.
#pragma once

#include "TXTools/strings/HBasicString.h"

// out is emptied; when text is ASCII digits only (at least one), out becomes
// text without its leading '0's ("00042" gives "42", "000" gives "").
void DigitsWithoutLeadingZeros(const char* text, HBasicString<>& out);
