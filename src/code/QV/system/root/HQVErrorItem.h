// HQVErrorItem: one entry of the page error list, a line number, an error
// code and a label that templates read and write by name.
#pragma once

#include <cstdint>

#include "objects/model/HObject.h"

class HQVErrorItem : public HObject {
public:
    // "Line" and "Code" the integer, "Label" the text, any letter case;
    // other names the shared null value.
    const HValue* GetProperty(const char* name) override;
    // "Line" and "Code" take the value's integer, "Label" its text; other
    // names are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    using HObject::SetProperty;

private:
    int32_t m_line = 0;
    int32_t m_code = 0;
    HBasicString<> m_label;
    HValue m_result;
};
