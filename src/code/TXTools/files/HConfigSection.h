// One section of an ini file: its name and an ordered map from key to typed
// value. Keys compare byte for byte and keep the order in which they were
// first read or set, which is the order in which the file is written.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/collections/HHashMapStringToValue.h"

class HConfigSection : public HHashMapStringToValue {
public:
    explicit HConfigSection(const char* name) : m_name(name) {}

    const HBasicString<>& GetName() const { return m_name; }

private:
    HBasicString<> m_name;
};
