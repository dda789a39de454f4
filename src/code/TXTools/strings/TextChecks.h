// Character-class tests on user input: phonetic readings, digits and number
// texts, URL schemes and blank texts. Texts are UTF-8; U+3000 (the
// ideographic space) counts as a space wherever blanks are tested.
#pragma once

#include <cstdint>

// Every character may stand in a phonetic reading: kana, half-width kana and
// Latin letters anywhere; long-vowel and voicing marks, middle dots and
// spaces only after the first character. length -1: up to the zero byte.
// An empty text is true, a null text false.
bool IsKanaText(const char* text, int length);

// A non-empty text of ASCII digits only.
bool IsDigits(const char* text);
// A digit or '-', then digits and '.' only ("-" alone passes; "" fails).
bool IsNumberText(const char* text);
// An ASCII letter, then letters, digits, '+', '-' and '.' only.
bool IsURLScheme(const char* text);
// Only bytes 9-13, blanks and U+3000; an empty or null text is blank.
bool IsBlank(const char* text);
// Bytes in the leading run of U+0020 and U+3000.
int CountLeadingSpaces(const char* text);
// Well-formed UTF-8 (no stray, overlong or surrogate sequences).
bool IsWellFormedUTF8(const char* text, int32_t length);
