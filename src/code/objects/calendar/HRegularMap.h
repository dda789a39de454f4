// HRegularMap: the index of repeating events of a calendar map, ordered by
// period end (open ends last) and period start. Like the spot index it is a
// member of its HCalendarMap, stored inside the owner's record.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "TXTools/collections/HPtrList.h"
#include "objects/calendar/HCalendarMember.h"
#include "objects/calendar/HRegularItem.h"

class HIdSet;
class HRegularNode;

class HRegularMap : public HCalendarMember<HRegularItem, HRegularNode> {
public:
    static constexpr const char* kClassName = "RegularMap";
    // Stored in its owner's record, so no store makes it by class name.
    static constexpr bool kInClassRegistry = false;

    using HCalendarMember::HCalendarMember;

    const char* ClassName() const override { return kClassName; }
    using HCalendarMember::SetProperty;
    // "Direct": the root's direct-removal flag (nothing without a root);
    // other names as every map.
    int SetProperty(const char* name, const HValue& value) override;

    using EntryFilter = std::function<bool(const HCalendarItem&)>;

    // Gathers the entries that occur on the date: appended, or with sorted
    // placed by start time among what the list holds (spot entries of the
    // day included; those that began on an earlier day stay in front). With
    // keep, only the entries it keeps, asked before their events are read
    // for exception dates.
    void CollectDay(HPtrList& list, const HDate& date, bool sorted, const EntryFilter& keep = {});

    // Some objects' entries with the separators a day walk passes on the
    // way to each, in the walk's order: what a walk over many dates needs
    // of those objects without walking the whole tree for each date.
    struct Selection {
        std::vector<HRegularItem*> entries;
        // entries[i]'s separators are separators[ends[i - 1] .. ends[i]).
        std::vector<uint32_t> ends;
        std::vector<HRegularItem*> separators;

        void Add(HRegularItem* entry, std::span<HRegularItem* const> above)
        {
            entries.push_back(entry);
            separators.insert(separators.end(), above.begin(), above.end());
            ends.push_back(static_cast<uint32_t>(separators.size()));
        }
        std::span<HRegularItem* const> SeparatorsOf(size_t i) const
        {
            const uint32_t first = i == 0 ? 0 : ends[i - 1];
            return {separators.data() + first, ends[i] - first};
        }
    };
    // The entries of the set's objects (all for null), from one walk of
    // the whole tree; throws as a day walk does where a child node is
    // missing.
    Selection Select(const HIdSet* ids);
    // The entries CollectDay would gather on the date, in visit order:
    // those keep keeps, or those of the selection while nothing changed the
    // tree since it was made.
    std::vector<HRegularItem*> OccurringOn(const HDate& date, const EntryFilter& keep);
    std::vector<HRegularItem*> OccurringOn(const HDate& date, const Selection& selected);
    // Puts the day's entries (OccurringOn) into the list as CollectDay does.
    static void PlaceDay(HPtrList& list, const std::vector<HRegularItem*>& entries, const HDate& date, bool sorted);

    // Whether the list is in the order the day's insertions keep: entries
    // that began earlier, then ascending keys. Only then does inserting the
    // entries one by one come to the same as one merge, and a list left
    // out of some entries gets the others in the same order.
    static bool IsInDayOrder(const HPtrList& list, const HDate& date);
};
