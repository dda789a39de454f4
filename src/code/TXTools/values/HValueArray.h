// HValueArray: a growable array of tagged values; empty places hold the empty
// value, and removing an element releases its text.
#pragma once

#include "TXTools/collections/HArray.h"
#include "TXTools/values/HValue.h"

class HValueArray : public HArray<HValue> {
public:
    // Appends every non-empty piece of text cut at separator, read by
    // HValue::Parse (integers, the ts./da./tm./dt. forms, else texts).
    // Answers how many were appended.
    int32_t Split(const char* text, char separator);
};
