// Character-class tests. The ASCII-only tests walk bytes; IsKanaText decodes
// characters, and anything that does not decode to an allowed character
// (invalid UTF-8 included) fails it.
#include "TXTools/strings/TextChecks.h"

#include <cstring>

#include "TXTools/charset/HCharRefs.h"
#include "TXTools/strings/UTF8Boundary.h"

namespace {

// Classifies UTF-8 text in a single forward walk that changes nothing. The digit, number and
// scheme tests check the first byte themselves and hand the remainder to RestIs with a predicate.
// The blank tests step over an ideographic space as one three-byte unit, while IsKanaText checks
// the bytes of each sequence before decoding it.
constexpr char kIdeographicSpace[] = "\xE3\x80\x80";
constexpr int kIdeographicSpaceLength = 3;

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool StartsWithIdeographicSpace(const char* text)
{
    // The comparison stops at a zero byte, so a text ending within these three bytes is not read
    // past its end.
    return std::strncmp(text, kIdeographicSpace, kIdeographicSpaceLength) == 0;
}

bool InRange(uint32_t c, uint32_t first, uint32_t last)
{
    return c >= first && c <= last;
}

bool IsReadingLetter(uint32_t c)
{
    // U+FF70 lies inside the half-width range but is excluded, which leaves it to IsReadingSign
    // and so keeps it from opening a text.
    return InRange(c, 0x3041, 0x3093) || InRange(c, 0x30A1, 0x30F6) || InRange(c, 0xFF21, 0xFF3A) ||
           InRange(c, 0xFF41, 0xFF5A) || (c < 0x80 && IsAsciiLetter(static_cast<char>(c))) ||
           (InRange(c, 0xFF66, 0xFF9D) && c != 0xFF70);
}

bool IsReadingSign(uint32_t c)
{
    return c == 0x30FC || c == 0xFF70 || InRange(c, 0x3099, 0x309C) || c == 0xFF9E || c == 0xFF9F ||
           c == 0x30FB || c == 0xFF65 || c == 0x3000 || c == 0x20;
}

// A lead byte followed by its continuation bytes, all within available.
bool IsWholeSequence(const char* text, int sequence, int available)
{
    // GetUTF8SequenceLength also answers 1 for 0x80-0xBF, so a stray continuation byte has to be
    // refused here.
    if (sequence > available || (sequence == 1 && IsUTF8Continuation(text[0])))
        return false;
    for (int i = 1; i < sequence; ++i) {
        if (!IsUTF8Continuation(text[i]))
            return false;
    }
    return true;
}

// Every byte after the first satisfies allowed.
bool RestIs(const char* text, bool (*allowed)(char))
{
    // The walk starts at the second byte, so callers must first rule out an empty text; otherwise
    // it would begin beyond the zero byte.
    for (const char* p = text + 1; *p != '\0'; ++p) {
        if (!allowed(*p))
            return false;
    }
    return true;
}

} // namespace

bool IsKanaText(const char* text, int length)
{
    if (text == nullptr)
        return false;
    if (length < 0)
        length = static_cast<int>(std::strlen(text));
    for (int position = 0; position < length;) {
        const int sequence = GetUTF8SequenceLength(text[position]);
        // Comes before decoding because a given length may cut a character: with E3 81 left,
        // sequence is 3 but only 2 bytes are available, so the text fails.
        if (!IsWholeSequence(text + position, sequence, length - position))
            return false;
        const uint32_t c = DecodeUTF8Char(text + position, nullptr);
        if (!IsReadingLetter(c) && (position == 0 || !IsReadingSign(c)))
            return false;
        position += sequence;
    }
    return true;
}

bool IsDigits(const char* text)
{
    return text != nullptr && IsAsciiDigit(*text) && RestIs(text, IsAsciiDigit);
}

bool IsNumberText(const char* text)
{
    if (text == nullptr || !(IsAsciiDigit(*text) || *text == '-'))
        return false;
    // Dots are not counted and '-' is accepted only in front: "1.2.3" passes, "1-2" fails.
    return RestIs(text, [](char c) { return IsAsciiDigit(c) || c == '.'; });
}

bool IsURLScheme(const char* text)
{
    if (text == nullptr || !IsAsciiLetter(*text))
        return false;
    return RestIs(text, [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'; });
}

bool IsBlank(const char* text)
{
    if (text == nullptr)
        return true;
    while (*text != '\0') {
        if (IsAsciiSpace(*text))
            ++text;
        else if (StartsWithIdeographicSpace(text))
            text += kIdeographicSpaceLength;
        else
            return false;
    }
    return true;
}

int CountLeadingSpaces(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    // The zero byte matches neither kind of space and so ends the loop. One blank and one U+3000
    // give 4, as bytes are counted.
    while (true) {
        if (*p == ' ')
            ++p;
        else if (StartsWithIdeographicSpace(p))
            p += kIdeographicSpaceLength;
        else
            return static_cast<int>(p - text);
    }
}
