// The companion products' API tokens over any cookie or hand-over text:
// decoding never fails, a decoded text that reads as a token reads back
// to the same fields when made again, and no text but the one made for
// those fields is accepted (the check agrees with remaking the token).
// Any text made of bytes below 0x80 survives the encoding.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "QV/system/login/TXApiToken.h"

namespace {

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
constexpr std::string_view kInstallation = "QV-FUZZ";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string plain = DecodeTXApiToken(input);

    int64_t expires = 0;
    if (ReadTXApiAccessToken(plain, kInstallation, kKey, expires))
        FUZZ_CHECK(MakeTXApiAccessToken(expires, kInstallation, kKey) == plain);
    std::string payload;
    if (ReadTXApiHandOverToken(plain, kKey, expires, payload))
        FUZZ_CHECK(MakeTXApiHandOverToken(expires, payload, kKey) == plain);

    std::string seven(input);
    for (char& c : seven)
        c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    FUZZ_CHECK(DecodeTXApiToken(EncodeTXApiToken(seven)) == seven);
    return 0;
}
