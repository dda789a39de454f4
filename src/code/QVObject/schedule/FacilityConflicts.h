// HFacilityConflicts: whether an event about to be stored would hold a
// facility that another event of the shared calendar map already holds at
// the same time. Touching ends do not overlap. A one-off span is compared
// day by day with the entries of each of its dates; a repeating rule with a
// last date walks its occurrence dates; an open-ended rule is compared entry
// by entry (one-off entries through the index, repeating entries by the
// dates both rules can share), so that its cost follows the number of stored
// events, not the distance to the latest one.
#pragma once

#include <cstdint>

#include "TXTools/values/HDateTime.h"

class HCalendarItem;
class HCalendarMap;
class HObject;
class HRegularItem;
class HSpotItem;

// A repeating rule: period (the last date none when open), daily times,
// kind (-1 for a name that is no kind) and day parameter.
struct HRepeatRule {
    HDate first = HDate::None();
    HDate last = HDate::None();
    HTime startTime = HTime::None();
    HTime endTime = HTime::None();
    int32_t type = -1;
    int32_t day = 0;
};

class HFacilityConflicts {
public:
    // The filter is the value vector of the facility ids that count; null
    // lets every overlapping event count, an empty filter none.
    HFacilityConflicts(HCalendarMap& map, HObject* filter) : m_map(map), m_filter(filter) {}

    // The entries of the event excluded (0: none) are never compared, so
    // that an event being moved does not meet itself. HServerException 10401
    // when a date cannot be advanced.
    bool HasRangeConflict(const HDateTime& start, const HDateTime& end, uint32_t excluded);
    bool HasRepeatConflict(const HRepeatRule& rule, uint32_t excluded);
    // The filter's facility that the last reported conflict shares; 0 when
    // no filter was set.
    uint32_t GetConflictFacility() const { return m_facility; }

private:
    bool IsFilterEmpty();
    bool SharesFacility(HCalendarItem* entry);
    bool HasSpotConflictOn(const HDate& date, const HDateTime& start, const HDateTime& end, uint32_t excluded);
    bool HasRegularConflictOn(const HDate& date, const HDateTime& start, const HDateTime& end, bool onlyLimited,
                              uint32_t excluded);
    bool HasLimitedRepeatConflict(const HRepeatRule& rule, HRegularItem& occurrences, uint32_t excluded);
    bool HasOpenRepeatConflict(const HRepeatRule& rule, HRegularItem& occurrences, uint32_t excluded);
    bool SpotMeetsRule(HSpotItem* entry, const HRepeatRule& rule, HRegularItem& occurrences);
    bool RegularMeetsRule(HRegularItem* entry, const HRepeatRule& rule, HRegularItem& occurrences);

    HCalendarMap& m_map;
    HObject* m_filter;
    uint32_t m_facility = 0;
};

// Whether two repeating rules, both open-ended from their first dates, ever
// fall on one date (exception dates of either event taken into account).
// A table of the kinds rules out most pairs at once; the rest are walked day
// by day until the first shared date, within the dates on which every kind
// is known.
bool RepeatRulesCoincide(HRegularItem& a, HRegularItem& b, HCalendarMap& map);
