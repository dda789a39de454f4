// The type whose look a field's value cell takes: time calculations take
// their result type and a lookup field that of the field it shows; and the
// types whose values are kept on one line.
#pragma once

#include <cstdint>

class HDBField;

// -1 for a lookup field whose looked-up field cannot be found.
int32_t GetStyledFieldType(HDBField* field);

// Number, Date, Time, DateTime, Image and Calc.
bool IsUnwrappedFieldType(int32_t type);
