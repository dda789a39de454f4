// HDWordArray: a growable array of unsigned 32-bit numbers, above all object
// ids, with a splitter for id lists written as text.
#pragma once

#include "TXTools/collections/HArray.h"

class HDWordArray : public HArray<uint32_t> {
public:
    // Appends every non-empty piece of text cut at separator that is a whole
    // number in C notation (0x hexadecimal, leading 0 octal, optional sign);
    // other pieces are skipped. Answers how many numbers were appended.
    int32_t Split(const char* text, char separator);
};
