// HCalendarDayMembers: for the dates a request lists, which entries of the
// date's list belong to an id: those whose event names it among its
// "Users" or "Facilities". Listing one member's day then touches that
// member's few entries instead of every event of the date. An index lasts
// as long as the calendar's day lists do (HCalendarDays), whose stamp also
// moves when an event's members change.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "TXTools/HDate.h"
#include "objects/HDayMemo.h"

class HCalendarItem;
class HCalendarMap;

class HCalendarDayMembers {
public:
    explicit HCalendarDayMembers(HCalendarMap& map) : m_map(map) {}

    // The entries of the date whose event names the id, in list order.
    // Holds until the next call.
    std::span<HCalendarItem* const> EntriesOf(const HDate& date, uint32_t id);

private:
    // Sorted by id, then by list position; entries[i] is named by ids[i].
    struct Day {
        std::vector<uint32_t> ids;
        std::vector<HCalendarItem*> entries;
    };

    Day Index(const HDate& date);

    HCalendarMap& m_map;
    HDayMemo<Day> m_days;
};
