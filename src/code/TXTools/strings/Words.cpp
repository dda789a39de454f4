// TrimSpaces and SplitFirstWord.
#include "TXTools/strings/Words.h"

namespace {

constexpr uint32_t kIdeographicSpace = 0x3000;

} // namespace

void TrimSpaces(HBasicString<>& text, bool ideographic)
{
    int before = 0;
    do {
        before = text.GetLength();
        text.Trim();
        if (ideographic)
            text.TrimChar(kIdeographicSpace);
    } while (text.GetLength() != before);
}

void SplitFirstWord(const char* text, HBasicString<>& first, HBasicString<>& rest)
{
    HBasicString<> trimmed(text);
    TrimSpaces(trimmed, true);
    const int blank = trimmed.FindChar(' ');
    const int ideographic = trimmed.FindChar(kIdeographicSpace);
    int split = blank;
    if (split < 0 || (ideographic >= 0 && ideographic < split))
        split = ideographic;
    if (split < 0) {
        first = trimmed;
        rest.Empty();
        return;
    }
    first = trimmed.Left(split);
    rest = trimmed.Mid(split);
    TrimSpaces(rest, true);
}
