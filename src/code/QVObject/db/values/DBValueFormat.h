// The text forms of stored field values: numbers with their rounding and
// display styles, dates, times, multi-item selections, line breaks, and the
// comparison of two values of one field. The time-span and date-span forms
// are in DBValueFormatSpans.h, the parsers back into values in
// DBValueParse.h. Field settings ("Decimal", "Type", "Second" ...) are read
// by name from the field definition, so any object with those properties
// serves; a missing one reads as 0 or empty.
//
// Every Format... empties its output first and returns it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "TXTools/strings/HBasicString.h"

class HDate;
class HDateTime;
class HObject;
class HTime;
class HValue;

using HOptionTexts = std::vector<HBasicString<>>;

// Integers and texts as their text, reals with "%.*f" at the precision (a
// negative one counts as 0); any other kind of value gives the empty text.
HBasicString<>& FormatNumberValue(const HValue& value, int precision, HBasicString<>& out);
// FormatNumberValue, then commas when asked, then the minus style
// ("Parentheses", "Triangle1", "Triangle2", ASCII case ignored; any other
// style, or none, keeps the '-').
HBasicString<>& FormatNumberDisplay(const HValue& value, int precision, bool commas, const HValue& minusStyle,
                                    HBasicString<>& out);
// A comma every three digits of the run of digits that ends the integer part
// (the text up to its last '.'); a sign or other text before it stays as is.
void InsertThousandsSeparators(HBasicString<>& text);
HBasicString<>& FormatIntegerWithCommas(int64_t number, HBasicString<>& out);

// year/month/day without zero fill.
HBasicString<>& FormatDateValue(const HDate& date, HBasicString<>& out);
// year/month/day hour:minute[:second], minute and second two digits.
HBasicString<>& FormatDateTimeValue(const HDateTime& dateTime, HBasicString<>& out, bool seconds);
// With the field's "Second".
HBasicString<>& FormatFieldDateTime(const HDateTime& dateTime, HBasicString<>& out, HObject& field);
// The request's own date and time (the system object's request time in
// local time), so every text of one request shows the same moment.
HBasicString<>& FormatRequestDateTime(HBasicString<>& out, bool seconds);
// hour:minute[:second], the hour not padded.
HBasicString<>& FormatTimeValue(const HTime& time, HBasicString<>& out, bool seconds);
HBasicString<>& FormatFieldTime(const HTime& time, HBasicString<>& out, HObject& field);

// The field's "Options" texts in their order (the child "Options" list),
// then OrderSelectItems.
HBasicString<>& FormatSelectValue(const char* value, HObject& field, HBasicString<>& out, bool unique);
HOptionTexts GetOptionTexts(HObject& field);
// The ','-separated items of a stored selection, empty ones dropped.
std::vector<std::string_view> SplitSelectItems(std::string_view value);
// The ','-separated items of value (empty ones dropped): first one item for
// each option in option order, then the items no option took, as stored.
// With unique, an item equal to one already written is left out of the rest.
HBasicString<>& OrderSelectItems(const char* value, const HOptionTexts& options, HBasicString<>& out,
                                 bool unique);

// Rounds at decimals with the C runtime's "%.*f" (a negative count is 0).
// Down truncates toward zero the text printed at 11 decimals, so that a
// binary near miss such as 0.28999999999999998 stays 0.29.
double RoundToDecimals(double number, int decimals, bool down);
// At the field's "Decimal"; down only for a Calc field whose calculator (its
// child "Calc") has a non-empty "RoundDown".
double RoundFieldNumber(double number, HObject& field);

// -1, 0 or 1 by the type of fieldA: texts by bytes (Text after
// NormalizeToCRLF), Number and Calc as reals, each rounded by its own field
// unless exact, every other type in the value order. An empty value sorts
// first.
int CompareFieldValues(const HValue& a, HObject& fieldA, const HValue& b, HObject& fieldB, bool exact);

// Every LF that lacks a CR before it gets one.
HBasicString<>& NormalizeToCRLF(const char* text, HBasicString<>& out);
// "\r\n", then every other CR and LF, becomes one blank.
HBasicString<>& FlattenLineBreaks(const char* text, HBasicString<>& out);
