// HCalendarEventTable: one day's events laid out on a time grid for the
// day and week pages. Events that overlap go side by side: each event
// goes into the first column where it fits, a new column when none has
// room; blank cells then fill the free time so that the page can walk
// columns and cells and ask for spans, conflicts and positions in percent.
// It holds no stored data and is built anew for every request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "QVObject/schedule/HCalendarEventTableColumn.h"
#include "TXTools/values/HDate.h"

class HCalendarEventTable : public HObject, public HCollection, public HIterator {
public:
    void* GetInterface(int kind) override;
    using HObject::SetProperty;
    // "Date", "Unit" (5 to 60 in steps of 5, else kept), "BlankUnit",
    // "ExtendShortEvent"; other names are ignored.
    int SetProperty(const char* name, const HValue& value) override;
    // "PutEvent", "FillBlank", "GetRightSpan", "GetWidth", "GetLeftPos",
    // "GetSingleColWidth", "GetSingleSpanHeight", "Conflict",
    // "ConflictRight", "ConflictBelow", "IsLastColumn"; null otherwise.
    const HValue* Call(const char* method, HArgs& args) override;

    int32_t GetCount() override { return static_cast<int32_t>(m_columns.size()); }
    int ContainsID(uint32_t id) override;
    HObject* GetByID(uint32_t id) override;
    HObject* GetHead() override;
    HObject* GetTail() override;
    HIterator* GetIterator() override;
    int HasNext() override { return m_position < m_columns.size(); }
    HObject* GetNext() override;
    void RemoveAll() override { m_columns.clear(); }

    // Places the event (an item view or event object); false when it has
    // no valid times on the table's date.
    bool PutEvent(HObject& event);
    // Blank cells over [from, to) in every column, and with adjust the
    // blanks under wide events taken out.
    bool FillBlank(const HDateTime& from, const HDateTime& to, bool adjust);
    // Columns from the item's own rightwards that hold nothing overlapping
    // it; 0 for an item in no column.
    int32_t GetRightSpan(const HCalendarEventTableItem& item) const;
    // The first column not holding the item in which something overlaps it; -1.
    int32_t Conflict(const HCalendarEventTableItem& item, bool mustCover) const;
    int32_t Conflict(const HDateTime& from, const HDateTime& to, bool mustCover) const;
    bool ConflictRight(const HCalendarEventTableItem& item, bool mustCover) const;
    bool ConflictBelow(const HCalendarEventTableItem& item, const HDateTime& until) const;

    const HDate& GetDate() const { return m_date; }
    HCalendarEventTableColumn& GetColumn(size_t index) { return *m_columns[index]; }

private:
    const HCalendarEventTableColumn* ColumnOf(const HCalendarEventTableItem& item) const;
    // Takes out or trims the blank cell at the position under an event of a
    // column to the left that reaches into this one; false when the walk of
    // the column is over.
    bool AdjustBlanks(HCalendarEventTableColumn& column, size_t& position);
    const HValue* Answer(const HValue& value);

    std::vector<std::unique_ptr<HCalendarEventTableColumn>> m_columns;
    size_t m_position = 0;
    HDate m_date = HDate::None();
    int32_t m_unit = 30;
    int32_t m_blankUnit = 30;
    int32_t m_extendShortEvent = 1;
    HValue m_answer;
};
