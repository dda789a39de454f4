// Deleting schedule events (see CalendarEventRemove.h).
#include "QVObject/schedule/CalendarEventRemove.h"

#include <vector>

#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ListedEvent.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

HValue DateKey(const HDate& date)
{
    return HValue().SetDate(date);
}

// The entries covering the date whose event does not load.
template <class Index>
void CollectDangling(Index& index, HDatabase* store, const HDate& date, std::vector<uint32_t>& ids)
{
    auto* root = index.GetCalendarRoot();
    if (!root)
        return;
    root->VisitEntries([&](auto* separator) { return separator->SpansDate(date); },
                       [&](auto* item) {
                           if (item->SpansDate(date) && !item->GetObject(store))
                               ids.push_back(item->GetID());
                       });
}

} // namespace

// Call it before the map entry is removed: the files and the report id are read from the event,
// and UnlinkSplitEvents loads it by id. It leaves the entry itself to the caller.
void ReleaseEventData(HObject* event, uint32_t eventId)
{
    const HEventChangeHooks& hooks = GetEventChangeHooks();
    RemoveEventFiles(event);
    const uint32_t reportId = event->GetProperty("ReportID")->GetDWord();
    if (reportId != 0 && hooks.reportLosesEvent)
        hooks.reportLosesEvent(reportId);
    if (hooks.removeFollowThread)
        hooks.removeFollowThread(event);
    UnlinkSplitEvents(eventId);
}

// Answers true, keeping the entry, when the event does not load, since there is then nothing to
// release. Otherwise the event's data and read times go first and false lets the entry be dropped.
bool HSharedCalendarMap::KeepOnPurge(const HValue& date, uint32_t id)
{
    HObject* event = GetStore()->LoadObject(id, nullptr, nullptr);
    if (!event)
        return true;
    ReleaseEventData(event, id);
    RemoveEventReadTimes(date, id);
    return false;
}

// Rights are checked before the alert, and the alert goes out before the release, while members,
// files and links can still be read from the event.
int RemoveEvent(const HValue& dateKey, uint32_t eventId, bool notify)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    if (!FindCalendarItem(map, dateKey, eventId)) {
        // The event is not found, but an index entry for this key and id may remain. Dropping it
        // needs no right, as there is no event to check one against, and the answer stays 0.
        map->Remove(dateKey, eventId);
        return 0;
    }
    HObject* event = ReadListedEvent(map, dateKey, eventId).Stored();
    CheckEventDeleteAccess(event);
    const HEventChangeHooks& hooks = GetEventChangeHooks();
    if (notify && hooks.alertDelete)
        hooks.alertDelete(map, eventId, dateKey);
    ReleaseEventData(event, eventId);
    if (map->Remove(dateKey, eventId) != 1)
        return 0;
    RemoveEventReadTimes(dateKey, eventId);
    return 1;
}

// ReadListedEvent comes first, so a key that lists no such event ends in an exception before any
// mode is handled. For part of a series the event itself stays, is stamped as modified and loses
// its report link.
int RemoveRepeatingEventDates(const HValue& dateKey, uint32_t eventId, const char* splitMode, bool notify)
{
    const HSplitMode mode = ParseSplitMode(splitMode);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HListedEvent listed = ReadListedEvent(map, dateKey, eventId);
    // A one-off event has no other dates: "this" and "after" take it whole
    // rather than report a removal that did not happen.
    if (mode == SPLIT_WHOLE_SERIES || !listed.regular) {
        RemoveEvent(dateKey, eventId, true);
        return 1;
    }
    HObject* event = listed.Stored();
    CheckEventDeleteAccess(event);
    StampModification(event);
    const HEventChangeHooks& hooks = GetEventChangeHooks();
    if (notify && hooks.alertDelete)
        hooks.alertDelete(map, eventId, dateKey);
    const uint32_t reportId = event->GetProperty("ReportID")->GetDWord();
    if (reportId != 0 && hooks.reportLosesEvent)
        hooks.reportLosesEvent(reportId);
    if (mode == SPLIT_THIS_DATE) {
        // The same key serves twice: it finds the series and names the date to exclude.
        map->AddException(dateKey, eventId, dateKey);
        return 1;
    }
    if (HObject* facilities = event->GetObject("Facilities"))
        map->SetObject("Facilities", facilities);
    // No new series follows, so the exception dates from the key on are not handed over. If
    // nothing remains before the key, the series goes with its data.
    EndSeriesBefore(map, dateKey, eventId, event, false);
    return 1;
}

// True means that the date was valid and the check ran, not that an entry was dropped. With an id,
// just that entry is looked at; with 0, both the one-off and the repeating index are searched.
bool CleanEventEntries(const HDate& date, uint32_t eventId)
{
    if (!date.IsValid())
        return false;
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HValue key = DateKey(date);
    if (eventId != 0) {
        if (!FindCalendarItem(map, key, eventId))
            map->Remove(key, eventId);
        return true;
    }
    // Both indexes are read completely before the first removal, so neither walk sees a changed
    // tree.
    std::vector<uint32_t> dangling;
    CollectDangling(map->GetSpotMap(), map->GetStore(), date, dangling);
    CollectDangling(map->GetRegularMap(), map->GetStore(), date, dangling);
    for (uint32_t id : dangling)
        map->Remove(key, id);
    return true;
}

// Works on the logged-in user's records alone. The event's own value is removed by id; those of
// fellow candidates need the event, so they are removed only if the key still lists it.
int RemoveEventReadTimes(const HValue& dateKey, uint32_t eventId)
{
    // Looked up, never made: a user without read times has nothing to lose.
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* calendar = personal ? personal->GetObject("Calendar") : nullptr;
    auto* readTimes = calendar ? dynamic_cast<HRecord*>(calendar->GetObject("EventReadTimes")) : nullptr;
    if (!readTimes)
        return 0;
    readTimes->RemoveValue(eventId);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    if (FindCalendarItem(map, dateKey, eventId)) {
        for (uint32_t id : GetTemporaryEventCandidates(ReadListedEvent(map, dateKey, eventId).event, false))
            readTimes->RemoveValue(id);
    }
    return 1;
}
