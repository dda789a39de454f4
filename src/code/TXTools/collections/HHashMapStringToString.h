// HHashMapStringToString: text keys to strings. A value stored into a new
// entry shares the argument's buffer; one stored over an existing value is
// copied into that value's buffer.
#pragma once

#include "TXTools/collections/HHashMapString.h"

class HHashMapStringToString : public HHashMapString<HBasicString<>> {
public:
    using HHashMapString::SetAt;
    void SetAt(const char* key, const char* value) { (*this)[key].Assign(value, -1); }
    void SetAt(const HBasicString<>& key, const char* value) { (*this)[key].Assign(value, -1); }
};
