// CalendarTemporaryEvents: the sets of candidate events of a temporary
// event (one normal event per proposed date, each listing the whole set in
// "TempEvents"). Fixing one candidate makes it an ordinary event and deletes
// the others; a change of texts goes to every candidate; candidates can be
// withdrawn one by one or all. Ids that no longer resolve in the event list
// are passed over. Every operation checks the rights on every candidate it
// touches before it changes anything.
#pragma once

#include <cstdint>

#include "QVObject/schedule/CalendarEventCreate.h"

class HDate;
class HValue;

// The chosen candidate is addressed by its own "Date"; the page's date is
// not needed. HServerException 501 without the event list or the chosen
// event in it;
// HQVException 14317 when the chosen event is not temporary. 1.
int DetermineTemporaryEvent(const HDate& date, uint32_t chosenId, bool notify);
// Sets the texts, private flag, partners (when given) and company of every
// candidate; the entry's members are not used. The event's id.
uint32_t ModifyTemporaryEvent(const HValue& dateKey, uint32_t eventId, const HNewEvent& entry);
// which is "all" (ASCII case ignored) or the decimal id of a candidate of
// the set. 1.
int RemoveTemporaryEventCandidates(const HValue& dateKey, uint32_t eventId, const char* which);
