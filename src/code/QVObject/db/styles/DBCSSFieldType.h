// The type whose look a field's value cell takes: time calculations take
// their result type and a lookup field that of the field it shows.
#pragma once

#include <cstdint>

class HDBField;

// -1 for a lookup field whose looked-up field cannot be found.
int32_t GetStyledFieldType(HDBField* field);
