// Leading zeros of digit texts.
#include "QVObject/common/DigitTexts.h"

#include <cstring>

#include "TXTools/strings/TextChecks.h"

// Strips zero padding; out is emptied first, so text must not point into it.
void DigitsWithoutLeadingZeros(const char* text, HBasicString<>& out)
{
    out.Empty();
    if (IsDigits(text))
        out = text + std::strspn(text, "0");
}
