// Decimal 32-bit numbers (see DecimalDWord.h). A value above 32 bits is
// refused rather than cut, so that no id stands in for another.
#include "TXTools/strings/DecimalDWord.h"

bool ParseDecimalDWord(const char* text, uint32_t& out)
{
    if (!text || !*text)
        return false;
    uint64_t value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > UINT32_MAX)
            return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}
