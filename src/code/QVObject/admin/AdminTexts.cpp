// The administration's text tests (see AdminTexts.h).
#include "QVObject/admin/AdminTexts.h"

#include <algorithm>
#include <cctype>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/strings/Words.h"

// Stateless helpers: one trims a copy of the text, the other tests its characters.
std::string TrimmedText(const std::string& text)
{
    HBasicString<> trimmed(text.c_str());
    TrimSpaces(trimmed, false);
    return std::string(trimmed.GetText(), static_cast<size_t>(trimmed.GetLength()));
}

bool IsDigitText(const std::string& text)
{
    // Taking unsigned char keeps bytes above 127 from reaching isdigit as negative values.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}
