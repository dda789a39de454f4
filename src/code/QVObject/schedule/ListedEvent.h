// ListedEvent: what the operations on an existing event read from the item
// view of its date key. The event map shows every entry through one shared
// view that the next lookup refills, so the dates and the rule are copied
// out at once and the stored event is held by its own pointer.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/schedule/CalendarEventCreate.h"
#include "TXTools/values/HDateTime.h"

class HObject;
class HSharedCalendarMap;
class HValue;

struct HListedEvent {
    HObject* event = nullptr; // null when it does not load
    bool regular = false;
    // A one-off entry's start and end; only the times for a series.
    HDateTime start = HDateTime::None();
    HDateTime end = HDateTime::None();
    HDate seriesFirst = HDate::None();
    HDate seriesLast = HDate::None(); // none: endless
    int32_t kind = -1;
    int32_t day = 0;

    // The stored event; HServerException 101 without one.
    HObject* Stored() const;
};

// The event listed under the date key; HServerException 501 when there is
// no such entry.
HListedEvent ReadListedEvent(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId);

// "MTime", "MID", "Modifier" of the request, and "Version" := "MTime".
void StampModification(HObject* event);
// A company id above 0 is stored as "CompanyID"; others remove it.
void SetEventCompany(HObject* event, int32_t companyId);
// The stored menu form of the event: its menu type ("dd" when empty), its
// colour, a comma and its name.
std::string FormatEventMenu(HObject* event);
// The event's texts, members, partners (one per line), private flag and
// company, as a new event made from it takes them.
HNewEvent CopyEventEntry(HObject* event);
