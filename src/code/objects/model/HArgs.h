// HArgs: the argument list of a script method call, the values in call order.
// The list owns copies of the values it is given (a text value shares its
// text) and frees them when it is destroyed. It is its own value vector and
// its own iterator, so a callee reads arguments by position or walks them.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HItems.h"
#include "objects/model/HVector.h"

class HArgs : public HVector, public HVectorIterator {
public:
    virtual ~HArgs() = default;

    // Appends a copy of the value; answers 1.
    int Add(const HValue& value) override;
    // The value at a 0-based position; the shared null value when the
    // position is negative or past the last value.
    const HValue* GetAt(int32_t position) override;
    int32_t GetCount() override { return m_values.GetCount(); }
    int IsEmpty() override { return m_values.GetCount() == 0; }

    // Restarts the walk at the first value and answers the list itself.
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position != nullptr; }
    // The value under the read position, which then moves on; past the last
    // value the shared null value, as for a position outside the list.
    const HValue* GetNext() override;

private:
    HItems<HValue> m_values;
    HItems<HValue>::Position m_position = nullptr;
};
