// HStringArray: a growable array of strings. A new element shares the
// buffer of the string stored into it; an element that already owns a buffer
// receives a byte copy.
#pragma once

#include "TXTools/collections/HArray.h"
#include "TXTools/strings/HBasicString.h"

class HStringArray : public HArray<HBasicString<>> {
public:
    using HArray::SetAtGrow;

    // Stores length bytes of text (-1: up to its zero byte) at i, growing the
    // array first when needed; i < 0 throws HInvalidArgumentException.
    void SetAtGrow(int32_t i, const char* text, int32_t length);
    // Appends length bytes of text and answers the new element's index.
    int32_t Append(const char* text, int32_t length);
    // Appends every non-empty piece of text cut at separator; answers how many.
    int32_t Split(const char* text, char separator);
};
