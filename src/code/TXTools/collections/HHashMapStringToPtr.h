// HHashMapStringToPtr: text keys to untyped pointers that the map does not
// own; removing an entry frees only its key and answers the pointer it held.
#pragma once

#include "TXTools/collections/HHashMapString.h"

class HHashMapStringToPtr : public HHashMapString<void*> {
public:
    using HHashMapString::HHashMapString;
};
