// Changing schedule events and splitting repeating series (see
// CalendarEventModify.h).
#include "QVObject/schedule/CalendarEventModify.h"

#include <strings.h>

#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/schedule/CalendarEventRemove.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/EventAttachments.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ListedEvent.h"
#include "QVObject/schedule/ScheduleDataRemoval.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/calendar/RegularKinds.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kTemporaryEvent = 14315;
constexpr int kBadRange = 10406;
constexpr int kBadDate = 10401;
constexpr int kNoMember = 14309;
constexpr int kTwoWeekDays = 14;

// A single table for the whole process. Until SetEventChangeHooks runs, the pointers in it are
// null, so the code here tests a hook before calling it.
HEventChangeHooks g_hooks;

// Answers null for id 0, for an id the store does not load and for an object that is no HTarget,
// so callers need one null test before they use relations.
HTarget* LoadCalendarObject(uint32_t id)
{
    HDatabase* store = GetSharedCalendarMap()->GetStore();
    return id == 0 ? nullptr : dynamic_cast<HTarget*>(store->LoadObject(id, nullptr, nullptr));
}

HDateTime OnDate(const HDate& date, const HTime& time)
{
    return HDateTime{date, time};
}

} // namespace

// Replaces the whole table. A caller that fills in a single hook thereby clears the others, so a
// layer adding its own should start from a copy of GetEventChangeHooks.
void SetEventChangeHooks(const HEventChangeHooks& hooks)
{
    g_hooks = hooks;
}

const HEventChangeHooks& GetEventChangeHooks()
{
    return g_hooks;
}

HSplitMode ParseSplitMode(const char* text)
{
    if (text && strcasecmp(text, "this") == 0)
        return SPLIT_THIS_DATE;
    if (text && strcasecmp(text, "after") == 0)
        return SPLIT_FROM_DATE;
    return SPLIT_WHOLE_SERIES;
}

// For a two-weekly series, moves date forward to the next day that lies a multiple of 14 days from
// seriesFirst, so a split keeps the old rhythm. With seriesFirst on day 100 and date on day 107,
// offset is 7 and seven steps lead to day 114. An invalid date, or an unknown first date, returns
// date unchanged.
HDate SeriesStartFrom(const HDate& date, int32_t kind, const HDate& seriesFirst)
{
    if (kind != REGULAR_TWOWEEK || !seriesFirst.IsValid() || !date.IsValid())
        return date;
    HDate start = date;
    // Adding 14 before the second remainder keeps offset in 0 to 13 when date lies before
    // seriesFirst, since C++ remainders take the sign of the dividend: 5 days before gives -5,
    // then 9, and 5 steps reach the first date.
    const int offset = ((start.GetDayNumber() - seriesFirst.GetDayNumber()) % kTwoWeekDays + kTwoWeekDays) %
                       kTwoWeekDays;
    for (int step = offset == 0 ? 0 : kTwoWeekDays - offset; step > 0; --step)
        start.NextDay();
    return start;
}

// The order matters: exceptions are read while the series still covers them, the event's attached
// data goes while the event still exists, and only then is the period cut. The key must hold a
// date, because it is dereferenced without a test.
HObject* EndSeriesBefore(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId, HObject* event,
                         bool handOver)
{
    HDate from = *dateKey.GetDate();
    HDate to = HDate::None();
    HDate dayBefore = from;
    // The first representable date has no day before it, so the series cannot end there and the
    // call stops before anything is changed.
    if (!dayBefore.PrevDay())
        HTHROW(HServerException, kBadDate);
    HPersist* handed = handOver ? map->GetStore()->CreateObject("Items") : nullptr;
    map->GetExceptions(dateKey, eventId, from, to, handed);
    // With no occurrence left up to the day before, the series is about to vanish. Its files,
    // links and split family must be released here, as EndRepeat leaves no event to read them
    // from.
    if (!map->RepeatsUpTo(dateKey, eventId, dayBefore))
        ReleaseEventData(event, eventId);
    map->EndRepeat(dateKey, eventId, HValue().SetDate(dayBefore));
    // The date key is no longer a date of the series: find it by id alone.
    map->PruneExceptions(HValue().SetDate(HDate::None()), eventId);
    // An empty vector is deleted rather than answered, so a non-null result means there is at
    // least one exception date to pass on.
    if (!handed || InterfaceOf<HVector>(handed)->GetCount() > 0)
        return handed;
    handed->Delete();
    return nullptr;
}

// Access, privacy and draft checks come before the first write. The event's own properties are
// then set, the map entry moves to the new dates, and files and hooks follow once that has
// succeeded.
int UpdateCalendarEvent(const HValue& dateKey, uint32_t eventId, bool usersFilter, HArgs& dates,
                        const HNewEvent& entry, const HFileChanges& files, bool notify)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    HObject* event = ReadListedEvent(map, dateKey, eventId).Stored();
    if (event->GetProperty("Temporary")->GetInt() != 0)
        HTHROW(HQVException, kTemporaryEvent);
    CheckMembersChangeAccess(event, entry.users, entry.facilities);
    if (entry.isPrivate)
        CheckPrivateAllowed();
    // Looking the drafts up now lets a bad draft id stop the change while the event is still
    // untouched; the files themselves are attached after the map has accepted the dates.
    const std::vector<HObject*> drafts = FindAttachableDrafts(files.attach);
    SetEventTexts(event, entry.menu, entry.detail, entry.memo, entry.isPrivate);
    // Must be read before SetEventUsers replaces the members, or the alert could no longer tell
    // who belonged to the event earlier.
    const HIdList previous = GetEventUserIds(event);
    // Users and facilities count together: an event with one facility and no user is accepted,
    // while a sum of 0 is refused.
    const int32_t kept =
        SetEventUsers(map, event, usersFilter, entry.users) + SetEventFacilities(map, event, entry.facilities);
    if (kept == 0)
        HTHROW(HQVException, kNoMember);
    // Null partners mean that the request leaves the stored ones as they are.
    if (entry.partners)
        SetEventPartners(event, entry.partners);
    StampModification(event);
    SetEventCompany(event, entry.companyId);
    if (map->ChangeEvent(dateKey, eventId, dates) != 1)
        HTHROW(HServerException, kNotFound);
    AttachDraftFiles(event, drafts);
    RemoveAttachmentFiles(event, files.remove);
    if (notify && g_hooks.alertModify)
        g_hooks.alertModify(map, eventId, dates, previous, true);
    if (const auto apply = GetEventCreationHooks().applyRequestOptions)
        apply(event, false);
    return 1;
}

// Facilities bring a limit on how far ahead the end date may lie, checked here because
// UpdateCalendarEvent receives the dates already packed into an argument list.
int ModifyEvent(const HValue& dateKey, uint32_t eventId, const HDateTime& start, const HDateTime& end,
                const HNewEvent& entry, const HFileChanges& files)
{
    if (!entry.facilities.empty() && end.date.IsValid())
        CheckAdvanceLimit(end.date);
    // A span over several days with a start time needs an end time too: the 3rd at 09:00 to the
    // 5th without a time is refused, while the same start ending on the 3rd passes.
    if (start.date.Compare(end.date) != 0 && start.time.IsValid() && !end.time.IsValid())
        HTHROW(HServerException, kBadRange);
    HArgs dates;
    MakeSpanDates(dates, start, end);
    return UpdateCalendarEvent(dateKey, eventId, false, dates, entry, files, true);
}

// A banner covers whole days, so both times are left empty. It is never private: the flag is
// cleared in a copy, which leaves the caller's entry alone.
int ModifyBannerEvent(const HValue& dateKey, uint32_t eventId, const HDate& first, const HDate& last,
                      const HNewEvent& entry, const HFileChanges& files)
{
    HArgs dates;
    MakeSpanDates(dates, OnDate(first, HTime::None()), OnDate(last, HTime::None()));
    HNewEvent banner = entry;
    banner.isPrivate = false;
    return UpdateCalendarEvent(dateKey, eventId, true, dates, banner, files, true);
}

// A whole-series change keeps the event and its id. The other modes leave the old series in place
// with fewer dates and answer the id of a new event made by SplitSeries.
uint32_t ModifyRepeatingEvent(const HValue& dateKey, uint32_t eventId, const char* splitMode,
                              const HDate& occurrence, const HSeriesRule& rule, const HNewEvent& entry)
{
    const HSplitMode mode = ParseSplitMode(splitMode);
    // The limit is tested against the last date the changed part will have: the single new date
    // for "this", otherwise the rule's end.
    CheckRepeatingFacilityLimits(entry.facilities, mode == SPLIT_THIS_DATE ? occurrence : rule.last);
    if (mode == SPLIT_WHOLE_SERIES) {
        HArgs dates;
        MakeSeriesDates(dates, rule.first, rule.last, rule.type.c_str(), rule.day, rule.startTime, rule.endTime);
        UpdateCalendarEvent(dateKey, eventId, false, dates, entry, HFileChanges{}, true);
        return eventId;
    }
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HListedEvent listed = ReadListedEvent(map, dateKey, eventId);
    // A one-off event has no dates to split off: the split would copy it.
    if (!listed.regular)
        HTHROW(HServerException, kNotFound);
    HObject* event = listed.Stored();
    CheckMembersChangeAccess(event, entry.users, entry.facilities);
    if (entry.isPrivate)
        CheckPrivateAllowed();
    StampModification(event);
    HArgs dates;
    if (mode == SPLIT_THIS_DATE) {
        // The key names the date given up and occurrence the date taken. Moving the 10th to the
        // 12th excludes the 10th from the series and creates a one-off event on the 12th.
        MakeSpanDates(dates, OnDate(occurrence, rule.startTime), OnDate(occurrence, rule.endTime));
    } else {
        const HDate date = *dateKey.GetDate();
        const int32_t kind = RegularTypeFromName(rule.type.c_str());
        // The old rhythm matters only while the kind of repetition stays the same. A series
        // changed to another kind starts its new rule on the key's date itself.
        const HDate first = kind == listed.kind ? SeriesStartFrom(date, kind, listed.seriesFirst) : date;
        MakeSeriesDates(dates, first, rule.last, rule.type.c_str(), rule.day, rule.startTime, rule.endTime);
    }
    return SplitSeries(map, dateKey, eventId, event, mode, dates, entry);
}

// The old series gives up its dates before the new event is created, so the two do not both hold
// them at creation.
uint32_t SplitSeries(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId, HObject* event,
                     HSplitMode mode, HArgs& dates, const HNewEvent& entry)
{
    HEventCreation how;
    how.changed = true;
    if (mode == SPLIT_THIS_DATE) {
        map->AddException(dateKey, eventId, dateKey);
    } else {
        if (HObject* facilities = event->GetObject("Facilities"))
            map->SetObject("Facilities", facilities);
        // Exception dates from the key on travel to the new series through how.exceptions; without
        // them, dates already excluded would reappear in it.
        how.exceptions = EndSeriesBefore(map, dateKey, eventId, event, true);
    }
    const uint32_t newId = CreateCalendarEvent(dates, entry, how);
    // The result is ignored on purpose: if the old series lost its last occurrence and is gone,
    // there is no parent to link, and the new event stands alone.
    LinkSplitEvent(eventId, newId);
    return newId;
}

uint32_t DetachRepeatingOccurrence(const HDate& date, uint32_t eventId)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    const HValue dateKey = HValue().SetDate(date);
    // Tested first so that a missing event answers 0, as the callers expect, before
    // ReadListedEvent is asked for it.
    if (!FindCalendarItem(map, dateKey, eventId))
        return 0;
    const HListedEvent listed = ReadListedEvent(map, dateKey, eventId);
    if (!listed.regular || !listed.event)
        return 0;
    HObject* event = listed.event;
    CheckEventModifyAccess(event);
    // The copy carries the series' entry into the new event. The date is then excluded from the
    // series, and the new event takes the same day with the listed start and end times, without
    // notification.
    const HNewEvent copy = CopyEventEntry(event);
    StampModification(event);
    map->AddException(dateKey, eventId, dateKey);
    HArgs dates;
    MakeSpanDates(dates, OnDate(date, listed.start.time), OnDate(date, listed.end.time));
    HEventCreation how;
    how.notify = false;
    const uint32_t newId = CreateCalendarEvent(dates, copy, how);
    LinkSplitEvent(eventId, newId);
    return newId;
}

int LinkSplitEvent(uint32_t parentId, uint32_t childId)
{
    HTarget* parent = LoadCalendarObject(parentId);
    HTarget* child = LoadCalendarObject(childId);
    if (!parent || !child)
        return 0;
    // The set is made on first use. "SplitParent" names the opposite direction, which
    // UnlinkSplitEvents follows from a child to its parent.
    HObject* set = GetRelationObject(parent, "SplitEvents", RELATION_LIST, "SplitParent", "RelationSet");
    InterfaceOf<HCollection>(set)->Add(child);
    return 1;
}

// Must run while the event still loads. Children go to the event's parent if that parent has a
// non-empty split set, else they stay without one, and their ancestry is kept as ids. If 1 split
// off 2 and 2 split off 3, deleting 1 gives 2 the list [1]; deleting 2 then gives 3 the list [1,
// 2].
int UnlinkSplitEvents(uint32_t eventId)
{
    HTarget* event = LoadCalendarObject(eventId);
    if (!event)
        return 0;
    HCollection* children = InterfaceOf<HCollection>(event->GetRelation("SplitEvents"));
    if (!children || children->IsEmpty())
        return 1;
    HTarget* parent = dynamic_cast<HTarget*>(event->GetRelation("SplitParent"));
    HCollection* parentSet = parent ? InterfaceOf<HCollection>(parent->GetRelation("SplitEvents")) : nullptr;
    if (parentSet && parentSet->IsEmpty())
        parentSet = nullptr;
    const HIdList ancestors = GetVectorIds(event->GetObject("DeletedSplitParents"));
    // The children are gathered first because the second loop removes them from the very set the
    // iterator walks.
    std::vector<HObject*> moving;
    for (HIterator* it = children->GetIterator(); it->HasNext();) {
        if (HObject* child = it->GetNext())
            moving.push_back(child);
    }
    for (HObject* child : moving) {
        HVector* deleted = InterfaceOf<HVector>(GetChildObject(child, "DeletedSplitParents", IFACE_VECTOR, "Items"));
        // Older ancestors are added before this event's id, so the list runs from the oldest
        // deleted ancestor to the latest.
        for (uint32_t id : ancestors)
            deleted->Add(HValue().SetInt(static_cast<int32_t>(id)));
        deleted->Add(HValue().SetInt(static_cast<int32_t>(eventId)));
        children->Remove(child);
        if (parentSet)
            parentSet->Add(child);
    }
    return 1;
}
