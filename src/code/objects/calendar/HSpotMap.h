// HSpotMap: the index of one-off events of a calendar map, ordered by start
// and end. It is a member of its HCalendarMap, never a stored object of its
// own: its count and root travel in the owner's record. An event goes with
// its entry only when the owner agrees.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "TXTools/collections/HPtrList.h"
#include "objects/calendar/HCalendarMember.h"
#include "objects/calendar/HSpotItem.h"

class HSpotNode;

class HSpotMap : public HCalendarMember<HSpotItem, HSpotNode> {
public:
    static constexpr const char* kClassName = "SpotMap";
    // Stored in its owner's record, so no store makes it by class name.
    static constexpr bool kInClassRegistry = false;

    using HCalendarMember::HCalendarMember;

    const char* ClassName() const override { return kClassName; }
    // Deletes the event unless the owner's CanDeleteEvent refuses (0).
    int OnRemove(HObject* object) override;

    // Puts the entries spanning the date at the head of the list, in map
    // order, ahead of what the list held.
    void CollectDay(HPtrList& list, const HDate& date);
    // The same entries in the same order, appended.
    void CollectDay(std::vector<HCalendarItem*>& entries, const HDate& date);
    // Calls visit(entry, id, from, to) for each entry that CollectDay lists
    // for some date from first to last, in map order, id being the entry's
    // and from and to the OrderKeys of the first and last such date.
    // Returns whether those entries came in index order (by start, then by
    // end).
    template <class Visit>
    bool VisitDays(const HDate& first, const HDate& last, Visit&& visit)
    {
        CalendarNode* root = GetCalendarRoot();
        return !root || root->VisitDays(first.OrderKey(), last.OrderKey(), visit);
    }
    // The same, visiting only the entries that starts (ascending) names by
    // object and start date; the answer is the full walk's.
    template <class Visit>
    bool VisitDays(const HDate& first, const HDate& last, std::span<const HEntryStart> starts, Visit&& visit)
    {
        CalendarNode* root = GetCalendarRoot();
        return !root || root->VisitDays(first.OrderKey(), last.OrderKey(), starts, visit);
    }
};
