// URL and Base64 encodings (see TextEncodings.h).
#include "script/TextEncodings.h"

#include <cstring>

#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/strings/HexDigits.h"

namespace {

bool IsAsciiAlnum(unsigned char b)
{
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool IsAttrChar(unsigned char b)
{
    return IsAsciiAlnum(b) || (b != 0 && std::strchr("!#$&+-.^_`|~", b) != nullptr);
}

// Percent-encodes every byte that keep rejects; a blank becomes "+" when
// blankAsPlus. Works for both string instances: the output is ASCII.
template <typename String>
void PercentEncode(const char* data, int length, bool (*keep)(unsigned char), bool blankAsPlus,
                   String& out)
{
    if (data == nullptr || length <= 0) {
        out.Empty();
        return;
    }
    String encoded;
    char* buffer = encoded.GetBuffer(4 * length + 2);
    const size_t written = PercentEncodeInto(buffer, data, static_cast<size_t>(length), keep, blankAsPlus);
    encoded.ReleaseBuffer(static_cast<int>(written));
    out = encoded;
}

// The value of the two characters after a "%" read as a base-16 number with
// an optional leading blank or sign; 0 when they do not read completely.
int PercentValue(const char* two)
{
    const int low = HexDigitValue(two[1]);
    if (low < 0)
        return 0;
    if (two[0] == ' ' || two[0] == '+')
        return low;
    if (two[0] == '-')
        return -low;
    const int high = HexDigitValue(two[0]);
    return high < 0 ? 0 : high * 16 + low;
}


template <typename String>
void Base64Encode(String& data, bool urlSafe)
{
    const auto* in = reinterpret_cast<const unsigned char*>(data.GetText());
    const int length = data.GetLength();
    String encoded;
    char* buffer = encoded.GetBuffer(4 * ((length + 2) / 3) + 1);
    encoded.ReleaseBuffer(static_cast<int>(Base64EncodeInto(buffer, in, static_cast<size_t>(length), !urlSafe)));
    if (urlSafe) {
        char* text = encoded.GetBuffer();
        for (int i = 0; i < encoded.GetLength(); ++i) {
            if (text[i] == '+')
                text[i] = '-';
            else if (text[i] == '/')
                text[i] = '_';
        }
    }
    data = encoded;
}

// Characters outside the alphabet count as 0.
int Base64Value(char c)
{
    const int value = Base64DigitValue(static_cast<unsigned char>(c));
    return value < 0 ? 0 : value;
}

template <typename String>
void Base64Decode(String& data, bool keepZeroBytes)
{
    const char* in = data.GetText();
    const int groups = data.GetLength() / 4;
    String decoded;
    char* write = decoded.GetBuffer(3 * groups + 1);
    char* start = write;
    for (int g = 0; g < groups; ++g) {
        const char* c = in + 4 * g;
        const int a = Base64Value(c[0]), b = Base64Value(c[1]), v = Base64Value(c[2]),
                  d = Base64Value(c[3]);
        const int count = c[3] != '=' ? 3 : c[2] != '=' ? 2 : 1;
        const unsigned char bytes[3] = {static_cast<unsigned char>(a * 4 + b / 16),
                                        static_cast<unsigned char>((b % 16) * 16 + v / 4),
                                        static_cast<unsigned char>((v % 4) * 64 + d)};
        for (int k = 0; k < count; ++k) {
            if (bytes[k] != 0 || keepZeroBytes)
                *write++ = static_cast<char>(bytes[k]);
        }
    }
    decoded.ReleaseBuffer(static_cast<int>(write - start));
    data = decoded;
}

}  // namespace

void UrlEncode(HBasicString<>& text)
{
    UrlEncodeBytes(text.GetText(), text.GetLength(), text);
}

void UrlEncodeBytes(const char* data, int length, HBasicString<>& out)
{
    PercentEncode(data, length, IsAsciiAlnum, true, out);
}

void UrlEncodeAttrChars(const char* data, int length, HBasicString<>& out)
{
    PercentEncode(data, length, IsAttrChar, false, out);
}

int UrlDecodeBuffer(char* buffer, int length)
{
    if (buffer == nullptr)
        return 0;
    if (length < 0)
        length = static_cast<int>(std::strlen(buffer));
    int write = 0;
    for (int read = 0; read < length; ++read) {
        char c = buffer[read];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && read + 2 < length) {
            const int value = PercentValue(buffer + read + 1);
            if (value != 0) {
                c = static_cast<char>(value);
                read += 2;
            }
        }
        buffer[write++] = c;
    }
    buffer[write] = 0;
    return write;
}

void UrlDecode(HBasicString<>& text)
{
    // Decoded through a byte string: the text instance would cut a partial
    // character off the end before the repair could replace it.
    HBasicString<0, char> bytes(text.GetText(), text.GetLength());
    UrlDecodeByteString(bytes);
    text.Assign(bytes.GetText(), bytes.GetLength());
    text.RepairUTF8();
}

void UrlDecodeByteString(HBasicString<0, char>& bytes)
{
    if (bytes.IsEmpty())
        return;
    bytes.SetLength(UrlDecodeBuffer(bytes.GetBuffer(), bytes.GetLength()));
}

void Base64EncodeString(HBasicString<>& text)
{
    Base64Encode(text, false);
}

void Base64EncodeByteString(HBasicString<0, char>& bytes)
{
    Base64Encode(bytes, false);
}

void Base64UrlEncodeString(HBasicString<>& text)
{
    Base64Encode(text, true);
}

void Base64UrlEncodeByteString(HBasicString<0, char>& bytes)
{
    Base64Encode(bytes, true);
}

void Base64DecodeString(HBasicString<>& text)
{
    Base64Decode(text, false);
}

void Base64DecodeByteString(HBasicString<0, char>& bytes)
{
    Base64Decode(bytes, true);
}
