// Read times and notification-item lookups of the schedule (see
// ScheduleReadTimes.h).
#include "QVObject/schedule/ScheduleReadTimes.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Records when the logged-in user read events and notification items, and finds the items and
// follow entries of an event. Times are kept in two records of the personal calendar:
// "EventReadTimes" is keyed by event id, "Read" by the id of the item itself. The lookups share
// FindFirst, which takes the first member that passes a test, so list order decides between
// several matches. Helpers whose name starts with Find give null for a guest or a missing list,
// and the callers treat that as nothing found.
HObject* FindPersonalCalendar()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* personal = system->IsLoggedIn() ? system->GetObject("Personal") : nullptr;
    return personal ? personal->GetObject("Calendar") : nullptr;
}

HObject* FindRelation(HObject* owner, const char* name)
{
    HTarget* target = InterfaceOf<HTarget>(owner);
    return target ? target->GetRelation(name) : nullptr;
}

HCollection* FindNotifyEvents()
{
    const uint32_t user = LoginUserID();
    HObject* entry = user ? FindCalendarUserEntry(user) : nullptr;
    auto* items = InterfaceOf<HCollection>(FindRelation(entry, "NotifyEvents"));
    // An empty list is reported as null too, so callers have one case for nothing to search.
    return items && !items->IsEmpty() ? items : nullptr;
}

HCollection* GetNotifyEvents()
{
    // Goes through the user's calendar data instead of looking for an existing entry, and hands
    // back an empty list as it is, unlike FindNotifyEvents.
    HObject* entry = GetCalendarUserData(LoginUserID());
    return InterfaceOf<HCollection>(
        GetRelationObject(entry, "NotifyEvents", RELATION_LIST, "Profile", "CalendarNotifyList"));
}

// The first member of the collection that the test accepts; null for none.
template <typename Test>
HObject* FindFirst(HCollection* items, Test test)
{
    // A null collection skips the loop, and null members are passed over, so a test always gets a
    // real object.
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* item = it->GetNext();
        if (item && test(item))
            return item;
    }
    return nullptr;
}

bool Is(HObject* item, const char* name, uint32_t id)
{
    return item->GetProperty(name)->GetDWord() == id;
}

bool SameDate(HObject* item, const HValue& date)
{
    return item->GetProperty("Date")->Compare(date) == 0;
}

bool IsValidDate(const HValue& date)
{
    // A value that holds no date gives null here and is refused just like an invalid date.
    const HDate* day = date.GetDate();
    return day && day->IsValid();
}

uint32_t IdOf(HObject* object)
{
    return object ? object->GetID() : 0;
}

} // namespace

void SetEventReadTime(const HValue& date, uint32_t eventId)
{
    if (!GetGeneralSystem()->IsLoggedIn())
        return;
    HRecord* times = InterfaceOf<HRecord>(
        GetChildObject(GetPersonalCalendarObject(), "EventReadTimes", IFACE_RECORD, "LargeRecord"));
    // Taken once, so the event and its candidates carry the same time and none looks read later
    // than another.
    const HValue now = HValue().SetTimeStamp(GetNow());
    // Stored before the occurrence is looked up, so the event's own time stands even when the date
    // has no such occurrence.
    times->SetValue(eventId, now);
    HObject* occurrence = FindCalendarItem(GetSharedCalendarMap(), date, eventId);
    HObject* event = occurrence ? occurrence->GetObject("Inner") : nullptr;
    // Reading one candidate date of a temporary event marks the others as read as well; the event
    // itself is skipped because its time is already set.
    for (uint32_t candidate : GetTemporaryEventCandidates(event, false)) {
        if (candidate != eventId)
            times->SetValue(candidate, now);
    }
}

HObject* GetEventReadTimes()
{
    HObject* calendar = FindPersonalCalendar();
    HObject* times = calendar ? calendar->GetObject("EventReadTimes") : nullptr;
    // Returns the object only if it can serve as a record, so callers may convert it again without
    // a surprise.
    return InterfaceOf<HRecord>(times) ? times : nullptr;
}

const HValue* GetEventReadTime(uint32_t eventId)
{
    HRecord* times = InterfaceOf<HRecord>(GetEventReadTimes());
    // No record, or no time for this event, gives the shared null value and not a null pointer.
    return times && times->HasValue(eventId) ? times->GetValue(eventId) : &HValue::GetNullValue();
}

void RemoveEventReadTime(uint32_t eventId)
{
    if (HRecord* times = InterfaceOf<HRecord>(GetEventReadTimes()))
        times->RemoveValue(eventId);
}

void RecordAccessTime(uint32_t objectId)
{
    HObject* read = GetChildObject(GetPersonalCalendarObject(), "Read", IFACE_RECORD, "Record");
    // The key is the id of the object that was read; for notifications that is the item's id, not
    // the event's.
    InterfaceOf<HRecord>(read)->SetValue(objectId, HValue().SetTimeStamp(GetNow()));
}

// Returns the id of the item it marked, or 0 when the event has none.
uint32_t MarkNotifyEventRead(uint32_t eventId)
{
    if (eventId == 0)
        return 0;
    HObject* item = FindFirst(GetNotifyEvents(), [&](HObject* each) { return Is(each, "EID", eventId); });
    if (item)
        RecordAccessTime(item->GetID());
    return IdOf(item);
}

void MarkEventNotifyItemRead(uint32_t eventId)
{
    if (HObject* item = FindFirst(FindNotifyEvents(), [&](HObject* each) { return Is(each, "EID", eventId); }))
        RecordAccessTime(item->GetID());
}

uint32_t FindNotifyEventID(const HValue& date, uint32_t eventId)
{
    if (!IsValidDate(date) || eventId == 0)
        return 0;
    // Both must match: an item of the same event on another date is not taken.
    return IdOf(FindFirst(FindNotifyEvents(),
                          [&](HObject* item) { return SameDate(item, date) && Is(item, "EID", eventId); }));
}

HObject* FindFollowNotifyEvents()
{
    return FindRelation(FindPersonalCalendar(), "FollowNotifyEvents");
}

uint32_t FindFollowNotifyID(const HValue& date, uint32_t eventId)
{
    auto* entries = InterfaceOf<HCollection>(FindFollowNotifyEvents());
    if (!IsValidDate(date) || eventId == 0 || !entries || entries->IsEmpty())
        return 0;
    return IdOf(FindFirst(entries, [&](HObject* entry) {
        // A comment entry matches the event on any date, while other entries need the date as
        // well. Asked for 8 May, an "event_follow" entry dated 1 May is found, an "event_modify"
        // entry of 1 May is not.
        return Is(entry, "EID", eventId) &&
               (PropertyText(entry, "Type") == "event_follow" ||
                SameDate(entry, date));
    }));
}

HObject* FindFollowNotifyEntry(uint32_t eventId, const HValue& date, bool byDate)
{
    return FindFirst(InterfaceOf<HCollection>(FindFollowNotifyEvents()), [&](HObject* entry) {
        // With byDate false the date is ignored and the event's first entry in the list is
        // returned, whatever its type.
        return Is(entry, "EID", eventId) && (!byDate || SameDate(entry, date));
    });
}

void SetFollowNotifySkip(HObject* entry)
{
    // Null is accepted, so the result of a lookup can be passed on without a test.
    if (entry)
        entry->SetProperty("SkipNotify", HValue().SetInt(1));
}
