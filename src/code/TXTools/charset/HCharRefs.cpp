// Code points and numeric character references over zero-terminated UTF-8.
// Reference numbers are read with saturation, so a huge number is out of
// range instead of wrapping around to some small code point.
#include "TXTools/charset/HCharRefs.h"

#include <cstdio>

#include "TXTools/strings/HRegex.h"
#include "TXTools/strings/HexDigits.h"
#include "TXTools/strings/UTF8Boundary.h"

namespace {

constexpr unsigned kInvalid = 0xFFFFFFFF;
constexpr unsigned kMaxCodePoint = 0x10FFFF;

int CountLeadingOnes(unsigned char byte)
{
    int count = 0;
    while (count < 8 && (byte & (0x80 >> count)))
        ++count;
    return count;
}

// The value of the leading digits of the base (10 or 16); past kMaxCodePoint
// it stays above it. No digit gives 0.
unsigned ReadNumber(const char* digits, unsigned base)
{
    unsigned value = 0;
    for (;; ++digits) {
        const int digit = HexDigitValue(*digits);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            return value;
        if (value <= kMaxCodePoint)
            value = value * base + digit;
    }
}

} // namespace

unsigned DecodeUTF8Char(const char* p, unsigned* length)
{
    unsigned count = 0;
    unsigned value = kInvalid;
    if (p) {
        const auto lead = static_cast<unsigned char>(*p);
        count = lead < 0x80 ? 1 : CountLeadingOnes(lead);
        if (count == 1) {
            value = lead < 0x80 ? lead : kInvalid;
        } else if (count <= 4) {
            value = lead & (0x7F >> count);
            for (unsigned i = 1; i < count; ++i) {
                if (p[i] == 0) {
                    count = i;
                    value = kInvalid;
                    break;
                }
                value = (value << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
            }
        }
    }
    if (length)
        *length = count;
    return value;
}

int EncodeUTF8Char(unsigned codePoint, char* buffer)
{
    const int count = EncodeUTF8Bytes(codePoint, buffer);
    buffer[count] = 0;
    return count;
}

bool EncodeCharRefs(const char* text, int length, HBasicString<>& out)
{
    out.Empty();
    if (!text || !*text || length == 0)
        return false;
    out.Reserve(length + 2);
    if (text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF')
        text += 3;
    while (*text) {
        unsigned count;
        const unsigned codePoint = DecodeUTF8Char(text, &count);
        if (codePoint == 0 || codePoint == kInvalid) {
            out.Empty();
            return false;
        }
        char reference[16];
        out.Append(reference, snprintf(reference, sizeof reference, "&#x%X;", codePoint));
        text += count;
    }
    return true;
}

int DecodeCharRefs(const char* text, HBasicString<>& out)
{
    out.Empty();
    static HRegex reference("^&#x?[a-zA-Z0-9]+;?");
    const char* end = nullptr;
    if (!text || !reference.Search(text, text, nullptr, &end) || end - text <= 2)
        return 0;
    const char* body = text + 2;
    const unsigned value = *body == 'x' ? ReadNumber(body + 1, 16) : ReadNumber(body, 10);
    char character[5];
    if (EncodeUTF8Char(value, character) == 0)
        return 0;
    out.Assign(character, -1);
    return static_cast<int>(end - text);
}
