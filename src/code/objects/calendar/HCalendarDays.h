// HCalendarDays: the day lists of a calendar map that the process gathered,
// each date's entries of both indexes in display order. Pages list the same
// dates over and over (a week for each of many members), and gathering a
// day visits every repeating series whose period holds it, so a list is
// gathered once and kept while nothing it depends on changes: the map's
// store (entries, and the events with their exception dates and members,
// are objects of that store) and the entries the indexes hold.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "TXTools/values/HDate.h"
#include "objects/calendar/HCalendarMapView.h"
#include "objects/calendar/HCalendarNode.h"
#include "objects/calendar/HDayMemo.h"
#include "objects/model/HIdSet.h"
#include "objects/calendar/HRegularMap.h"

class HCalendarItem;
class HCalendarMap;
class HPtrList;

class HCalendarDays : private HCalendarMapView {
public:
    explicit HCalendarDays(HCalendarMap& owner) : HCalendarMapView(owner), m_owner(owner) {}

    // The date's entries: the one-off events that began on an earlier day,
    // then the day's events by start time. Holds until the next call.
    const std::vector<HCalendarItem*>& Entries(const HDate& date);
    // For each of the dates (ascending), its entries whose objects are in
    // the set, as Entries lists them, gathered without reading the events
    // of the other entries; one walk of the one-off index serves each run
    // of following dates. series is SelectSeries of the same set under the
    // current stamp, null where that failed. withOneOffs, where given, says
    // which dates any one-off entry of the set spans; the others are not
    // walked. starts, where given, names (ascending) every one-off entry of
    // the set that spans one of the dates by object and start date, and the
    // walk visits only those. Not kept.
    std::vector<std::vector<HCalendarItem*>> EntriesAmong(std::span<const HDate> dates, const HIdSet& ids,
                                                          const HRegularMap::Selection* series,
                                                          const std::vector<bool>* withOneOffs = nullptr,
                                                          const std::vector<HEntryStart>* starts = nullptr);
    // The repeating entries of the set's objects, from one walk of the
    // whole repeating index kept while the stamp stays; throws where the
    // index is damaged.
    HRegularMap::Selection SelectSeries(const HIdSet& ids);
    // Moves with every change the lists depend on: what a caller derived
    // from a list holds while the stamp stays.
    uint64_t GetStamp() const;

private:
    // An entry about to be freed may sit in any list.
    void ForgetEntry(HCalendarItem*) override { ++m_forgotten; }
    void ForgetEntries() override { ++m_forgotten; }
    std::vector<HCalendarItem*> Gather(const HDate& date);
    static std::vector<HCalendarItem*> ListedEntries(const HPtrList& list);

    HCalendarMap& m_owner;
    HDayMemo<std::vector<HCalendarItem*>> m_days;
    // Every repeating entry, walked at the second SelectSeries of a stamp.
    HRegularMap::Selection m_series;
    uint64_t m_seriesStamp = 0;
    bool m_hasSeries = false;
    uint64_t m_forgotten = 0;
};
