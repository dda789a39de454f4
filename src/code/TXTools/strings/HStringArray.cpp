// HStringArray's text members: stores and appends of raw text and the splitter.
#include "TXTools/strings/HStringArray.h"

void HStringArray::SetAtGrow(int32_t i, const char* text, int32_t length)
{
    if (i < 0)
        throw HInvalidArgumentException();
    GrowTo(i).Assign(text, length);
}

int32_t HStringArray::Append(const char* text, int32_t length)
{
    int32_t index = GetSize();
    SetAtGrow(index, text, length);
    return index;
}

int32_t HStringArray::Split(const char* text, char separator)
{
    return SplitText(text, separator, [this](const char* piece, int32_t length) {
        Append(piece, length);
        return true;
    });
}
