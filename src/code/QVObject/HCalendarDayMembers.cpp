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
void AddNames(std::vector<Named>& names, HObject* object, uint32_t position, HCalendarItem* entry)
{
    HVector* vector = InterfaceOf<HVector>(object);
    for (int32_t i = 0, count = vector ? vector->GetCount() : 0; i < count; ++i)
        names.push_back(Named{vector->GetAt(i)->GetDWord(), position, entry});
}

} // namespace

std::span<HCalendarItem* const> HCalendarDayMembers::EntriesOf(const HDate& date, uint32_t id)
{
    const Day& day = m_days.Get(date, m_map.GetDayLists().GetStamp(), [&] { return Index(date); });
    const auto [first, last] = std::equal_range(day.ids.begin(), day.ids.end(), id);
    return {day.entries.data() + (first - day.ids.begin()), static_cast<size_t>(last - first)};
}

HCalendarDayMembers::Day HCalendarDayMembers::Index(const HDate& date)
{
    HDatabase* store = m_map.GetStore();
    std::vector<Named> names;
    uint32_t position = 0;
    for (HCalendarItem* entry : m_map.GetDayLists().Entries(date)) {
        // An event that does not load is never listed.
        if (HObject* event = entry->GetObject(store)) {
            AddNames(names, event->GetObject("Users"), position, entry);
            AddNames(names, event->GetObject("Facilities"), position, entry);
        }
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
