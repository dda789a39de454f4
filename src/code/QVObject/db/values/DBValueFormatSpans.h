// Time spans (signed 32-bit counts of seconds) and date spans (years *
// 10000 + months * 100 + days) as text, and the rounding of a time span to
// the smallest unit a field shows. The arithmetic runs in 64 bits, so the
// extreme 32-bit values round and print like any other.
//
// Every Format... empties its output first and returns it.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HObject;

// Which units a time span shows, from the field's "UnitDay", "UnitHour",
// "UnitMinute" and "UnitSecond".
struct HTimeSpanUnits {
    bool day;
    bool hour;
    bool minute;
    bool second;
};
HTimeSpanUnits GetTimeSpanUnits(HObject& field);

// Seconds cut to a whole number of the smallest shown unit of minute, hour
// and day (unchanged when seconds are shown); a remainder rounds toward
// plus infinity with up, toward minus infinity without it. A result beyond
// 32 bits stays one unit nearer zero. HServerException 101 when no unit is
// shown.
int32_t RoundTimeSpan(int32_t seconds, const HTimeSpanUnits& units, bool up);
// With the field's units and "RoundUp".
int32_t RoundFieldTimeSpan(int32_t seconds, HObject& field);

// The shown units joined by ':', days as they are, the others at least two
// digits (rounded down toward minus infinity first; 101 as RoundTimeSpan).
HBasicString<>& FormatTimeSpanValue(int32_t seconds, HBasicString<>& out, const HTimeSpanUnits& units);
HBasicString<>& FormatFieldTimeSpan(int32_t seconds, HBasicString<>& out, HObject& field);
// "jp" with the unit words, "en" with d, h, m, s (ASCII case ignored); any
// other language the colon form.
HBasicString<>& FormatTimeSpanDisplay(int32_t seconds, HBasicString<>& out, const char* language,
                                      const HTimeSpanUnits& units);

// years[,months]; with up a day left over counts as a month and a month left
// over, when months are not shown, as a year.
HBasicString<>& FormatDateSpanValue(int32_t span, HBasicString<>& out, bool up, bool years, bool months);
// With the field's "RoundUp", "UnitYear" and "UnitMonth".
HBasicString<>& FormatFieldDateSpan(int32_t span, HBasicString<>& out, HObject& field);
// As FormatDateSpanValue, with the year and month marks of "jp" and "en".
HBasicString<>& FormatDateSpanDisplay(int32_t span, HBasicString<>& out, const char* language, bool up,
                                      bool years, bool months);
