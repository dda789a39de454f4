// Foldings of Japanese text into keys: the sort key of a phonetic reading
// (half-width katakana with separate voicing marks, upper-case ASCII) and
// the search key that also ignores width, kana kind, blanks and dashes, so
// that "ﾔﾏﾀﾞ", "やまだ" and "ヤマダ" find each other.
#pragma once

#include "TXTools/strings/HBasicString.h"

// key = the sort key of a phonetic reading (key is replaced).
void NormalizeReading(HBasicString<>& key, const char* text);

// Appends the search key of text to out.
void FoldKanaWidth(HBasicString<>& out, const char* text);

// Replaces the text by its search key.
void NormalizeKana(HBasicString<>& text);

// Search key of a person's name: the first word and the rest folded each,
// joined by one blank (the first word alone when there is no rest).
void NormalizePersonName(HBasicString<>& name);
