// HRegularItem: the index entry of a repeating event. The inherited start
// and end carry only the times of day; the period (either end may be open)
// bounds the dates, the kind and day parameter pick the dates inside it, and
// the event's "Exception" vector takes single dates out again. The first-day
// flag is a run-time mark of the direct removal: it makes the period start an
// occurrence whatever the kind says.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "objects/calendar/HCalendarItem.h"

class HDatabase;

class HRegularItem : public HCalendarItem {
public:
    using HCalendarItem::HCalendarItem;

    // The calendar item, then period start, period end, type and day.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;
    bool IsRegular() const override { return true; }

    // The kind's day rule alone (RegularKindMatches), anchored at the period
    // start.
    bool MatchesKind(const HDate& date) const;
    // Whether the event happens on the date: the first-day mark, the kind,
    // then the exception dates of the event object (skipped when it does not
    // load). The period is not tested: callers reach the item only for dates
    // inside it.
    bool OccursOn(HDatabase* store, const HDate& date);
    // Period start none or not after the date, and period end open (none or
    // invalid) or not before it.
    bool SpansDate(const HDate& date) const;
    bool HasOpenEnd() const { return !m_periodEnd.IsValid(); }
    // The order of the regular index: entries with a valid period end first,
    // by period end; entries with equal or open ends by period start (a none
    // start first). -1, 0 or 1.
    int CompareKeys(const HRegularItem& other) const;
    // The span: times and period.
    void CopyKey(const HRegularItem& other)
    {
        HCalendarItem::CopyKey(other);
        m_periodStart = other.m_periodStart;
        m_periodEnd = other.m_periodEnd;
    }

    const HDate& GetPeriodStart() const { return m_periodStart; }
    const HDate& GetPeriodEnd() const { return m_periodEnd; }
    void SetPeriodStart(const HDate& date) { m_periodStart = date; }
    void SetPeriodEnd(const HDate& date) { m_periodEnd = date; }
    int32_t GetType() const { return m_type; }
    int32_t GetDay() const { return m_day; }
    void SetType(int32_t type) { m_type = type; }
    void SetDay(int32_t day) { m_day = day; }
    void MarkFirstDay() { m_firstDay = 1; }

private:
    HDate m_periodStart = HDate::None();
    HDate m_periodEnd = HDate::None();
    int32_t m_type = 0;
    int32_t m_day = 0;
    int32_t m_firstDay = 0;
};
