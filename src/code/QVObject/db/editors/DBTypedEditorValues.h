// Small value helpers of the typed value editors: texts and ids read from
// values, and hidden values that are removed rather than kept empty.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/common/PropertyText.h"
#include "TXTools/values/HValue.h"

class HObject;

// The value's text form; empty for the empty value.
std::string ValueText(const HValue& value);
// A text value, or the empty value for an empty text.
HValue TextValue(const std::string& text);
// An integer, or an integer text, as it is; 0 for anything else.
int32_t IntegerOf(const HValue& value);
// An integer, or an integer text, as an id; 0 for anything else.
uint32_t ValueID(const HValue& value);
// A setting that is present and neither 0 nor empty.
bool IsSwitchOn(const HValue* value);
// The record's hidden value of the field; an empty value removes it.
void StoreHiddenValue(HObject* record, uint32_t fieldID, const HValue& value);
