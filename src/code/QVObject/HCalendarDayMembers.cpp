// The member index of listed dates (see HCalendarDayMembers.h).
#include "QVObject/HCalendarDayMembers.h"

#include <algorithm>
#include <tuple>

#include "objects/HCalendarMap.h"
#include "objects/HVector.h"

namespace {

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

// Compared as the listing compares an id with a member vector's values.
void AddIds(std::vector<uint32_t>& ids, HObject* object)
{
    HVector* vector = InterfaceOf<HVector>(object);
    for (int32_t i = 0, count = vector ? vector->GetCount() : 0; i < count; ++i)
        ids.push_back(vector->GetAt(i)->GetDWord());
}

// The ids of the entry's members and facilities; none when its event does
// not load, which is then never listed.
void AddEventIds(std::vector<uint32_t>& ids, HCalendarItem* entry, HDatabase* store)
{
    if (HObject* event = entry->GetObject(store)) {
        AddIds(ids, event->GetObject("Users"));
        AddIds(ids, event->GetObject("Facilities"));
    }
}

} // namespace

std::span<HCalendarItem* const> HCalendarDayMembers::EntriesOf(const HDate& date, uint32_t id)
{
    const Day& day = m_days.Get(date, m_map.GetDayLists().GetStamp(), [&] { return Index(date); });
    const auto [first, last] = std::equal_range(day.ids.begin(), day.ids.end(), id);
    return {day.entries.data() + (first - day.ids.begin()), static_cast<size_t>(last - first)};
}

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
