// The strict readers of what users type for numbers, dates, times,
// date-times, time spans and date spans. Nothing is trimmed or guessed: a
// text either has the one accepted form or is refused. Number parts are read
// without wrapping, so a part too large for its field is refused rather than
// cut to a smaller number.
//
// Each returns true or false and never throws, except ParseDateTimeValue
// when asked to. A date, time or date-time output is set to its none form
// first and keeps it on false; an integer or value output is written only
// on true.
#pragma once

#include <cstdint>

class HDate;
class HDateTime;
class HTime;
class HValue;

// An optional '-', then "0" or digits without a leading zero, then, only
// when decimals > 0, a '.' and one to decimals digits; also ".5" when
// decimals > 0. Refused besides: "-0", more than 15 digits in all.
bool ParseNumberText(const char* text, int length, int decimals, double& out);
// Integers and reals as they are, texts through ParseNumberText.
bool GetValueAsDouble(const HValue& value, int decimals, double& out);

// year/month/day, digits only, forming a valid date.
bool ParseDateString(const char* text, HDate& out);
// hour:minute or hour:minute:second (an empty second reads as 0), hour
// below 24, minute and second below 60. hasSeconds tells whether a second
// part was written.
bool ParseTimeString(const char* text, HTime& out, int* hasSeconds = nullptr);
// A date, one blank, a time; leading white space before a full date and
// time is skipped. A date alone when the time is not required.
bool ParseDateTimeString(const char* text, HDateTime& out, bool timeRequired, int* hasSeconds = nullptr);
// One to four ':'-separated digit groups, the last counting seconds, then
// minutes, hours, days; false when the total does not fit 32 bits.
bool ParseTimeSpanString(const char* text, int32_t& seconds);
bool ParseTimeSpanValue(const char* text, HValue& out);
// years, or years ',' months, as years * 10000 + months * 100; false when
// that does not fit 32 bits.
bool ParseDateSpanString(const char* text, int32_t& span);
bool ParseDateSpanValue(const char* text, HValue& out);
// By field type 8 (date), 9 (time) or 10 (date and time, time required);
// an empty text gives the empty value. On failure, with throwOnError, an
// HServerException 10401, 10404 or 10415 (101 for another type).
bool ParseDateTimeValue(const char* text, int fieldType, HValue& out, bool throwOnError);

// The local time stamp of a valid date and time, or of the date's 0:00 when
// only the date is valid; false when neither, or outside 1970-2037.
bool DateTimeToTimeT(const HDateTime& dateTime, int32_t& out);
