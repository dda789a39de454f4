// The event grid of a day (see HCalendarEventTable.h): placing events in
// columns, filling and trimming blank cells, and the spans, conflicts and
// percent positions the page asks for.
#include "QVObject/schedule/HCalendarEventTable.h"

#include <algorithm>

#include "TXTools/process/HException.h"
#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/SharedValues.h"

namespace {

// All columns together take this share of the grid's width.
constexpr double kGridWidth = 95.0;

HDateTime AtMidnight(const HDate& date)
{
    return HDateTime{date, HTime{0, 0, 0, 0}};
}

HDate NextDate(HDate date)
{
    date.NextDay();
    return date;
}

// The date-time of an event's "SetTime" or "EndTime": an item view of a
// one-off event gives a date-time, of a repeating one a time.
HDateTime EventTime(const HValue& value)
{
    // The part the value does not carry stays None. PutEvent supplies the date for repeating
    // events and sets midnight for whole-day ones, and it tests validity only after that.
    if (value.GetTag() == HValue::kDateTime)
        return *value.GetDateTime();
    if (value.GetTag() == HValue::kTime)
        return HDateTime{HDate::None(), *value.GetTime()};
    if (value.GetTag() == HValue::kDate)
        return HDateTime{*value.GetDate(), HTime::None()};
    return HDateTime::None();
}

bool IsTrueFlag(const HValue* value)
{
    return value && value->GetInt() != 0;
}

// Gives null both for a missing argument and for an object of another class, so callers need one
// test only.
HCalendarEventTableItem* ItemArgument(HArgs& args, int32_t index)
{
    if (args.GetCount() <= index)
        return nullptr;
    return dynamic_cast<HCalendarEventTableItem*>(args.GetAt(index)->GetObject());
}

} // namespace

void* HCalendarEventTable::GetInterface(int kind)
{
    if (kind == IFACE_COLLECTION)
        return static_cast<HCollection*>(this);
    return HObject::GetInterface(kind);
}

int HCalendarEventTable::SetProperty(const char* name, const HValue& value)
{
    if (IsPropertyName(name, "Date")) {
        if (value.GetTag() == HValue::kTimeStamp) {
            HDateTime local = HDateTime::None();
            // A time stamp counts by its local date. A failed conversion leaves None, and PutEvent
            // then refuses events until a valid date is set.
            m_date = local.SetTimeT(value.GetTimeStamp()) ? local.date : HDate::None();
        } else if (value.GetTag() == HValue::kDate || value.GetTag() == HValue::kDateTime) {
            m_date = *value.GetDate();
        } else {
            m_date = HDate::None();
        }
    } else if (IsPropertyName(name, "Unit")) {
        const int32_t unit = value.GetInt();
        // PutEvent divides by the unit, so a zero must not get in; a refused value leaves the
        // former unit in force.
        if (unit >= 5 && unit <= 60 && unit % 5 == 0)
            m_unit = unit;
    } else if (IsPropertyName(name, "BlankUnit")) {
        // Taken unchecked, since FillColumn tests it: a unit it does not accept adds no blanks,
        // and -1 leaves each free stretch as one uncut cell.
        m_blankUnit = value.GetInt();
    } else if (IsPropertyName(name, "ExtendShortEvent")) {
        m_extendShortEvent = value.GetInt();
    }
    return 1;
}

const HValue* HCalendarEventTable::Answer(const HValue& value)
{
    // Callers pass temporaries, so the value is copied into the member before its address is
    // handed out. The next answer overwrites it.
    m_answer = value;
    return &m_answer;
}

const HValue* HCalendarEventTable::Call(const char* method, HArgs& args)
{
    const HValue& null = HValue::GetNullValue();
    const int32_t count = args.GetCount();
    // Reads without a bounds test, so the argument count has to be checked before each use, as
    // flag does.
    auto number = [&](int32_t index) { return args.GetAt(index)->GetInt(); };
    auto flag = [&](int32_t index) { return count > index && number(index) != 0; };
    auto truth = [&](bool condition) { return condition ? &GetTrueValue() : &null; };
    if (IsPropertyName(method, "PutEvent")) {
        HObject* event = count > 0 ? args.GetAt(0)->GetObject() : nullptr;
        return truth(event && PutEvent(*event));
    }
    if (IsPropertyName(method, "FillBlank")) {
        if (count < 2)
            return &null;
        // The bounds may be bare hours, which ToTableDateTime places on the table's date.
        return truth(FillBlank(ToTableDateTime(*args.GetAt(0), m_date), ToTableDateTime(*args.GetAt(1), m_date),
                               flag(2)));
    }
    if (IsPropertyName(method, "GetRightSpan")) {
        HCalendarEventTableItem* item = ItemArgument(args, 0);
        return item ? Answer(HValue().SetInt(GetRightSpan(*item))) : &null;
    }
    if (IsPropertyName(method, "GetWidth")) {
        HCalendarEventTableItem* item = ItemArgument(args, 0);
        if (count < 2 || !item)
            return &null;
        // The second argument is the number of columns: an item spanning 2 of 4 gets 2 * 95 / 4 =
        // 47.5 percent.
        return Answer(HValue().SetReal(GetRightSpan(*item) * kGridWidth / number(1)));
    }
    // Takes the number of columns first and the column's index second: index 1 of 4 starts at
    // 23.75 percent.
    if (IsPropertyName(method, "GetLeftPos"))
        return count < 2 ? &null : Answer(HValue().SetReal(number(1) * kGridWidth / number(0)));
    if (IsPropertyName(method, "GetSingleColWidth"))
        return count < 1 ? &null : Answer(HValue().SetReal(kGridWidth / number(0)));
    if (IsPropertyName(method, "GetSingleSpanHeight")) {
        // The two arguments multiply to the number of rows in the grid, so 10 and 2 give 20 rows
        // of 5 percent each.
        const double rows = double(count > 0 ? number(0) : 0) * (count > 1 ? number(1) : 0);
        return Answer(HValue().SetReal(100.0 / rows));
    }
    if (IsPropertyName(method, "Conflict")) {
        // The first argument selects the form: with an item the flag is the second argument, with
        // two bounds it is the third.
        if (HCalendarEventTableItem* item = ItemArgument(args, 0))
            return Answer(HValue().SetInt(Conflict(*item, flag(1))));
        if (count < 2)
            return Answer(HValue().SetInt(-1));
        return Answer(HValue().SetInt(
            Conflict(ToTableDateTime(*args.GetAt(0), m_date), ToTableDateTime(*args.GetAt(1), m_date), flag(2))));
    }
    if (IsPropertyName(method, "ConflictRight")) {
        HCalendarEventTableItem* item = ItemArgument(args, 0);
        return truth(item && ConflictRight(*item, flag(1)));
    }
    if (IsPropertyName(method, "ConflictBelow")) {
        HCalendarEventTableItem* item = ItemArgument(args, 0);
        if (!item || count < 2)
            return &null;
        return truth(ConflictBelow(*item, ToTableDateTime(*args.GetAt(1), m_date)));
    }
    if (IsPropertyName(method, "IsLastColumn")) {
        auto* column = dynamic_cast<HCalendarEventTableColumn*>(count > 0 ? args.GetAt(0)->GetObject() : nullptr);
        return truth(column && !m_columns.empty() && column->Index + 1 == GetCount());
    }
    return &null;
}

// Brings the times to the table's date and to whole units, then offers them to the columns from
// left to right. The order of the calls therefore shapes the layout: an event put earlier gets the
// column further left.
bool HCalendarEventTable::PutEvent(HObject& event)
{
    if (!m_date.IsValid())
        return false;
    HDateTime start = EventTime(*event.GetProperty("SetTime"));
    HDateTime end = EventTime(*event.GetProperty("EndTime"));
    if (IsTrueFlag(event.GetProperty("IsRegular"))) {
        // A repeating event gives times without a date, and both ends go on the table's date.
        start.date = m_date;
        end.date = m_date;
    } else if (IsTrueFlag(event.GetProperty("Critical"))) {
        // An event with exact times is cut to the table's day: one running from 22:00 the day
        // before to 02:00 shows as 00:00 to 02:00.
        if (start.date.Compare(m_date) < 0)
            start = AtMidnight(m_date);
        if (end.date.Compare(m_date) > 0)
            end = AtMidnight(NextDate(m_date));
    } else {
        // Without either flag the times are dropped and the event takes whole days, up to the
        // midnight after its last date. These dates are not cut to the table's date.
        start = AtMidnight(start.date);
        end = AtMidnight(NextDate(end.date));
    }
    if (!start.IsValid())
        return false;
    // Must be taken before the start is rounded down, since it compares the times as the event
    // gives them. Without this case 10:00 to 10:00 would stay empty and InsertItem would refuse
    // it; with unit 30 it becomes 10:00 to 10:30.
    const bool empty = start.Compare(end) == 0;
    const int32_t startMinute = start.time.minute - start.time.minute % m_unit;
    start.time.minute = static_cast<uint8_t>(startMinute);
    int32_t endMinute = 0;
    if (empty || !end.IsValid()) {
        // A missing end borrows the start's date and hour, and the minute set below then makes the
        // event one unit long.
        if (!end.IsValid())
            end = HDateTime{start.date, HTime{start.time.hour, 0, 0, 0}};
        endMinute = startMinute + m_unit;
    } else {
        // The start rounds down and the end rounds up, so with unit 30 an event from 10:20 to
        // 10:40 takes 10:00 to 11:00. The end minute may reach 60 here, which WithMinute carries
        // into the next hour.
        endMinute = (end.time.minute + m_unit - 1) / m_unit * m_unit;
    }
    end = WithMinute(end, endMinute);
    if (!start.IsValid() || !end.IsValid())
        return false;
    const uint32_t id = event.GetID();
    for (auto& column : m_columns) {
        if (column->InsertItem(id, start, end, m_extendShortEvent != 0))
            return true;
    }
    auto column = std::make_unique<HCalendarEventTableColumn>();
    // An empty column has nothing to overlap, so a refusal here means that the times themselves do
    // not run forward. The new column is then dropped and the table stays as it was.
    if (!column->InsertItem(id, start, end, m_extendShortEvent != 0))
        return false;
    // The index has to equal the position in m_columns, because the span and conflict methods use
    // it to find neighbours. It is set before the column is added, while the count is still that
    // position.
    column->Index = GetCount();
    m_columns.push_back(std::move(column));
    return true;
}

bool HCalendarEventTable::FillBlank(const HDateTime& from, const HDateTime& to, bool adjust)
{
    if (!from.IsValid() || !to.IsValid())
        return false;
    // The columns are filled before any trimming, so AdjustBlanks finds the blanks already cut.
    // The first column is left out of the trimming because nothing lies to its left.
    for (auto& column : m_columns)
        column->FillColumn(from, to, m_blankUnit);
    if (!adjust || m_columns.size() < 2)
        return true;
    for (size_t index = 1; index < m_columns.size(); ++index) {
        size_t position = 0;
        // The body is empty because AdjustBlanks moves the position itself; a true answer only
        // means that there may be more cells to visit.
        while (AdjustBlanks(*m_columns[index], position)) {
        }
    }
    return true;
}

// Compares one blank with the events further left that span into this column, then shortens,
// splits or removes it. After a shortening it tests the same cell again, as another event may
// cover part of the rest; each cut ends the overlap with the event that caused it, so the loop
// comes to an end.
bool HCalendarEventTable::AdjustBlanks(HCalendarEventTableColumn& column, size_t& position)
{
    for (;;) {
        if (column.Index <= 0 || position >= column.GetItems().size())
            return false;
        const size_t own = position;
        HCalendarEventTableItem* blank = column.GetItems()[position++];
        if (!blank->IsBlank())
            return true;
        const HCalendarEventTableItem* wide = nullptr;
        for (int32_t left = column.Index - 1; left >= 0 && !wide; --left) {
            for (const HCalendarEventTableItem* item : m_columns[left]->GetItems()) {
                if (!item->IsBlank() &&
                    EventTableOverlaps(item->SetTime, item->EndTime, blank->SetTime, blank->EndTime, false) &&
                    GetRightSpan(*item) >= column.Index - left + 1) {
                    wide = item;
                    break;
                }
            }
        }
        if (!wide)
            return true;
        if (wide->SetTime.Compare(blank->SetTime) > 0) {
            if (wide->EndTime.Compare(blank->EndTime) < 0) {
                // The event lies inside the blank, which is split: 09:00 to 12:00 around an event
                // from 10:00 to 11:00 leaves 09:00 to 10:00 and 11:00 to 12:00. The old end is
                // saved before it is overwritten, and the walk goes on at the second piece, which
                // may lie under another event.
                const HDateTime tail = blank->EndTime;
                blank->EndTime = wide->SetTime;
                column.InsertAt(own + 1, 0, wide->EndTime, tail);
                position = own + 1;
                return true;
            }
            blank->EndTime = wide->SetTime;
        } else {
            if (wide->EndTime.Compare(blank->EndTime) >= 0) {
                // Removal deletes the cell, so the pointer must not be used afterwards. The next
                // cell moves into the same place, hence the step back.
                column.RemoveItem(blank);
                position = own;
                return true;
            }
            blank->SetTime = wide->EndTime;
        }
        position = own;
    }
}

const HCalendarEventTableColumn* HCalendarEventTable::ColumnOf(const HCalendarEventTableItem& item) const
{
    for (const auto& column : m_columns) {
        if (column->HoldsItem(&item))
            return column.get();
    }
    return nullptr;
}

// Stops at the first column in which another event overlaps, even if columns beyond it are free.
// Blank cells do not count, so the answer is the same before and after FillBlank.
int32_t HCalendarEventTable::GetRightSpan(const HCalendarEventTableItem& item) const
{
    const HCalendarEventTableColumn* own = ColumnOf(item);
    if (!own)
        return 0;
    int32_t span = 1;
    for (size_t index = static_cast<size_t>(own->Index) + 1; index < m_columns.size(); ++index) {
        if (m_columns[index]->FindOverlap(item.SetTime, item.EndTime, false))
            break;
        ++span;
    }
    return span;
}

int32_t HCalendarEventTable::Conflict(const HCalendarEventTableItem& item, bool mustCover) const
{
    // The item's own column is passed over, as the item would otherwise be found as its own
    // conflict.
    for (const auto& column : m_columns) {
        if (!column->HoldsItem(&item) && column->FindOverlap(item.SetTime, item.EndTime, mustCover))
            return column->Index;
    }
    return -1;
}

int32_t HCalendarEventTable::Conflict(const HDateTime& from, const HDateTime& to, bool mustCover) const
{
    // An empty or reversed range conflicts with nothing.
    if (from.Compare(to) >= 0)
        return -1;
    for (const auto& column : m_columns) {
        if (column->FindOverlap(from, to, mustCover))
            return column->Index;
    }
    return -1;
}

bool HCalendarEventTable::ConflictRight(const HCalendarEventTableItem& item, bool mustCover) const
{
    const HCalendarEventTableColumn* own = ColumnOf(item);
    // Only the column directly to the right is looked at. An item in no column gets a position
    // past the end, which gives false.
    const size_t next = own ? static_cast<size_t>(own->Index) + 1 : m_columns.size();
    return next < m_columns.size() && m_columns[next]->FindOverlap(item.SetTime, item.EndTime, mustCover);
}

// Looks at what follows the item's end in its column. An event starting exactly there gives true
// and a blank gives false; if the next cell starts later, the gap gives true. With no later cell,
// the answer is whether the column's last cell ends elsewhere than at the given time.
bool HCalendarEventTable::ConflictBelow(const HCalendarEventTableItem& item, const HDateTime& until) const
{
    if (m_columns.empty())
        return false;
    const HCalendarEventTableColumn* column = ColumnOf(item);
    // An item held by no column is judged against the last one.
    if (!column)
        column = m_columns.back().get();
    for (const HCalendarEventTableItem* other : column->GetItems()) {
        const int order = other->SetTime.Compare(item.EndTime);
        if (order == 0 && !other->IsBlank())
            return true;
        if (order >= 0)
            return order > 0;
    }
    return column->GetItems().empty() || column->GetItems().back()->EndTime.Compare(until) != 0;
}

int HCalendarEventTable::ContainsID(uint32_t id)
{
    return GetByID(id) != nullptr;
}

HObject* HCalendarEventTable::GetByID(uint32_t id)
{
    for (auto& column : m_columns) {
        if (HObject* item = column->GetByID(id))
            return item;
    }
    return nullptr;
}

HObject* HCalendarEventTable::GetHead()
{
    if (m_columns.empty())
        throw HMemoryException();
    return m_columns.front().get();
}

HObject* HCalendarEventTable::GetTail()
{
    if (m_columns.empty())
        throw HMemoryException();
    return m_columns.back().get();
}

HIterator* HCalendarEventTable::GetIterator()
{
    // The table is its own iterator with a single position, so asking for an iterator again
    // restarts a walk in progress.
    m_position = 0;
    return this;
}

HObject* HCalendarEventTable::GetNext()
{
    if (m_position >= m_columns.size())
        HTHROW(HInvalidArgumentException);
    return m_columns[m_position++].get();
}
