// DBNumbering: the text of a Numbering field. Its number comes from the
// field's own counter "NextNumber" (or a number typed by hand, kept as the
// record's hidden value), is padded to "ZeroSuppress" digits between
// "Prefix" and "Suffix", and the date tokens of those texts take the date
// the record was made. The counter is read and raised within the request
// that holds the database store's write lock, so two requests never take
// one number.
#pragma once

#include <cstdint>
#include <string>

class HObject;
class HProperties;

// The highest number a Numbering field gives out.
constexpr int32_t kHighestNumberingValue = 999999999;

// Replaces "%YYYY%", "%YY%", "%MM%", "%M%", "%DD%" and "%D%", in this
// order, with the parts of the local date of the time stamp.
std::string ExpandDateTokens(const char* text, int32_t time);

// With next, the field's "NextNumber" (raised by one afterwards); else the
// record's hidden value, and nothing is done when that is 0 or missing.
// The record's value becomes the text and its hidden value the number.
// HQVException 13728 above kHighestNumberingValue, with nothing changed.
void AssignNumberingValue(HObject* record, HObject* field, bool next);

// Manual numbering: a non-zero "EditMode<field id>" puts the number typed
// into "<field id>" into the hidden value and empties the record's value;
// otherwise the hidden value is emptied and the typed text becomes the value.
void SetEditModeValueFromRequest(HObject* record, HObject* field, const HProperties& parameters);
