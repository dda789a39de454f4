// The cells of the day and week pages' event grid: an item is one event's
// box (or a blank cell, event id 0) from a start to an exclusive end; a
// collection is a plain list of items it does not own with a walk
// position; a column owns its items, keeps them in order of start without
// overlaps, and fills its row set with the items of a grid row on request.
// Everything lives for one request (see HCalendarEventTable.h).
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"

class HCalendarEventTableItem : public HObject {
public:
    HCalendarEventTableItem(uint32_t eventId, const HDateTime& start, const HDateTime& end)
        : EventID(eventId), SetTime(start), EndTime(end)
    {
    }

    uint32_t GetID() const override { return EventID; }
    // "SetTime", "EndTime", "IsValid", "IsBlank"; other names give null.
    const HValue* GetProperty(const char* name) override;
    // "GetSpan", "GetHeight", "GetTop"; null for bad arguments.
    const HValue* Call(const char* method, HArgs& args) override;

    bool IsBlank() const { return EventID == 0; }
    bool IsValid() const { return SetTime.IsValid() && EndTime.IsValid() && SetTime.Compare(EndTime) < 0; }
    // Grid rows of rowMinutes from firstHour to lastHour of the start date
    // that the item covers; 0 for a bad row length or window.
    int32_t GetSpan(int32_t firstHour, int32_t lastHour, int32_t rowMinutes) const;

    uint32_t EventID;
    HDateTime SetTime;
    HDateTime EndTime;

private:
    HValue m_answer;
};

class HCalendarEventTableCollection : public HObject, public HCollection, public HIterator {
public:
    using Items = std::vector<HCalendarEventTableItem*>;

    void* GetInterface(int kind) override;

    virtual size_t GetHeadPosition() const { return 0; }
    // The item at the position, which moves on; HInvalidArgumentException
    // past the end.
    virtual HCalendarEventTableItem* GetNextItem(size_t& position);
    // After nothing: at the tail.
    virtual void InsertItemAfter(HCalendarEventTableItem* after, HCalendarEventTableItem* item);
    virtual void AppendItem(HCalendarEventTableItem* item) { m_items.push_back(item); }
    virtual bool RemoveItem(HCalendarEventTableItem* item);
    virtual bool HoldsItem(const HCalendarEventTableItem* item) const;

    int32_t GetCount() override { return static_cast<int32_t>(m_items.size()); }
    int ContainsID(uint32_t id) override { return GetByID(id) != nullptr; }
    HObject* GetByID(uint32_t id) override;
    // HMemoryException when empty.
    HObject* GetHead() override;
    HObject* GetTail() override;
    HIterator* GetIterator() override;
    int HasNext() override { return m_position < m_items.size(); }
    HObject* GetNext() override { return GetNextItem(m_position); }
    void RemoveAll() override { m_items.clear(); }

    const Items& GetItems() const { return m_items; }

protected:
    Items m_items;
    size_t m_position = 0;
};

class HCalendarEventTable;

class HCalendarEventTableColumn : public HCalendarEventTableCollection {
public:
    HCalendarEventTableColumn() = default;
    HCalendarEventTableColumn(const HCalendarEventTableColumn&) = delete;
    HCalendarEventTableColumn& operator=(const HCalendarEventTableColumn&) = delete;
    ~HCalendarEventTableColumn() override { RemoveAll(); }

    // "Index"; other names give null.
    const HValue* GetProperty(const char* name) override;
    // "GetRowSet", "GetPrev"; null for bad arguments.
    const HValue* Call(const char* method, HArgs& args) override;
    // Also drops the item from the row set and deletes it.
    bool RemoveItem(HCalendarEventTableItem* item) override;
    void RemoveAll() override;

    // Places a cell when it fits between the items; false when it is
    // invalid, empty or overlaps one (extend: short events count as 18
    // minutes long).
    bool InsertItem(uint32_t eventId, const HDateTime& start, const HDateTime& end, bool extend);
    // Cuts the free time of [from, to) into blank cells of unit minutes
    // (-1: one cell a gap). Nothing for an empty range or a unit that is
    // neither -1 nor a multiple of 5 from 5 to 60.
    void FillColumn(const HDateTime& from, const HDateTime& to, int32_t unit);
    // The first event item overlapping [start, end) (short ones extended),
    // covering it as well when mustCover; null for none.
    HCalendarEventTableItem* FindOverlap(const HDateTime& start, const HDateTime& end, bool mustCover) const;
    // Inserts a new item at the index.
    HCalendarEventTableItem* InsertAt(size_t index, uint32_t eventId, const HDateTime& start, const HDateTime& end);
    size_t IndexOf(const HCalendarEventTableItem* item) const;

    int32_t Index = -1;

private:
    void CutBlanks(size_t before, const HDateTime& from, const HDateTime& to, int32_t unit);
    void FillRowSet(const HDateTime& start, const HDateTime& rowFrom, const HDateTime& rowTo);

    HCalendarEventTableCollection m_rowSet;
    HValue m_answer;
};

// Rule of the grid: whether the cell [a1, a2) and the range [b1, b2)
// overlap; with extend, a short one (under 18 minutes) counts as lasting 18.
bool EventTableOverlaps(const HDateTime& a1, const HDateTime& a2, const HDateTime& b1, const HDateTime& b2,
                        bool extend);
// The date-time with the minute set; a minute of 60 or more gives the next
// hour at minute 0 (hour 24 rolls into the next day).
HDateTime WithMinute(HDateTime at, int32_t minute);
// A script argument as a grid date-time (see HCalendarEventTable.h); an
// invalid date-time when it does not convert.
HDateTime ToTableDateTime(const HValue& value, const HDate& defaultDate);
