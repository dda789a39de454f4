// The calendar arithmetic of calculated fields: seconds added to or taken
// from dates, times and date-times, the distance between two of them, date
// spans ("years,months,days") moved forward and back, and the years and
// months between two moments. Everything counts on the proleptic Gregorian
// calendar without time zones, so a day is always 86400 seconds and every
// year of a 16-bit date computes like any other.
//
// Each operation answers false where the calculation has no result (an
// invalid input, a date span text that does not read, a result outside the
// dates or the 32-bit seconds the values can hold); its output is then
// left alone.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HObject;

// Whole days of s are added; the seconds left over are dropped when adding
// and count as one more day back when subtracting, so one hour before a date
// is the day before.
bool AddSecondsToDate(const HDate& date, int32_t seconds, HDate& out);
bool SubtractSecondsFromDate(const HDate& date, int32_t seconds, HDate& out);
// The date rolls over with the time of day; hundredths become 0.
bool AddSecondsToDateTime(const HDateTime& dateTime, int32_t seconds, HDateTime& out);
bool SubtractSecondsFromDateTime(const HDateTime& dateTime, int32_t seconds, HDateTime& out);
// Wraps past midnight (24:00:00 counts as the next day's 0:00:00).
bool AddSecondsToTime(const HTime& time, int32_t seconds, HTime& out);
bool SubtractSecondsFromTime(const HTime& time, int32_t seconds, HTime& out);

// a minus b in seconds, hundredths ignored; a date counts as its 0:00:00.
bool DiffDateTimes(const HDateTime& a, const HDateTime& b, int32_t& seconds);
bool DiffDates(const HDate& a, const HDate& b, int32_t& seconds);
bool DiffDateAndDateTime(const HDate& a, const HDateTime& b, int32_t& seconds);
bool DiffDateTimeAndDate(const HDateTime& a, const HDate& b, int32_t& seconds);
bool DiffTimes(const HTime& a, const HTime& b, int32_t& seconds);
bool AddSpans(int32_t a, int32_t b, int32_t& seconds);
bool SubtractSpans(int32_t a, int32_t b, int32_t& seconds);

// "y,m,d": the years first, then m months to the same day (cut to the
// length of the month reached), then d days; a negative month or day count
// moves nothing. Adding stops at 32767-12-31, subtracting at 0000-01-01.
bool AddDateSpanToDate(const HDate& date, const char* span, HDate& out);
bool SubtractDateSpanFromDate(const HDate& date, const char* span, HDate& out);
// The same with the years, months and days given as numbers.
bool AddDateSpanToDate(const HDate& date, const int64_t (&span)[3], HDate& out);
bool SubtractDateSpanFromDate(const HDate& date, const int64_t (&span)[3], HDate& out);
// The date part as above, the time of day kept.
bool AddDateSpanToDateTime(const HDateTime& dateTime, const char* span, HDateTime& out);
bool SubtractDateSpanFromDateTime(const HDateTime& dateTime, const char* span, HDateTime& out);

// Whole months from earlier to later (a start at exactly 0:00:00 counts its
// own day, and a later date on the last day of its month completes a
// month), with round-up taking a part month as a whole one. The answer is
// years * 10000 + months * 100 with months, else years * 10000, where
// round-up also takes a part year as a whole one. later must not be
// earlier than earlier.
int32_t DiffYearsMonths(const HDateTime& later, const HDateTime& earlier, bool roundUp, bool months);
// a minus b as a CurTimeCalc field shows it: with its "UnitYear" or
// "UnitMonth" the signed DiffYearsMonths (its "RoundUp" rounding toward plus
// infinity, without it toward minus infinity); otherwise the seconds,
// rounded by the field's time-span units (HServerException 101 when it
// shows none).
bool DiffWithUnits(HObject& field, const HDateTime& a, const HDateTime& b, int32_t& out);
// The field's "UnitYear" or "UnitMonth" is set: its distances are date
// spans rather than seconds.
bool HasYearMonthUnit(HObject& field);

// "%ld,%ld,%ld".
HBasicString<>& FormatNumberTriple(int64_t a, int64_t b, int64_t c, HBasicString<>& out);
// The parts before, between and after the first two commas, each read as a
// decimal integer from its start (an optional sign, then digits; none read
// as 0; held at the 64-bit limits). False for an empty text or one with
// fewer than two commas.
bool ParseNumberTriple(const char* text, int64_t numbers[3]);
