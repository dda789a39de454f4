// HValueArray's splitter: each piece becomes the value its text form spells.
#include "TXTools/values/HValueArray.h"

int32_t HValueArray::Split(const char* text, char separator)
{
    return SplitText(text, separator, [this](const char* piece, int32_t length) {
        HValue value;
        value.Parse(piece, length);
        Add(value);
        return true;
    });
}
