// ASCII case-insensitive ordering and search of user texts.
#include "TXTools/NoCaseText.h"

#include <cstring>

#include "TXTools/ZeroTerminatedText.h"

namespace {

// Compares and searches texts byte by byte, treating both cases of an ASCII letter as one.
// CompareCharNoCase decides each pair of bytes, and the ordering and the substring search both
// build on it, so they agree on which bytes match. Bytes above 127 are not letters here and match
// only themselves.
bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int LengthOf(const char* text, int length)
{
    if (text == nullptr)
        return 0;
    return length < 0 ? static_cast<int>(std::strlen(text)) : length;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

int CompareCharNoCase(unsigned char a, unsigned char b)
{
    const bool letterA = IsAsciiLetter(a);
    const bool letterB = IsAsciiLetter(b);
    if (letterA && letterB)
        return FoldAsciiCase(a) - FoldAsciiCase(b);
    // Letters sort before all other bytes: 'a' against '1' gives -1 although '1' has the smaller
    // code.
    if (letterA != letterB)
        return letterA ? -1 : 1;
    return Sign(a - b);
}

int CompareNoCase(const char* a, const char* b, int lengthA, int lengthB)
{
    lengthA = LengthOf(a, lengthA);
    lengthB = LengthOf(b, lengthB);
    if (lengthA == 0 || lengthB == 0)
        return 0;
    const int common = lengthA < lengthB ? lengthA : lengthB;
    for (int i = 0; i < common; ++i) {
        const int order = CompareCharNoCase(a[i], b[i]);
        if (order != 0)
            return order;
    }
    // With the common part equal the shorter text comes first: "ab" against "abc" gives 2 - 3 =
    // -1.
    return lengthA - lengthB;
}

int FindTextNoCase(const char* text, const char* pattern, int textLength, int patternLength)
{
    textLength = LengthOf(text, textLength);
    patternLength = LengthOf(pattern, patternLength);
    if (patternLength == 0)
        return -1;
    // A pattern longer than the text fails this test at once, giving -1 without reading a byte.
    for (int start = 0; start + patternLength <= textLength; ++start) {
        int matched = 0;
        while (matched < patternLength && CompareCharNoCase(text[start + matched], pattern[matched]) == 0)
            ++matched;
        if (matched == patternLength)
            return start;
    }
    return -1;
}

int FindLastCharIndex(const char* text, char byte)
{
    const char* found = FindLastChar(text, static_cast<unsigned char>(byte), -1);
    return found == nullptr ? -1 : static_cast<int>(found - text);
}
