// HCalendarItem: the common part of the entries of the calendar indexes, a
// stored object's id and the date-time span it occupies. In a leaf the span
// is the event's own; in an inner node the item stands for a child node and
// its span covers the whole subtree, so a search by day descends only where
// the day can be found. The conflict level belongs to the day view and is
// never stored.
#pragma once

#include <cstdint>

#include "TXTools/values/HDateTime.h"
#include "objects/calendar/HCalendarKey.h"
#include "objects/model/HCollectionItem.h"

class HCalendarItem : public HCollectionItem, public HCalendarKey {
public:
    HCalendarItem() = default;
    HCalendarItem(uint32_t id, HPersist* object) { Set(id, object); }

    // Whether a day walk may skip entries by their start (see HSpotItem).
    static constexpr bool kOrderedByStart = false;

    // Object id, start, end (8 bytes each).
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;
    virtual bool IsRegular() const { return false; }
    // The span: start and end.
    void CopyKey(const HCalendarItem& other)
    {
        m_start = other.m_start;
        m_end = other.m_end;
    }

    const HDateTime& GetStart() const { return m_start; }
    const HDateTime& GetEnd() const { return m_end; }
    void SetStart(const HDateTime& start) { m_start = start; }
    void SetEnd(const HDateTime& end) { m_end = end; }
    int32_t GetConflict() const { return m_conflict; }
    void SetConflict(int32_t level) { m_conflict = level; }

protected:
    HDateTime m_start = HDateTime::None();
    HDateTime m_end = HDateTime::None();
    int32_t m_conflict = 0;
};
