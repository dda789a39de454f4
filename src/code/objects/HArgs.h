// HArgs: the argument list of a script method call, the values in call order.
// The list owns copies of the values it is given (a text value shares its
// text) and frees them when it is destroyed.
#pragma once

#include <cstdint>

#include "TXTools/HValue.h"
#include "objects/HItems.h"

class HArgs {
public:
    // Appends a copy of the value; answers 1.
    int Add(const HValue& value);
    // The value at a 0-based position; the shared null value when the
    // position is negative or past the last value.
    const HValue* GetAt(int32_t position) const;
    int32_t GetCount() const { return m_values.GetCount(); }

private:
    HItems<HValue> m_values;
};
