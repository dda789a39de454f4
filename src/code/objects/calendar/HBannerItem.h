// HBannerItem: the index entry of a banner, a stored object shown across the
// days from its start date to its end date, both included. In an inner node
// the dates hold the earliest start and the latest end below the separator.
// Stored in 12 bytes: id, start date, end date.
#pragma once

#include "TXTools/values/HDate.h"
#include "objects/calendar/HCalendarKey.h"
#include "objects/model/HCollectionItem.h"

class HBannerItem : public HCollectionItem, public HCalendarKey {
public:
    HBannerItem() = default;
    HBannerItem(uint32_t id, HPersist* object) { Set(id, object); }

    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    // The start date is not after the date and the end date not before it;
    // the none date is compared like any other date.
    bool SpansDate(const HDate& date) const;
    // The order of the banner index: start date, then end date. -1, 0 or 1.
    int CompareKeys(const HBannerItem& other) const;
    void CopyKey(const HBannerItem& other)
    {
        m_start = other.m_start;
        m_end = other.m_end;
    }

    const HDate& GetStart() const { return m_start; }
    const HDate& GetEnd() const { return m_end; }
    void SetStart(const HDate& date) { m_start = date; }
    void SetEnd(const HDate& date) { m_end = date; }

private:
    HDate m_start = HDate::None();
    HDate m_end = HDate::None();
};
