// HCalendarDayMembers: for the dates a request lists, which entries of the
// date's list belong to an id: those whose event names it among its
// "Users" or "Facilities". Where the store holds the member index
// (CalendarMemberIndex.h), the id's events come from it and a date gathers
// only their entries, reading no other event, and the one-off index is
// walked only on the dates where the id has one-off entries and only for
// the id's own, so that a page of many members costs what it lists;
// elsewhere the whole date's list is indexed by reading every event of
// it, once for all the ids. Both last as long
// as the calendar's day lists do (HCalendarDays), whose stamp also moves
// when an event's members change. A repeating event comes back on many of
// the dates a request lists, so its ids are read once per stamp.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "QVObject/schedule/CalendarMemberIndex.h"
#include "TXTools/values/HDate.h"
#include "objects/calendar/HCalendarNode.h"
#include "objects/calendar/HDayMemo.h"
#include "objects/model/HIdSet.h"
#include "objects/calendar/HRegularMap.h"

class HCalendarItem;
class HCalendarMap;

class HCalendarDayMembers {
public:
    explicit HCalendarDayMembers(HCalendarMap& map) : m_map(map) {}

    // The entries of the date whose event names the id, in list order.
    // Holds until the next call.
    std::span<HCalendarItem* const> EntriesOf(const HDate& date, uint32_t id);

private:
    // What the member index says of one id: its objects, ascending, and the
    // entries of each date asked.
    struct Member {
        HIdSet objects;
        // The one-off entries of the objects, in day order, and the latest
        // last day of each entry and those before it.
        std::vector<MemberEntryDays> oneOffs;
        std::vector<int32_t> reach;
        // Absent where the repeating index is damaged: each date then walks it.
        std::optional<HRegularMap::Selection> series;
        HDayMemo<std::vector<HCalendarItem*>> days;
        // The dates to gather from the date on: a page lists its dates one
        // after the other, so each date that follows the last gathered
        // doubles the next gathering (up to kMaxWindow dates) and any other
        // date is gathered alone. A walk of the one-off index then serves
        // many dates, and gathers at most about twice the dates asked.
        std::vector<HDate> Window(const HDate& date);
        // Which of the dates (ascending) one of the one-off entries spans;
        // starts receives those entries by start date and object
        // (ascending), or stays empty where one has a start the index
        // could not hold.
        std::vector<bool> WithOneOffs(const std::vector<HDate>& dates, std::vector<HEntryStart>& starts) const;
        HDate next = HDate::None();
        size_t window = 0;
    };
    static constexpr size_t kMaxWindow = HDayMemo<std::vector<HCalendarItem*>>::kDays / 2;

    // The id's indexed entries of the date; null when the store has no
    // usable member index under the stamp.
    const std::vector<HCalendarItem*>* IndexedEntries(const HDate& date, uint32_t id, uint64_t stamp);

    // Sorted by id, then by list position; entries[i] is named by ids[i].
    struct Day {
        std::vector<uint32_t> ids;
        std::vector<HCalendarItem*> entries;
    };

    // Where a repeating entry's ids lie in m_seriesIds.
    struct Slice {
        uint32_t first;
        uint32_t count;
    };

    Day Index(const HDate& date);
    // The ids the repeating entry's event names, read at the first date
    // of the stamp that lists it.
    std::span<const uint32_t> SeriesIds(HCalendarItem* entry, uint64_t stamp);

    HCalendarMap& m_map;
    HDayMemo<Day> m_days;
    std::unordered_map<const HCalendarItem*, Slice> m_series;
    std::vector<uint32_t> m_seriesIds;
    uint64_t m_seriesStamp = 0;
    std::unordered_map<uint32_t, Member> m_indexed;
    uint64_t m_indexStamp = 0;
    bool m_unindexed = false;
};
