// Address entry splitting: byte positions of the first brackets and quotes
// decide the parts; see the header for why it stays positional.
#include "QVObject/MailAddressSplit.h"

#include <cstring>

namespace {

bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

HBasicString<> Trimmed(const char* begin, const char* end)
{
    while (begin < end && IsAsciiSpace(*begin)) {
        ++begin;
    }
    while (end > begin && IsAsciiSpace(end[-1])) {
        --end;
    }
    return HBasicString<>(begin, static_cast<int>(end - begin));
}

}  // namespace

void SplitMailAddress(const char* text, HBasicString<>& name, HBasicString<>& address)
{
    if (text == nullptr) {
        text = "";
    }
    const char* end = text + strlen(text);
    const char* quoteOpen = strchr(text, '"');
    const char* quoteClose = quoteOpen != nullptr ? strchr(quoteOpen + 1, '"') : nullptr;
    // Brackets inside a quoted name belong to the name.
    const char* searchFrom = quoteClose != nullptr && strchr(quoteClose, '<') != nullptr ? quoteClose : text;
    const char* angleOpen = strchr(searchFrom, '<');
    const char* angleClose = strchr(searchFrom, '>');
    const char* parenOpen = strchr(text, '(');
    const char* parenClose = strchr(text, ')');
    if (angleOpen != nullptr && angleClose != nullptr && angleOpen < angleClose) {
        address = Trimmed(angleOpen + 1, angleClose);
        if (quoteClose != nullptr) {
            name = HBasicString<>(quoteOpen + 1, static_cast<int>(quoteClose - quoteOpen - 1));
        } else {
            name = Trimmed(text, angleOpen);
            if (name.IsEmpty()) {
                name = Trimmed(angleClose + 1, end);
            }
        }
        return;
    }
    if (parenOpen != nullptr && parenClose != nullptr && parenOpen < parenClose) {
        name = Trimmed(parenOpen + 1, parenClose);
        address = Trimmed(text, parenOpen);
        if (address.IsEmpty()) {
            address = Trimmed(parenClose + 1, end);
        }
        return;
    }
    address = Trimmed(text, end);
}
