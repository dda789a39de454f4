// CalendarEventRemove: deleting schedule events, whole or some dates of a
// series, and the repairs that go with it (dangling index entries, the
// user's read times). An event leaves with what hangs on it: attachments,
// comment thread, report link and split family. Every deletion checks the
// logged-in user's delete right (14304) before anything changes.
#pragma once

#include <cstdint>

class HDate;
class HObject;
class HSharedCalendarMap;
class HValue;

// 1 when the event listed under the date key was removed; 0 when there is
// no such event (a dangling index entry of that key and id is dropped).
int RemoveEvent(const HValue& dateKey, uint32_t eventId, bool notify);
// Split mode "this" excludes the date, "after" ends the series before it,
// any other text (and any mode for a one-off event) removes the whole
// event. 1, or HServerException 501 when the date key lists no such event.
int RemoveRepeatingEventDates(const HValue& dateKey, uint32_t eventId, const char* splitMode, bool notify);
// Drops the index entries of the date whose events no longer load (all of
// them with id 0); false when the date is not valid.
bool CleanEventEntries(const HDate& date, uint32_t eventId);
// Removes the event's (and its fellow candidates') entries from the
// logged-in user's read times; 0 when the user has none.
int RemoveEventReadTimes(const HValue& dateKey, uint32_t eventId);

// What goes with an event before its entry is deleted: its attachment files
// (queued), the report's link, its comment thread and its split family.
void ReleaseEventData(HObject* event, uint32_t eventId);
