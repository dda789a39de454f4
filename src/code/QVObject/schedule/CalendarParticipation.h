// CalendarParticipation: the logged-in user joins an existing event, for
// all its dates or, for a series, for one date or the dates from one date
// on, which splits the series as a change would. Joining needs the right to
// change the event (14303) and leaves an event the user already belongs to
// as it is.
#pragma once

#include <cstdint>

class HDate;
class HValue;

// The event's id.
uint32_t ParticipateEvent(const HValue& dateKey, uint32_t eventId);
// The id of the event the user now belongs to (a new split-off event for
// "this" and "after").
uint32_t ParticipateRepeatingEvent(const HValue& dateKey, uint32_t eventId, const char* splitMode);
// The participation page asks first; the operations above check the rights.
int CanParticipate(const HDate& date, uint32_t eventId);
