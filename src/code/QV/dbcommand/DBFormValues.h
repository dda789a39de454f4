// Small readers of the database forms' request values: a numbered
// parameter name ("SubFID2", "TType10") and the text of a value (empty for
// none).
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HValue.h"

inline std::string NumberedName(const char* base, int32_t number)
{
    return base + std::to_string(number);
}

inline std::string ValueText(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kEmpty ? "" : value.GetString();
    return text ? text : "";
}
