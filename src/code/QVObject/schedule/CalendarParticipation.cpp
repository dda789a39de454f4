// Joining events (see CalendarParticipation.h).
#include "QVObject/schedule/CalendarParticipation.h"

#include <algorithm>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ListedEvent.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/calendar/RegularKinds.h"

namespace {

// Adds the logged-in user to an event's "Users" vector, either on the stored event itself or on a
// copied entry that SplitSeries uses for part of a series. Both paths read the event through
// ReadListedEvent, return its id early for a user who already belongs to it, and check the change
// right before anything is written. A whole-series request, or an event that is not regular,
// passes from ParticipateRepeatingEvent to ParticipateEvent.
bool IsMember(HObject* event, uint32_t user)
{
    const HIdList users = GetEventUserIds(event);
    return user != 0 && std::find(users.begin(), users.end(), user) != users.end();
}

} // namespace

uint32_t ParticipateEvent(const HValue& dateKey, uint32_t eventId)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HListedEvent listed = ReadListedEvent(map, dateKey, eventId);
    HObject* event = listed.Stored();
    const uint32_t user = LoginUserID();
    if (IsMember(event, user))
        return eventId;
    // Taken before the user is added, because both the rights check and the alert below work with
    // the members as they were.
    const HIdList previous = GetEventUserIds(event);
    CheckMembersChangeAccess(event, previous, GetEventFacilityIds(event));
    HObject* users = GetChildObject(event, "Users", IFACE_VECTOR, "Items");
    InterfaceOf<HVector>(users)->Add(HValue().SetInt(static_cast<int32_t>(user)));
    StampModification(event);
    if (const auto alert = GetEventChangeHooks().alertModify) {
        HArgs dates;
        MakeSpanDates(dates, listed.start, listed.end);
        alert(map, eventId, dates, previous, true);
    }
    return eventId;
}

uint32_t ParticipateRepeatingEvent(const HValue& dateKey, uint32_t eventId, const char* splitMode)
{
    const HSplitMode mode = ParseSplitMode(splitMode);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HListedEvent listed = ReadListedEvent(map, dateKey, eventId);
    if (mode == SPLIT_WHOLE_SERIES || !listed.regular)
        return ParticipateEvent(dateKey, eventId);
    HObject* event = listed.Stored();
    const uint32_t user = LoginUserID();
    if (IsMember(event, user))
        return eventId;
    CheckMembersChangeAccess(event, GetEventUserIds(event), GetEventFacilityIds(event));
    StampModification(event);
    HNewEvent entry = CopyEventEntry(event);
    // The user is added to the copied entry only, so the stored event's own "Users" vector is not
    // extended here.
    entry.users.push_back(user);
    const HDate date = *dateKey.GetDate();
    HArgs dates;
    // For a single date, a series held from 10:00 to 11:00 and joined on 5 March gives the span 5
    // March 10:00 to 5 March 11:00. Otherwise the new series keeps the last date, kind and times,
    // and only its start moves.
    if (mode == SPLIT_THIS_DATE)
        MakeSpanDates(dates, HDateTime{date, listed.start.time}, HDateTime{date, listed.end.time});
    else
        MakeSeriesDates(dates, SeriesStartFrom(date, listed.kind, listed.seriesFirst), listed.seriesLast,
                        RegularTypeName(listed.kind), listed.day, listed.start.time, listed.end.time);
    return SplitSeries(map, dateKey, eventId, event, mode, dates, entry);
}

int CanParticipate(const HDate&, uint32_t)
{
    return 1;
}
