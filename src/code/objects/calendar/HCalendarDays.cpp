// The kept day lists of a calendar map (see HCalendarDays.h).
#include "objects/calendar/HCalendarDays.h"

#include <cstdint>

#include "TXTools/collections/HPtrList.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/store/HDatabase.h"

const std::vector<HCalendarItem*>& HCalendarDays::Entries(const HDate& date)
{
    return m_days.Get(date, GetStamp(), [&] { return Gather(date); });
}

uint64_t HCalendarDays::GetStamp() const
{
    // Both counts only grow, so their sum moves whenever either does.
    return m_owner.GetStore()->GetChangeCount() + m_forgotten;
}

std::vector<std::vector<HCalendarItem*>> HCalendarDays::EntriesAmong(std::span<const HDate> dates,
                                                                     const HIdSet& ids,
                                                                     const HRegularMap::Selection* series,
                                                                     const std::vector<bool>* withOneOffs,
                                                                     const std::vector<HEntryStart>* starts)
{
    const auto walked = [withOneOffs](size_t i) { return !withOneOffs || (*withOneOffs)[i]; };
    std::vector<std::vector<HCalendarItem*>> spot(dates.size());
    // Every date's one-off list is in day order when all that the walk of
    // its run met is in index order (by start, then by end: a list in this
    // order is in the day order of each date it holds); only then may the
    // repeating entries be placed among the set's entries alone. A date not
    // walked holds none of the set's one-off entries, and the repeating
    // entries' order among themselves does not depend on the others.
    bool inIndexOrder = true;
    for (size_t first = 0; first < dates.size();) {
        if (!walked(first)) {
            ++first;
            continue;
        }
        size_t last = first;
        while (last + 1 < dates.size() && walked(last + 1))
            ++last;
        const auto take = [&](HSpotItem* entry, uint32_t id, int64_t from, int64_t to) {
            if (!ids.Contains(id))
                return;
            for (size_t i = first; i <= last; ++i) {
                const int64_t day = dates[i].OrderKey();
                if (day >= from && day <= to)
                    spot[i].push_back(entry);
            }
        };
        HSpotMap& spotMap = m_owner.GetSpotMap();
        const bool inOrder = starts ? spotMap.VisitDays(dates[first], dates[last], *starts, take)
                                    : spotMap.VisitDays(dates[first], dates[last], take);
        inIndexOrder = inIndexOrder && inOrder;
        first = last + 1;
    }
    const auto among = [&ids](const HCalendarItem& entry) { return ids.Contains(entry.GetID()); };
    HRegularMap& regular = m_owner.GetRegularMap();
    std::vector<std::vector<HCalendarItem*>> entries(dates.size());
    for (size_t i = 0; i < dates.size(); ++i) {
        const std::vector<HRegularItem*> repeating = series ? regular.OccurringOn(dates[i], *series)
                                                            : regular.OccurringOn(dates[i], among);
        if (!repeating.empty() && !inIndexOrder && walked(i)) {
            // Out of index order (of equal starts a later end may stand
            // first, and a damaged index may hold anything) a repeating
            // entry's place may depend on the one-off entries left out:
            // only the whole list tells.
            for (HCalendarItem* entry : Entries(dates[i])) {
                if (among(*entry))
                    entries[i].push_back(entry);
            }
            continue;
        }
        HPtrList list;
        for (HCalendarItem* entry : spot[i])
            list.AddTail(entry);
        HRegularMap::PlaceDay(list, repeating, dates[i], true);
        entries[i] = ListedEntries(list);
    }
    return entries;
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
