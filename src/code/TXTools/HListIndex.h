// HListIndex<List>: the positions of an HLinkedList in list order, kept in an
// array beside it so that a search of an ordered list bisects instead of
// walking it. The array is rebuilt on first use after the list changed (the
// list's change count says when), so no caller has to keep it in step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

template <class List>
class HListIndex {
public:
    using Position = typename List::Node*;

    // The last position from which a walk towards the head meets no more
    // items for which `above` holds, or null when it holds for every item.
    // The items for which it holds must form a tail of the list (they do in
    // a list kept in order); otherwise the answer is some position at which
    // such a walk may start, never a foreign one.
    template <class Above>
    Position LastNotAbove(const List& list, Above above)
    {
        const std::vector<Position>& positions = Positions(list);
        size_t low = 0;
        size_t high = positions.size();
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (above(positions[middle]))
                high = middle;
            else
                low = middle + 1;
        }
        return low > 0 ? positions[low - 1] : nullptr;
    }

    // Keeps the array in step with the node just linked at `inserted`, so
    // that a list growing one item at a time is not walked for every search.
    void NoteInserted(const List& list, Position inserted)
    {
        if (m_changeCount + 1 != list.GetChangeCount())
            return;
        auto at = m_positions.begin();
        if (inserted->pPrev) {
            at = std::find(m_positions.begin(), m_positions.end(), inserted->pPrev);
            if (at == m_positions.end())
                return;
            ++at;
        }
        m_positions.insert(at, inserted);
        m_changeCount = list.GetChangeCount();
    }

private:
    const std::vector<Position>& Positions(const List& list)
    {
        if (m_changeCount != list.GetChangeCount() || m_positions.size() != static_cast<size_t>(list.GetCount())) {
            m_positions.clear();
            m_positions.reserve(static_cast<size_t>(list.GetCount()));
            for (Position position = list.GetHeadPosition(); position; position = position->pNext)
                m_positions.push_back(position);
            m_changeCount = list.GetChangeCount();
        }
        return m_positions;
    }

    std::vector<Position> m_positions;
    uint64_t m_changeCount = ~uint64_t{0};
};
