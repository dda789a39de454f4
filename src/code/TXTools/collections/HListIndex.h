// HListIndex<List>: the positions of an HLinkedList in list order, each with
// its item, kept in an array beside it so that a search of an ordered list
// bisects instead of walking it, without touching the list's nodes. The array is rebuilt on first use after the list changed (the
// list's change count says when), so no caller has to keep it in step;
// callers that tell it of their insertions and removals save the rebuild.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

template <class List>
class HListIndex {
public:
    using Position = typename List::Node*;
    using Item = decltype(List::Node::item);

    // The last position from which a walk towards the head meets no more
    // items for which `above` (given an item) holds, or null when it holds
    // for every item.
    // The items for which it holds must form a tail of the list (they do in
    // a list kept in order); otherwise the answer is some position at which
    // such a walk may start, never a foreign one.
    template <class Above>
    Position LastNotAbove(const List& list, Above above)
    {
        const std::vector<Entry>& entries = Entries(list);
        size_t low = 0;
        size_t high = entries.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (above(entries[middle].item))
                high = middle;
            else
                low = middle + 1;
        }
        return low > 0 ? entries[low - 1].position : nullptr;
    }

    // Keeps the array in step with the node just linked at `inserted`, so
    // that a list growing one item at a time is not walked for every search.
    void NoteInserted(const List& list, Position inserted)
    {
        if (m_changeCount + 1 != list.GetChangeCount())
            return;
        auto at = m_entries.begin();
        if (inserted->pPrev) {
            at = std::find_if(m_entries.begin(), m_entries.end(),
                              [&](const Entry& entry) { return entry.position == inserted->pPrev; });
            if (at == m_entries.end())
                return;
            ++at;
        }
        m_entries.insert(at, Entry{inserted, inserted->item});
        m_changeCount = list.GetChangeCount();
    }

    // Keeps the array in step with the node just unlinked from `removed`
    // (its address only is compared), so that removals one at a time, as a
    // leaf sees them when an index entry moves, do not walk the list anew.
    void NoteRemoved(const List& list, Position removed)
    {
        if (m_changeCount + 1 != list.GetChangeCount())
            return;
        const auto at = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const Entry& entry) { return entry.position == removed; });
        if (at == m_entries.end())
            return;
        m_entries.erase(at);
        m_changeCount = list.GetChangeCount();
    }

private:
    // An item is copied at indexing: lists whose nodes get another item
    // without a change of links (none of ours do) are not for this index.
    struct Entry {
        Position position;
        Item item;
    };

    const std::vector<Entry>& Entries(const List& list)
    {
        if (m_changeCount != list.GetChangeCount() || m_entries.size() != static_cast<size_t>(list.GetCount())) {
            m_entries.clear();
            m_entries.reserve(static_cast<size_t>(list.GetCount()));
            for (Position position = list.GetHeadPosition(); position; position = position->pNext)
                m_entries.push_back(Entry{position, position->item});
            m_changeCount = list.GetChangeCount();
        }
        return m_entries;
    }

    std::vector<Entry> m_entries;
    uint64_t m_changeCount = ~uint64_t{0};
};
