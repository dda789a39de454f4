// The member index of listed dates (see HCalendarDayMembers.h).
#include "QVObject/schedule/HCalendarDayMembers.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "QVObject/schedule/CalendarMemberIndex.h"
#include "TXTools/process/HException.h"
#include "objects/calendar/HCalendarMap.h"

namespace {

// One mention of an id by an entry. Position is the entry's place in the day's list, so sorting
// groups the ids and keeps the day's order within each. The entry pointer takes no part in
// comparisons.
struct Named {
    uint32_t id;
    uint32_t position;
    HCalendarItem* entry;

    bool operator<(const Named& other) const
    {
        return std::tie(id, position) < std::tie(other.id, other.position);
    }
    bool operator==(const Named& other) const { return id == other.id && position == other.position; }
};

// The ids of the entry's members and facilities; none when its event does
// not load, which is then never listed.
void AddEventIds(std::vector<uint32_t>& ids, HCalendarItem* entry, HDatabase* store)
{
    AddMemberIds(ids, entry->GetObject(store));
}

} // namespace

// Tries the cheapest source first: a day already indexed for all ids, then this id's own index,
// and last a full index of the day. The stamp is passed to each cache so that lists kept under
// another stamp are not used.
std::span<HCalendarItem* const> HCalendarDayMembers::EntriesOf(const HDate& date, uint32_t id)
{
    const uint64_t stamp = m_map.GetDayLists().GetStamp();
    const Day* day = m_days.Find(date, stamp);
    if (!day) {
        if (const std::vector<HCalendarItem*>* entries = IndexedEntries(date, id, stamp))
            return *entries;
        day = &m_days.Get(date, stamp, [&] { return Index(date); });
    }
    // Ids are sorted and run parallel to the entries, so the matching range is also the answer's
    // range. With ids 3, 7, 7, 9, asking for 7 gives entries 1 and 2; an absent id gives an empty
    // span.
    const auto [first, last] = std::equal_range(day->ids.begin(), day->ids.end(), id);
    return {day->entries.data() + (first - day->ids.begin()), static_cast<size_t>(last - first)};
}

// Answers null when the member's objects cannot be read from the index. That result is remembered
// for every id until the stamp changes, and EntriesOf then indexes whole days instead.
const std::vector<HCalendarItem*>* HCalendarDayMembers::IndexedEntries(const HDate& date, uint32_t id,
                                                                     uint64_t stamp)
{
    if (stamp != m_indexStamp) {
        m_indexed.clear();
        m_unindexed = false;
        m_indexStamp = stamp;
    }
    if (m_unindexed)
        return nullptr;
    auto found = m_indexed.find(id);
    if (found != m_indexed.end()) {
        if (const std::vector<HCalendarItem*>* kept = found->second.days.Find(date, stamp))
            return kept;
    }
    if (found == m_indexed.end()) {
        std::vector<uint32_t> objects;
        std::vector<MemberEntryDays> oneOffs;
        if (!ReadMemberObjects(m_map.GetStore(), id, objects, oneOffs)) {
            m_unindexed = true;
            return nullptr;
        }
        found = m_indexed.emplace(id, Member{HIdSet(objects), std::move(oneOffs), {}, std::nullopt, {}}).first;
        Member& member = found->second;
        int32_t reach = INT32_MIN;
        // Keeps the latest last day seen so far, which never falls even where the entries' own
        // last days do: 10, 4, 12 becomes 10, 10, 12. WithOneOffs needs that order for its binary
        // search.
        for (const MemberEntryDays& entry : member.oneOffs)
            member.reach.push_back(reach = std::max(reach, entry.last));
        try {
            member.series = m_map.GetDayLists().SelectSeries(member.objects);
        } catch (const HException&) {
            // The dates' own walks meet the damage only where they go.
        }
    }
    Member& member = found->second;
    const std::vector<HDate> dates = member.Window(date);
    std::vector<HEntryStart> starts;
    const std::vector<bool> withOneOffs = member.WithOneOffs(dates, starts);
    std::vector<std::vector<HCalendarItem*>> entries =
        m_map.GetDayLists().EntriesAmong(dates, member.objects, member.series ? &*member.series : nullptr,
                                         &withOneOffs, starts.empty() ? nullptr : &starts);
    for (size_t i = 0; i < dates.size(); ++i)
        member.days.Get(dates[i], stamp, [&] { return std::move(entries[i]); });
    return member.days.Find(date, stamp);
}

// Dates asked for in sequence double the window up to kMaxWindow; any other date sets it back to
// 1. Asking for the 1st reads one day, then the 2nd reads the 2nd and 3rd, then the 4th reads the
// 4th to the 7th.
std::vector<HDate> HCalendarDayMembers::Member::Window(const HDate& date)
{
    window = date == next ? std::min(window * 2, kMaxWindow) : 1;
    std::vector<HDate> dates{date};
    next = date;
    while (dates.size() < window && next.NextDay())
        dates.push_back(next);
    // A date past the last valid one ends every window there.
    next.NextDay();
    return dates;
}

std::vector<bool> HCalendarDayMembers::Member::WithOneOffs(const std::vector<HDate>& dates,
                                                           std::vector<HEntryStart>& starts) const
{
    std::vector<bool> spanned(dates.size());
    const int64_t first = dates.front().OrderKey();
    const int64_t last = dates.back().OrderKey();
    // From the first entry that reaches the dates to the last that starts
    // by them.
    const auto reaching = std::partition_point(reach.begin(), reach.end(), [first](int32_t day) { return day < first; });
    starts.clear();
    // A start widened to the 32-bit limit is not the entry's own day.
    bool widened = false;
    // Stopping at the first entry that starts after the window is right only while the one-offs
    // are ordered by first day. An entry in between may still have ended before the window, so
    // each date is tested against both ends.
    for (auto entry = oneOffs.begin() + (reaching - reach.begin()); entry != oneOffs.end() && entry->first <= last;
         ++entry) {
        widened = widened || entry->first == INT32_MIN;
        starts.push_back(HEntryStart{entry->first, entry->object});
        for (size_t i = 0; i < dates.size(); ++i) {
            const int64_t day = dates[i].OrderKey();
            if (day >= entry->first && day <= entry->last)
                spanned[i] = true;
        }
    }
    // One widened start makes the whole list unusable; the caller passes null for an empty list.
    if (widened)
        starts.clear();
    std::sort(starts.begin(), starts.end());
    return spanned;
}

// Slices are kept as offset and count, because the shared id vector may move when it grows. For
// the same reason a returned span holds only until the next call that adds ids.
std::span<const uint32_t> HCalendarDayMembers::SeriesIds(HCalendarItem* entry, uint64_t stamp)
{
    if (stamp != m_seriesStamp) {
        m_series.clear();
        m_seriesIds.clear();
        m_seriesStamp = stamp;
    }
    auto found = m_series.find(entry);
    if (found == m_series.end()) {
        // Kept only once read whole: a failing read leaves no short slice.
        const size_t first = m_seriesIds.size();
        AddEventIds(m_seriesIds, entry, m_map.GetStore());
        found = m_series
                    .emplace(entry, Slice{static_cast<uint32_t>(first), static_cast<uint32_t>(m_seriesIds.size() - first)})
                    .first;
    }
    return {m_seriesIds.data() + found->second.first, found->second.count};
}

// Ids of regular entries come from SeriesIds, so an entry that recurs on many dates is read once
// per stamp; one-off entries are read anew for each date.
HCalendarDayMembers::Day HCalendarDayMembers::Index(const HDate& date)
{
    HDatabase* store = m_map.GetStore();
    const std::vector<HCalendarItem*>& entries = m_map.GetDayLists().Entries(date);
    const uint64_t stamp = m_map.GetDayLists().GetStamp();
    std::vector<Named> names;
    std::vector<uint32_t> ids;
    uint32_t position = 0;
    for (HCalendarItem* entry : entries) {
        std::span<const uint32_t> named;
        if (entry->IsRegular()) {
            named = SeriesIds(entry, stamp);
        } else {
            ids.clear();
            AddEventIds(ids, entry, store);
            named = ids;
        }
        for (uint32_t id : named)
            names.push_back(Named{id, position, entry});
        ++position;
    }
    std::sort(names.begin(), names.end());
    // An event that names the same id twice, for example 7 and 7, would otherwise be listed twice
    // for it. The sort has put such pairs side by side, as unique needs.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Day day;
    day.ids.reserve(names.size());
    day.entries.reserve(names.size());
    for (const Named& name : names) {
        day.ids.push_back(name.id);
        day.entries.push_back(name.entry);
    }
    return day;
}
