// Random tokens (see RandomToken.h). The numbers come from the kernel's
// random source; a byte of 255 is drawn again, so that the 255 values stay
// equally likely and the pair "ff" never occurs.
#include "objects/shell/RandomToken.h"

#include <cstdint>

#include "platform/SystemRandom.h"

namespace {
constexpr int kNumbers = 20;
constexpr uint8_t kRefused = 255;
} // namespace

void MakeRandomToken(HBasicString<>& out)
{
    static const char kDigits[] = "0123456789abcdef";
    char token[2 * kNumbers + 1] = {};
    int count = 0;
    while (count < kNumbers) {
        uint8_t bytes[2 * kNumbers];
        if (!FillSystemRandom(bytes, sizeof bytes)) {
            out.Empty();
            return;
        }
        for (uint8_t byte : bytes) {
            if (byte == kRefused || count == kNumbers)
                continue;
            token[2 * count] = kDigits[byte >> 4];
            token[2 * count + 1] = kDigits[byte & 0x0F];
            ++count;
        }
    }
    out = token;
}
