// Schedule events in mail: the vCalendar text of a schedule event, which a
// new mail carries as the draft file "schedule.vcs", and the query of the
// schedule's entry page that enters an event read from the vCalendar part
// of a received mail. Only events the acting user may read leave the
// schedule this way.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HValue;
class MailVCalendar;

// The vCalendar text of the event listed under dateKey (a date value), made
// for userID (its "UID"); the writer's result. HServerException 10102 for a
// guest and 501 when no such event is listed; HQVException 10103 when the
// acting user may not read the event, 14309 when it has no members.
int MakeEventVCalendar(uint32_t userID, uint32_t eventID, const HValue& dateKey, HBasicString<0, char>& out);

// "id=<user>&gid=<group>&date=da.<start>&bdate=da.<today>&RP=<0|1>&bn=<0|1>"
// for the opened and parsed vCalendar: the acting user, the id of the
// user's relation "Group" (0 without one), the event's start date, today's
// local date, the repeat and the banner flag. False, out untouched,
// without a login user or without a valid start date.
bool MakeVCalEntryQuery(const MailVCalendar& calendar, HBasicString<>& out);
