// Test helper: values of each kind made in one expression, for tables of
// script arguments and expected results.
#pragma once

#include <cstring>

#include "TXTools/values/HValue.h"

inline HValue TextValue(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

inline HValue IntegerValue(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

inline HValue RealValue(double number)
{
    HValue value;
    value.SetReal(number);
    return value;
}

// From the text form: "dt.", "da.", "tm." and "ts." forms, integers, text.
inline HValue ParsedValue(const char* text)
{
    HValue value;
    value.Parse(text, static_cast<int>(std::strlen(text)));
    return value;
}
