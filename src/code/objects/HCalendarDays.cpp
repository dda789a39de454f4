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

std::vector<HCalendarItem*> HCalendarDays::EntriesAmong(const HDate& date, const HIdSet& ids,
                                                        const HRegularMap::Selection* series)
{
    const auto among = [&ids](const HCalendarItem& entry) { return ids.Contains(entry.GetID()); };
    HRegularMap& regular = m_owner.GetRegularMap();
    const std::vector<HRegularItem*> repeating = series ? regular.OccurringOn(date, *series)
                                                        : regular.OccurringOn(date, among);
    m_spot.clear();
    m_owner.GetSpotMap().CollectDay(m_spot, date);
    // Out of day order (a damaged index) a repeating entry's place depends
    // on the one-off entries left out: only the whole list tells.
    if (!repeating.empty() && !HRegularMap::IsInDayOrder(m_spot, date)) {
        std::vector<HCalendarItem*> entries;
        for (HCalendarItem* entry : Entries(date)) {
            if (among(*entry))
                entries.push_back(entry);
        }
        return entries;
    }
    HPtrList list;
    for (HCalendarItem* entry : m_spot) {
        if (among(*entry))
            list.AddTail(entry);
    }
    HRegularMap::PlaceDay(list, repeating, date, true);
    return ListedEntries(list);
}

HRegularMap::Selection HCalendarDays::SelectSeries(const HIdSet& ids)
{
    const uint64_t stamp = GetStamp();
    if (m_seriesStamp != stamp) {
        m_seriesStamp = stamp;
        m_hasSeries = false;
        // One set alone walks for itself; a walk kept for all pays from the
        // second on.
        return m_owner.GetRegularMap().Select(&ids);
    }
    if (!m_hasSeries) {
        m_series = m_owner.GetRegularMap().Select(nullptr);
        m_hasSeries = true;
    }
    HRegularMap::Selection selected;
    for (size_t i = 0; i < m_series.entries.size(); ++i) {
        if (ids.Contains(m_series.entries[i]->GetID()))
            selected.Add(m_series.entries[i], m_series.SeparatorsOf(i));
    }
    return selected;
}

std::vector<HCalendarItem*> HCalendarDays::Gather(const HDate& date)
{
    HPtrList list;
    m_owner.GetSpotMap().CollectDay(list, date);
    m_owner.GetRegularMap().CollectDay(list, date, true);
    return ListedEntries(list);
}

std::vector<HCalendarItem*> HCalendarDays::ListedEntries(const HPtrList& list)
{
    std::vector<HCalendarItem*> entries;
    entries.reserve(static_cast<size_t>(list.GetCount()));
    for (HPtrList::Node* node = list.GetHeadPosition(); node; node = node->pNext)
        entries.push_back(static_cast<HCalendarItem*>(node->item));
    return entries;
}
