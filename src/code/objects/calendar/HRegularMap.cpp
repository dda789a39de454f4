// The repeating event index of a calendar map (see HRegularMap.h).
#include "objects/calendar/HRegularMap.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "objects/calendar/HCalendarMap.h"
#include "objects/model/HIdSet.h"
#include "objects/calendar/HRegularNode.h"

namespace {

// Where an entry stands among the day's entries that start on the date:
// start time, then end time, a one-off event that ends on a later day after
// every end time. Compared whole: a new repeating entry goes before the
// first listed entry whose key is not smaller.
using TimeKey = std::pair<int64_t, int64_t>;

TimeKey KeyOf(const HCalendarItem& entry, const HDate& date)
{
    const bool endsLater = !entry.IsRegular() && !(entry.GetEnd().date == date);
    return {entry.GetStart().time.OrderKey(),
            endsLater ? std::numeric_limits<int64_t>::max() : entry.GetEnd().time.OrderKey()};
}

// One-off events that began on an earlier day stay in front.
bool BeganEarlier(const HCalendarItem& listed, const HDate& date)
{
    return !listed.IsRegular() && !(listed.GetStart().date == date);
}

// Whether the new regular entry goes before the listed entry in a day list
// of date; false passes the listed entry over.
bool GoesBefore(const HRegularItem& entry, const HCalendarItem& listed, const HDate& date)
{
    return !BeganEarlier(listed, date) && KeyOf(listed, date) >= KeyOf(entry, date);
}

void InsertByTime(HPtrList& list, HRegularItem* entry, const HDate& date)
{
    for (HPtrList::Node* position = list.GetHeadPosition(); position; position = position->pNext) {
        if (GoesBefore(*entry, *static_cast<HCalendarItem*>(position->item), date)) {
            list.InsertBefore(position, entry);
            return;
        }
    }
    list.AddTail(entry);
}

// Follows a day list entry by entry: entries that began earlier, then
// ascending keys.
class DayOrder {
public:
    explicit DayOrder(const HDate& date) : m_date(date) {}

    // False once the entries so far leave the order.
    bool Holds(const HCalendarItem& listed)
    {
        if (BeganEarlier(listed, m_date))
            return !m_keyed;
        const TimeKey key = KeyOf(listed, m_date);
        if (m_keyed && key < m_last)
            return false;
        m_keyed = true;
        m_last = key;
        return true;
    }

private:
    const HDate& m_date;
    bool m_keyed = false;
    TimeKey m_last{};
};

// Puts the entries (in visit order) where one insertion after another
// would: each goes before the first listed entry with a key not smaller,
// so of entries with equal keys the one visited later stands first.
void MergeByTime(HPtrList& list, const std::vector<HRegularItem*>& entries, const HDate& date)
{
    std::vector<std::pair<TimeKey, HRegularItem*>> keyed;
    keyed.reserve(entries.size());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        keyed.emplace_back(KeyOf(**entry, date), *entry);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    HPtrList::Node* position = list.GetHeadPosition();
    while (position && BeganEarlier(*static_cast<HCalendarItem*>(position->item), date))
        position = position->pNext;
    for (const auto& [key, entry] : keyed) {
        while (position && KeyOf(*static_cast<HCalendarItem*>(position->item), date) < key)
            position = position->pNext;
        if (position)
            list.InsertBefore(position, entry);
        else
            list.AddTail(entry);
    }
}

} // namespace

bool HRegularMap::IsInDayOrder(const HPtrList& list, const HDate& date)
{
    DayOrder order(date);
    for (HPtrList::Node* node = list.GetHeadPosition(); node; node = node->pNext) {
        if (!order.Holds(*static_cast<const HCalendarItem*>(node->item)))
            return false;
    }
    return true;
}

int HRegularMap::SetProperty(const char* name, const HValue& value)
{
    if (!IsPropertyName(name, "Direct"))
        return HCalendarMember::SetProperty(name, value);
    if (auto* root = dynamic_cast<HRegularNode*>(GetCalendarRoot()))
        root->SetDirectRemoval(value.GetInt());
    return 1;
}

void HRegularMap::CollectDay(HPtrList& list, const HDate& date, bool sorted, const EntryFilter& keep)
{
    PlaceDay(list, OccurringOn(date, keep), date, sorted);
}

std::vector<HRegularItem*> HRegularMap::OccurringOn(const HDate& date, const EntryFilter& keep)
{
    std::vector<HRegularItem*> entries;
    CalendarNode* root = GetCalendarRoot();
    if (!root)
        return entries;
    HDatabase* store = GetStore();
    root->VisitDay(date, [&](HRegularItem* item) {
        if ((!keep || keep(*item)) && item->OccursOn(store, date))
            entries.push_back(item);
    });
    return entries;
}

HRegularMap::Selection HRegularMap::Select(const HIdSet* ids)
{
    Selection selected;
    CalendarNode* root = GetCalendarRoot();
    if (!root)
        return selected;
    std::vector<HRegularItem*> separators;
    root->VisitLeaves(separators, [&](HRegularItem* item, const std::vector<HRegularItem*>& above) {
        if (!ids || ids->Contains(item->GetID()))
            selected.Add(item, above);
    });
    return selected;
}

std::vector<HRegularItem*> HRegularMap::OccurringOn(const HDate& date, const Selection& selected)
{
    std::vector<HRegularItem*> entries;
    CalendarNode* root = GetCalendarRoot();
    if (!root)
        return entries;
    HDatabase* store = GetStore();
    for (size_t i = 0; i < selected.entries.size(); ++i) {
        HRegularItem* item = selected.entries[i];
        bool entered = root->EntersForDay(item, date);
        for (HRegularItem* separator : selected.SeparatorsOf(i))
            entered = entered && root->EntersForDay(separator, date);
        if (entered && item->OccursOn(store, date))
            entries.push_back(item);
    }
    return entries;
}

void HRegularMap::PlaceDay(HPtrList& list, const std::vector<HRegularItem*>& entries, const HDate& date, bool sorted)
{
    if (!sorted) {
        for (HRegularItem* entry : entries)
            list.AddTail(entry);
    } else if (IsInDayOrder(list, date)) {
        MergeByTime(list, entries, date);
    } else {
        for (HRegularItem* entry : entries)
            InsertByTime(list, entry, date);
    }
}
