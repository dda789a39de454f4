// HCalendarNode<T>: a node of a calendar B-tree, where entries are found by
// the days they span rather than by key. Every item carries a span (an inner
// item the span of its whole subtree), and the walks enter only the items
// whose span holds the day. Spans of siblings may overlap, so a search may
// have to try several children. The item types differ only in their span
// test, whether the none date is a wildcard and which entry a walk wants;
// those are the hooks below.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "TXTools/values/HDate.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/store/HDatabase.h"

// A one-off entry a limited day walk looks for: the object's id and the
// OrderKey of the entry's start date.
struct HEntryStart {
    int64_t day;
    uint32_t id;

    auto operator<=>(const HEntryStart&) const = default;
};

template <class T>
class HCalendarNode : public HBTreeNode<T> {
public:
    using Base = HBTreeNode<T>;
    using Position = typename Base::Position;

    using Base::Base;

    // Every item matches every key: the generic key walks (seek, iterate,
    // the HMap removal by id) therefore reach every entry.
    int CompareKey(T*, const HValue&) override { return 0; }

    // The entry of the object (id) whose span holds the date, searched from
    // the last item to the first; node receives its leaf when given.
    virtual T* FindByDate(const HDate& date, uint32_t id, HCalendarNode** node);
    // Takes that entry out below this node: its object (loaded) goes to
    // object, an emptied child node is deleted. 1 when an entry went.
    virtual int RemoveByDate(const HDate& date, uint32_t id, HPersist** object);
    // Calls visit(item) for each leaf entry whose span holds the date,
    // children and items from the last to the first.
    template <class Visit>
    void VisitDay(const HDate& date, Visit&& visit);
    // Calls visit(item, separators) for each leaf entry in the order
    // VisitDay visits entries, separators being the items above it from
    // this node down (pushed and popped on the vector given). VisitDay for
    // a date visits exactly the entries that, with all their separators,
    // pass EntersForDay.
    template <class Visit>
    void VisitLeaves(std::vector<T*>& separators, Visit&& visit);
    // Calls visit(item, id, from, to) for each leaf entry, in list order,
    // that VisitDay visits for some day from first to last (OrderKeys of
    // dates), id being the item's and from and to the first and last of
    // those days: the days that the entry and all its separators span,
    // within the range. One walk serves a range of dates as one VisitDay per
    // date would; for items in start order whose day test is their span
    // (T::kOrderedByStart). Returns whether the entries visited came in key
    // order (T::CompareKeys).
    template <class Visit>
    bool VisitDays(int64_t first, int64_t last, Visit&& visit);
    // VisitDays visiting only the entries that starts (ascending) names by
    // their object and start date; the answer is still VisitDays' own,
    // whether all that it would visit came in key order. A member's month
    // wants a few entries among the thousands of the other members' that
    // span the same days.
    template <class Visit>
    bool VisitDays(int64_t first, int64_t last, std::span<const HEntryStart> starts, Visit&& visit);
    // Whether VisitDay for the date enters the item (a subtree or an entry).
    bool EntersForDay(T* item, const HDate& date) { return Covers(item, date, false); }
    // Calls visit(item) for each leaf entry in list order, entering only
    // the children whose separator passes enter(separator).
    template <class Enter, class Visit>
    void VisitEntries(Enter&& enter, Visit&& visit);

protected:
    // Whether a walk for the date enters the item (a subtree or an entry).
    virtual bool Covers(T* item, const HDate& date, bool wildcard) { return wildcard || item->SpansDate(date); }
    // Whether a covering entry is the one the walk wants: the object's.
    virtual bool IsSought(T* item, const HDate&, uint32_t id, bool) { return item->GetID() == id; }
    virtual bool IsFound(T* item, const HDate& date, uint32_t id, bool wildcard)
    {
        return IsSought(item, date, id, wildcard);
    }
    // Whether the none date stands for every day in each walk.
    virtual bool IsFindWildcard(const HDate& date) { return date == HDate::None(); }
    virtual bool IsRemoveWildcard(const HDate&) { return false; }
    // Whether the first covering child decides a search, found or not.
    virtual bool SearchesOneChild() const { return false; }
    // Called in a removal walk for each covering item, and for each child
    // before the walk enters it.
    virtual void OnCovered(T*) {}
    virtual void OnEnterChild(HCalendarNode*) {}

    HCalendarNode* LoadCalendarChild(T* separator);
    // The separator rules of items whose span is one start and one end (spot
    // and banner entries): filled from the first item's start to the latest
    // end; widened to take in an item's start and end.
    void FillFirstStartToLatestEnd(T* separator);
    void WidenToStartAndEnd(T* separator, T* item);

private:
    // Items ordered by start (T::kOrderedByStart) let a day walk skip what
    // cannot hold the day: those starting after it, and those before the
    // point where no item so far reaches it. A page lists dates by the
    // month, and a walk over every separator of a large index for every
    // date is most of a first listing.
    struct DaySpan {
        Position position;
        int64_t startDay;
        // The latest end day of this item and of every item before it.
        int64_t reachDay;
    };
    // The spans of the items, made again when the list or anything in the
    // store changed (separators widen in place, which marks the node
    // changed); null when the items are not in start order (damaged data),
    // which the full walk then serves.
    const std::vector<DaySpan>* DaySpans();
    template <class Visit>
    void VisitDaySpans(const std::vector<DaySpan>& spans, const HDate& date, Visit& visit);
    // The entry to visit, or the subtree to walk, when the item holds the date.
    template <class Visit>
    void VisitCovering(T* item, const HDate& date, Visit& visit);
    // A walk over the items waits on each list node and then on its item;
    // fetching the next item and the node after it early lets those waits
    // overlap with the work on the current one.
    static void FetchAhead(Position ahead, bool forward)
    {
        if (ahead) {
            __builtin_prefetch(ahead->item);
            __builtin_prefetch(forward ? ahead->pNext : ahead->pPrev);
        }
    }

    std::vector<DaySpan> m_daySpans;
    uint64_t m_daySpansListChanges = ~uint64_t{0};
    uint64_t m_daySpansStoreChanges = ~uint64_t{0};
    bool m_daySpansOrdered = false;

    // A range walk over a leaf reads these instead of the items, which lie
    // all over the heap: a month of a large index meets thousands of
    // entries of other members. Made again only when the list changed, since
    // a leaf entry never changes in place (a moved event's entry is taken
    // out and a new one added) and a store change elsewhere leaves them be.
    struct LeafDay {
        T* item;
        int64_t startDay;
        int64_t endDay;
        uint32_t id;
    };
    const std::vector<LeafDay>& LeafDays();
    // Where each object's entries lie in LeafDays, as the id in the high
    // half and the place in the low one, ascending: made for the first
    // limited walk after a change of the list.
    const std::vector<uint64_t>& LeafIDs();
    // Where a range walk stands: the last entry visited, and whether all
    // visited so far came in key order.
    struct RangeWalk {
        const T* previous = nullptr;
        bool ordered = true;
    };
    // starts, where given, limits the visits as VisitDays says.
    template <class Visit>
    void VisitDaysFrom(int64_t first, int64_t last, const std::span<const HEntryStart>* starts, Visit& visit,
                       RangeWalk& walk);
    // The leaf part of a limited walk, for a leaf in key order.
    template <class Visit>
    void VisitStartsInLeaf(int64_t first, int64_t last, std::span<const HEntryStart> starts, Visit& visit,
                           RangeWalk& walk);
    std::vector<LeafDay> m_leafDays;
    std::vector<uint64_t> m_leafIDs;
    uint64_t m_leafIDsListChanges = ~uint64_t{0};
    uint64_t m_leafDaysListChanges = ~uint64_t{0};
    // Whether the leaf's entries are in key order.
    bool m_leafDaysOrdered = false;
};

template <class T>
auto HCalendarNode<T>::LeafDays() -> const std::vector<LeafDay>&
{
    const auto& items = this->GetItems();
    if (m_leafDaysListChanges != items.GetChangeCount()) {
        m_leafDays.clear();
        m_leafDays.reserve(static_cast<size_t>(items.GetCount()));
        m_leafDaysOrdered = true;
        for (Position position = items.GetHeadPosition(); position; position = position->pNext) {
            T* item = Base::Items::ItemAt(position);
            if (!m_leafDays.empty() && item->CompareKeys(*m_leafDays.back().item) < 0)
                m_leafDaysOrdered = false;
            m_leafDays.push_back(
                LeafDay{item, item->GetStart().date.OrderKey(), item->GetEnd().date.OrderKey(), item->GetID()});
        }
        m_leafDaysListChanges = items.GetChangeCount();
    }
    return m_leafDays;
}

template <class T>
const std::vector<uint64_t>& HCalendarNode<T>::LeafIDs()
{
    const std::vector<LeafDay>& days = LeafDays();
    if (m_leafIDsListChanges != m_leafDaysListChanges) {
        m_leafIDs.clear();
        m_leafIDs.reserve(days.size());
        for (size_t i = 0; i < days.size(); ++i)
            m_leafIDs.push_back(uint64_t{days[i].id} << 32 | i);
        std::sort(m_leafIDs.begin(), m_leafIDs.end());
        m_leafIDsListChanges = m_leafDaysListChanges;
    }
    return m_leafIDs;
}

template <class T>
auto HCalendarNode<T>::DaySpans() -> const std::vector<DaySpan>*
{
    const HDatabase* store = this->GetStore();
    const uint64_t storeChanges = store ? store->GetChangeCount() : 0;
    const auto& items = this->GetItems();
    if (m_daySpansListChanges != items.GetChangeCount() || m_daySpansStoreChanges != storeChanges) {
        m_daySpans.clear();
        m_daySpansOrdered = true;
        int64_t reach = INT64_MIN;
        for (Position position = items.GetHeadPosition(); position; position = position->pNext) {
            const T* item = Base::Items::ItemAt(position);
            const int64_t start = item->GetStart().date.OrderKey();
            if (!m_daySpans.empty() && start < m_daySpans.back().startDay)
                m_daySpansOrdered = false;
            reach = std::max(reach, item->GetEnd().date.OrderKey());
            m_daySpans.push_back(DaySpan{position, start, reach});
        }
        m_daySpansListChanges = items.GetChangeCount();
        m_daySpansStoreChanges = storeChanges;
    }
    return m_daySpansOrdered ? &m_daySpans : nullptr;
}

template <class T>
template <class Visit>
void HCalendarNode<T>::VisitDaySpans(const std::vector<DaySpan>& spans, const HDate& date, Visit& visit)
{
    const int64_t day = date.OrderKey();
    auto at = std::upper_bound(spans.begin(), spans.end(), day,
                               [](int64_t value, const DaySpan& span) { return value < span.startDay; });
    while (at != spans.begin() && (--at)->reachDay >= day)
        VisitCovering(Base::Items::ItemAt(at->position), date, visit);
}

template <class T>
template <class Visit>
void HCalendarNode<T>::VisitCovering(T* item, const HDate& date, Visit& visit)
{
    if (!Covers(item, date, false))
        return;
    if (this->IsLeaf())
        visit(item);
    else
        LoadCalendarChild(item)->VisitDay(date, visit);
}

template <class T>
HCalendarNode<T>* HCalendarNode<T>::LoadCalendarChild(T* separator)
{
    HCalendarNode* child = dynamic_cast<HCalendarNode*>(this->GetTree()->LoadChild(separator, this));
    if (!child)
        ThrowTreeFailure(1, this->GetTree()->GetFailureLines().missingChild);
    return child;
}

template <class T>
void HCalendarNode<T>::FillFirstStartToLatestEnd(T* separator)
{
    this->HoldBy(separator);
    separator->CopyKey(*this->GetFirstItem());
    for (Position position = this->GetItems().GetHeadPosition(); position; position = position->pNext) {
        const T* item = Base::Items::ItemAt(position);
        if (item->GetEnd().Compare(separator->GetEnd()) > 0)
            separator->SetEnd(item->GetEnd());
    }
}

template <class T>
void HCalendarNode<T>::WidenToStartAndEnd(T* separator, T* item)
{
    if (item->GetStart().Compare(separator->GetStart()) < 0) {
        separator->SetStart(item->GetStart());
        this->SetModified();
    }
    if (item->GetEnd().Compare(separator->GetEnd()) > 0) {
        separator->SetEnd(item->GetEnd());
        this->SetModified();
    }
}

template <class T>
T* HCalendarNode<T>::FindByDate(const HDate& date, uint32_t id, HCalendarNode** node)
{
    const bool wildcard = IsFindWildcard(date);
    for (Position position = this->GetItems().GetTailPosition(); position; position = position->pPrev) {
        T* item = Base::Items::ItemAt(position);
        if (!Covers(item, date, wildcard))
            continue;
        if (this->IsLeaf()) {
            if (IsFound(item, date, id, wildcard)) {
                if (node)
                    *node = this;
                return item;
            }
            continue;
        }
        T* found = LoadCalendarChild(item)->FindByDate(date, id, node);
        if (found || SearchesOneChild())
            return found;
    }
    return nullptr;
}

template <class T>
int HCalendarNode<T>::RemoveByDate(const HDate& date, uint32_t id, HPersist** object)
{
    const bool wildcard = IsRemoveWildcard(date);
    for (Position position = this->GetItems().GetTailPosition(); position;) {
        const Position previous = position->pPrev;
        T* item = Base::Items::ItemAt(position);
        if (Covers(item, date, wildcard)) {
            OnCovered(item);
            if (this->IsLeaf()) {
                if (IsSought(item, date, id, wildcard)) {
                    this->RemoveAt(item, position, object);
                    return 1;
                }
            } else {
                HCalendarNode* child = LoadCalendarChild(item);
                OnEnterChild(child);
                const int removed = child->RemoveByDate(date, id, object);
                this->AfterChildRemoval(position, child);
                if (removed)
                    return 1;
            }
        }
        position = previous;
    }
    return 0;
}

template <class T>
template <class Visit>
void HCalendarNode<T>::VisitDay(const HDate& date, Visit&& visit)
{
    if constexpr (T::kOrderedByStart) {
        if (const std::vector<DaySpan>* spans = this->IsLeaf() ? nullptr : DaySpans()) {
            VisitDaySpans(*spans, date, visit);
            return;
        }
    }
    for (Position position = this->GetItems().GetTailPosition(); position; position = position->pPrev) {
        T* item = Base::Items::ItemAt(position);
        FetchAhead(position->pPrev, false);
        // The inline span test first: a leaf holds many entries of other days.
        if constexpr (T::kOrderedByStart) {
            if (!item->SpansDate(date))
                continue;
        }
        VisitCovering(item, date, visit);
    }
}

template <class T>
template <class Visit>
bool HCalendarNode<T>::VisitDays(int64_t first, int64_t last, Visit&& visit)
{
    RangeWalk walk;
    VisitDaysFrom(first, last, nullptr, visit, walk);
    return walk.ordered;
}

template <class T>
template <class Visit>
bool HCalendarNode<T>::VisitDays(int64_t first, int64_t last, std::span<const HEntryStart> starts, Visit&& visit)
{
    RangeWalk walk;
    VisitDaysFrom(first, last, &starts, visit, walk);
    return walk.ordered;
}

template <class T>
template <class Visit>
void HCalendarNode<T>::VisitStartsInLeaf(int64_t first, int64_t last, std::span<const HEntryStart> starts,
                                         Visit& visit, RangeWalk& walk)
{
    // In key order the entries start in day order: those before end start
    // by the last day, and of them the full walk visits those that end on
    // the first day or later.
    const std::vector<LeafDay>& days = LeafDays();
    const auto end = std::partition_point(days.begin(), days.end(),
                                          [last](const LeafDay& entry) { return entry.startDay <= last; });
    const auto reaches = [first](const LeafDay& entry) { return entry.endDay >= first; };
    const auto firstVisited = std::find_if(days.begin(), end, reaches);
    if (firstVisited == end)
        return;
    auto lastVisited = end;
    while (!reaches(*--lastVisited)) {
    }
    // The full walk's order test at this leaf: its first entry against the
    // last entry visited before it.
    if (walk.ordered && walk.previous)
        walk.ordered = firstVisited->item->CompareKeys(*walk.previous) >= 0;
    walk.previous = lastVisited->item;
    const size_t from = static_cast<size_t>(firstVisited - days.begin());
    const size_t to = static_cast<size_t>(lastVisited - days.begin());
    std::vector<uint32_t> found;
    auto start = std::lower_bound(starts.begin(), starts.end(), HEntryStart{firstVisited->startDay, 0});
    if (start == starts.end() || start->day > lastVisited->startDay)
        return;
    const std::vector<uint64_t>& ids = LeafIDs();
    for (; start != starts.end() && start->day <= lastVisited->startDay; ++start) {
        for (auto at = std::lower_bound(ids.begin(), ids.end(), uint64_t{start->id} << 32);
             at != ids.end() && *at >> 32 == start->id; ++at) {
            const auto index = static_cast<uint32_t>(*at);
            const LeafDay& entry = days[index];
            if (index >= from && index <= to && entry.startDay == start->day && reaches(entry))
                found.push_back(index);
        }
    }
    // In list order, each once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (uint32_t index : found) {
        const LeafDay& entry = days[index];
        visit(entry.item, entry.id, std::max(first, entry.startDay), std::min(last, entry.endDay));
    }
}

template <class T>
template <class Visit>
void HCalendarNode<T>::VisitDaysFrom(int64_t first, int64_t last, const std::span<const HEntryStart>* starts,
                                     Visit& visit, RangeWalk& walk)
{
    static_assert(T::kOrderedByStart, "a range walk skips by start");
    if (this->IsLeaf()) {
        const std::vector<LeafDay>& days = LeafDays();
        if (starts && m_leafDaysOrdered) {
            VisitStartsInLeaf(first, last, *starts, visit, walk);
            return;
        }
        bool firstVisited = true;
        for (const LeafDay& entry : days) {
            // In key order, no entry after one that starts past the range
            // reaches it.
            if (entry.startDay > last && m_leafDaysOrdered)
                break;
            const int64_t spanFrom = std::max(first, entry.startDay);
            const int64_t spanTo = std::min(last, entry.endDay);
            if (spanFrom > spanTo)
                continue;
            // Within a leaf in key order only its first visited entry needs
            // a comparison, with the one before it.
            if (walk.ordered && walk.previous && (firstVisited || !m_leafDaysOrdered))
                walk.ordered = entry.item->CompareKeys(*walk.previous) >= 0;
            firstVisited = false;
            walk.previous = entry.item;
            visit(entry.item, entry.id, spanFrom, spanTo);
        }
        return;
    }
    const auto& items = this->GetItems();
    Position from = items.GetHeadPosition();
    Position to = nullptr;
    if (const std::vector<DaySpan>* spans = this->IsLeaf() ? nullptr : DaySpans()) {
        // Before begin nothing reaches the range; from end on all start after it.
        const auto begin = std::partition_point(spans->begin(), spans->end(),
                                                [first](const DaySpan& span) { return span.reachDay < first; });
        const auto end = std::partition_point(begin, spans->end(),
                                              [last](const DaySpan& span) { return span.startDay <= last; });
        if (begin == end)
            return;
        from = begin->position;
        to = end == spans->end() ? nullptr : end->position;
    }
    for (Position position = from; position != to; position = position->pNext) {
        T* item = Base::Items::ItemAt(position);
        FetchAhead(position->pNext, true);
        const int64_t spanFrom = std::max(first, item->GetStart().date.OrderKey());
        const int64_t spanTo = std::min(last, item->GetEnd().date.OrderKey());
        if (spanFrom > spanTo)
            continue;
        LoadCalendarChild(item)->VisitDaysFrom(spanFrom, spanTo, starts, visit, walk);
    }
}

template <class T>
template <class Visit>
void HCalendarNode<T>::VisitLeaves(std::vector<T*>& separators, Visit&& visit)
{
    for (Position position = this->GetItems().GetTailPosition(); position; position = position->pPrev) {
        T* item = Base::Items::ItemAt(position);
        FetchAhead(position->pPrev, false);
        if (this->IsLeaf()) {
            visit(item, static_cast<const std::vector<T*>&>(separators));
        } else {
            separators.push_back(item);
            LoadCalendarChild(item)->VisitLeaves(separators, visit);
            separators.pop_back();
        }
    }
}

template <class T>
template <class Enter, class Visit>
void HCalendarNode<T>::VisitEntries(Enter&& enter, Visit&& visit)
{
    for (Position position = this->GetItems().GetHeadPosition(); position; position = position->pNext) {
        T* item = Base::Items::ItemAt(position);
        if (this->IsLeaf())
            visit(item);
        else if (enter(item))
            LoadCalendarChild(item)->VisitEntries(enter, visit);
    }
}
