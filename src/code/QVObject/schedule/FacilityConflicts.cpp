// The facility conflict tests of the shared calendar map (see
// FacilityConflicts.h).
#include "QVObject/schedule/FacilityConflicts.h"

#include <algorithm>

#include "QVObject/schedule/HCalendarEvent.h"
#include "TXTools/process/HException.h"
#include "TXTools/collections/HPtrList.h"
#include "objects/calendar/HCalendarMap.h"
#include "objects/calendar/HRegularNode.h"
#include "objects/calendar/HSpotNode.h"
#include "objects/model/HVector.h"
#include "objects/calendar/RegularKinds.h"

namespace {

constexpr int kBadDate = 10401;
constexpr const char* kFacilities = "Facilities";

// The last date on which the weekday kinds give dates.
constexpr HDate kLastKnownWeekday{2037, 12, 31};
// Two open-ended rules of the day-of-month kinds that share a date at all
// share one within this many years (the 29th and the last day meet only in
// a leap year's February).
constexpr int kMonthKindYears = 8;

void NextDate(HDate& date)
{
    if (!date.NextDay())
        HTHROW(HServerException, kBadDate);
}

const HDate& Later(const HDate& a, const HDate& b)
{
    return a.Compare(b) >= 0 ? a : b;
}

// A repeating entry whose daily times can be compared: both valid, the
// start before the end.
bool HasComparableTimes(const HCalendarItem& entry)
{
    return entry.GetStart().time.IsValid() && entry.GetEnd().time.IsValid() &&
           entry.GetStart().time.Compare(entry.GetEnd().time) < 0;
}

// A one-off entry whose span can be compared: dates and times valid, the
// start before the end as date-times (a span over night ends at an earlier
// clock time than it began).
bool HasComparableSpan(const HCalendarItem& entry)
{
    return entry.GetStart().IsValid() && entry.GetEnd().IsValid() && entry.GetStart().Compare(entry.GetEnd()) < 0;
}

bool StrictlyBetween(const HDate& date, const HDate& first, const HDate& last)
{
    return date.Compare(first) > 0 && date.Compare(last) < 0;
}

bool IsWeekKind(int32_t type)
{
    return type == REGULAR_WEEK || (type >= REGULAR_1STWEEK && type <= REGULAR_LASTWEEK);
}

bool IsWeekendDay(int32_t weekday)
{
    return weekday == 0 || weekday == 6;
}

// The weekday band of kinds 3-7 as day-of-month ranges: first 1-7 ... fourth
// 22-28; the last week is 22-31 at most.
bool MonthDayInBand(int32_t type, int32_t day)
{
    switch (type) {
    case REGULAR_1STWEEK:
        return day >= 1 && day <= 7;
    case REGULAR_2NDWEEK:
        return day >= 8 && day <= 14;
    case REGULAR_3RDWEEK:
        return day >= 15 && day <= 21;
    case REGULAR_4THWEEK:
        return day == 0 || (day >= 22 && day <= 28);
    case REGULAR_LASTWEEK:
        return day == 0 || day >= 22;
    default:
        return true;
    }
}

// Whether two week-of-month kinds can name the same day of a month: equal
// bands, or the fourth and the last week, which share days 22-28.
bool BandsMeet(int32_t a, int32_t b)
{
    const auto lateBand = [](int32_t type) { return type == REGULAR_4THWEEK || type == REGULAR_LASTWEEK; };
    return a == b || (lateBand(a) && lateBand(b));
}

bool MonthDaysMeet(int32_t a, int32_t b)
{
    return a == b || (a == 0 && (b == 0 || b >= 28)) || (b == 0 && a >= 28);
}

// The table of kinds that can never share a date (true: they may). It only
// rules out; whatever it lets through is walked.
bool KindsMayMeet(int32_t a, int32_t dayA, int32_t b, int32_t dayB)
{
    if (a == REGULAR_WEEKDAY && IsWeekKind(b))
        return !IsWeekendDay(dayB);
    if (b == REGULAR_WEEKDAY && IsWeekKind(a))
        return !IsWeekendDay(dayA);
    if (IsWeekKind(a) && IsWeekKind(b)) {
        if (dayA != dayB)
            return false;
        return a == REGULAR_WEEK || b == REGULAR_WEEK || BandsMeet(a, b);
    }
    if (a == REGULAR_MONTH && b == REGULAR_MONTH)
        return MonthDaysMeet(dayA, dayB);
    if (a == REGULAR_MONTH)
        return MonthDayInBand(b, dayA);
    if (b == REGULAR_MONTH)
        return MonthDayInBand(a, dayB);
    return true;
}

} // namespace

bool RepeatRulesCoincide(HRegularItem& a, HRegularItem& b, HCalendarMap& map)
{
    if (!KindsMayMeet(a.GetType(), a.GetDay(), b.GetType(), b.GetDay()))
        return false;
    // A rule open towards the past starts where the other one does.
    const HDate& startA = a.GetPeriodStart();
    const HDate& startB = b.GetPeriodStart();
    HDate date = !startA.IsValid() ? startB : !startB.IsValid() ? startA : Later(startA, startB);
    if (!date.IsValid())
        return false;
    HDate horizon = date;
    horizon.year = static_cast<int16_t>(std::min<int>(date.year + kMonthKindYears, INT16_MAX));
    if (RegularKindUsesWeekdays(a.GetType()) || RegularKindUsesWeekdays(b.GetType()))
        horizon = Later(horizon, kLastKnownWeekday);
    HDatabase* store = map.GetStore();
    for (; date.Compare(horizon) <= 0; NextDate(date)) {
        if (a.OccursOn(store, date) && b.OccursOn(store, date))
            return true;
    }
    return false;
}

bool HFacilityConflicts::IsFilterEmpty()
{
    HVector* filter = InterfaceOf<HVector>(m_filter);
    return m_filter && (!filter || filter->GetCount() == 0);
}

bool HFacilityConflicts::SharesFacility(HCalendarItem* entry)
{
    if (!m_filter)
        return true;
    HPersist* event = entry->GetObject(m_map.GetStore());
    const uint32_t facility = event ? FirstSharedId(event->GetObject(kFacilities), m_filter) : 0;
    if (facility == 0)
        return false;
    m_facility = facility;
    return true;
}

bool HFacilityConflicts::HasSpotConflictOn(const HDate& date, const HDateTime& start, const HDateTime& end,
                                           uint32_t excluded)
{
    HPtrList entries;
    m_map.GetSpotMap().CollectDay(entries, date);
    const bool middleDay = StrictlyBetween(date, start.date, end.date);
    for (HPtrList::Node* node = entries.GetHeadPosition(); node; node = node->pNext) {
        auto* entry = static_cast<HSpotItem*>(node->item);
        if (entry->GetID() == excluded && excluded != 0)
            continue;
        // Without a filter every event of a day wholly inside the span
        // counts, whatever its times.
        if (middleDay && !m_filter)
            return true;
        if (!HasComparableSpan(*entry) || end.Compare(entry->GetStart()) <= 0)
            continue;
        if (start.Compare(entry->GetEnd()) < 0 && SharesFacility(entry))
            return true;
    }
    return false;
}

bool HFacilityConflicts::HasRegularConflictOn(const HDate& date, const HDateTime& start, const HDateTime& end,
                                              bool onlyLimited, uint32_t excluded)
{
    HPtrList entries;
    m_map.GetRegularMap().CollectDay(entries, date, true);
    const bool middleDay = StrictlyBetween(date, start.date, end.date);
    for (HPtrList::Node* node = entries.GetHeadPosition(); node; node = node->pNext) {
        auto* entry = static_cast<HRegularItem*>(node->item);
        if ((entry->GetID() == excluded && excluded != 0) || (onlyLimited && entry->HasOpenEnd()))
            continue;
        if (middleDay && !m_filter)
            return true;
        if (!HasComparableTimes(*entry))
            continue;
        if (date == end.date && end.time.Compare(entry->GetStart().time) <= 0)
            continue;
        if ((!(date == start.date) || start.time.Compare(entry->GetEnd().time) < 0) && SharesFacility(entry))
            return true;
    }
    return false;
}

bool HFacilityConflicts::HasRangeConflict(const HDateTime& start, const HDateTime& end, uint32_t excluded)
{
    if (IsFilterEmpty())
        return false;
    for (HDate date = start.date; date.IsValid() && date.Compare(end.date) <= 0; NextDate(date)) {
        if (HasSpotConflictOn(date, start, end, excluded) ||
            HasRegularConflictOn(date, start, end, false, excluded))
            return true;
    }
    return false;
}

bool HFacilityConflicts::HasRepeatConflict(const HRepeatRule& rule, uint32_t excluded)
{
    if (IsFilterEmpty() || !rule.first.IsValid())
        return false;
    // The rule as an entry of the event it belongs to, so that the event's
    // exception dates take dates out of it.
    HRegularItem occurrences(excluded, nullptr);
    occurrences.SetPeriodStart(rule.first);
    occurrences.SetPeriodEnd(rule.last);
    occurrences.SetStart(HDateTime{HDate::None(), rule.startTime});
    occurrences.SetEnd(HDateTime{HDate::None(), rule.endTime});
    occurrences.SetType(rule.type);
    occurrences.SetDay(rule.day);
    // The item holds a reference on the event once it has loaded it.
    struct Release {
        HRegularItem& item;
        ~Release() { item.ForgetObject(); }
    } release{occurrences};
    if (rule.last.IsValid())
        return HasLimitedRepeatConflict(rule, occurrences, excluded);
    return HasOpenRepeatConflict(rule, occurrences, excluded);
}

bool HFacilityConflicts::HasLimitedRepeatConflict(const HRepeatRule& rule, HRegularItem& occurrences,
                                                  uint32_t excluded)
{
    HDatabase* store = m_map.GetStore();
    for (HDate date = rule.first; date.Compare(rule.last) <= 0; NextDate(date)) {
        if (!occurrences.OccursOn(store, date))
            continue;
        const HDateTime start{date, rule.startTime};
        const HDateTime end{date, rule.endTime};
        if (HasSpotConflictOn(date, start, end, excluded) || HasRegularConflictOn(date, start, end, false, excluded))
            return true;
    }
    return false;
}

bool HFacilityConflicts::HasOpenRepeatConflict(const HRepeatRule& rule, HRegularItem& occurrences, uint32_t excluded)
{
    bool found = false;
    if (auto* root = m_map.GetRegularMap().GetCalendarRoot()) {
        root->VisitEntries([&](HRegularItem*) { return !found; },
                           [&](HRegularItem* entry) {
                               if (!found && (entry->GetID() != excluded || excluded == 0))
                                   found = RegularMeetsRule(entry, rule, occurrences);
                           });
    }
    if (found)
        return true;
    // The spot index keeps each subtree's latest end on its separator, so
    // subtrees that ended before the rule began are not entered.
    if (auto* root = m_map.GetSpotMap().GetCalendarRoot()) {
        root->VisitEntries(
            [&](HSpotItem* separator) { return !found && separator->GetEnd().date.Compare(rule.first) >= 0; },
            [&](HSpotItem* entry) {
                if (!found && (entry->GetID() != excluded || excluded == 0))
                    found = SpotMeetsRule(entry, rule, occurrences);
            });
    }
    return found;
}

bool HFacilityConflicts::SpotMeetsRule(HSpotItem* entry, const HRepeatRule& rule, HRegularItem& occurrences)
{
    if (!HasComparableSpan(*entry) || entry->GetEnd().date.Compare(rule.first) < 0)
        return false;
    HDatabase* store = m_map.GetStore();
    for (HDate date = Later(rule.first, entry->GetStart().date); date.Compare(entry->GetEnd().date) <= 0;
         NextDate(date)) {
        const HDateTime start{date, rule.startTime};
        const HDateTime end{date, rule.endTime};
        if (end.Compare(entry->GetStart()) <= 0 || start.Compare(entry->GetEnd()) >= 0)
            continue;
        if (occurrences.OccursOn(store, date))
            return SharesFacility(entry);
    }
    return false;
}

bool HFacilityConflicts::RegularMeetsRule(HRegularItem* entry, const HRepeatRule& rule, HRegularItem& occurrences)
{
    if (!HasComparableTimes(*entry) || rule.endTime.Compare(entry->GetStart().time) <= 0 ||
        rule.startTime.Compare(entry->GetEnd().time) >= 0)
        return false;
    if (entry->HasOpenEnd())
        return RepeatRulesCoincide(occurrences, *entry, m_map) && SharesFacility(entry);
    HDatabase* store = m_map.GetStore();
    HDate date = entry->GetPeriodStart().IsValid() ? Later(rule.first, entry->GetPeriodStart()) : rule.first;
    for (; date.Compare(entry->GetPeriodEnd()) <= 0; NextDate(date)) {
        if (occurrences.OccursOn(store, date) && entry->OccursOn(store, date))
            return SharesFacility(entry);
    }
    return false;
}
