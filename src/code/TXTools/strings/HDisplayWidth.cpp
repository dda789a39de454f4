// Display columns of UTF-8 text for fixed-width layouts (wrapping mail text):
// East Asian Width decides, with ambiguous characters taken as wide, as on
// Japanese terminals and fonts.
#include "TXTools/charset/HCharset.h"

#include <cstring>

#include <unicode/uchar.h>

#include "TXTools/strings/UTF8Boundary.h"

namespace {

int GetCodePointWidth(UChar32 c)
{
    // This test must come before the width lookup: combining marks such as U+0301 are classed as
    // ambiguous and would otherwise add two columns.
    if (u_getCombiningClass(c) != 0)
        return 0;
    switch (u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH)) {
    case U_EA_HALFWIDTH:
    case U_EA_NARROW:
        return 1;
    case U_EA_AMBIGUOUS:
    case U_EA_FULLWIDTH:
    case U_EA_WIDE:
        return 2;
    // Neutral characters end up here, among them control characters such as the line feed.
    default:
        return 0;
    }
}

} // namespace

int GetDisplayWidth(const char* text, int length)
{
    if (!text)
        return 0;
    const char* end = text + (length < 0 ? strlen(text) : static_cast<size_t>(length));
    int width = 0;
    while (text < end) {
        const int count = GetUTF8SequenceLength(*text);
        // A sequence cut off by the end stops the count, so no byte past end is read.
        if (count > end - text)
            break;
        static const unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        // For E3 81 82 the mask 0x0F keeps 3 and the loop builds 0x3042, a wide character of two
        // columns.
        UChar32 c = static_cast<unsigned char>(*text) & kLeadMask[count];
        for (int i = 1; i < count; ++i)
            c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        width += GetCodePointWidth(c);
        text += count;
    }
    return width;
}

template <int Kind, typename CharType>
int HBasicString<Kind, CharType>::GetDisplayWidth() const
    requires(Kind == 1)
{
    // The leading :: is needed because the member's name hides the free function.
    return ::GetDisplayWidth(this->GetText(), this->GetLength());
}
// The member is defined only in this source file, so it has to be instantiated here for other
// files to link to it.
template int HBasicString<1, int>::GetDisplayWidth() const;
