// HProperty: a named value, the item of the property lists (request
// parameters and other name/value lists). Stored as the name (string)
// followed by the value.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HNonCopyable.h"

class HDatabaseBuffer;

class HProperty : HNonCopyable<HProperty> {
public:
    HProperty() = default;

    void Read(HDatabaseBuffer& stream);
    void Write(HDatabaseBuffer& stream) const;

    const HBasicString<>& GetName() const { return m_name; }
    void SetName(const char* name) { m_name.Assign(name, -1); }
    const HValue& GetValue() const { return m_value; }
    HValue& GetValue() { return m_value; }

private:
    HBasicString<> m_name;
    HValue m_value;
};
