// ASCII case-insensitive ordering and search of user texts. The search runs
// over whole mail messages, so it looks for the pattern's first byte at
// memory speed and compares the rest only there.
#include "TXTools/strings/NoCaseText.h"

#include <cstring>

#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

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

// Bytes equal under CompareCharNoCase: the same byte, or one letter in two cases.
bool EqualNoCase(const unsigned char* a, const unsigned char* b, int length)
{
    for (int i = 0; i < length; ++i) {
        if (a[i] != b[i] && FoldAsciiCase(a[i]) != FoldAsciiCase(b[i]))
            return false;
    }
    return true;
}

// The first byte of [from, end) equal to c in either case, or null. Most
// patterns begin with a line break or punctuation, which memchr finds at
// memory speed; a letter is looked for in both of its forms.
const unsigned char* FindFirstByteNoCase(const unsigned char* from, const unsigned char* end, unsigned char c)
{
    if (!IsAsciiLetter(c))
        return static_cast<const unsigned char*>(std::memchr(from, c, static_cast<size_t>(end - from)));
    const unsigned char lower = FoldAsciiCase(c);
    for (; from < end; ++from) {
        if ((*from | 0x20) == lower)
            return from;
    }
    return nullptr;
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
    return lengthA - lengthB;
}

int FindTextNoCase(const char* text, const char* pattern, int textLength, int patternLength)
{
    textLength = LengthOf(text, textLength);
    patternLength = LengthOf(pattern, patternLength);
    if (patternLength == 0 || patternLength > textLength)
        return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const auto* wanted = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* const lastStart = bytes + (textLength - patternLength);
    const unsigned char first = wanted[0];
    for (const unsigned char* at = bytes; at <= lastStart; ++at) {
        at = FindFirstByteNoCase(at, lastStart + 1, first);
        if (at == nullptr)
            return -1;
        if (EqualNoCase(at + 1, wanted + 1, patternLength - 1))
            return static_cast<int>(at - bytes);
    }
    return -1;
}

int FindLastCharIndex(const char* text, char byte)
{
    const char* found = FindLastChar(text, static_cast<unsigned char>(byte), -1);
    return found == nullptr ? -1 : static_cast<int>(found - text);
}
