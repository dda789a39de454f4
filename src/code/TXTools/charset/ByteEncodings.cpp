// Base64 and percent-encoding cores (see ByteEncodings.h).
#include "TXTools/charset/ByteEncodings.h"

const char kBase64Alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

size_t Base64EncodeInto(char* out, const unsigned char* bytes, size_t count, bool pad)
{
    char* write = out;
    for (size_t at = 0; at < count; at += 3) {
        const size_t available = count - at < 3 ? count - at : 3;
        const unsigned group = (unsigned(bytes[at]) << 16) | (available > 1 ? unsigned(bytes[at + 1]) << 8 : 0) |
                               (available > 2 ? bytes[at + 2] : 0);
        for (size_t k = 0; k < 4; ++k) {
            if (k <= available)
                *write++ = kBase64Alphabet[(group >> (18 - 6 * k)) & 63];
            else if (pad)
                *write++ = '=';
        }
    }
    return static_cast<size_t>(write - out);
}

int Base64DigitValue(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

char* PutHexEscape(char* out, char escape, unsigned char byte)
{
    static constexpr char kUpperHex[] = "0123456789ABCDEF";
    *out++ = escape;
    *out++ = kUpperHex[byte >> 4];
    *out++ = kUpperHex[byte & 15];
    return out;
}

size_t PercentEncodeInto(char* out, const char* data, size_t length, bool (*keep)(unsigned char), bool blankAsPlus)
{
    char* write = out;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (keep(byte))
            *write++ = static_cast<char>(byte);
        else if (byte == ' ' && blankAsPlus)
            *write++ = '+';
        else
            write = PutHexEscape(write, '%', byte);
    }
    return static_cast<size_t>(write - out);
}
