// Event marks (see CalendarEventMarks.h).
#include "QVObject/schedule/CalendarEventMarks.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "QVObject/schedule/CalendarLogic.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HDateMap.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps a user's short marks on events and lets them follow an event that moves or is split. Below
// one "EventMark" object lie a date map of records, an event map with the date and text of single
// marks, and one record for banners. SetEventMark writes to the places that fit the kind of event.
// GetEventMark reads them but may write as well, since it moves a mark to the date asked or takes
// over a split parent's. The date records and the event map have to change together, because
// DeleteEventMarksBefore asks the event map whether a record's entry is really old.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;

HValue DateKey(const HDate& date)
{
    return HValue().SetDate(date);
}

// An id above 2147483647 becomes a negative key; storing and lookup both come through here, so
// they still agree.
HValue IdKey(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

// Raises 501 for an object without the map interface, so callers can use the result untested.
HMap* MapOf(HObject* object)
{
    HMap* map = InterfaceOf<HMap>(object);
    if (!map)
        HTHROW(HServerException, kNotFound);
    return map;
}

// Mark "A" on 3 May 2024 gives "da.2024.5.3:A". The buffer holds the longest case of three 32-bit
// numbers: 33 characters, 6 for the fixed ones and the final zero make 40.
std::string BannerText(const HDate& date, const std::string& mark)
{
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "da.%d.%d.%d:", date.year, date.month, date.day);
    return prefix + mark;
}

// The date and mark of a banner text; false without ":".
bool SplitBannerText(const std::string& text, HDate& date, std::string& mark)
{
    // The first colon ends the date, so a mark may hold colons itself: "da.2024.5.3:a:b" gives the
    // mark "a:b".
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    HValue value;
    value.Parse(text.c_str(), static_cast<int>(colon));
    // A prefix that is no date still answers true, with the date none; callers that need the date
    // must test it.
    date = value.GetTag() == HValue::kDate ? *value.GetDate() : HDate::None();
    mark = text.substr(colon + 1);
    return true;
}

// An empty text is never stored but removes the entry, so clearing a mark and setting one take the
// same path.
void SetRecordText(HRecord* record, uint32_t id, const std::string& text)
{
    if (text.empty())
        record->RemoveValue(id);
    else
        record->SetValue(id, HValue().SetString(text.c_str(), static_cast<int>(text.size())));
}

// An item view keeps the event itself under "Inner"; an object without it is taken as the event,
// and null stays null.
HObject* StoredEvent(HObject* eventView)
{
    HObject* inner = eventView ? eventView->GetObject("Inner") : nullptr;
    return inner ? inner : eventView;
}

bool IsOn(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetInt() != 0;
}

} // namespace

HObject* GetEventMarkObject()
{
    return GetChildObject(GetPersonalCalendarObject(), "EventMark", IFACE_TARGET, "Object");
}

HObject* GetEventMarkDateMap()
{
    return GetChildObject(GetEventMarkObject(), "DateMap", IFACE_MAP, HDateMap::kClassName);
}

HObject* GetEventMarkEventMap()
{
    return GetChildObject(GetEventMarkObject(), "EventMap", IFACE_MAP, "DWordMap");
}

HRecord* GetEventMarkBannerRecord()
{
    return dynamic_cast<HRecord*>(GetChildObject(GetEventMarkObject(), "Record", IFACE_RECORD, HRecord::kClassName));
}

HRecord* GetEventMarkDateRecord(const HDate& date, bool create)
{
    HObject* mapObject = GetEventMarkDateMap();
    HMap* map = MapOf(mapObject);
    auto* dates = dynamic_cast<HDateMap*>(mapObject);
    // A date map may hold several entries of a key: its lookup answers a row
    // set, so the first entry of the date is taken from the tree itself.
    HDateItem* item = dates ? dates->FindKey(DateKey(date), nullptr) : nullptr;
    // An item whose object is no HRecord counts as no record for the date.
    if (auto* record = item ? dynamic_cast<HRecord*>(item->GetObject(dates->GetStore())) : nullptr)
        return record;
    if (!create)
        return nullptr;
    HPersist* record = CreateObjectByClassName(HRecord::kClassName, mapObject);
    if (!map->Add(DateKey(date), record))
        HTHROW(HServerException, kNotMade);
    return dynamic_cast<HRecord*>(record);
}

HObject* GetEventMarkEntry(uint32_t eventId, bool create)
{
    HObject* mapObject = GetEventMarkEventMap();
    HMap* map = MapOf(mapObject);
    if (HObject* entry = map->Lookup(IdKey(eventId)))
        return entry;
    if (!create)
        return nullptr;
    // A new entry has neither "Date" nor "Mark"; the caller must set both, since ReadNormalMark
    // and the clean-up read them.
    HPersist* entry = CreateObjectByClassName("Object", mapObject);
    if (!map->Add(IdKey(eventId), entry))
        HTHROW(HServerException, kNotMade);
    return entry;
}

int SetEventMark(const HDate& date, uint32_t eventId, bool banner, bool repeating, const std::string& mark)
{
    if (!date.IsValid() || eventId == 0)
        HTHROW(HServerException, kNotFound);
    if (banner) {
        // The empty mark goes in bare: with its date prefix it would no longer be empty, and
        // SetRecordText would store it instead of removing the entry.
        SetRecordText(GetEventMarkBannerRecord(), eventId, mark.empty() ? mark : BannerText(date, mark));
        return 1;
    }
    // The event map has one date for each id, which cannot describe the many occurrences of a
    // repeating event.
    if (!repeating) {
        if (mark.empty()) {
            MapOf(GetEventMarkEventMap())->RemoveKey(IdKey(eventId));
        } else {
            HObject* entry = GetEventMarkEntry(eventId, true);
            entry->SetProperty("Date", DateKey(date));
            entry->SetProperty("Mark", HValue().SetString(mark.c_str(), static_cast<int>(mark.size())));
        }
    }
    // Clearing a mark does not make a record for a date that has none.
    HRecord* record = GetEventMarkDateRecord(date, !mark.empty());
    if (record)
        SetRecordText(record, eventId, mark);
    return 1;
}

namespace {

bool ReadBannerMark(const HDate& date, uint32_t id, std::string& out)
{
    HRecord* record = GetEventMarkBannerRecord();
    if (!record->HasValue(id))
        return false;
    HDate marked = HDate::None();
    if (!SplitBannerText(record->GetValue(id)->GetString(), marked, out))
        return false;
    // Reading renews the stored date: a mark of 3 May read for 5 May becomes "da.2024.5.5:A".
    // DeleteEventMarksBefore judges banner marks by this date, so a later cutoff of 4 May spares
    // it.
    if (!(marked == date))
        SetRecordText(record, id, BannerText(date, out));
    return !out.empty();
}

bool ReadNormalMark(const HDate& date, uint32_t id, HObject* entry, std::string& out)
{
    out = entry->GetProperty("Mark")->GetString();
    const HDate marked = *entry->GetProperty("Date")->GetDate();
    if (marked == date)
        return true;
    HRecord* old = marked.IsValid() ? GetEventMarkDateRecord(marked, false) : nullptr;
    // The new record is fetched before the old entry is removed, so a failure to make it leaves
    // the mark where it was.
    HRecord* moved = GetEventMarkDateRecord(date, true);
    if (!moved)
        return false;
    if (old)
        old->RemoveValue(id);
    SetRecordText(moved, id, out);
    // Must follow the move between records, or the entry would name a date whose record lacks the
    // mark.
    entry->SetProperty("Date", DateKey(date));
    return true;
}

} // namespace

bool GetEventMark(const HDate& date, HObject* eventView, std::string& out)
{
    out.clear();
    if (!date.IsValid() || !eventView)
        return false;
    const uint32_t id = eventView->GetID();
    if (IsOn(eventView, "Banner"))
        return ReadBannerMark(date, id, out);
    if (!IsOn(eventView, "IsRegular")) {
        // Without an entry the search goes on in the date's record, where a split-off event can
        // still find its parent's mark.
        if (HObject* entry = GetEventMarkEntry(id, false))
            return ReadNormalMark(date, id, entry, out);
    }
    HRecord* record = GetEventMarkDateRecord(date, false);
    if (!record)
        return false;
    if (record->HasValue(id)) {
        out = record->GetValue(id)->GetString();
        return true;
    }
    const uint32_t parent = FindSplitOrigin(eventView, record);
    if (parent == 0)
        return false;
    out = record->GetValue(parent)->GetString();
    // The mark is handed over, not copied: the parent loses it for this date, and the next read
    // finds it under the event's own id. The text is already in out when the value goes.
    record->RemoveValue(parent);
    SetRecordText(record, id, out);
    HObject* entry = GetEventMarkEntry(id, true);
    entry->SetProperty("Date", DateKey(date));
    entry->SetProperty("Mark", HValue().SetString(out.c_str(), static_cast<int>(out.size())));
    return true;
}

// Searches from the nearest ancestor outwards: ids of deleted parents listed on the event, then
// each living parent followed by the deleted ones listed on it. If C was split from B and B from
// A, and only A has an entry, the walk passes B and answers A's id.
uint32_t FindSplitOrigin(HObject* eventView, HRecord* record)
{
    const auto firstDeletedParent = [record](HObject* event) -> uint32_t {
        HVector* parents = InterfaceOf<HVector>(event->GetObject("DeletedSplitParents"));
        for (int32_t i = 0, count = parents ? parents->GetCount() : 0; i < count; ++i) {
            const uint32_t id = parents->GetAt(i)->GetDWord();
            if (record->HasValue(id))
                return id;
        }
        return 0;
    };
    HObject* event = StoredEvent(eventView);
    if (!event)
        return 0;
    if (const uint32_t id = firstDeletedParent(event))
        return id;
    // A damaged chain that loops must not hold the request: at most as many
    // steps as the store could hold parents is far more than any real chain.
    constexpr int kLongestChain = 10000;
    for (int step = 0; step < kLongestChain; ++step) {
        auto* target = dynamic_cast<HTarget*>(event);
        HObject* parent = target ? target->GetRelation("SplitParent") : nullptr;
        if (!parent)
            return 0;
        if (record->HasValue(parent->GetID()))
            return parent->GetID();
        if (const uint32_t id = firstDeletedParent(parent))
            return id;
        event = parent;
    }
    return 0;
}

void DeleteEventMarksBefore(const HDate& cutoff)
{
    auto* dates = dynamic_cast<HDateMap*>(GetEventMarkDateMap());
    HMap* events = MapOf(GetEventMarkEventMap());
    // The records are gathered first: removing entries during the walk
    // would move the cursor.
    std::vector<std::pair<HDate, HRecord*>> walked;
    if (dates) {
        // Oldest first; the map's walk settings are put back afterwards.
        const int reverse = dates->IsReverse();
        dates->SetReverse(0);
        dates->SetCanIterate(1);
        dates->StartIteration();
        while (dates->HasNextEntry()) {
            HDateItem* item = dates->NextEntry();
            HValue key;
            item->GetKeyValue(key);
            // The walk is ascending, so the first date past the cutoff ends it; the cutoff day
            // itself is included.
            if (key.GetDate()->Compare(cutoff) > 0)
                break;
            if (auto* record = dynamic_cast<HRecord*>(item->GetObject(dates->GetStore())))
                walked.emplace_back(*key.GetDate(), record);
        }
        dates->SetReverse(reverse);
    }
    for (auto& [date, record] : walked) {
        // The ids are copied first because RemoveValue changes the list being walked.
        std::vector<uint32_t> ids;
        for (auto position = record->GetValueList().GetHeadPosition(); position; position = position->pNext)
            ids.push_back(HRecord::ValueList::ItemAt(position)->GetNumber());
        for (uint32_t id : ids) {
            HObject* entry = events->Lookup(IdKey(id));
            // The event map knows the mark's present date: with a cutoff of 5 May, a mark now
            // dated 10 May keeps both its entry and its value here.
            if (entry && entry->GetProperty("Date")->GetDate()->Compare(cutoff) > 0)
                continue;
            events->RemoveKey(IdKey(id));
            record->RemoveValue(id);
        }
        // A record that still holds a spared mark stays. The record's id goes along with the date
        // because several entries may share one date.
        if (record->IsValueListEmpty())
            MapOf(dates)->Remove(DateKey(date), record->GetID());
    }
    HRecord* banners = GetEventMarkBannerRecord();
    std::vector<uint32_t> old;
    for (auto position = banners->GetValueList().GetHeadPosition(); position; position = position->pNext) {
        const auto* value = HRecord::ValueList::ItemAt(position);
        HDate marked = HDate::None();
        std::string mark;
        // A banner text whose date cannot be read is kept, as its age is unknown.
        if (SplitBannerText(value->GetValue().GetString(), marked, mark) && marked.IsValid() &&
            marked.Compare(cutoff) <= 0)
            old.push_back(value->GetNumber());
    }
    for (uint32_t id : old)
        banners->RemoveValue(id);
}
