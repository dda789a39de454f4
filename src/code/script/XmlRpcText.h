// Text helpers of the XML-RPC and SOAP data: the four XML special characters
// escaped and unescaped, and ISO 8601 date-times read (request parameters)
// and written (response texts, always in UTC with "Z").
#pragma once

#include <ctime>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

// "&", '"', ">" and "<" as references, in place.
void XmlEscape(HBasicString<>& text);
// "&lt;", "&gt;", "&quot;" and "&amp;" decoded once, in place; other
// references stay.
void XmlUnescape(HBasicString<>& text);

// Reads "YYYY-MM-DD" or "YYYYMMDD", optionally followed by "T" and a time
// ("hh:mm", "hh:mm:ss", "hh:mm.f", "hhmm", "hhmmss", ...) and a zone ("Z",
// "+hh", "-hhmm", "+hh:mm"). fields gets the date and time as written
// (tm_year and tm_mon as in the text); -1 when the text is not such a
// date-time, 0 without a zone (local time), 1 with one (zone offsets set).
int ParseIso8601(const char* text, std::tm& fields, int& zoneHours, int& zoneMinutes);
// 1 with the time stamp it names (local time when no zone is given), or 0.
int Iso8601ToTimeT(const char* text, time_t& stamp);
// 1 with "YYYY-MM-DDThh:mm:ssZ" for the local date and time the value holds
// (a text value is read as a value text form first); 0 leaves out unchanged.
int FormatIso8601(const HValue& value, HBasicString<>& out);
