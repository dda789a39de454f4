// The kept day lists of a calendar map (see HCalendarDays.h).
#include "objects/HCalendarDays.h"

#include "TXTools/HPtrList.h"
#include "objects/HCalendarMap.h"
#include "objects/HDatabase.h"

const std::vector<HCalendarItem*>& HCalendarDays::Entries(const HDate& date)
{
    return m_days.Get(date, GetStamp(), [&] { return Gather(date); });
}

uint64_t HCalendarDays::GetStamp() const
{
    // Both counts only grow, so their sum moves whenever either does.
    return m_owner.GetStore()->GetChangeCount() + m_forgotten;
}

std::vector<HCalendarItem*> HCalendarDays::Gather(const HDate& date)
{
    HPtrList list;
    m_owner.GetSpotMap().CollectDay(list, date);
    m_owner.GetRegularMap().CollectDay(list, date, true);
    std::vector<HCalendarItem*> entries;
    entries.reserve(static_cast<size_t>(list.GetCount()));
    for (HPtrList::Node* node = list.GetHeadPosition(); node; node = node->pNext)
        entries.push_back(static_cast<HCalendarItem*>(node->item));
    return entries;
}
