// HHashMapStringToValue: text keys to tagged values, the table behind stored
// objects' properties and ini file sections. A new entry holds the empty value.
#pragma once

#include "TXTools/collections/HHashMapString.h"
#include "TXTools/values/HValue.h"

class HHashMapStringToValue : public HHashMapString<HValue> {
public:
    using HHashMapString::HHashMapString;
};
