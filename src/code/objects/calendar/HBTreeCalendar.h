// HBTreeCalendar<T>: the B-tree map turned into a calendar index. Entries
// are found by the days they span (FindByDate, RemoveByDate on the nodes),
// not by key; a key only carries a date (tag 5). The map answers the
// calendar interface (kinds 7 and 8) and iterates in ascending order.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/calendar/HCalendarNode.h"

template <class T>
class HBTreeCalendar : public HBTreeMap<T> {
public:
    using CalendarNode = HCalendarNode<T>;

    explicit HBTreeCalendar(HDatabase* store) : HBTreeMap<T>(store) { this->SetReverse(0); }

    void* GetInterface(int kind) override;

    // The entry of the object whose span holds the key's date (a time stamp
    // stands for its local date); the removed object goes to OnRemove.
    int Remove(const HValue& key, uint32_t id) override;
    // Both keys must be date values and the entry must hold the key's date.
    int Exists(const HValue& key, uint32_t id) override { return FindEntryByDate(key, id, nullptr) != nullptr; }
    int Contains(const HValue& key) override { return FindEntryByDate(key, 0, nullptr) != nullptr; }
    HObject* GetEntryObject(const HValue& key, uint32_t id) override;
    // Refused: a calendar entry's span is set only by the calendar's own
    // operations; a key change would leave the entry with no days at all.
    int ChangeKey(const HValue&, uint32_t, const HValue&) override { return 0; }

    // The entry of the object (id) whose span holds the date, and its leaf.
    // The date must be valid or exactly the none date; null otherwise and
    // when there is no root.
    virtual T* FindByDate(const HDate& date, uint32_t id, CalendarNode** node);
    // FindByDate with the date of a date value (tag 5); null for any other key.
    T* FindEntryByDate(const HValue& key, uint32_t id, CalendarNode** node);

    CalendarNode* GetCalendarRoot();
    // Takes the entry out of the tree and hands back its object (loaded);
    // the entry count stays. 1 when an entry went.
    int TakeOutByDate(const HDate& date, uint32_t id, HPersist** object);
    // Bookkeeping for callers that count entries themselves: one entry more
    // or less, the owner marked modified.
    void CountAdded() { this->NoteEntryAdded(); }
    void CountRemoved() { this->NoteEntryRemoved(); }
    // Counts the entries with the cursor (iteration switched off), stores
    // the count and leaves the cursor on the first entry.
    void RecountEntries();
};

template <class T>
void* HBTreeCalendar<T>::GetInterface(int kind)
{
    if (kind == IFACE_MAP || kind == IFACE_CALENDAR)
        return static_cast<HCalendar*>(this);
    return HPersist::GetInterface(kind);
}

template <class T>
typename HBTreeCalendar<T>::CalendarNode* HBTreeCalendar<T>::GetCalendarRoot()
{
    return this->LoadRoot() ? dynamic_cast<CalendarNode*>(this->GetRoot()) : nullptr;
}

template <class T>
T* HBTreeCalendar<T>::FindByDate(const HDate& date, uint32_t id, CalendarNode** node)
{
    if (!date.IsValid() && !(date == HDate::None()))
        return nullptr;
    CalendarNode* root = GetCalendarRoot();
    return root ? root->FindByDate(date, id, node) : nullptr;
}

template <class T>
T* HBTreeCalendar<T>::FindEntryByDate(const HValue& key, uint32_t id, CalendarNode** node)
{
    return this->IsValidKey(key) ? FindByDate(*key.GetDate(), id, node) : nullptr;
}

template <class T>
HObject* HBTreeCalendar<T>::GetEntryObject(const HValue& key, uint32_t id)
{
    T* item = FindEntryByDate(key, id, nullptr);
    return item ? item->GetObject(this->GetStore()) : nullptr;
}

template <class T>
int HBTreeCalendar<T>::TakeOutByDate(const HDate& date, uint32_t id, HPersist** object)
{
    CalendarNode* root = GetCalendarRoot();
    if (!root || !root->RemoveByDate(date, id, object))
        return 0;
    this->NoteEntriesReplaced();
    this->GetTreeObject()->SetModified();
    return 1;
}

template <class T>
int HBTreeCalendar<T>::Remove(const HValue& key, uint32_t id)
{
    // The date is copied at once: a time stamp's date lives in a shared
    // value that the next conversion overwrites.
    const HDate date = *key.GetDate();
    HPersist* object = nullptr;
    if (!TakeOutByDate(date, id, &object))
        return 0;
    this->OnRemove(object);
    this->NoteEntryRemoved();
    return 1;
}

template <class T>
void HBTreeCalendar<T>::RecountEntries()
{
    this->SetCanIterate(0);
    int32_t count = 0;
    if (this->Seek(HValue::GetNullValue(), 0)) {
        for (auto* root = this->GetRoot(); root->Step(this->IsReverse()); root->Next(nullptr))
            ++count;
        this->Seek(HValue::GetNullValue(), 0);
    }
    this->SetStoredState(count, this->GetRootID());
    this->GetTreeObject()->SetModified();
}
