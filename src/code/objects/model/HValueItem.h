// HValueItem: one numbered value of a record, a 32-bit field number and its
// value. Stored as the number (unsigned 32-bit) followed by the value.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HDatabaseBuffer;

class HValueItem {
public:
    HValueItem() = default;
    HValueItem(uint32_t number, const HValue& value) : m_number(number), m_value(value) {}
    HValueItem(const HValueItem&) = delete;
    HValueItem& operator=(const HValueItem&) = delete;

    void Read(HDatabaseBuffer& stream);
    void Write(HDatabaseBuffer& stream) const;

    uint32_t GetNumber() const { return m_number; }
    const HValue& GetValue() const { return m_value; }
    void SetValue(const HValue& value) { m_value = value; }

private:
    uint32_t m_number = 0;
    HValue m_value;
};
