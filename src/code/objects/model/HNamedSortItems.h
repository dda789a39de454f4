// HNamedSortItems<T>: a named item list that can be kept in name order
// (ASCII case-insensitive, equal names in the order they were added). In
// sorted mode Add (name) inserts at its place and Find halves the list. An
// item placed through the plain list operations may break the order, so it
// sets the dirty flag, which turns both back into the append and the walk of
// HNamedItems until the owner declares the list sorted again. Of several
// items of a name, Find answers in sorted mode the last (the one added
// last), otherwise the first in list order.
#pragma once

#include <cstdint>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HNamedItems.h"

template <class T>
class HNamedSortItems : public HNamedItems<T> {
public:
    using Position = typename HItems<T>::Position;
    using HNamedItems<T>::Add;

    // The owner states that the list is in name order now (on) or drops
    // sorted mode (off); either way the dirty flag is cleared.
    void SetSortedMode(bool on)
    {
        m_sorted = on;
        m_dirty = false;
    }
    bool IsSortedMode() const { return m_sorted && !m_dirty; }
    bool IsDirty() const { return m_dirty; }

    Position Add(T* item) override { return Dirty(HItems<T>::Add(item)); }
    T* AddNew() override { return Dirty(HItems<T>::AddNew()); }
    Position AddTail(T* item) override { return Dirty(HItems<T>::AddTail(item)); }
    Position AddHead(T* item) override { return Dirty(HItems<T>::AddHead(item)); }
    Position Insert(Position position, T* item) override { return Dirty(HItems<T>::Insert(position, item)); }
    Position InsertBefore(Position position, T* item) override
    {
        return Dirty(HItems<T>::InsertBefore(position, item));
    }
    Position InsertAfter(Position position, T* item) override
    {
        return Dirty(HItems<T>::InsertAfter(position, item));
    }

    // In sorted mode behind every item of an equal name; otherwise appended.
    T* Add(const char* name) override
    {
        if (!IsSortedMode())
            return HNamedItems<T>::Add(name);
        Position before = Bound(name, true);
        T* item = HItems<T>::AddNew();
        if (before) {
            Position placed = HItems<T>::GetTailPosition();
            HPtrList::RemoveAt(placed);
            try {
                HPtrList::InsertBefore(before, item);
            } catch (...) {
                delete item;
                throw;
            }
        }
        item->SetName(name);
        return item;
    }
    T* Find(const char* name, Position* out = nullptr) const override
    {
        if (!IsSortedMode())
            return HNamedItems<T>::Find(name, out);
        // The last of the run of equal names ends just before the first
        // item that sorts after the name.
        Position after = Bound(name, true);
        Position position = after ? after->pPrev : this->GetTailPosition();
        if (position && !HNamedItems<T>::HasName(position, name))
            position = nullptr;
        if (out)
            *out = position;
        return position ? HItems<T>::ItemAt(position) : nullptr;
    }

private:
    template <class R>
    R Dirty(R result)
    {
        m_dirty = true;
        return result;
    }
    // Halves the sorted list, walking the links: the first node whose name
    // sorts after the name (upper) or not before it (lower); null past the
    // tail.
    Position Bound(const char* name, bool upper) const
    {
        int32_t low = 0;
        int32_t high = this->GetCount();
        int32_t index = 0;
        Position node = this->GetHeadPosition();
        while (low < high) {
            int32_t middle = low + (high - low) / 2;
            for (; index < middle; ++index)
                node = node->pNext;
            for (; index > middle; --index)
                node = node->pPrev;
            int order = StrICmp(HItems<T>::ItemAt(node)->GetName().GetText(), name);
            if (order < 0 || (upper && order == 0))
                low = middle + 1;
            else
                high = middle;
        }
        for (; index < low && node; ++index)
            node = node->pNext;
        for (; index > low; --index)
            node = node->pPrev;
        return low < this->GetCount() ? node : nullptr;
    }

    bool m_sorted = false;
    bool m_dirty = false;
};
