// HDWordArray's splitter. Pieces are read the way a 32-bit strtoul reads them,
// so that id lists mean the same here as where they were written: a negative
// number wraps, a magnitude beyond 32 bits saturates.
#include "TXTools/collections/HDWordArray.h"

#include <cerrno>
#include <cstdlib>

#include "TXTools/strings/HBasicString.h"

namespace {

// True when the whole of text is one number; its 32-bit value goes to out.
bool ParseWholeNumber(const char* text, uint32_t& out)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0')
        return false;
    const char* sign = text;
    while (*sign == ' ' || (*sign >= '\t' && *sign <= '\r'))
        ++sign;
    unsigned long long magnitude = *sign == '-' ? 0 - value : value;
    out = (errno == ERANGE || magnitude > UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(value);
    return true;
}

} // namespace

int32_t HDWordArray::Split(const char* text, char separator)
{
    return SplitText(text, separator, [this](const char* piece, int32_t length) {
        uint32_t number;
        if (!ParseWholeNumber(HBasicString<>(piece, length).GetText(), number))
            return false;
        Add(number);
        return true;
    });
}
