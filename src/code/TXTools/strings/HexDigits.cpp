// Hexadecimal digits of byte buffers, without printf: a digest's text form is
// built on hot paths (form keys, session ids).
#include "TXTools/strings/HexDigits.h"

#include <cassert>

// Converts bytes to two hexadecimal digits each and back. AssignHexDigits runs FormatHexDigits on
// a stack buffer and copies the digits into a string; ReadHexDigits goes the other way through
// HexDigitValue, taking either case.
void FormatHexDigits(char* out, const unsigned char* bytes, size_t count, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        *out++ = digits[bytes[i] >> 4];
        *out++ = digits[bytes[i] & 0x0F];
    }
}

int HexDigitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

bool ReadHexDigits(const char* text, size_t length, unsigned char* bytes, size_t count)
{
    if (length != 2 * count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "2F" gives 2 * 16 + 15 = 47. Bytes decoded before a bad digit stay written, so the
        // output counts only when the result is true.
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

void AssignHexDigits(HBasicString<>& out, const unsigned char* bytes, size_t count, bool upper)
{
    char text[2 * kMaxHexBytes];
    assert(count <= kMaxHexBytes);
    FormatHexDigits(text, bytes, count, upper);
    // The length is passed explicitly because FormatHexDigits writes no terminator.
    out.Assign(text, static_cast<int>(2 * count));
}
