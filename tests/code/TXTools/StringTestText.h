// Shared by the string tests: short names for the two instances and the
// exact bytes of a string (embedded zero bytes included) for comparisons.
#pragma once

#include <string>

#include "TXTools/strings/HBasicString.h"

using Utf8 = HBasicString<1, int>;
using Bytes = HBasicString<0, char>;

template <typename S>
std::string Text(const S& s)
{
    return std::string(s.GetText(), s.GetLength());
}
