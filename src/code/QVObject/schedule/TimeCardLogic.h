// The time card of the logged-in user: the day-change hour and switch of the
// installation, stamps, the automatic arrival of a card day's first page,
// and edits of cards. Each change is mirrored into the status files
// (HTimeCardStatusFileManager, HWhereStatusFileManager), which are written
// when the request commits. Operations act on the logged-in user's own
// personal store (an administrator's edit of another user's card aside):
// without a login HServerException 10102.
#pragma once

#include <cstdint>
#include <functional>

#include "TXTools/values/HDateTime.h"

class HObject;
class HValue;

// "DateHour" of the main store's "Quaden": 4 when empty, -1 without "Quaden".
int GetDayStartHour();
// "UseTimeCard" of "Quaden": off only when a non-empty 0.
bool IsTimeCardUsed();
// The logged-in user's personal settings, Personal/"Config", made when missing.
HObject* GetPersonalConfig();
// The logged-in user's Personal/"Calendar"/"TimeCard", made when missing.
HObject* GetMyTimeCardMap();
// The card of the date in the map, made when missing; HServerException 501
// when it cannot be made.
HObject* GetTimeCardOfDate(HObject* map, const HDate& date);

// The logged-in user stamps kind "PIn", "POut", "Out" or "In" (any ASCII
// case) at (date, time) on the card of that moment's card day; 1. Another
// kind changes nothing.
int StampTimeCard(const HDate& date, const char* kind, const HTime& time);
// The automatic arrival of the card day's first page: stamps "PIn" at the
// request time unless the card has one (its status files written at once),
// and closes the previous card day at the last access time when that card
// has an arrival and no leaving. 1 when it stamped, else 0.
int StampTimeCardAtLogin();
// The same, called when the last access lies on an earlier card day.
inline void RecordFirstAccessOfDay()
{
    StampTimeCardAtLogin();
}

// An edit of a user's card of a date: the memo, and the times (those not
// valid are removed) unless a locked time card ("TW") keeps them without
// force. An inconsistent set of times raises HQVException 14401-14407 and
// changes nothing. Another user's card, in that user's own store, only for
// the administrator (else HServerException 10103) from a posted form.
int ModifyTimeCard(uint32_t userId, const HDate& date, const HTime& arrival, const HTime& leaving,
                   const HTime& goingOut, const HTime& back, const char* memo, bool force);

// The time-card state ("Pre", "Come", "Out" or "Quit") of the user at the
// request time, from the status files; when a stamp decides it, its time
// goes into the request value "CardTime" (made by requestValue).
const char* SetRequestCardTime(uint32_t userId, const std::function<HValue&()>& requestValue);

// Queues the removal of the user's time-card and presence status folders
// (when the user's data is deleted); they go when the request commits.
void RemoveUserStatusFiles(uint32_t userId);

// The request's moment as a local date-time.
HDateTime GetRequestDateTime();
