// In-place decoding of numeric character references: one pass with a read
// and a write position over the string's private buffer.
#include "TXTools/charset/CharRefsInPlace.h"

#include <cstdint>
#include <limits>

#include "TXTools/strings/HexDigits.h"
#include "TXTools/strings/UTF8Boundary.h"
#include "TXTools/strings/ZeroTerminatedText.h"

namespace {

constexpr int kShortestReference = 4;  // "&#1;"

int DigitValue(char c, int base)
{
    const int digit = HexDigitValue(c);
    return digit < base ? digit : -1;
}

bool IsDecodable(int32_t codepoint, bool decodeAscii)
{
    if (codepoint <= 0 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF))
        return false;
    return decodeAscii || codepoint >= 0x80;
}

} // namespace

int32_t ParseCharRef(const char* start, const char* end, const char*& next)
{
    next = start;
    if (end - start < kShortestReference || start[0] != '&' || start[1] != '#')
        return -1;
    const char* p = start + 2;
    int base = 10;
    if (*p == 'x' || *p == 'X') {
        base = 16;
        ++p;
    }
    const char* digits = p;
    int64_t number = 0;
    for (; p < end - 1; ++p) {
        const int digit = DigitValue(*p, base);
        if (digit < 0)
            break;
        if (number <= std::numeric_limits<int32_t>::max())
            number = number * base + digit;
    }
    if (p == digits || p >= end || *p != ';')
        return -1;
    next = p + 1;
    return number > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(number);
}

void DecodeCharRefsInPlace(HBasicString<>& text, bool decodeAscii)
{
    const int length = text.GetLength();
    if (length < kShortestReference || StrStr(text.GetText(), "&#") == nullptr)
        return;
    char* data = text.GetBuffer();
    const char* end = data + length;
    char* write = data;
    for (const char* read = data; read < end;) {
        const char* next = read;
        if (*read == '&' && end - read >= kShortestReference) {
            const int32_t codepoint = ParseCharRef(read, end, next);
            if (IsDecodable(codepoint, decodeAscii)) {
                write += EncodeUTF8Text(static_cast<uint32_t>(codepoint), write);
                read = next;
                continue;
            }
        }
        *write++ = *read++;
    }
    if (write != end)
        text.SetLength(static_cast<int>(write - data));
}
