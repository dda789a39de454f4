// CalendarLogic: where the schedule's data lives and how the other schedule
// operations reach it. Everything hangs below the root object of the
// "Calendar" store and below the user's "Personal" object; what is missing
// is created on the way, so a fresh installation needs no set-up step.
// Failures are those of the object lookups: 501 missing, 502 not made.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HPersist;
class HSharedCalendarMap;

// Calendar/"SharedCalendar", the event map of every event.
HSharedCalendarMap* GetSharedCalendarMap();
// The item view of an event found by id alone, or null; the Get form throws
// HServerException 501 instead of answering null.
HObject* FindCalendarEvent(HSharedCalendarMap* map, uint32_t eventId);
HObject* GetCalendarEvent(HSharedCalendarMap* map, uint32_t eventId);
// The item view of the event listed under the date key (a date value).
HObject* FindCalendarItem(HSharedCalendarMap* map, const class HValue& dateKey, uint32_t eventId);
HObject* GetCalendarItem(HSharedCalendarMap* map, const class HValue& dateKey, uint32_t eventId);

// Calendar/"Users": one entry per user, group or facility id.
HObject* GetCalendarUsersMap();
// The entry of an id, made (class "Object", "UID" = id) when missing.
HObject* GetOrCreateUserEntry(HObject* usersMap, uint32_t id);
HObject* GetCalendarUserData(uint32_t id);
// The entry of an id without making one; null when there is none.
HObject* FindCalendarUserEntry(uint32_t id);

// The logged-in user's Personal/"Calendar" (HServerException 10102 for a
// guest) and its personal menu names.
HObject* GetPersonalCalendarObject();
// The logged-in user's Personal/"Draft"/"Calendar", the schedule's working
// lists of the user (10102 for a guest).
HObject* GetDraftCalendarObject();
HObject* GetPersonalEventMenus();
// Calendar/"Events", the system's event menus.
HObject* GetEventMenuList();
// The system's "Groups" collection (501 without one).
HObject* GetGroups();
// Users/<uid>/"Config"/"Ical", the user's public calendar settings, made
// when missing; HServerException 501 when there is no such user.
HObject* GetUserIcalConfig(uint32_t userId);

// Calendar/"EventList", the relation set of every normal event; the
// Get form makes it when missing.
class HCollection* FindEventList();
class HCollection* GetEventList();
// The candidate events of a temporary event that Calendar/"EventList"
// holds, in "TempEvents" order, or with ordered from the highest id down.
std::vector<uint32_t> GetTemporaryEventCandidates(HObject* event, bool ordered);

// Counts the entries of both indexes of the event map again.
void RecountSharedCalendarMap();
