// HPropertyMap: a stored object's properties, name to value, ASCII
// case-insensitive, in the order the names were first entered. Stored as a
// signed 32-bit count followed by (name, value) pairs; a name read twice
// keeps the later value.
#pragma once

#include <cstdint>

#include "TXTools/collections/HHashMapStringToValue.h"
#include "objects/model/HNonCopyable.h"

class HDatabaseBuffer;

class HPropertyMap : HNonCopyable<HPropertyMap> {
public:
    using Position = HHashMapStringToValue::Node*;

    HPropertyMap();

    HValue* Find(const char* name) const
    {
        Position position = m_values.FindNode(name);
        return position ? &position->value : nullptr;
    }
    // The value slot of the name, made empty when absent.
    HValue& operator[](const char* name);
    // The same; a new entry's name shares the argument's buffer.
    HValue& operator[](const HBasicString<>& name);
    // True when a property of that name existed.
    bool Remove(const char* name) { return m_values.RemoveKey(name) != 0; }
    void RemoveAll() { m_values.RemoveAll(); }
    int32_t GetCount() const { return m_values.GetCount(); }
    Position GetStartPosition() const { return m_values.GetStartPosition(); }

    void Read(HDatabaseBuffer& stream);
    void Write(HDatabaseBuffer& stream) const;

private:
    HHashMapStringToValue m_values;
};
