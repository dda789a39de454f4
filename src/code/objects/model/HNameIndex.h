// HNameIndex<List>: the first position of every name of a named item list
// (ASCII case ignored), in a hash table beside the list, so that finding a
// name in a long list (the request parameters of a large form) costs no walk.
// The list's change count tells the index when it is stale. Items appended
// at the tail since it was built are taken in at the next lookup; any other
// change (a removal, an insertion elsewhere) makes lookups walk the list
// again, and the table is rebuilt only once those walks have cost as much as
// a few rebuilds, so a list that changes between every two lookups costs no
// more than the walk alone. An item's name must not change while the item is
// in the list, except before the next lookup after it was linked.
#pragma once

#include <cstdint>
#include <vector>

#include "TXTools/strings/ZeroTerminatedText.h"

template <class List>
class HNameIndex {
public:
    using Position = typename List::Position;

    // The first position whose item the name matches (sameName(position)),
    // or null; the list must be the one the index was used with before.
    template <class SameName>
    Position Find(const List& list, const char* name, int length, SameName sameName)
    {
        if (!CatchUp(list)) {
            for (Position position = list.GetHeadPosition(); position; position = position->pNext) {
                ++m_walked;
                if (sameName(position))
                    return position;
            }
            return nullptr;
        }
        const uint32_t hash = Hash(name, length);
        for (size_t slot = hash & m_mask; m_slots[slot].position; slot = (slot + 1) & m_mask) {
            if (m_slots[slot].hash == hash && sameName(m_slots[slot].position))
                return m_slots[slot].position;
        }
        return nullptr;
    }

private:
    struct Slot {
        uint32_t hash;
        Position position;  // null: free
    };

    // FNV-1a over the bytes with ASCII letters folded to lower case.
    static uint32_t Hash(const char* text, int length)
    {
        uint32_t hash = 2166136261u;
        for (int i = 0; i < length; ++i)
            hash = (hash ^ FoldAsciiCase(static_cast<unsigned char>(text[i]))) * 16777619u;
        return hash;
    }
    static uint32_t HashOf(Position position)
    {
        const auto& name = List::ItemAt(position)->GetName();
        return Hash(name.GetText(), name.GetLength());
    }

    // True when the table answers for the list as it is now.
    bool CatchUp(const List& list)
    {
        if (m_built && m_changes == list.GetChangeCount())
            return true;
        if (m_built && TakeAppended(list))
            return true;
        m_built = false;
        // A rebuild costs about as much as walking the list a few times.
        if (m_walked < 4 * static_cast<int64_t>(list.GetCount()))
            return false;
        Rebuild(list);
        return true;
    }

    // Only links changed the list (each link adds one change and one item;
    // an unlink or emptying adds a change without an item), and they all
    // lie behind the old tail: they are added, the first of a name winning.
    bool TakeAppended(const List& list)
    {
        const uint64_t changes = list.GetChangeCount() - m_changes;
        if (list.GetCount() < m_count || changes != static_cast<uint64_t>(list.GetCount() - m_count))
            return false;
        Position first = m_tail ? m_tail->pNext : list.GetHeadPosition();
        uint64_t behind = 0;
        for (Position position = first; position && behind <= changes; position = position->pNext)
            ++behind;
        if (behind != changes)
            return false;
        for (Position position = first; position; position = position->pNext)
            Insert(position);
        Built(list);
        return true;
    }

    void Rebuild(const List& list)
    {
        size_t size = 16;
        while (size < 2 * static_cast<size_t>(list.GetCount()))
            size *= 2;
        m_slots.assign(size, Slot{0, nullptr});
        m_mask = size - 1;
        m_used = 0;
        for (Position position = list.GetHeadPosition(); position; position = position->pNext)
            Insert(position);
        Built(list);
    }

    void Built(const List& list)
    {
        m_built = true;
        m_changes = list.GetChangeCount();
        m_count = list.GetCount();
        m_tail = list.GetTailPosition();
        m_walked = 0;
    }

    // Takes the position unless a name equal to its item's is held already.
    void Insert(Position position)
    {
        if (2 * (m_used + 1) > m_slots.size())
            Grow();
        const uint32_t hash = HashOf(position);
        const auto& name = List::ItemAt(position)->GetName();
        size_t slot = hash & m_mask;
        for (; m_slots[slot].position; slot = (slot + 1) & m_mask) {
            const auto& held = List::ItemAt(m_slots[slot].position)->GetName();
            if (m_slots[slot].hash == hash && held.GetLength() == name.GetLength() &&
                (name.GetLength() == 0 || StrNICmp(held.GetText(), name.GetText(), name.GetLength()) == 0))
                return;
        }
        m_slots[slot] = Slot{hash, position};
        ++m_used;
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(old.size() * 2, Slot{0, nullptr});
        m_mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.position)
                continue;
            size_t at = slot.hash & m_mask;
            while (m_slots[at].position)
                at = (at + 1) & m_mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_used = 0;
    bool m_built = false;
    // The list as the table holds it.
    uint64_t m_changes = 0;
    int32_t m_count = 0;
    Position m_tail = nullptr;
    // Items visited by walks since the table last answered.
    int64_t m_walked = 0;
};
