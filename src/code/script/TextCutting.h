// Cutting, splitting and reshaping texts for lists and replies. Lengths count
// characters (UTF-8 code points), so a cut never splits a character.
#pragma once

#include "TXTools/strings/HBasicString.h"

class HStringArray;

// out = text when it has at most maxChars characters; otherwise its first
// maxChars characters (none when maxChars <= 0) followed by the cut mark:
// dots 3 appends suffix (null: "..."), other positive dots min(dots, 5)
// periods, 0 nothing.
void TruncateText(const HBasicString<>& text, int maxChars, HBasicString<>& out, int dots,
                  const char* suffix = nullptr);
// Takes count characters from character index start and answers how many
// were taken. When the text ends first, out is the rest of the text; when it
// continues, out is the count characters and the cut mark of TruncateText.
// An empty text or a start at or beyond its end leaves out unchanged (0).
int GetSubstring(const HBasicString<>& text, int start, int count, HBasicString<>& out, int dots,
                 const char* suffix = nullptr);
// list = the pieces between case-sensitive occurrences of separator, empty
// pieces and the piece after the last separator included; an empty
// separator gives the whole text.
void SplitString(const HBasicString<>& text, const char* separator, HStringArray& list);
// Appends text to out with each run of blanks as one blank, written only
// when another character follows.
void CollapseBlanks(const HBasicString<>& text, HBasicString<>& out);
// out = every line of text (a line ends after its line feed) with "> " in
// front; nothing for an empty rest after the last line feed.
void QuoteText(const char* text, HBasicString<>& out);
