// HCalendarCollection: the events of one day of a calendar map in display
// order (one-off events that began earlier, then the day's events by start
// time), handed out through the map's wrapper either as a list or laid out
// on a grid of time slots between a start and an end hour. It can mark
// overlapping events and filter by a search text. One collection belongs to
// each calendar map and is refilled by every lookup; the indexes tell it
// when they free an entry it lists, which then drops out.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"
#include "TXTools/collections/HPtrList.h"
#include "TXTools/values/HTime.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/calendar/HCalendarMapView.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"

class HCalendarMap;
class HCalendarWrapper;

class HCalendarCollection : public HObject,
                            public HCollection,
                            public HIterator,
                            public HSearch,
                            private HCalendarMapView {
public:
    // Conflict states.
    static constexpr int32_t kConflictsOff = -1;
    static constexpr int32_t kConflictsPending = 0;
    static constexpr int32_t kConflictsDone = 1;

    explicit HCalendarCollection(HCalendarMap& owner) : HCalendarMapView(owner), m_owner(owner) {}

    // The grid unit the day view uses for a requested length in minutes:
    // 5, 10, 15, 30 or 60 (30 for none).
    static int32_t UnitFor(int32_t minutes);

    // Kind 5 only.
    void* GetInterface(int kind) override;
    // "HasBanner", "BannersCount".
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    // "List", "SetHour", "EndHour", "Unit", "EndTime", "AllEvents", "SearchText".
    int SetProperty(const char* name, const HValue& value) override;
    // "SetHour" or "EndHour": back to list mode.
    void RemoveProperty(const char* name) override;
    // "SearchItems", "Banner".
    HObject* GetObject(const char* name) override;

    int32_t GetCount() override;
    int ContainsID(uint32_t id) override;
    int Contains(HObject* object) override;
    // The wrapper showing the listed entry of that id, when its event loads.
    HObject* GetByID(uint32_t id) override;
    // Starts a list walk, or a grid walk when both hours are set.
    HIterator* GetIterator() override;
    int HasNext() override;
    // HInvalidArgumentException past the last entry of a list walk.
    HObject* GetNext() override;

    virtual HCalendarWrapper* ShowItem(HCalendarItem* item);
    virtual HCalendarWrapper* GetWrapper();

    // Shows the date's whole list (HCalendarDays::Entries).
    void Fill(const HDate& date);
    // Shows the date with those entries for which keep answers true, in
    // the order given (a part of the date's list, in its order).
    template <class Entries, class Keep>
    void Show(const HDate& date, const Entries& entries, Keep&& keep)
    {
        Clear(date);
        for (HCalendarItem* entry : entries) {
            if (keep(entry))
                m_list.AddTail(entry);
        }
    }
    // Calls visit with each listed entry in list order.
    template <class Visit>
    void VisitListed(Visit&& visit)
    {
        for (HPtrList::Node* node = m_list.GetHeadPosition(); node; node = node->pNext)
            visit(static_cast<HCalendarItem*>(node->item));
    }
    // Shows another day without entries.
    void Clear(const HDate& date);
    const HDate& GetDate() const { return m_date; }
    bool IsEndTimeShown() const { return m_endTimeFlag != 0; }
    void SetConflictState(int32_t state) { m_conflictState = state; }

private:
    // Unlists an entry that its index is about to free.
    void ForgetEntry(HCalendarItem* item) override;
    void ForgetEntries() override { Clear(m_date); }
    // The listed entry's event, loaded through its item; null when it does not load.
    HObject* LoadEvent(HCalendarItem* item);
    // An event counted by "HasBanner": already loaded, "Banner" set to 1.
    bool IsBanner(HCalendarItem* item);
    HCalendarItem* FindListed(uint32_t id);
    void MarkConflicts();
    bool IsGridWalk() const { return m_gridCursor.IsValid(); }
    bool IsSearching() { return GetSearchText().GetLength() > 0; }
    // Moves the list position past entries the walk does not hand out.
    void SkipUnlisted();
    HObject* NextListed();
    void StartGrid();
    // Finds the next event of the grid from the list position; with
    // allEvents its slot end is rounded down instead of up.
    void SeekSlot(bool allEvents);
    HObject* NextGridRow();
    HObject* NextAllEventsRow();
    HObject* HandOutEvent(const HTime& from, const HTime& to);
    HObject* HandOutBlank(const HTime& from, const HTime& to);
    // The wrapper with the row's span in units.
    HObject* HandOut(HCalendarWrapper* wrapper, const HTime& from, const HTime& to);
    // Whether the entry's start or end (of that date) counts with its own
    // time on the grid: always for a repeating entry, else on the day shown.
    bool OnDay(HCalendarItem* item, const HDate& date) const;

    HCalendarMap& m_owner;
    HPtrList m_list;
    HDate m_date = HDate::None();
    int32_t m_conflictState = kConflictsOff;
    HPtrList::Node* m_position = nullptr;
    HCalendarItem* m_current = nullptr;
    HTime m_startHour = HTime::None();
    HTime m_endHour = HTime::None();
    HTime m_slotStart = HTime::None();
    HTime m_slotEnd = HTime::None();
    HTime m_gridCursor = HTime::None();
    int32_t m_unit = 30;
    int32_t m_endTimeFlag = 0;
    int32_t m_allEvents = 0;
    int32_t m_pending = 0;
    HValue m_answer;
};
