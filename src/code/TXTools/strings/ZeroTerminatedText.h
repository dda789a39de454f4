// Searching and comparing zero-terminated byte texts: null-safe character and
// substring search, ASCII case-insensitive comparison of names, path
// separators, formatted length, and reverse searches over UTF-8 characters.
// Case folding is ASCII only: 'A'-'Z' equal 'a'-'z', no other byte folds.
#pragma once

#include <cstdarg>

// The first byte equal to c (0-255; a negative c never matches); null for a
// null text, for c 0, or when absent.
const char* StrChr(const char* text, int c);
const char* StrChrNoCase(const char* text, int c);
// The first occurrence of pattern; null when either is null or pattern is
// empty; text itself when both are the same pointer.
const char* StrStr(const char* text, const char* pattern);
// The first occurrence of patternLength bytes of pattern (-1: up to its
// zero byte); null when text or pattern is null, the length is 0, or none.
const char* FindTextEx(const char* text, const char* pattern, int patternLength, bool noCase);
const char* StrStrNoCase(const char* text, const char* pattern);
const char* StrNStr(const char* text, const char* pattern, int length);

// The difference of the first differing folded bytes (unsigned), 0 when equal;
// a null text counts as the empty text.
int StrICmp(const char* a, const char* b);
// As StrICmp over at most n bytes; both texts must be non-null.
int StrNICmp(const char* a, const char* b, int n);

// With skipLineBreaks, leading CR and LF of text are skipped first (a null
// text then gives false). An empty or null prefix starts every text.
bool StartsWithNoCase(const char* text, const char* prefix, bool skipLineBreaks);
// The last occurrence of suffix ends the text (or, with allowLineBreaks, only
// CR and LF follow it); an empty suffix gives false.
bool EndsWithNoCase(const char* text, const char* suffix, bool allowLineBreaks);
// Past the leading CR and LF bytes; null stays null.
const char* SkipNewlines(const char* text);

// The first '/' or '\\', or null.
const char* FindPathSeparator(const char* text);
// The last '/' or '\\' before end (null end: before the zero byte), or null.
const char* FindLastPathSeparator(const char* path, const char* end);
// The text after the last separator; for a path ending in a separator, the
// last part with that separator; the whole path when it has no separator.
const char* FindFileNamePart(const char* path);

// The bytes that formatting produces, without the terminator; the argument
// list is not consumed. An unusable format throws HInvalidArgumentException.
int FormatLengthV(const char* format, va_list args);

// Byte index of the last occurrence of pattern that begins at a character
// boundary before start and fits in length bytes (length -1: up to the zero
// byte; start -1: the length; pattern length -1: up to its zero byte).
// -1 when there is none, for start 0 or beyond the length, or an empty text
// or pattern.
int ReverseFindUTF8(const char* text, int start, int length, const char* pattern, int patternLength, bool noCase);
// The same, stepping back one byte at a time.
int ReverseFindBytes(const char* text, int start, int length, const char* pattern, int patternLength, bool noCase);
// The last occurrence of byte in the first length bytes (-1: up to the zero
// byte), stepping back over whole UTF-8 characters; null when absent or when
// the text is null or empty.
const char* FindLastChar(const char* text, int byte, int length);

// Null, or a first byte 0.
inline bool IsEmptyText(const char* text) { return text == nullptr || text[0] == '\0'; }

// 'A'-'Z' to 'a'-'z'; every other byte unchanged.
inline unsigned char FoldAsciiCase(unsigned char byte)
{
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}
