// The zero-terminated text helpers. Every search tests each position in turn
// (no skip tables): the texts are short names and lines, and the simple walk
// has no setup cost.
#include "TXTools/strings/ZeroTerminatedText.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "TXTools/process/HException.h"
#include "TXTools/strings/UTF8Boundary.h"

namespace {

bool BytesEqual(unsigned char a, unsigned char b, bool noCase)
{
    return a == b || (noCase && FoldAsciiCase(a) == FoldAsciiCase(b));
}

// patternLength bytes of pattern at text, which must not end before them.
bool MatchesAt(const char* text, const char* pattern, int patternLength, bool noCase)
{
    for (int i = 0; i < patternLength; ++i)
        if (text[i] == '\0' || !BytesEqual(text[i], pattern[i], noCase))
            return false;
    return true;
}

// Compares length bytes of two texts, both known to hold them.
bool RangeEquals(const char* a, const char* b, int length, bool noCase)
{
    for (int i = 0; i < length; ++i)
        if (!BytesEqual(a[i], b[i], noCase))
            return false;
    return true;
}

// The difference of the first differing folded bytes within n, stopping
// after the zero byte of a.
int CompareFolded(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if (ca != cb) {
            const int diff = FoldAsciiCase(ca) - FoldAsciiCase(cb);
            if (diff != 0)
                return diff;
        }
        if (ca == '\0')
            return 0;
    }
    return 0;
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// Shared argument rules of the reverse searches; false when nothing can match.
bool PrepareReverseFind(const char* text, int& start, int& length, const char* pattern, int& patternLength)
{
    if (text == nullptr || pattern == nullptr)
        return false;
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    if (patternLength < 0)
        patternLength = static_cast<int>(std::strlen(pattern));
    if (start < 0)
        start = length;
    return length > 0 && patternLength > 0 && start > 0 && start <= length;
}

}  // namespace

const char* StrChr(const char* text, int c)
{
    if (text == nullptr || c <= 0 || c > 255)
        return nullptr;
    for (; *text != '\0'; ++text)
        if (static_cast<unsigned char>(*text) == c)
            return text;
    return nullptr;
}

const char* StrChrNoCase(const char* text, int c)
{
    if (text == nullptr || c <= 0 || c > 255)
        return nullptr;
    const unsigned char folded = FoldAsciiCase(static_cast<unsigned char>(c));
    for (; *text != '\0'; ++text)
        if (FoldAsciiCase(static_cast<unsigned char>(*text)) == folded)
            return text;
    return nullptr;
}

const char* StrStr(const char* text, const char* pattern)
{
    if (pattern == nullptr || *pattern == '\0')
        return nullptr;
    return FindTextEx(text, pattern, -1, false);
}

const char* FindTextEx(const char* text, const char* pattern, int patternLength, bool noCase)
{
    if (text == nullptr || pattern == nullptr)
        return nullptr;
    if (patternLength < 0)
        patternLength = static_cast<int>(std::strlen(pattern));
    if (patternLength == 0)
        return nullptr;
    if (text == pattern)
        return text;
    for (; *text != '\0'; ++text)
        if (MatchesAt(text, pattern, patternLength, noCase))
            return text;
    return nullptr;
}

const char* StrStrNoCase(const char* text, const char* pattern) { return FindTextEx(text, pattern, -1, true); }

const char* StrNStr(const char* text, const char* pattern, int length)
{
    return FindTextEx(text, pattern, length, false);
}

int StrICmp(const char* a, const char* b)
{
    if (a == b)
        return 0;
    return CompareFolded(a != nullptr ? a : "", b != nullptr ? b : "", INT_MAX);
}

int StrNICmp(const char* a, const char* b, int n)
{
    if (n <= 0 || a == b)
        return 0;
    return CompareFolded(a, b, n);
}

bool StartsWithNoCase(const char* text, const char* prefix, bool skipLineBreaks)
{
    if (skipLineBreaks) {
        if (text == nullptr)
            return false;
        text = SkipNewlines(text);
    }
    if (prefix == nullptr || *prefix == '\0')
        return true;
    return StrNICmp(text != nullptr ? text : "", prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

bool EndsWithNoCase(const char* text, const char* suffix, bool allowLineBreaks)
{
    if (suffix == nullptr || *suffix == '\0')
        return false;
    const char* last = StrStrNoCase(text, suffix);
    if (last == nullptr)
        return false;
    while (const char* next = StrStrNoCase(last + 1, suffix))
        last = next;
    const char* rest = last + std::strlen(suffix);
    if (allowLineBreaks)
        while (IsLineBreak(*rest))
            ++rest;
    return *rest == '\0';
}

const char* SkipNewlines(const char* text)
{
    if (text != nullptr)
        while (IsLineBreak(*text))
            ++text;
    return text;
}

const char* FindPathSeparator(const char* text)
{
    if (text == nullptr)
        return nullptr;
    for (; *text != '\0'; ++text)
        if (IsPathSeparator(*text))
            return text;
    return nullptr;
}

const char* FindLastPathSeparator(const char* path, const char* end)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    if (end == nullptr)
        end = path + std::strlen(path);
    while (end > path) {
        --end;
        if (IsPathSeparator(*end))
            return end;
    }
    return nullptr;
}

const char* FindFileNamePart(const char* path)
{
    const char* separator = FindLastPathSeparator(path, nullptr);
    if (separator == nullptr)
        return path;
    if (separator[1] == '\0') {
        const char* before = FindLastPathSeparator(path, separator);
        return before != nullptr ? before + 1 : path;
    }
    return separator + 1;
}

int FormatLengthV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0)
        throw HInvalidArgumentException();
    return length;
}

int ReverseFindUTF8(const char* text, int start, int length, const char* pattern, int patternLength, bool noCase)
{
    if (!PrepareReverseFind(text, start, length, pattern, patternLength))
        return -1;
    for (int position = start; position > 0;) {
        position = MoveBackToCharStart(text, position - 1);
        if (position + patternLength <= length && RangeEquals(text + position, pattern, patternLength, noCase))
            return position;
    }
    return -1;
}

int ReverseFindBytes(const char* text, int start, int length, const char* pattern, int patternLength, bool noCase)
{
    if (!PrepareReverseFind(text, start, length, pattern, patternLength))
        return -1;
    for (int position = start - 1; position >= 0; --position)
        if (position + patternLength <= length && RangeEquals(text + position, pattern, patternLength, noCase))
            return position;
    return -1;
}

const char* FindLastChar(const char* text, int byte, int length)
{
    if (text == nullptr || *text == '\0')
        return nullptr;
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    for (int position = length; position > 0;) {
        position = MoveBackToCharStart(text, position - 1);
        if (static_cast<unsigned char>(text[position]) == byte)
            return text + position;
    }
    return nullptr;
}
