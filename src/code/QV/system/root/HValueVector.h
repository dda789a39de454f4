// HValueVector: a list of values that a command object hands to page
// scripts (the values of a repeated request parameter, a list of ids). Its
// vector part, the one interface it answers, appends copies, counts, reads
// by position, empties and walks; every other vector operation keeps its
// soft default.
#pragma once

#include <vector>

#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HValueVector : public HObject, public HVector, public HVectorIterator {
public:
    void* GetInterface(int kind) override { return kind == IFACE_VECTOR ? static_cast<HVector*>(this) : nullptr; }

    int32_t GetCount() override { return static_cast<int32_t>(m_values.size()); }
    int IsEmpty() override { return m_values.empty(); }
    // Appends a copy of the value; answers 1.
    int Add(const HValue& value) override;
    const HValue* GetAt(int32_t index) override;
    void RemoveAll() override { m_values.clear(); }
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position < m_values.size(); }
    // The value at the read position; past the end HInvalidArgumentException.
    const HValue* GetNext() override;

private:
    std::vector<HValue> m_values;
    size_t m_position = 0;
};
