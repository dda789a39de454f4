// The day collection of a calendar map (see HCalendarCollection.h): the
// day's list, its properties, overlaps, and the list and grid walks.
#include "objects/calendar/HCalendarCollection.h"

#include "TXTools/process/HException.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/model/SharedValues.h"

namespace {

// Holds the entries of one day and walks them either as a plain list or as a time grid between a
// start and an end hour. Fill sets the list; GetIterator marks conflicts if they are pending, goes
// back to the head and prepares the grid. In a grid walk SeekSlot picks the next event and its
// slot rounded to the unit, and the row methods turn slots and gaps into rows. Rows and found
// entries are shown through the map's one wrapper, so each must be used before the next is
// fetched.
constexpr int kMinutesPerHour = 60;

HTime HourMinute(int hour, int minute)
{
    HTime time;
    time.Set(hour, minute, 0, 0);
    return time;
}

// The time moved on by minutes, carrying into the hour.
HTime Later(const HTime& time, int minutes)
{
    // 9:45 and 30 minutes make 75 minutes, hence 10:15. The hour is not wrapped at midnight: 23:30
    // and 30 give 24:00, which still compares as later.
    const int total = time.minute + minutes;
    return HourMinute(time.hour + total / kMinutesPerHour, total % kMinutesPerHour);
}

// Hands back a reference to one of its arguments, so both must outlive the use of the result.
const HTime& Earlier(const HTime& a, const HTime& b)
{
    return a.Compare(b) <= 0 ? a : b;
}

const HTime& LaterOf(const HTime& a, const HTime& b)
{
    return a.Compare(b) >= 0 ? a : b;
}


// An entry's start or end for the overlap test: a repeating entry's dates,
// and invalid dates, stand for the day shown.
HDateTime OnDate(const HDateTime& moment, bool regular, const HDate& day)
{
    return HDateTime{regular || !moment.date.IsValid() ? day : moment.date, moment.time};
}

} // namespace

// Rounds up to the next unit, so 7 gives 10; above 30 it is 60, and zero or less gives 30. Each
// result divides 60 evenly, which the rounding in SeekSlot and the row count in HandOut rely on.
int32_t HCalendarCollection::UnitFor(int32_t minutes)
{
    if (minutes >= 31)
        return 60;
    if (minutes >= 16)
        return 30;
    if (minutes >= 11)
        return 15;
    if (minutes >= 6)
        return 10;
    if (minutes >= 1)
        return 5;
    return 30;
}

void* HCalendarCollection::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

HCalendarWrapper* HCalendarCollection::GetWrapper()
{
    return &m_owner.GetWrapper();
}

HCalendarWrapper* HCalendarCollection::ShowItem(HCalendarItem* item)
{
    HCalendarWrapper* wrapper = GetWrapper();
    wrapper->ShowItem(item);
    return wrapper;
}

void HCalendarCollection::Clear(const HDate& date)
{
    // Marks belong to the old list, so finished ones become pending again; a collection with
    // conflicts switched off stays off.
    if (m_conflictState != kConflictsOff)
        m_conflictState = kConflictsPending;
    m_list.RemoveAll();
    // The list nodes are gone, so no walk may keep pointing at one.
    m_position = nullptr;
    m_current = nullptr;
    m_gridCursor = HTime::None();
    m_date = date;
}

void HCalendarCollection::Fill(const HDate& date)
{
    Show(date, m_owner.GetDayLists().Entries(date), [](HCalendarItem*) { return true; });
}

void HCalendarCollection::ForgetEntry(HCalendarItem* item)
{
    // A grid walk that still had this entry in hand gives a blank row in its place.
    if (m_current == item)
        m_current = nullptr;
    // Searches again after each removal, since the entry may be listed more than once.
    for (HPtrList::Node* node = m_list.Find(item); node; node = m_list.Find(item)) {
        // A walk standing on this node moves to its successor before the node goes, and so can
        // carry on.
        if (m_position == node)
            m_position = node->pNext;
        m_list.RemoveAt(node);
    }
}

HObject* HCalendarCollection::LoadEvent(HCalendarItem* item)
{
    return item->GetObject(m_owner.GetStore());
}

bool HCalendarCollection::IsBanner(HCalendarItem* item)
{
    // Asks only an object already in memory; an event not yet loaded counts as no banner.
    HObject* event = item->GetLoadedObject();
    if (!event)
        return false;
    const HValue* banner = event->GetProperty("Banner");
    return !banner->IsEmpty() && banner->GetInt() == 1;
}

const HValue* HCalendarCollection::GetProperty(const char* name)
{
    const bool hasBanner = IsPropertyName(name, "HasBanner");
    if (!hasBanner && !IsPropertyName(name, "BannersCount"))
        return &HValue::GetNullValue();
    int32_t banners = 0;
    for (HPtrList::Node* node = m_list.GetHeadPosition(); node; node = node->pNext)
        banners += IsBanner(static_cast<HCalendarItem*>(node->item));
    if (hasBanner) {
        m_answer.SetInt(banners > 0 ? 1 : 0);
        return &m_answer;
    }
    return GetSharedIntegerValue(banners);
}

int HCalendarCollection::SetProperty(const char* name, const HValue& value)
{
    const int32_t number = value.GetInt();
    // Without valid hours StartGrid sets up no grid, which leaves the plain list.
    if (IsPropertyName(name, "List")) {
        if (number != 0)
            m_startHour = m_endHour = HTime::None();
    } else if (IsPropertyName(name, "SetHour")) {
        // The grid needs both hours, so setting one fills in a missing other: SetHour 9 alone
        // gives 9:00 to 20:00, EndHour 17 alone 8:00 to 17:00.
        m_startHour = HourMinute(number, 0);
        if (!m_endHour.IsValid())
            m_endHour = HourMinute(20, 0);
    } else if (IsPropertyName(name, "EndHour")) {
        m_endHour = HourMinute(number, 0);
        if (!m_startHour.IsValid())
            m_startHour = HourMinute(8, 0);
    } else if (IsPropertyName(name, "Unit")) {
        // Goes through UnitFor because the grid code divides by the unit, which must not be zero.
        m_unit = UnitFor(number);
    } else if (IsPropertyName(name, "EndTime")) {
        m_endTimeFlag = number;
    } else if (IsPropertyName(name, "AllEvents")) {
        m_allEvents = number;
    } else if (IsPropertyName(name, "SearchText")) {
        GetSearchText().Assign(value.GetString(), -1);
        ParseSearchText();
    } else {
        return 0;
    }
    return 1;
}

void HCalendarCollection::RemoveProperty(const char* name)
{
    // Dropping either hour drops both, as half a range makes no grid.
    if (IsPropertyName(name, "SetHour") || IsPropertyName(name, "EndHour"))
        m_startHour = m_endHour = HTime::None();
}

HObject* HCalendarCollection::GetObject(const char* name)
{
    if (IsPropertyName(name, "SearchItems"))
        return &GetSearchItems();
    if (!IsPropertyName(name, "Banner"))
        return nullptr;
    for (HPtrList::Node* node = m_list.GetHeadPosition(); node; node = node->pNext) {
        auto* item = static_cast<HCalendarItem*>(node->item);
        if (IsBanner(item) && LoadEvent(item))
            return ShowItem(item);
    }
    return nullptr;
}

int32_t HCalendarCollection::GetCount()
{
    return m_list.GetCount();
}

HCalendarItem* HCalendarCollection::FindListed(uint32_t id)
{
    for (HPtrList::Node* node = m_list.GetHeadPosition(); node; node = node->pNext) {
        auto* item = static_cast<HCalendarItem*>(node->item);
        if (item->GetID() == id)
            return item;
    }
    return nullptr;
}

int HCalendarCollection::ContainsID(uint32_t id)
{
    return FindListed(id) != nullptr;
}

int HCalendarCollection::Contains(HObject* object)
{
    HPersist* stored = InterfaceOf<HPersist>(object);
    // The list is searched by id alone, so an object of another store with an equal id has to be
    // turned away first.
    if (!stored || stored->GetID() == 0 || stored->GetStore() != m_owner.GetStore())
        return 0;
    return ContainsID(stored->GetID());
}

HObject* HCalendarCollection::GetByID(uint32_t id)
{
    HCalendarItem* item = FindListed(id);
    return item && LoadEvent(item) ? ShowItem(item) : nullptr;
}

// Gives overlapping entries rising levels, 0 meaning no conflict. Entries of 9:00-11:00,
// 10:00-12:00 and 10:30-11:00 get 1, 2 and 3. Each entry is compared with those listed before it,
// and only its start is held against their ends, so the list must be in order of start.
void HCalendarCollection::MarkConflicts()
{
    m_conflictState = kConflictsDone;
    // The level is kept in the entry itself, so marks from an earlier pass must be wiped first.
    for (HPtrList::Node* node = m_list.GetHeadPosition(); node; node = node->pNext)
        static_cast<HCalendarItem*>(node->item)->SetConflict(0);
    if (!m_list.GetHeadPosition())
        return;
    for (HPtrList::Node* later = m_list.GetHeadPosition()->pNext; later; later = later->pNext) {
        auto* r = static_cast<HCalendarItem*>(later->item);
        if (!r->GetStart().time.IsValid())
            continue;
        const HDateTime rStart = OnDate(r->GetStart(), r->IsRegular(), m_date);
        for (HPtrList::Node* earlier = m_list.GetHeadPosition(); earlier != later; earlier = earlier->pNext) {
            auto* p = static_cast<HCalendarItem*>(earlier->item);
            if (!p->GetStart().time.IsValid())
                continue;
            const HDateTime pStart = OnDate(p->GetStart(), p->IsRegular(), m_date);
            const HDateTime pEnd = OnDate(p->GetEnd(), p->IsRegular(), m_date);
            // Touching times do not overlap: 9:00-10:00 leaves 10:00 free. An entry without an end
            // time conflicts only with an equal start.
            const bool overlap = pStart == rStart || (pEnd.time.IsValid() && rStart.Compare(pEnd) < 0);
            if (!overlap)
                continue;
            if (p->GetConflict() == 0)
                p->SetConflict(1);
            // Ends one above the highest level among the earlier entries it overlaps.
            if (p->GetConflict() >= r->GetConflict())
                r->SetConflict(p->GetConflict() + 1);
        }
    }
}

HIterator* HCalendarCollection::GetIterator()
{
    if (m_conflictState == kConflictsPending)
        MarkConflicts();
    // Set before StartGrid, whose SeekSlot searches from this position.
    m_position = m_list.GetHeadPosition();
    StartGrid();
    return this;
}

void HCalendarCollection::StartGrid()
{
    m_gridCursor = HTime::None();
    m_current = nullptr;
    m_pending = 0;
    // A search lists the matching entries; it does not lay out the grid.
    if (!m_startHour.IsValid() || !m_endHour.IsValid() || IsSearching())
        return;
    m_gridCursor = m_startHour;
    if (m_allEvents) {
        // The first event is sought now but handed out by the first GetNext, which m_pending
        // records. If there is none, SeekSlot moves the cursor to the end hour and HasNext is
        // false at once.
        SeekSlot(true);
        m_pending = 1;
    } else {
        SeekSlot(false);
    }
}

bool HCalendarCollection::OnDay(HCalendarItem* item, const HDate& date) const
{
    // A repeating entry's dates are not those of the occurrence, so its times are taken as lying
    // on the shown day.
    return item->IsRegular() || date == m_date;
}

// Searches on from m_position and leaves the position behind the entry it picks, so repeated calls
// go through the list once.
void HCalendarCollection::SeekSlot(bool allEvents)
{
    m_current = nullptr;
    for (; m_position; m_position = m_position->pNext) {
        auto* item = static_cast<HCalendarItem*>(m_position->item);
        const HTime& startTime = item->GetStart().time;
        if (!LoadEvent(item) || !startTime.IsValid())
            continue;
        // The start is rounded down: with unit 30, 9:50 gives 9:30. An event that began on another
        // day fills the grid from midnight.
        const HTime slotStart = OnDay(item, item->GetStart().date)
                                    ? HourMinute(startTime.hour, startTime.minute - startTime.minute % m_unit)
                                    : HourMinute(0, 0);
        // Ends the whole search, not just this entry, which counts on the list being in order of
        // start.
        if (m_endHour.Compare(slotStart) <= 0) {
            m_position = nullptr;
            break;
        }
        // An event ending on another day runs to 24:00. Otherwise the grid rounds the end up and
        // the all-events walk rounds it down: with unit 30, 10:10 becomes 10:30 or 10:00.
        HTime slotEnd = HourMinute(24, 0);
        if (OnDay(item, item->GetEnd().date)) {
            const HTime& endTime = item->GetEnd().time;
            if (!endTime.IsValid())
                slotEnd = slotStart;
            else if (allEvents)
                slotEnd = HourMinute(endTime.hour, endTime.minute - endTime.minute % m_unit);
            else
                slotEnd = Later(HourMinute(endTime.hour, 0), (endTime.minute + m_unit - 1) / m_unit * m_unit);
            // A slot is at least one unit long, even for an event without an end time or one
            // rounded to nothing.
            if (slotEnd.Compare(slotStart) <= 0)
                slotEnd = Later(slotStart, m_unit);
        }
        // Passes over slots that end at or before the cursor. In the all-events walk the cursor
        // stays on the start hour, so there this drops only what ended by then.
        if (slotEnd.Compare(m_gridCursor) <= 0)
            continue;
        m_current = item;
        m_slotStart = slotStart;
        m_slotEnd = slotEnd;
        m_position = m_position->pNext;
        return;
    }
    // With no event left, the all-events walk is ended through its cursor, while the grid gets an
    // empty slot at the end hour so that blank rows fill the rest.
    if (allEvents)
        m_gridCursor = m_endHour;
    else
        m_slotStart = m_slotEnd = m_endHour;
}

// Passes over entries whose object does not load and, in a search, those that do not match. A
// second call stays where it is, so HasNext and NextListed can both make it.
void HCalendarCollection::SkipUnlisted()
{
    for (; m_position; m_position = m_position->pNext) {
        auto* item = static_cast<HCalendarItem*>(m_position->item);
        HObject* event = LoadEvent(item);
        if (event && (!IsSearching() || HitTest(event)))
            return;
    }
}

int HCalendarCollection::HasNext()
{
    if (!IsGridWalk()) {
        SkipUnlisted();
        return m_position != nullptr;
    }
    return m_gridCursor.Compare(m_endHour) < 0;
}

HObject* HCalendarCollection::NextListed()
{
    SkipUnlisted();
    if (!m_position)
        HTHROW(HInvalidArgumentException);
    auto* item = static_cast<HCalendarItem*>(m_position->item);
    m_position = m_position->pNext;
    return ShowItem(item);
}

HObject* HCalendarCollection::GetNext()
{
    if (!IsGridWalk())
        return NextListed();
    return m_allEvents ? NextAllEventsRow() : NextGridRow();
}

// Gives one row per unit; the first row of a slot or gap carries its whole span and the rest carry
// 0. With unit 30, hours from 8:00 and an event from 9:00 to 10:00, the row at 8:00 is blank with
// span 2, 8:30 blank with 0, 9:00 the event with 2 and 9:30 blank with 0.
HObject* HCalendarCollection::NextGridRow()
{
    HObject* row;
    if (m_gridCursor == m_startHour || m_gridCursor == m_slotEnd) {
        // The slot in hand is used up, so the next is fetched. If that one began before the
        // cursor, its row is cut to start there.
        if (m_gridCursor == m_slotEnd)
            SeekSlot(false);
        if (m_slotStart.Compare(m_gridCursor) > 0)
            row = HandOutBlank(m_gridCursor, m_slotStart);
        else
            row = HandOutEvent(LaterOf(m_slotStart, m_gridCursor), Earlier(m_slotEnd, m_endHour));
    } else if (m_gridCursor == m_slotStart) {
        row = HandOutEvent(m_gridCursor, Earlier(m_slotEnd, m_endHour));
    } else {
        row = HandOutBlank(m_gridCursor, m_gridCursor);
    }
    // Moves one unit whatever the span, which is why the rows with span 0 follow.
    m_gridCursor = Later(m_gridCursor, m_unit);
    return row;
}

HObject* HCalendarCollection::NextAllEventsRow()
{
    if (m_pending) {
        m_pending = 0;
        return HandOutEvent(LaterOf(m_slotStart, m_gridCursor), Earlier(m_slotEnd, m_endHour));
    }
    // Finding nothing also puts the cursor on the end hour, so the blank row given then is the
    // last.
    SeekSlot(true);
    if (!m_current)
        return HandOutBlank(m_slotStart, m_slotEnd);
    return HandOutEvent(m_slotStart, Earlier(m_slotEnd, m_endHour));
}

HObject* HCalendarCollection::HandOutEvent(const HTime& from, const HTime& to)
{
    if (!m_current)
        return HandOutBlank(from, to);
    return HandOut(ShowItem(m_current), from, to);
}

HObject* HCalendarCollection::HandOutBlank(const HTime& from, const HTime& to)
{
    HCalendarWrapper* wrapper = GetWrapper();
    wrapper->ShowBlank(m_date, from, to);
    return HandOut(wrapper, from, to);
}

HObject* HCalendarCollection::HandOut(HCalendarWrapper* wrapper, const HTime& from, const HTime& to)
{
    // Minutes and hours are converted apart and may differ in sign: 9:30 to 11:00 with unit 30
    // gives -1 and 4, together 3 rows.
    const int32_t minutes = (to.minute - from.minute) / m_unit;
    wrapper->SetSpan(minutes + (to.hour - from.hour) * (kMinutesPerHour / m_unit));
    return wrapper;
}
