// Notes on this folder (QVObject/schedule):
//
// What this folder holds: events, facilities, conflicts, layout, free time,
// menus and settings, marks, phone memos, presence board, time card and last
// access, iCalendar, schedule mails, alerts, comments, follow list, CSV rows,
// and the binding of the schedule's own hooks, the banner list with its
// packed lines (`HBannerCalendarCollection`) and the search list of a date
// range with the company rule (`HCalendarSearchCollection`).
//
// Phone memos are forwarded by mail through the system mail account (with its
// POP login first where the settings ask for one) or, where that way is
// closed and the "Mail" module is on, through the recipient's default mail
// account (one that signs in through a provider's OAuth sends nothing). The
// facility search takes a search text or a query's conditions (an item
// condition judges the facility's "Items" record). Notification mails go out
// through the system mail account ("MailConfig" of the system's "Config") as
// blind copies; comments live in comment threads in the numbered message
// files, with mentions and attached draft files; alerts about entries,
// changes, deletions, fixes and comments are written as the members' queue
// files when the request commits, and the member's own next processing of the
// queue turns them into the follow list. A removed or purged event takes its
// attachments, comment thread, report link and read times with it; the report
// loses its event mark. Events take the logged-in user's draft files (only
// that user's, checked before anything changes); the iCalendar export reads
// UNTIL in the zone its DTSTART names and ends series of the weekday kinds at
// 2037-12-31, where the calendar's own dates end; the holiday download
// replaces file/Calendar/Holiday only with a complete answer from the
// resource address "Calendar.HolidayDataURL" (none is shipped, so it fails
// until one is set).
//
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
// The same map, or null while no event has made it: a reader that may not
// write the calendar store makes nothing.
HSharedCalendarMap* FindSharedCalendarMap();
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
// The entries of both indexes walked from their start, without storing the
// count; both cursors are left on their first entries.
int32_t CountSharedCalendarEntries();
