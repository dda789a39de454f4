// FreeTimeEvents: events made from the rows of the logged-in user's last
// free-time search ("FreeTimes" of the draft calendar, four values a row).
// The chosen rows become independent normal events, or the candidates of
// one temporary event that the members later fix (CalendarTemporaryEvents).
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/schedule/CalendarEventCreate.h"

// What to make of the chosen rows.
struct HFreeTimeChoice {
    std::vector<int32_t> rows; // row numbers of "FreeTimes", in order
    bool temporary = false;    // one temporary event, a candidate a row
    bool eachFacility = false; // the rows came from a search facility by facility
};

// One normal event per chosen row, on the row's date from its start to its
// end time, for the entry's members and, unless the row names a facility,
// its facilities; the entry's texts and private flag (its partners,
// company and files are not used). Only the first candidate of a temporary
// set is alerted, and its members get one mail. The request value
// "FirstDate" becomes the first row's date. Answers the first event's id.
// HQVException 14314 without rows, 14302 without the right to add to a
// member's or facility's schedule, HServerException 501 for a row number
// the list does not hold (all before anything is made); the refusals of
// CreateCalendarEvent.
uint32_t AddEventsFromFreeTimes(const HFreeTimeChoice& choice, const HNewEvent& entry);
