// HSpotItem: the index entry of a one-off event, from a start date and time
// to an end date and time. The dates are always valid; a none time means the
// event has no time of day at that end. Finding goes by dates only, so an
// event from 23:00 to 01:00 the next morning belongs to both days.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "objects/calendar/HCalendarItem.h"

class HSpotItem : public HCalendarItem {
public:
    using HCalendarItem::HCalendarItem;

    // Nodes keep these in start order, and a separator spans from its first
    // entry's start to the latest end below it: day walks may skip by start.
    static constexpr bool kOrderedByStart = true;

    // The start date is not after the date and the end date not before it.
    // Inline: a day walk asks it of every entry near the day.
    bool SpansDate(const HDate& date) const
    {
        const int64_t day = date.OrderKey();
        return m_start.date.OrderKey() <= day && m_end.date.OrderKey() >= day;
    }
    // The order of the spot index: by start, then by end (HDateTime order,
    // so a none time comes before every time of the same date). -1, 0 or 1.
    int CompareKeys(const HSpotItem& other) const;
};
