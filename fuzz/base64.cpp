// Base64 as mail attachments and encoded words carry it. Any bytes decode
// exactly as the rule reads them one position at a time: CR, LF and blank
// skipped, a zero byte or the end inside a group drops that group, any other
// non-digit stands for a missing position, and a group gives one byte fewer
// than it has digits. Any bytes encode and decode back to themselves, also
// with line breaks and blanks put between the digits.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "TXTools/charset/ByteEncodings.h"
#include "TXTools/charset/MailTransferEncoding.h"

namespace {

std::string Decoded(const std::string& text)
{
    HByteBuffer out;
    FUZZ_CHECK(Base64Decode(out, text.data(), static_cast<uint32_t>(text.size())));
    return out.data != nullptr ? std::string(out.Text(), out.length) : std::string();
}

std::string ReadByTheRule(const std::string& text)
{
    std::string out;
    size_t at = 0;
    for (;;) {
        uint32_t group = 0;
        int positions = 0;
        int digits = 0;
        for (; positions < 4 && at < text.size() && text[at] != '\0'; ++at) {
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c == '\r' || c == '\n' || c == ' ')
                continue;
            const int value = Base64DigitValue(c);
            group = group << 6 | static_cast<uint32_t>(value < 0 ? 0 : value);
            digits += value < 0 ? 0 : 1;
            ++positions;
        }
        if (positions < 4)
            return out;
        for (int index = 0; index < digits - 1; ++index)
            out += static_cast<char>(group >> (16 - 8 * index));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(Decoded(bytes) == ReadByTheRule(bytes));

    HByteBuffer encoded;
    FUZZ_CHECK(Base64Encode(encoded, bytes.data(), static_cast<uint32_t>(bytes.size())) || bytes.empty());
    const std::string text = encoded.data != nullptr ? std::string(encoded.Text(), encoded.length) : std::string();
    FUZZ_CHECK(Decoded(text) == bytes);
    std::string broken;
    for (size_t at = 0; at < text.size(); ++at)
        broken += (size > 0 && data[at % size] % 5 == 0 ? (data[at % size] & 1 ? "\r\n" : " ") : "") + text.substr(at, 1);
    FUZZ_CHECK(Decoded(broken) == bytes);
    return 0;
}
