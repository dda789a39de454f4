// HUniqueDWordMap: an in-memory map from distinct 32-bit keys to values that
// remembers the order in which keys were added. Page scripts walk it through
// the collection interface: each step answers the map itself, whose "Key"
// and "Value" are then those of the current entry. Never stored.
#pragma once

#include <cstdint>
#include <map>

#include "TXTools/collections/HDWordArray.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HUniqueDWordMap : public HObject, public HCollection, public HIterator {
public:
    HUniqueDWordMap();

    // Kind 5 answers the collection view; every other kind null.
    void* GetInterface(int kind) override;
    // "Key" and "Value" (any letter case) of the current entry, in values
    // that the next call overwrites; the shared null value for other names
    // and outside the walk (which also empties both).
    const HValue* GetProperty(const char* name) override;

    // The collection view's object form stays callable beside the keyed one.
    using HCollection::Add;
    // 0 when the key is there already; otherwise stores a copy of the value
    // under it (1).
    virtual int Add(uint32_t key, const HValue& value);

    int32_t GetCount() override { return m_order.GetSize(); }
    void RemoveAll() override;
    int ContainsID(uint32_t key) override { return m_values.count(key) != 0; }
    // From the first key added.
    HIterator* GetIterator() override;
    int HasNext() override { return m_position < m_order.GetSize() - 1; }
    // Moves to the next entry and answers the map itself.
    HObject* GetNext() override;

private:
    int32_t m_position = -1;
    HValue m_currentKey;
    HValue m_currentValue;
    std::map<uint32_t, HValue> m_values;
    HDWordArray m_order;
};
