// The cells, lists and columns of the event grid (see
// HCalendarEventTableColumn.h): the overlap rule with its 18-minute short
// events, placing a cell in a column, cutting free time into blank cells,
// and the row walks the page asks for.
#include "QVObject/schedule/HCalendarEventTableColumn.h"

#include <algorithm>
#include <cstring>

#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/SharedValues.h"

namespace {

// A box is never drawn shorter than this, so shorter events take its room.
constexpr int32_t kShortMinutes = 18;

bool Before(const HDateTime& a, const HDateTime& b)
{
    return a.Compare(b) < 0;
}

// Works on hours and minutes alone. 10:50 to 11:05 is short because 5 + 60 is less than 50 + 18,
// while exactly 18 minutes is not.
bool IsShort(const HDateTime& start, const HDateTime& end)
{
    const HTime& s = start.time;
    const HTime& e = end.time;
    return (e.hour == s.hour && e.minute < s.minute + kShortMinutes) ||
           (e.hour == s.hour + 1 && e.minute + 60 < s.minute + kShortMinutes);
}

HDateTime ShortEnd(const HDateTime& start)
{
    return WithMinute(start, start.time.minute + kShortMinutes);
}

bool ValidUnit(int32_t unit)
{
    // -1 stands for blanks left uncut; GetSpan, which needs a real step, excludes it separately.
    return unit == -1 || (unit >= 5 && unit <= 60 && unit % 5 == 0);
}

// The result lies after the given time even when that is on a boundary, which keeps CutBlanks
// moving: with unit 30, 10:10 gives 10:30 and 10:30 gives 11:00.
HDateTime NextBoundary(const HDateTime& at, int32_t unit)
{
    return WithMinute(at, at.time.minute + unit - at.time.minute % unit);
}

// The date at the hour; hour 24 is the next day's midnight, and an hour
// outside 0 to 24 gives an invalid date-time.
HDateTime DayHour(const HDate& date, int32_t hour)
{
    if (hour < 0 || hour > 24)
        return HDateTime::None();
    HDateTime at{date, HTime{0, 0, 0, 0}};
    if (hour == 24)
        at.date.NextDay();
    else
        at.time.hour = static_cast<uint8_t>(hour);
    return at;
}

} // namespace

// Ranges that only touch do not overlap, but equal starts do, whatever the ends are. With extend,
// the earlier range counts as at least short-event length: 10:00 to 10:05 then overlaps one
// starting at 10:10, which it would not do otherwise.
bool EventTableOverlaps(const HDateTime& a1, const HDateTime& a2, const HDateTime& b1, const HDateTime& b2,
                        bool extend)
{
    if (!a1.IsValid() || !b1.IsValid())
        return false;
    const int order = a1.Compare(b1);
    if (order == 0)
        return true;
    if (order < 0)
        return Before(b1, a2) || (extend && IsShort(a1, a2) && Before(b1, ShortEnd(a1)));
    return Before(a1, b2) || (extend && IsShort(b1, b2) && Before(a1, ShortEnd(b1)));
}

// A minute of 60 or more goes to the next full hour and the excess is dropped, so 10 o'clock with
// minute 75 gives 11:00. Steps built on this thus start afresh at each hour.
HDateTime WithMinute(HDateTime at, int32_t minute)
{
    if (minute < 60) {
        at.time.minute = static_cast<uint8_t>(minute);
        return at;
    }
    at.time.minute = 0;
    if (at.time.hour + 1 >= 24) {
        at.time.hour = 0;
        // From hour 23 the carry goes to 00:00 of the following date.
        at.date.NextDay();
    } else {
        ++at.time.hour;
    }
    return at;
}

HDateTime ToTableDateTime(const HValue& value, const HDate& defaultDate)
{
    HValue parsed;
    const HValue* source = &value;
    if (value.GetTag() == HValue::kString) {
        // Text is parsed first and then treated by the type it turns out to have; text that gives
        // none of the types below ends as None.
        parsed.Parse(value.GetText(), static_cast<int>(std::strlen(value.GetText())));
        source = &parsed;
    }
    switch (source->GetTag()) {
    case HValue::kInteger: {
        // Out-of-range hours stay invalid: the caller then refuses the bound.
        const int32_t hour = source->GetInt();
        return HDateTime{defaultDate, HTime{static_cast<uint8_t>(hour < 0 || hour > 24 ? 0xFF : hour), 0, 0, 0}};
    }
    case HValue::kDate:
        return HDateTime{*source->GetDate(), HTime{0, 0, 0, 0}};
    case HValue::kTime:
        return HDateTime{defaultDate, *source->GetTime()};
    case HValue::kDateTime:
        return *source->GetDateTime();
    default:
        return HDateTime::None();
    }
}

// Items.

const HValue* HCalendarEventTableItem::GetProperty(const char* name)
{
    if (IsPropertyName(name, "SetTime"))
        return &m_answer.SetDateTime(SetTime);
    if (IsPropertyName(name, "EndTime"))
        return &m_answer.SetDateTime(EndTime);
    if (IsPropertyName(name, "IsValid"))
        return &(IsValid() ? GetTrueValue() : GetFalseValue());
    if (IsPropertyName(name, "IsBlank"))
        return &(IsBlank() ? GetTrueValue() : GetFalseValue());
    return &HValue::GetNullValue();
}

const HValue* HCalendarEventTableItem::Call(const char* method, HArgs& args)
{
    auto number = [&](int32_t index) { return args.GetAt(index)->GetInt(); };
    if (IsPropertyName(method, "GetSpan")) {
        if (args.GetCount() < 3 || !IsValid())
            return &HValue::GetNullValue();
        // An item running past its date other than to its midnight has no
        // span on the one date's grid.
        HDateTime midnight{SetTime.date, HTime{0, 0, 0, 0}};
        // An end at exactly the next midnight is still allowed, so whole-day items of one date get
        // a span.
        midnight.date.NextDay();
        if (EndTime.date.Compare(SetTime.date) > 0 && EndTime.Compare(midnight) != 0)
            return &HValue::GetNullValue();
        return &m_answer.SetInt(GetSpan(number(0), number(1), number(2)));
    }
    if (IsPropertyName(method, "GetHeight")) {
        if (args.GetCount() < 3)
            return &HValue::GetNullValue();
        const double hour = 100.0 / number(0);
        // The arguments are the grid's hours, the rows per hour and the rows spanned. For 10, 4
        // and 1 an hour is 10 percent and the row 2.5, so the 18-minute minimum of 3 percent
        // applies.
        return &m_answer.SetReal(std::max(hour / 60 * kShortMinutes, number(2) * hour / number(1)));
    }
    if (IsPropertyName(method, "GetTop")) {
        if (args.GetCount() < 4)
            return &HValue::GetNullValue();
        const double rows = number(2);
        // The arguments are the grid's hours, the hour counted from its top, the rows per hour and
        // the row within the hour: 10, 2, 2 and 1 give (1 + 2 * 2) * 100 / 20 = 25 percent.
        return &m_answer.SetReal((number(3) + rows * number(1)) * 100.0 / (rows * number(0)));
    }
    return &HValue::GetNullValue();
}

// Counts the steps from the later of the item's start and the window's start until the item or the
// window ends. A last step that is only partly used counts in full: 10:00 to 10:40 in rows of 30
// minutes gives 2.
int32_t HCalendarEventTableItem::GetSpan(int32_t firstHour, int32_t lastHour, int32_t rowMinutes) const
{
    if (!ValidUnit(rowMinutes) || rowMinutes == -1)
        return 0;
    const HDateTime windowStart = DayHour(SetTime.date, firstHour);
    const HDateTime windowEnd = DayHour(SetTime.date, lastHour);
    if (!windowStart.IsValid() || !windowEnd.IsValid())
        return 0;
    int32_t steps = 0;
    for (HDateTime at = Before(windowStart, SetTime) ? SetTime : windowStart;
         Before(at, windowEnd) && Before(at, EndTime); at = WithMinute(at, at.time.minute + rowMinutes))
        ++steps;
    return steps;
}

// Lists.

void* HCalendarEventTableCollection::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HObject::GetInterface(kind);
}

HCalendarEventTableItem* HCalendarEventTableCollection::GetNextItem(size_t& position)
{
    if (position >= m_items.size())
        HTHROW(HInvalidArgumentException);
    return m_items[position++];
}

void HCalendarEventTableCollection::InsertItemAfter(HCalendarEventTableItem* after, HCalendarEventTableItem* item)
{
    auto at = std::find(m_items.begin(), m_items.end(), after);
    // When the given item is not in the list, the new one goes to the end.
    m_items.insert(at == m_items.end() ? at : at + 1, item);
}

// Only takes the pointer out of the list and leaves the item alive; the column's own version also
// deletes it.
bool HCalendarEventTableCollection::RemoveItem(HCalendarEventTableItem* item)
{
    auto at = std::find(m_items.begin(), m_items.end(), item);
    if (at == m_items.end())
        return false;
    m_items.erase(at);
    return true;
}

bool HCalendarEventTableCollection::HoldsItem(const HCalendarEventTableItem* item) const
{
    return std::find(m_items.begin(), m_items.end(), item) != m_items.end();
}

HObject* HCalendarEventTableCollection::GetByID(uint32_t id)
{
    for (HCalendarEventTableItem* item : m_items) {
        if (item->EventID == id)
            return item;
    }
    return nullptr;
}

HObject* HCalendarEventTableCollection::GetHead()
{
    if (m_items.empty())
        throw HMemoryException();
    return m_items.front();
}

HObject* HCalendarEventTableCollection::GetTail()
{
    if (m_items.empty())
        throw HMemoryException();
    return m_items.back();
}

HIterator* HCalendarEventTableCollection::GetIterator()
{
    m_position = 0;
    return this;
}

// Columns.

const HValue* HCalendarEventTableColumn::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Index"))
        return &m_answer.SetInt(Index);
    return &HValue::GetNullValue();
}

const HValue* HCalendarEventTableColumn::Call(const char* method, HArgs& args)
{
    if (IsPropertyName(method, "GetRowSet")) {
        if (m_items.empty() || args.GetCount() < 2)
            return &HValue::GetNullValue();
        // Bare hours in the arguments are read on the first cell's date, which is why an empty
        // column is refused above.
        const HDate& date = m_items.front()->SetTime.date;
        const HDateTime start = ToTableDateTime(*args.GetAt(0), date);
        const HDateTime end = ToTableDateTime(*args.GetAt(1), date);
        // Without row bounds the whole range serves as one row.
        const HDateTime rowFrom = args.GetCount() > 2 ? ToTableDateTime(*args.GetAt(2), date) : start;
        const HDateTime rowTo = args.GetCount() > 3 ? ToTableDateTime(*args.GetAt(3), date) : end;
        if (!start.IsValid() || !end.IsValid() || !rowFrom.IsValid() || !rowTo.IsValid())
            return &HValue::GetNullValue();
        FillRowSet(start, rowFrom, rowTo);
        // The answer is the column's one row set, which the next "GetRowSet" on this column
        // refills.
        return &m_answer.SetObject(&m_rowSet);
    }
    if (IsPropertyName(method, "GetPrev")) {
        HObject* given = args.GetCount() > 0 ? args.GetAt(0)->GetObject() : nullptr;
        const size_t index = IndexOf(dynamic_cast<HCalendarEventTableItem*>(given));
        // IndexOf gives the size for an item not held here, so the range test also refuses objects
        // of another class and cells of other columns. The first cell has no predecessor.
        if (!given || index == 0 || index >= m_items.size())
            return &HValue::GetNullValue();
        return &m_answer.SetObject(m_items[index - 1]);
    }
    return &HValue::GetNullValue();
}

bool HCalendarEventTableColumn::RemoveItem(HCalendarEventTableItem* item)
{
    if (!HCalendarEventTableCollection::RemoveItem(item))
        return false;
    // The row set may point to the same cell, so it has to let go before the delete, or it would
    // keep a dangling pointer.
    m_rowSet.RemoveItem(item);
    delete item;
    return true;
}

void HCalendarEventTableColumn::RemoveAll()
{
    m_rowSet.RemoveAll();
    for (HCalendarEventTableItem* item : m_items)
        delete item;
    m_items.clear();
}

size_t HCalendarEventTableColumn::IndexOf(const HCalendarEventTableItem* item) const
{
    return static_cast<size_t>(std::find(m_items.begin(), m_items.end(), item) - m_items.begin());
}

// The column owns the new cell. Nothing is checked here: the caller must pass an index that keeps
// the cells in time order, because FillColumn, FindOverlap and FillRowSet stop at the first cell
// that starts too late.
HCalendarEventTableItem* HCalendarEventTableColumn::InsertAt(size_t index, uint32_t eventId, const HDateTime& start,
                                                             const HDateTime& end)
{
    auto* item = new HCalendarEventTableItem(eventId, start, end);
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), item);
    return item;
}

// Refuses invalid, empty or reversed times and changes nothing when it refuses, so PutEvent can
// try one column after another.
bool HCalendarEventTableColumn::InsertItem(uint32_t eventId, const HDateTime& start, const HDateTime& end, bool extend)
{
    if (!start.IsValid() || !end.IsValid() || !Before(start, end))
        return false;
    for (const HCalendarEventTableItem* item : m_items) {
        if (EventTableOverlaps(item->SetTime, item->EndTime, start, end, extend))
            return false;
    }
    size_t index = 0;
    // Stops at the first gap whose left neighbour has ended by the start and whose right neighbour
    // does not begin before the end. With cells 09:00 to 10:00 and 12:00 to 13:00, a new one from
    // 10:00 to 11:00 goes to index 1; if no gap fits, it goes last.
    while (index < m_items.size() &&
           !((index == 0 || !Before(start, m_items[index - 1]->EndTime)) && !Before(m_items[index]->SetTime, end)))
        ++index;
    InsertAt(index, eventId, start, end);
    return true;
}

// Cuts at unit boundaries, not at steps from the start: 09:10 to 10:15 with unit 30 gives 09:10 to
// 09:30, 09:30 to 10:00 and 10:00 to 10:15. Blanks carry event id 0, and the index moves on with
// each one so that they stay in time order.
void HCalendarEventTableColumn::CutBlanks(size_t before, const HDateTime& from, const HDateTime& to, int32_t unit)
{
    for (HDateTime cell = from; Before(cell, to);) {
        HDateTime cut = unit == -1 ? to : NextBoundary(cell, unit);
        if (Before(to, cut))
            cut = to;
        if (Before(cell, cut))
            InsertAt(before++, 0, cell, cut);
        cell = cut;
    }
}

// Walks the cells that reach into the range and fills the gap before each, then the rest after the
// last. From 09:00 to 12:00 with an event from 10:00 to 11:00 and unit 60, one blank goes before
// it and one after.
void HCalendarEventTableColumn::FillColumn(const HDateTime& from, const HDateTime& to, int32_t unit)
{
    if (!Before(from, to) || !ValidUnit(unit))
        return;
    const HCalendarEventTableItem* previous = nullptr;
    size_t index = 0;
    for (; index < m_items.size(); ++index) {
        HCalendarEventTableItem* item = m_items[index];
        if (!Before(item->SetTime, to))
            break;
        // A cell that ended by the start of the range is passed over and not remembered, so the
        // first gap begins at the range's start.
        if (!Before(from, item->EndTime))
            continue;
        HDateTime gapStart = HDateTime::None();
        if (!previous) {
            if (Before(from, item->SetTime))
                gapStart = from;
        } else if (Before(previous->EndTime, item->SetTime)) {
            gapStart = Before(from, previous->EndTime) ? previous->EndTime : from;
        }
        if (gapStart.IsValid()) {
            const size_t before = m_items.size();
            CutBlanks(index, gapStart, item->SetTime, unit);
            // The new blanks went in ahead of the item, so the index moves by their number to stay
            // on it; otherwise the walk would meet the same item again.
            index += m_items.size() - before;
        }
        previous = item;
    }
    if (!previous) {
        // No cell reaches into the range, so it is filled as a whole, ahead of the first later
        // cell or at the end.
        CutBlanks(index, from, to, unit);
        return;
    }
    if (Before(previous->EndTime, to))
        CutBlanks(index, Before(previous->EndTime, from) ? from : previous->EndTime, to, unit);
}

HCalendarEventTableItem* HCalendarEventTableColumn::FindOverlap(const HDateTime& start, const HDateTime& end,
                                                                bool mustCover) const
{
    for (HCalendarEventTableItem* item : m_items) {
        // Later cells start later still, so the search can end. A cell starting exactly at the end
        // is still tested, because a short range takes more room than its times say.
        if (Before(end, item->SetTime))
            break;
        // Short events are lengthened here in any case, whatever "ExtendShortEvent" was set to
        // when the events were placed.
        if (item->IsBlank() || !EventTableOverlaps(item->SetTime, item->EndTime, start, end, true))
            continue;
        // With mustCover the cell has to contain the whole range: 10:00 to 11:00 covers 10:15 to
        // 10:45 but not 10:30 to 11:30.
        if (!mustCover || (!Before(start, item->SetTime) && !Before(item->EndTime, end)))
            return item;
    }
    return nullptr;
}

void HCalendarEventTableColumn::FillRowSet(const HDateTime& start, const HDateTime& rowFrom, const HDateTime& rowTo)
{
    m_rowSet.RemoveAll();
    const bool firstRow = rowFrom.Compare(start) == 0;
    for (HCalendarEventTableItem* item : m_items) {
        if (!Before(item->SetTime, rowTo))
            break;
        // A cell belongs to the row in which it starts. The first row also takes cells that began
        // earlier and still run, so with a start of 09:00 an event from 08:00 to 10:00 appears
        // there and in no later row.
        if (!Before(item->SetTime, rowFrom) || (firstRow && Before(start, item->EndTime)))
            m_rowSet.AppendItem(item);
    }
}
