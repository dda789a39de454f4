// The logged-in user's read times of schedule events and the lookups of
// their notification items: when the user last read an event ("EventReadTimes"
// of the personal calendar), when they last opened a notification item
// ("Read"), the older notification items of their calendar entry
// ("NotifyEvents") and the entries of their follow list ("FollowNotifyEvents").
// Everything works on the logged-in user's own data; lookups create nothing.
#pragma once

#include <cstdint>

class HObject;
class HValue;

// Records now as the user's read time of the event, and of the other
// candidates of a temporary event found on the date; nothing for a guest.
void SetEventReadTime(const HValue& date, uint32_t eventId);
// The user's read times (event id -> time stamp), or null.
HObject* GetEventReadTimes();
// The stored time stamp, or the shared empty value.
const HValue* GetEventReadTime(uint32_t eventId);
// Drops the user's read time of the event.
void RemoveEventReadTime(uint32_t eventId);

// Records now as the user's last access to the notification item.
void RecordAccessTime(uint32_t objectId);
// Marks the first of the user's notification items of the event read; its
// id, or 0. The Mark... form creates the list when missing; the other does
// nothing without a non-empty list.
uint32_t MarkNotifyEventRead(uint32_t eventId);
void MarkEventNotifyItemRead(uint32_t eventId);
// The id of the user's notification item of the event on the date; 0 for
// none, an invalid date or event id 0.
uint32_t FindNotifyEventID(const HValue& date, uint32_t eventId);
// The id of the user's follow-list entry of the event that shows a comment
// or the date; 0 for none.
uint32_t FindFollowNotifyID(const HValue& date, uint32_t eventId);
// The first listed follow-list entry of the event (on the date when
// byDate); null for none.
HObject* FindFollowNotifyEntry(uint32_t eventId, const HValue& date, bool byDate);
// Hides the entry from the follow list until the next alert about it.
void SetFollowNotifySkip(HObject* entry);
// The user's follow-list entries in use, or null.
HObject* FindFollowNotifyEvents();
