// The short time text of a calendar event as a day view shows it: its start
// time, and with the end flag its end, with month/day where start or end lie
// on another day than the one shown. At most 15 characters.
#pragma once

#include <cstddef>

class HDate;
class HDateTime;

constexpr size_t kEventTimeTextSize = 16;

// Writes the text into out (kEventTimeTextSize bytes) for an event from
// start to end shown on day. The start must have a valid time.
void FormatEventTime(char* out, const HDateTime& start, const HDateTime& end, const HDate& day, bool withEnd);
