// The Date header of received mail as a 32-bit time stamp. Mail dates come
// in many hand-made forms, so the parser is lenient where mail software
// differs (weekday, two-digit years, missing seconds, zone names) and strict
// on the fields' ranges and on the calendar. The zone names are the old
// abbreviations that Japanese and American mail software wrote.
#pragma once

#include <cstdint>
#include <ctime>

#include "TXTools/strings/HBasicString.h"

struct MailTimeZone {
    int32_t offset;  // minutes east of UTC
    char name[16];
};

class MailTimeZoneList {
public:
    // Offset of a zone name (ASCII case ignored); 0 for an empty or unknown
    // name, UTC and Z.
    static int FindOffset(const char* name);
};

// Parses a Date header value (consumed by the parse); true with *out set
// when accepted. Without a zone the time is the server's local standard time.
bool ParseMailDate(time_t* out, HBasicString<>& text);

// 1 to 12 for "Jan" ... "Dec" (ASCII case ignored), else 0.
int ParseMonthName(const HBasicString<>& text);

// False when text holds no c; else the decimal number (atol rules) of the
// text before the first c, and text loses that prefix, the c and then its
// leading ASCII white space.
bool TakeNumberBefore(HBasicString<>& text, char c, long* n);
bool TakeTextBefore(HBasicString<>& text, char c, HBasicString<>& out);

// The server's standard (not daylight-saving) offset from UTC in seconds
// east, as the C library reports it for TZ.
long GetStandardOffsetSeconds();

// Appends "TZ:+hh:mm\r\n" (or "-hh:mm") with the server's standard offset,
// as vCard and vCalendar texts carry it.
void AppendTimeZoneLine(HBasicString<0, char>& out);
