// The description of a calendar event in a script argument list, and the
// checks an event must pass before it is indexed. The number of values
// chooses the form: six or more describe a repeating event, three to five a
// one-off event within one day, two a one-off event by its two date-times.
// A value of the wrong kind, or a span that cannot be indexed, throws
// HServerException with the code that names it.
#pragma once

#include <cstdint>

#include "TXTools/values/HDateTime.h"

class HArgs;

struct HEventForm {
    enum Kind { kNone, kRegular, kSpot };

    Kind kind = kNone;
    // A repeating event: period (the end may be none), times of day, kind
    // (-1 for a name that is no kind) and day parameter.
    HDate periodStart = HDate::None();
    HDate periodEnd = HDate::None();
    HTime startTime = HTime::None();
    HTime endTime = HTime::None();
    int32_t type = -1;
    int32_t day = 0;
    // A one-off event.
    HDateTime start = HDateTime::None();
    HDateTime end = HDateTime::None();
};

// The form the number of values chooses; kNone for fewer than two.
HEventForm ReadEventForm(HArgs& args);
// A one-off form only: the one-day form from three values on, the
// date-time form for exactly two, kNone otherwise.
HEventForm ReadSpotForm(HArgs& args);
// Throws unless the form can be indexed (CheckRegularEvent or CheckSpotEvent).
void CheckEventForm(const HEventForm& form);
void CheckRegularEvent(const HDate& periodStart, const HDate& periodEnd, const HTime& startTime, const HTime& endTime,
                       int32_t type, int32_t day);
void CheckSpotEvent(const HDateTime& start, const HDateTime& end);
