// The one-off event index of a calendar map (see HSpotMap.h).
#include "objects/calendar/HSpotMap.h"

#include <algorithm>
#include <cstddef>

#include "objects/calendar/HCalendarMap.h"

int HSpotMap::OnRemove(HObject* object)
{
    if (!m_owner.CanDeleteEvent(object))
        return 0;
    return HCalendarMember::OnRemove(object);
}

void HSpotMap::CollectDay(HPtrList& list, const HDate& date)
{
    if (CalendarNode* root = GetCalendarRoot())
        root->VisitDay(date, [&list](HSpotItem* item) { list.AddHead(item); });
}

void HSpotMap::CollectDay(std::vector<HCalendarItem*>& entries, const HDate& date)
{
    const size_t first = entries.size();
    if (CalendarNode* root = GetCalendarRoot())
        root->VisitDay(date, [&entries](HSpotItem* item) { entries.push_back(item); });
    std::reverse(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end());
}
