// Names of the page template language: how "$name", a dotted object path or
// a value with a modifier ("$start.Year", "$n.number") becomes a value. Names
// arrive without their "$". Nothing here fails on a name that is not
// defined: it gives the empty value (or null), and the found flag, when
// given, is only ever set, never cleared.
#pragma once

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

class HObject;
class HProperties;

// A token beginning with "$" looked up by LookupValue; any other token is a
// literal (found), parsed like a request parameter text.
HValue GetTokenValue(const char* token, int* found = nullptr);
HValue LookupValue(const char* name, int* found = nullptr);
// An object reached by a dotted path of objects only; null when a step fails.
HObject* FindObject(const char* path, int* found = nullptr);
// A date, time or date-time assembled from the request parameters
// name.Year, .Month, .Day, .Hour, .Minute, .Second, .Decimal and stored
// under the bare name; false when neither name.Year nor name.Hour exists.
// HServerException 10404 for 24 o'clock with a positive minute, second or
// hundredths part.
bool GetDateTimeFromParts(const char* name, HValue& out);
// The same over one parameter list alone, no page variable taking part: the
// request reading composes the dates and times it was sent.
bool GetDateTimeFromParts(HProperties& parameters, const char* name, HValue& out);
// One modifier applied to a value; the empty value when none applies.
HValue ApplyModifier(const HValue& value, const char* modifier, int* found = nullptr);
// Whether a value counts as true in a condition.
bool IsTrueValue(const HValue& value);
// The text of a value as embeds write it (empty for the empty value and
// for objects).
const char* GetValueText(const HValue& value);
