// Encoding and decoding of stored strings (see StoredString.h).
#include "objects/store/StoredString.h"

#include "TXTools/charset/CharRefsInPlace.h"

void EncodeStringHeader(uint32_t length, unsigned char out[kStringHeaderSize])
{
    out[0] = static_cast<unsigned char>(length);
    out[1] = static_cast<unsigned char>(length >> 8);
    out[2] = static_cast<unsigned char>(kStringMarker);
    out[3] = static_cast<unsigned char>(kStringMarker >> 8);
    out[4] = static_cast<unsigned char>(length >> 16);
    out[5] = static_cast<unsigned char>(length >> 24);
}

void DecodeStoredText(HBasicString<>& out, const char* bytes, int32_t n)
{
    out.Assign(bytes, n);
    out.RepairUTF8();
}

namespace {

bool IsAscii(const char* bytes, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

void DecodeLegacyText(HBasicString<>& out, const char* bytes, int32_t n, bool charRefs)
{
    // A text whose first byte is zero is empty, as the current form reads
    // it; decoding would keep the zero and change the text on its first
    // rewrite only.
    if (n <= 0 || bytes[0] == '\0') {
        out.Empty();
        return;
    }
    if (charRefs && IsAscii(bytes, n)) {
        out.Assign(bytes, n);
    } else {
        HBasicString<0, char> raw(bytes, n);
        out.DecodeShiftJIS(raw);
    }
    if (charRefs)
        DecodeCharRefsInPlace(out, true);
}
