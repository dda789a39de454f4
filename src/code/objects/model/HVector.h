// HVector and HVectorIterator: the value-vector interface (kind 3) through
// which scripts and application code read and change a list of values by
// position, and walk it. Neither has data; every operation but GetIterator
// has a soft default, so a vector overrides only what it supports.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

class HVectorIterator {
public:
    virtual int HasNext() { return 0; }
    // The current value; moves on. Never null.
    virtual const HValue* GetNext() { return &HValue::GetNullValue(); }

protected:
    ~HVectorIterator() = default;
};

class HVector {
public:
    static constexpr int kInterfaceKind = IFACE_VECTOR;

    virtual int32_t GetCount() { return 0; }
    virtual int IsEmpty() { return GetCount() <= 0; }
    // Int results are nonzero when done.
    virtual int InsertAt(int32_t, const HValue&) { return 0; }
    virtual int Add(const HValue&) { return 0; }
    virtual int SetAt(int32_t, const HValue&) { return 0; }
    virtual int RemoveAt(int32_t) { return 0; }
    // Removes every element equal to the value.
    virtual void RemoveEqual(const HValue&) {}
    virtual void RemoveAll() {}
    virtual int Contains(const HValue&) { return 0; }
    // The 0-based index of the first equal element, or -1.
    virtual int32_t IndexOf(const HValue&) { return -1; }
    // Never null: outside the vector, the shared null value.
    virtual const HValue* GetAt(int32_t) { return &HValue::GetNullValue(); }
    virtual const HValue* GetItem(int32_t index) { return GetAt(index); }
    // Restarts the walk at the first element.
    virtual HVectorIterator* GetIterator() = 0;

protected:
    ~HVector() = default;
};
