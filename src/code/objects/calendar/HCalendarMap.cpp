// The calendar map: its record, properties and the operations of the
// calendar interface (see HCalendarMap.h). Purging is in CalendarPurge.cpp.
#include "objects/calendar/HCalendarMap.h"

#include <algorithm>
#include <cstdint>

#include "TXTools/process/HException.h"
#include "objects/calendar/CalendarEventForm.h"
#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/store/HDatabase.h"
#include "objects/store/HDatabaseBuffer.h"
#include "objects/calendar/HRegularNode.h"
#include "objects/model/HVector.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kBadDate = 10401;
constexpr int kNoExceptionList = 101;
constexpr int kNotIterable = 1;

constexpr const char* kExceptionChild = "Exception";
constexpr const char* kExceptionClass = "Items";

// The date of a value that must hold a valid one; HServerException 10401
// otherwise.
HDate ValidDate(const HValue& value)
{
    // The date is copied, so the result stays good when the value it came from changes later.
    const HDate date = *value.GetDate();
    if (!date.IsValid())
        HTHROW(HServerException, kBadDate);
    return date;
}

// Whether the series occurs on a day from its period start through the
// last date. The walk goes all the way: a series can start weeks before its
// first occurrence (the 31st of the month from 1 February) and exception
// dates can take out any number of occurrences.
bool OccursUpTo(HRegularItem& item, HDatabase* store, const HDate& last)
{
    // A series without a valid period start fails the first test and answers false without any
    // check, so callers look at the start themselves. The last date counts too: from 3 May to 5
    // May, the 3rd, 4th and 5th are asked.
    for (HDate day = item.GetPeriodStart(); day.IsValid() && day.Compare(last) <= 0; day.NextDay()) {
        if (item.OccursOn(store, day))
            return true;
    }
    return false;
}

} // namespace

HCalendarMap::HCalendarMap(HDatabase* store)
    : HPersist(store), m_spot(store, *this), m_regular(store, *this), m_dayLists(*this), m_collection(*this),
      m_wrapper(*this)
{
}

void* HCalendarMap::GetInterface(int kind)
{
    // The cast picks the HCalendar part of the object before the address turns into void*; a plain
    // this would pass on the address of the whole map, which may differ under multiple
    // inheritance.
    if (kind == IFACE_MAP || kind == IFACE_CALENDAR)
        return static_cast<HCalendar*>(this);
    return HPersist::GetInterface(kind);
}

const HValue* HCalendarMap::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Count")) {
        // Damaged stored counts must not overflow their sum.
        const int64_t count = int64_t{m_spot.GetEntryCount()} + m_regular.GetEntryCount();
        // Two counts of 2,000,000,000 add up to 4,000,000,000 in 64 bits and are reported as
        // 2,147,483,647.
        return GetSharedIntegerValue(static_cast<int32_t>(std::clamp<int64_t>(count, INT32_MIN, INT32_MAX)));
    }
    return &HValue::GetNullValue();
}

int HCalendarMap::SetProperty(const char* name, const HValue& value)
{
    if (!IsPropertyName(name, "Days"))
        return 0;
    m_days = value.GetInt();
    return 1;
}

HObject* HCalendarMap::GetObject(const char* name)
{
    if (IsPropertyName(name, "Spot"))
        return &m_spot;
    if (IsPropertyName(name, "Regular"))
        return &m_regular;
    return nullptr;
}

void HCalendarMap::Read(HDatabaseBuffer& stream)
{
    // The one-off index comes first in the record, then the repeating one; Write keeps the same
    // order, and a change to one needs the same change in the other.
    m_spot.Read(stream);
    m_regular.Read(stream);
}

void HCalendarMap::Write(HDatabaseBuffer& stream)
{
    m_spot.Write(stream);
    m_regular.Write(stream);
}

bool HCalendarMap::KeepOnPurge(const HValue&, uint32_t)
{
    return false;
}

const HValue* HCalendarMap::ViewItem(HCalendarItem*, HCalendarWrapper&, HArgs&)
{
    return &HValue::GetNullValue();
}

bool HCalendarMap::CanDeleteEvent(HObject*)
{
    return true;
}

bool HCalendarMap::CanMoveEvent(const HValue&, const HDateTime&, const HDateTime&, HObject*)
{
    return true;
}

bool HCalendarMap::CanReadEvent(HObject*)
{
    return true;
}

// Accepts every entry. Callers run this check before they attach, take out or insert anything, so
// an exception thrown from here leaves both indexes and their counts as they were.
void HCalendarMap::CheckEventEntry(const HEventForm&, HObject*) {}

// Builds and inserts a repeating entry without touching the entry count: IndexEvent counts a new
// one, while a move or a new period end puts back an entry that is still counted.
HRegularItem* HCalendarMap::AddRegular(const HDate& periodStart, const HDate& periodEnd, const HTime& startTime,
                                       const HTime& endTime, int32_t kind, int32_t day, HPersist* event)
{
    CheckRegularEvent(periodStart, periodEnd, startTime, endTime, kind, day);
    auto* item = NewTreeItem<HRegularItem>(kMapFailureLines.entryItem);
    item->Set(event->GetID(), event);
    // The span of a series carries only times of day; its dates stay none, as the days come from
    // the period, type and day. A time that is not valid likewise leaves its part at none.
    HDateTime start = HDateTime::None();
    HDateTime end = HDateTime::None();
    if (startTime.IsValid())
        start.time = startTime;
    if (endTime.IsValid())
        end.time = endTime;
    item->SetStart(start);
    item->SetEnd(end);
    if (periodStart.IsValid())
        item->SetPeriodStart(periodStart);
    if (periodEnd.IsValid())
        item->SetPeriodEnd(periodEnd);
    item->SetType(kind);
    item->SetDay(day);
    // Insertion comes last, since the index places an entry by what it already holds.
    m_regular.InsertItem(item);
    return item;
}

// Like AddRegular, this leaves the count to the caller. The event needs its id by now, because the
// entry records it.
HSpotItem* HCalendarMap::AddSpot(const HDateTime& start, const HDateTime& end, HPersist* event)
{
    CheckSpotEvent(start, end);
    auto* item = NewTreeItem<HSpotItem>(kMapFailureLines.entryItem);
    item->Set(event->GetID(), event);
    // A time that is not valid is stored as the none time.
    HDateTime from{start.date, start.time.IsValid() ? start.time : HTime::None()};
    HDateTime to{end.date, end.time.IsValid() ? end.time : HTime::None()};
    item->SetStart(from);
    item->SetEnd(to);
    m_spot.InsertItem(item);
    return item;
}

// Edits the entry where it stands and leaves its dates and period alone. The node passed must be
// the one holding the item, since marking it modified is what gets the change stored.
void HCalendarMap::SetRegularItem(HRegularItem* item, HRegularNode* node, const HTime& startTime, const HTime& endTime,
                                  int32_t kind, int32_t day)
{
    item->SetStart(HDateTime{item->GetStart().date, startTime});
    item->SetEnd(HDateTime{item->GetEnd().date, endTime});
    item->SetType(kind);
    item->SetDay(day);
    node->SetModified();
}

void HCalendarMap::RecountEntries()
{
    m_spot.RecountEntries();
    m_regular.RecountEntries();
    SetModified();
}

int HCalendarMap::Remove(const HValue& key, uint32_t id)
{
    // The repeating index is tried only when the one-off index removed nothing, so one call takes
    // the entry out of one index at most.
    return m_spot.Remove(key, id) || m_regular.Remove(key, id) ? 1 : 0;
}

void HCalendarMap::RemoveAll()
{
    m_spot.RemoveAll();
    m_regular.RemoveAll();
    SetModified();
}

int HCalendarMap::Exists(const HValue& key, uint32_t id)
{
    return m_spot.Exists(key, id) || m_regular.Exists(key, id) ? 1 : 0;
}

// Looks among the one-off entries first, then the repeating ones. An entry whose event does not
// load counts as not found, so callers may rely on the event being there.
HCalendarItem* HCalendarMap::FindLoadedEntry(const HValue& key, uint32_t id)
{
    HCalendarItem* item = m_spot.FindEntryByDate(key, id, nullptr);
    if (!item)
        item = m_regular.FindEntryByDate(key, id, nullptr);
    return item && item->GetObject(GetStore()) ? item : nullptr;
}

HObject* HCalendarMap::GetEntryObject(const HValue& key, uint32_t id)
{
    HCalendarItem* item = FindLoadedEntry(key, id);
    if (!item)
        return nullptr;
    // The shared collection is set to the entry's day and emptied, so a list handed out earlier by
    // Lookup loses its entries here. The wrapper is shared as well: the next call makes the same
    // object show another entry.
    m_collection.Clear(*key.GetDate());
    m_wrapper.ShowItem(item);
    return &m_wrapper;
}

HObject* HCalendarMap::Lookup(const HValue& key)
{
    if (key.GetTag() != HValue::kDate || !key.GetDate()->IsValid())
        return nullptr;
    // Every lookup refills the one collection of this map, so a caller must finish with one day
    // before asking for the next. A day without events gives an empty collection, not null.
    m_collection.Fill(*key.GetDate());
    return &m_collection;
}

HIterator* HCalendarMap::Iterate()
{
    HTHROW(HToolsException, kNotIterable);
}

int HCalendarMap::Detach(const HValue& key, HObject* object)
{
    if (!m_spot.Detach(key, object) && !m_regular.Detach(key, object))
        return 0;
    // Only a detach that found its entry marks the map as changed; a miss in both indexes returns
    // before this.
    SetModified();
    return 1;
}

void HCalendarMap::IndexEvent(const HEventForm& form, HPersist* event)
{
    // Counted once the entry stands, so that a failing insertion leaves the
    // count as it was.
    if (form.kind == HEventForm::kRegular) {
        AddRegular(form.periodStart, form.periodEnd, form.startTime, form.endTime, form.type, form.day, event);
        m_regular.CountAdded();
    } else {
        AddSpot(form.start, form.end, event);
        m_spot.CountAdded();
    }
}

int HCalendarMap::AddNewEvent(HArgs& args, HObject* event)
{
    const HEventForm form = ReadEventForm(args);
    // An empty form is no failure: the call reports success and the event stays unattached and
    // unindexed.
    if (form.kind == HEventForm::kNone)
        return 1;
    HPersist* stored = InterfaceOf<HPersist>(event);
    // The map must be stored itself, and the event must belong to the same store and have no id
    // yet; one that has an id goes through AddStoredEvent.
    if (GetID() == 0 || !stored || stored->GetStore() != GetStore() || stored->GetID() != 0)
        return 0;
    // Checked before the event is attached or counted, so that a refused
    // span leaves neither a stored event without entry nor a wrong count.
    CheckEventForm(form);
    CheckEventEntry(form, event);
    // Attaching must precede indexing: the new entry copies the event's id, which was still 0 at
    // the test above.
    stored->Attach();
    IndexEvent(form, stored);
    return 1;
}

int HCalendarMap::AddStoredEvent(HArgs& args, HObject* event)
{
    HPersist* stored = InterfaceOf<HPersist>(event);
    if (GetInterface(IFACE_RELATION) || GetID() == 0 || !stored || stored->GetStore() != GetStore())
        return 0;
    // An event already indexed on any day is refused: a second entry would
    // outlive the event that the first one's removal deletes.
    const uint32_t id = stored->GetID();
    // The none date makes the search cover all days, in both indexes.
    if (id == 0 || m_spot.FindByDate(HDate::None(), id, nullptr) || m_regular.FindByDate(HDate::None(), id, nullptr))
        return 0;
    const HEventForm form = ReadEventForm(args);
    if (form.kind == HEventForm::kNone)
        return 1;
    CheckEventForm(form);
    CheckEventEntry(form, event);
    // No attach here, as the event already has its id; only the entry and the count are new.
    IndexEvent(form, stored);
    return 1;
}

// Ends a move whose entry came out of the index without an event. Nothing can be put back, so the
// count drops by one to match, and the 0 tells the caller that the move failed.
template <class Map>
int HCalendarMap::LostEvent(Map& map)
{
    map.CountRemoved();
    return 0;
}

int HCalendarMap::MoveSpot(HSpotItem* item, const HValue& dateValue, uint32_t id, HArgs& args)
{
    const HEventForm form = ReadSpotForm(args);
    if (form.kind == HEventForm::kNone)
        return 0;
    // Everything that can refuse the move is asked before the entry goes.
    CheckEventForm(form);
    // An event that does not load skips both questions below; whether the move can go on then
    // shows when the entry is taken out.
    HPersist* loaded = item->GetObject(GetStore());
    if (loaded && !CanMoveEvent(dateValue, form.start, form.end, loaded))
        return 0;
    if (loaded)
        CheckEventEntry(form, loaded);
    const HDate date = *dateValue.GetDate();
    HPersist* event = nullptr;
    if (!m_spot.TakeOutByDate(date, id, &event))
        return 0;
    if (!event)
        return LostEvent(m_spot);
    // One entry went and one comes, so the count stays: with 12 entries before the move there are
    // 12 after it.
    AddSpot(form.start, form.end, event);
    return 1;
}

int HCalendarMap::MoveRegular(const HDate& date, uint32_t id, HArgs& args)
{
    const HEventForm form = ReadEventForm(args);
    CheckEventForm(form);
    // The entry is looked up only to let the check see its event while the old entry still stands.
    if (HRegularItem* item = m_regular.FindByDate(date, id, nullptr))
        if (HPersist* loaded = item->GetObject(GetStore()))
            CheckEventEntry(form, loaded);
    HPersist* event = nullptr;
    if (!m_regular.TakeOutByDate(date, id, &event))
        return 0;
    if (!event)
        return LostEvent(m_regular);
    AddRegular(form.periodStart, form.periodEnd, form.startTime, form.endTime, form.type, form.day, event);
    return 1;
}

int HCalendarMap::ChangeEvent(const HValue& dateValue, uint32_t id, HArgs& args)
{
    const HDate date = *dateValue.GetDate();
    // One-off entries win: the repeating index is asked only when no one-off entry of that id lies
    // on the date.
    if (HSpotItem* item = m_spot.FindByDate(date, id, nullptr))
        return MoveSpot(item, dateValue, id, args);
    constexpr int32_t kRegularForm = 6;
    // With five arguments a series is left as it is and the answer is 0; from six on they are read
    // as a whole new form.
    if (m_regular.FindByDate(date, id, nullptr) && args.GetCount() >= kRegularForm)
        return MoveRegular(date, id, args);
    return 0;
}

int HCalendarMap::EndRepeat(const HValue& dateValue, uint32_t id, const HValue& periodEndValue)
{
    const HDate date = ValidDate(dateValue);
    const HDate periodEnd = ValidDate(periodEndValue);
    HRegularItem* item = m_regular.FindByDate(date, id, nullptr);
    if (!item)
        return 0;
    // No occurrence up to the new end: the series goes altogether.
    if (item->GetPeriodStart().IsValid() && !OccursUpTo(*item, GetStore(), periodEnd))
        return m_regular.Remove(HValue().SetDate(date), id);
    // Everything needed for the new entry is copied now, because the item must not be used once it
    // has been taken out.
    const HDate periodStart = item->GetPeriodStart();
    const HTime startTime = item->GetStart().time;
    const HTime endTime = item->GetEnd().time;
    const int32_t kind = item->GetType();
    const int32_t day = item->GetDay();
    // AddRegular makes this check too, but only after the old entry is gone; a refusal there would
    // leave the event without an entry.
    CheckRegularEvent(periodStart, periodEnd, startTime, endTime, kind, day);
    HPersist* event = nullptr;
    if (!m_regular.TakeOutByDate(date, id, &event))
        return 0;
    if (!event)
        return LostEvent(m_regular);
    AddRegular(periodStart, periodEnd, startTime, endTime, kind, day, event);
    return 1;
}

// Applies the test of EndRepeat without changing anything: for a series that is found, false means
// that ending it on this date would remove it altogether.
bool HCalendarMap::RepeatsUpTo(const HValue& dateValue, uint32_t id, const HDate& last)
{
    HRegularItem* item = m_regular.FindByDate(ValidDate(dateValue), id, nullptr);
    return item && (!item->GetPeriodStart().IsValid() || OccursUpTo(*item, GetStore(), last));
}

int HCalendarMap::AddException(const HValue& dateValue, uint32_t id, const HValue& secondDate)
{
    const HDate date = ValidDate(dateValue);
    ValidDate(secondDate);
    HRegularItem* item = m_regular.FindByDate(date, id, nullptr);
    HPersist* event = item ? item->GetObject(GetStore()) : nullptr;
    if (!event)
        return 0;
    const HValue value = HValue().SetDate(date);
    HVector* exceptions = InterfaceOf<HVector>(event->GetObject(kExceptionChild));
    // A date already listed is not added twice; the call answers 0 and leaves the list alone.
    if (exceptions && exceptions->Contains(value))
        return 0;
    if (!exceptions) {
        HPersist* list = GetStore()->CreateObject(kExceptionClass);
        exceptions = InterfaceOf<HVector>(list);
        // A list the event does not take would never be stored: the date
        // would be lost while the call reported success.
        if (!exceptions || !event->SetObject(kExceptionChild, list))
            HTHROW(HServerException, kNoExceptionList);
    }
    exceptions->Add(value);
    return 1;
}

// Finds the event that carries the exception list and reads the period through the wrapper. This
// goes through GetEntryObject, so the shared collection is emptied and the wrapper changes what it
// shows. Without an entry the two dates are not set.
HObject* HCalendarMap::ExceptionOwner(const HValue& date, uint32_t id, HDate& periodStart, HDate& periodEnd)
{
    HObject* wrapper = GetEntryObject(date, id);
    if (!wrapper)
        return nullptr;
    periodStart = *wrapper->GetProperty("SetDate")->GetDate();
    periodEnd = *wrapper->GetProperty("EndDate")->GetDate();
    // The event itself: the calendar's own bookkeeping is no read by the
    // request's user, which the wrapper may refuse.
    HCalendarItem* item = m_wrapper.GetItem();
    return item ? item->GetObject(GetStore()) : nullptr;
}

// Narrows from and to to the period of the series and hands both back, besides adding the matching
// dates to out. For a period of 1 to 31 March, a request from 20 February to 10 April becomes 1 to
// 31 March.
int HCalendarMap::GetExceptions(const HValue& date, uint32_t id, HDate& from, HDate& to, HObject* out)
{
    HDate periodStart;
    HDate periodEnd;
    HObject* event = ExceptionOwner(date, id, periodStart, periodEnd);
    if (!event)
        return 0;
    HVector* exceptions = InterfaceOf<HVector>(event->GetObject(kExceptionChild));
    // An event without a list succeeds at once, with from and to still as the caller gave them.
    if (!exceptions)
        return 1;
    if (!from.IsValid() || from.Compare(periodStart) < 0)
        from = periodStart;
    if (!from.IsValid())
        return 0;
    // Where the period has no end either, to stays invalid and the loop below applies no upper
    // limit.
    if (!to.IsValid() || (periodEnd.IsValid() && periodEnd.Compare(to) < 0))
        to = periodEnd;
    HVector* target = InterfaceOf<HVector>(out);
    // When out is no vector the loop does not run, yet the narrowed range is still returned with
    // success.
    for (int32_t i = 0, count = exceptions->GetCount(); target && i < count; ++i) {
        const HValue& value = *exceptions->GetAt(i);
        const HDate& day = *value.GetDate();
        if (day.Compare(from) >= 0 && (!to.IsValid() || day.Compare(to) <= 0))
            target->Add(value);
    }
    return 1;
}

int HCalendarMap::PruneExceptions(const HValue& date, uint32_t id)
{
    HDate periodStart;
    HDate periodEnd;
    HObject* event = ExceptionOwner(date, id, periodStart, periodEnd);
    if (!event)
        return 0;
    HVector* exceptions = InterfaceOf<HVector>(event->GetObject(kExceptionChild));
    if (!exceptions)
        return 1;
    // Walks backwards because a removal moves the later dates down: taking out index 1 of three
    // puts the old index 2, already seen, in its place, and index 0 is still to come.
    for (int32_t i = exceptions->GetCount() - 1; i >= 0; --i) {
        const HDate day = *exceptions->GetAt(i)->GetDate();
        // Dates on the first or last day of the period stay, and a period without an end drops
        // nothing at its far side.
        if (day.Compare(periodStart) < 0 || (periodEnd.IsValid() && day.Compare(periodEnd) > 0))
            exceptions->RemoveAt(i);
    }
    return 1;
}
