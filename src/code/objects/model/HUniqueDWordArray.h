// HUniqueDWordArray: an in-memory list of distinct 32-bit numbers (mostly
// object ids) that application code fills and page scripts count and walk
// through the value-vector interface. Never stored.
#pragma once

#include <cstdint>

#include "TXTools/collections/HDWordArray.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HUniqueDWordArray : public HObject, public HVector, public HVectorIterator {
public:
    HUniqueDWordArray() = default;

    // Kind 3 answers the vector view; every other kind null.
    void* GetInterface(int kind) override;

    // The vector view's value forms stay callable beside the number forms.
    using HVector::Add;
    using HVector::Contains;
    // 0 when the value is there already; otherwise appends it (1).
    virtual int Add(uint32_t value);
    virtual bool Contains(uint32_t value);
    // Unsigned order, ascending or descending; the walk is not restarted.
    void Sort(bool descending);

    int32_t GetCount() override { return m_values.GetSize(); }
    void RemoveAll() override;
    // From the first value; the walk covers the values there are now.
    HVectorIterator* GetIterator() override;
    int HasNext() override { return m_position < m_iterationCount - 1; }
    // The next value as an integer, in one value object that the next call
    // overwrites. HInvalidArgumentException past the last value.
    const HValue* GetNext() override;

private:
    int32_t m_position = -1;
    HDWordArray m_values;
    int32_t m_iterationCount = 0;
    HValue m_current;
};
