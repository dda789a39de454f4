// The byte-level cores of the Base64 (RFC 4648) and percent encodings that
// mail, request reading and page scripts share. They write into a buffer the
// caller sized for the worst case, so each caller keeps its own string type
// and its own rules for damaged input.
#pragma once

#include <cstddef>

// The standard alphabet, "+" and "/".
extern const char kBase64Alphabet[65];

// Writes the Base64 form of count bytes, "=" padding the last group when
// pad; returns the characters written (at most 4 * ((count + 2) / 3)).
size_t Base64EncodeInto(char* out, const unsigned char* bytes, size_t count, bool pad);
// The value 0-63 of a character of the standard alphabet; -1 for any other.
int Base64DigitValue(unsigned char c);

// escape and the two upper-case hex digits of byte; returns the end.
char* PutHexEscape(char* out, char escape, unsigned char byte);
// Writes each byte that keep accepts as it is, a blank as "+" when
// blankAsPlus, every other byte as "%XX"; returns the characters written
// (at most 3 * length).
size_t PercentEncodeInto(char* out, const char* data, size_t length, bool (*keep)(unsigned char), bool blankAsPlus);
