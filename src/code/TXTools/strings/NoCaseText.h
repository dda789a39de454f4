// Ordering and search of user texts without regard to ASCII case, in the
// order the applications list names: letters (folded) before every other
// byte, other bytes by value. Lengths below 0 mean "up to the zero byte".
#pragma once

// -1, 0 or 1 for two non-letters; the difference of the lower-case forms
// for two letters; a letter against a non-letter sorts first.
int CompareCharNoCase(unsigned char a, unsigned char b);

// 0 when either text is empty (or null); otherwise the first non-zero
// CompareCharNoCase over the common length, else lengthA - lengthB.
int CompareNoCase(const char* a, const char* b, int lengthA, int lengthB);

// Index of the first place where pattern matches under CompareCharNoCase;
// -1 when there is none or the pattern is empty.
int FindTextNoCase(const char* text, const char* pattern, int textLength, int patternLength);

// Index of the last occurrence of byte, or -1.
int FindLastCharIndex(const char* text, char byte);
