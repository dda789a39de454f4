// Parsers for dates and times that users type into forms, and the check of
// required fields. The parsers read decimal parts the way the C library does
// (leading blanks and a sign allowed, reading stops at the first non-digit)
// and refuse parts outside their ranges instead of wrapping them.
#pragma once

class HDate;
class HDateTime;
class HTime;

// year "/" month "/" day, year and month not empty. The date is set to the
// none date first; nonzero when the parts form a valid date.
int ParseDate(const char* text, HDate& date);
// hour ":" minute [":" second]; the hour not empty, and the minute not empty
// when a second follows (an empty last part reads as 0). The time is set to
// all bytes 255 first; nonzero for 0:00:00 to 23:59:59 and 24:00:00.
int ParseTime(const char* text, HTime& time);
// A date, one blank, a time; the blank neither first nor last. Nonzero when
// both parse.
int ParseDateTime(const char* text, HDateTime& dateTime);
// HServerException 10204 when the text is empty or only white space (bytes 9
// to 13, the space, the ideographic space); 0 otherwise.
int CheckNotBlank(const char* text);
// HServerException 10204 when the text is not well-formed UTF-8; 0 otherwise.
int CheckUTF8Input(const char* text);
