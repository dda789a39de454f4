// The schedule's object tree and its lookups (see CalendarLogic.h).
#include "QVObject/schedule/CalendarLogic.h"

#include <algorithm>
#include <functional>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;

// The functions that call this rely on a non-null root; a system without the "Calendar" object
// ends in 501 here.
HObject* CalendarRoot()
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    if (!root)
        HTHROW(HServerException, kNotFound);
    return root;
}

// The date part of a key left empty finds an event on any of its days.
HValue AnyDate()
{
    return HValue().SetDate(HDate::None());
}

HObject* Required(HObject* object)
{
    if (!object)
        HTHROW(HServerException, kNotFound);
    return object;
}

} // namespace

// Makes the map on first use and never answers null: an object of another class under that name
// fails the cast and throws. Use FindSharedCalendarMap where a mere look must not create anything.
HSharedCalendarMap* GetSharedCalendarMap()
{
    HObject* map = GetChildObject(CalendarRoot(), "SharedCalendar", IFACE_CALENDAR, HSharedCalendarMap::kClassName);
    auto* shared = dynamic_cast<HSharedCalendarMap*>(map);
    if (!shared)
        HTHROW(HServerException, kNotFound);
    return shared;
}

// Null when the map has not been made yet; a missing calendar root still throws.
HSharedCalendarMap* FindSharedCalendarMap()
{
    return dynamic_cast<HSharedCalendarMap*>(CalendarRoot()->GetObject("SharedCalendar"));
}

// For callers that know the id but no day. The empty date matches the event wherever it lies,
// including a series on any of its dates.
HObject* FindCalendarEvent(HSharedCalendarMap* map, uint32_t eventId)
{
    return FindCalendarItem(map, AnyDate(), eventId);
}

HObject* GetCalendarEvent(HSharedCalendarMap* map, uint32_t eventId)
{
    return Required(FindCalendarEvent(map, eventId));
}

// Id 0 stands for no event and is turned away before the map is asked. The Get variants differ
// only in throwing 501 where this answers null.
HObject* FindCalendarItem(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId)
{
    return eventId == 0 ? nullptr : map->GetEntryObject(dateKey, eventId);
}

HObject* GetCalendarItem(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId)
{
    return Required(FindCalendarItem(map, dateKey, eventId));
}

HObject* GetCalendarUsersMap()
{
    return GetChildObject(CalendarRoot(), "Users", IFACE_MAP, "DWordMap");
}

// Looks up before creating, so repeated calls for one id share an entry. A new entry has its "UID"
// set before it joins the map, and a refused Add throws instead of returning an entry the map does
// not hold.
HObject* GetOrCreateUserEntry(HObject* usersMap, uint32_t id)
{
    HMap* map = InterfaceOf<HMap>(usersMap);
    if (!map)
        HTHROW(HServerException, kNotFound);
    HValue key;
    // Ids above 2147483647 become negative keys, for example 3000000000 becomes -1294967296. That
    // does no harm as long as lookups and additions use the same conversion, as
    // FindCalendarUserEntry does.
    key.SetInt(static_cast<int32_t>(id));
    if (HObject* entry = map->Lookup(key))
        return entry;
    HPersist* entry = CreateObjectByClassName("Object", usersMap);
    entry->SetProperty("UID", id);
    if (!map->Add(key, entry))
        HTHROW(HServerException, 502);
    return entry;
}

HObject* GetCalendarUserData(uint32_t id)
{
    return GetOrCreateUserEntry(GetCalendarUsersMap(), id);
}

// The reading counterpart of GetCalendarUserData: a missing root, user map or entry gives null,
// and nothing is created or thrown for it.
HObject* FindCalendarUserEntry(uint32_t id)
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    HMap* map = root ? InterfaceOf<HMap>(root->GetObject("Users")) : nullptr;
    HValue key;
    key.SetInt(static_cast<int32_t>(id));
    return map ? map->Lookup(key) : nullptr;
}

namespace {

// The login check comes first, so a guest gets the login error rather than 501 for a missing
// "Personal" object.
HObject* GetPersonalObject()
{
    RequireLoginUser();
    return Required(GetGeneralSystem()->GetObject("Personal"));
}

} // namespace

HObject* GetPersonalCalendarObject()
{
    return GetChildObject(GetPersonalObject(), "Calendar", IFACE_TARGET, "Object");
}

// Drafts live in a "Calendar" object of their own below "Draft", apart from the one
// GetPersonalCalendarObject answers. Both levels are made when absent.
HObject* GetDraftCalendarObject()
{
    HObject* draft = GetChildObject(GetPersonalObject(), "Draft", IFACE_TARGET, "Object");
    return GetChildObject(draft, "Calendar", IFACE_TARGET, "Object");
}

HObject* GetPersonalEventMenus()
{
    return GetChildObject(GetPersonalCalendarObject(), "Events", IFACE_VECTOR, "Items");
}

HObject* GetEventMenuList()
{
    return GetChildObject(CalendarRoot(), "Events", IFACE_COLLECTION, "List");
}

HObject* GetGroups()
{
    return Required(GetGeneralSystem()->GetObject("Groups"));
}

HObject* GetUserIcalConfig(uint32_t userId)
{
    HObject* user = GetItemByID(Required(GetGeneralSystem()->GetObject("Users")), userId, IFACE_TARGET);
    HObject* config = GetChildObject(user, "Config", IFACE_TARGET, "Object");
    return GetChildObject(config, "Ical", IFACE_TARGET, "Object");
}

// Null when no event list has been made, which lets readers treat it as empty; GetEventList
// creates the relation set instead.
HCollection* FindEventList()
{
    HTarget* root = dynamic_cast<HTarget*>(CalendarRoot());
    return root ? InterfaceOf<HCollection>(root->GetRelation("EventList")) : nullptr;
}

HCollection* GetEventList()
{
    HObject* list = GetRelationObject(CalendarRoot(), "EventList", RELATION_LIST, "Calendar", "RelationSet");
    HCollection* events = InterfaceOf<HCollection>(list);
    if (!events)
        HTHROW(HServerException, kNotFound);
    return events;
}

// Answers the candidates a temporary event names that are still in the event list. A null or fixed
// event gives an empty vector, so callers may pass a lookup result directly. With "TempEvents" 12,
// 30, 21 and 21 no longer listed, the result is 12, 30, or 30, 12 when ordered.
std::vector<uint32_t> GetTemporaryEventCandidates(HObject* event, bool ordered)
{
    std::vector<uint32_t> ids;
    if (!event || event->GetProperty("Temporary")->GetInt() == 0)
        return ids;
    HCollection* events = FindEventList();
    HVector* candidates = InterfaceOf<HVector>(event->GetObject("TempEvents"));
    // The count is 0 when either the event list or the candidate vector is missing, so neither
    // pointer is used in the loop while null.
    for (int32_t i = 0, count = events && candidates ? candidates->GetCount() : 0; i < count; ++i) {
        const uint32_t id = candidates->GetAt(i)->GetDWord();
        if (events->ContainsID(id))
            ids.push_back(id);
    }
    // Ordered means highest id first; otherwise the stored order of "TempEvents" is kept.
    if (ordered)
        std::stable_sort(ids.begin(), ids.end(), std::greater<>());
    return ids;
}

void RecountSharedCalendarMap()
{
    GetSharedCalendarMap()->RecountEntries();
}

namespace {

// Counts by walking the index from its start rather than trusting a stored number. An index whose
// first Seek fails counts as 0.
template <class Index>
int32_t CountIndexEntries(Index& index)
{
    int32_t count = 0;
    if (index.Seek(HValue::GetNullValue(), 0)) {
        for (auto* root = index.GetRoot(); root->Step(false); root->Next(nullptr))
            ++count;
        // The walk moves the index's own position, so it is set back to the start for whoever uses
        // the index next.
        index.Seek(HValue::GetNullValue(), 0);
    }
    return count;
}

} // namespace

// One-off and repeating events are held in separate indexes, so the total is the sum of both
// walks; a series counts by its index entries, not by its dates.
int32_t CountSharedCalendarEntries()
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    return CountIndexEntries(map->GetSpotMap()) + CountIndexEntries(map->GetRegularMap());
}
