// The free-time search (see FreeTimeSearch.h): marking schedules into the
// occupancy map through the event map's day view, and reading free ranges
// out of it.
#include "QVObject/schedule/FreeTimeSearch.h"

#include <algorithm>
#include <utility>

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/calendar/HCalendarCollection.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kBadDate = 10404;
constexpr int kBadHours = 10406;
constexpr int kNothingToSearch = 14309;
// Map days before the first search date: a spare day and the day before.
constexpr int32_t kLeadingDays = 2;
constexpr int32_t kSpareDays = 4;

// How one schedule is marked: members get lunch hours, margins and every
// event of a slot; facilities none of them.
struct Marking {
    bool lunch;
    int32_t margin;
    bool allEvents;
};

bool IsWorkday(const FreeTimeSearchParams& params, const HDate& date)
{
    if (params.isWorkday)
        return params.isWorkday(date);
    const int weekday = date.GetDayOfWeek();
    return weekday != 0 && weekday != 6;
}

bool IsExcludedDay(const FreeTimeSearchParams& params, const HDate& date)
{
    if (params.dayType == FreeTimeSearchParams::kWeekdays)
        return !IsWorkday(params, date);
    if (params.dayType == FreeTimeSearchParams::kHolidays)
        return IsWorkday(params, date);
    return false;
}

int32_t ClampHour(int32_t hour)
{
    return std::clamp(hour, 0, 24);
}

int32_t MinutesOf(const HTime& time)
{
    return time.hour * 60 + time.minute;
}

// The slots [first, last) that a timed event listed on the date takes on
// it: from the slot of its start (midnight when it began earlier) to the
// slot that holds its end, rounded up (midnight when it ends later). The
// day view's own span rounds the end down, which would show a member free
// in the last part of an event. A zero-length event takes one slot; an
// event that ends at this date's midnight takes none.
std::pair<int32_t, int32_t> EventSlots(HObject& row, const HDate& date, int32_t unit)
{
    const HValue& start = *row.GetProperty("SetTime");
    const HValue& end = *row.GetProperty("EndTime");
    int32_t from = 0;
    int32_t to = 0;
    bool beganEarlier = false;
    if (row.GetProperty("IsRegular")->GetInt() != 0) {
        from = MinutesOf(*start.GetTime());
        to = end.GetTime()->IsValid() ? MinutesOf(*end.GetTime()) : from;
    } else {
        const HDateTime& startAt = *start.GetDateTime();
        const HDateTime& endAt = *end.GetDateTime();
        beganEarlier = startAt.date.Compare(date) < 0;
        from = beganEarlier ? 0 : MinutesOf(startAt.time);
        if (endAt.date.Compare(date) > 0)
            to = 24 * 60;
        else
            to = endAt.time.IsValid() ? MinutesOf(endAt.time) : from;
    }
    const int32_t first = from / unit;
    const int32_t last = (to + unit - 1) / unit;
    if (last > first)
        return {first, last};
    return {first, beganEarlier ? first : first + 1};
}

void MarkEvents(OccupancyMap& map, HSharedCalendarMap& events, int32_t day, const HDate& date, const Marking& how)
{
    HObject* listed = events.Lookup(HValue().SetDate(date));
    if (!listed)
        return;
    listed->SetProperty("SetHour", HValue().SetInt(0));
    listed->SetProperty("EndHour", HValue().SetInt(24));
    listed->SetProperty("Unit", HValue().SetInt(map.GetUnit()));
    listed->SetProperty("AllEvents", HValue().SetInt(how.allEvents ? 1 : 0));
    const int32_t keep = (std::max(how.margin, 0) + map.GetUnit() - 1) / map.GetUnit();
    HIterator* walk = InterfaceOf<HCollection>(listed)->GetIterator();
    while (walk && walk->HasNext()) {
        HObject* row = walk->GetNext();
        if (!row || row->GetProperty("Critical")->GetInt() == 0)
            continue;
        const auto [first, last] = EventSlots(*row, date, map.GetUnit());
        if (last > first)
            map.Occupy(day, first - keep, last - first + 2 * keep);
    }
}

// Marks the schedule of one member or facility over map days 1 to
// dates + 2 (the day before the first search date to the day after the
// last).
void MarkSchedule(OccupancyMap& map, HSharedCalendarMap& events, uint32_t id, const FreeTimeSearchParams& params,
                  const Marking& how)
{
    events.SetProperty("SID", HValue().SetInt(static_cast<int32_t>(id)));
    events.SetProperty("NoPrivate", HValue().SetInt(0));
    const int32_t perHour = map.SlotsPerHour();
    HDate date = params.startDate;
    date.PrevDay();
    for (int32_t day = 1; day < map.GetDays() - 1; ++day, date.NextDay()) {
        if (IsExcludedDay(params, date)) {
            map.OccupyDay(day);
            continue;
        }
        if (how.lunch) {
            const int32_t from = ClampHour(params.lunchSetHour);
            map.Occupy(day, from * perHour, (ClampHour(params.lunchEndHour) - from) * perHour);
        }
        map.Occupy(day, 0, params.setHour * perHour);
        map.Occupy(day, params.endHour * perHour, (24 - params.endHour) * perHour);
        MarkEvents(map, events, day, date, how);
    }
}

HTime MinuteOfDay(int32_t minutes)
{
    HTime time = HTime::None();
    time.Set(minutes / 60, minutes % 60, 0, 0);
    return time;
}

} // namespace

OccupancyMap::OccupancyMap(int32_t days, int32_t unit) : m_days(days), m_unit(unit)
{
    m_bytes.assign(static_cast<size_t>(days) * SlotsPerDay(), 0);
}

void OccupancyMap::Occupy(int32_t day, int64_t firstSlot, int64_t count)
{
    if (count <= 0)
        return;
    const int64_t base = static_cast<int64_t>(day) * SlotsPerDay();
    const int64_t from = std::max<int64_t>(base + firstSlot, 0);
    const int64_t to = std::min<int64_t>(base + firstSlot + count, static_cast<int64_t>(m_bytes.size()));
    if (from < to)
        std::fill(m_bytes.begin() + from, m_bytes.begin() + to, uint8_t{1});
}

void CollectFreeTimes(const OccupancyMap& map, std::vector<FreeTimeRow>& rows, uint32_t facility,
                      const FreeTimeSearchParams& params)
{
    const int32_t unit = map.GetUnit();
    const int32_t perDay = map.SlotsPerDay();
    // A term under one slot looks for one free slot, so that the walk moves on.
    const int32_t needed = std::max(params.term / unit, 1);
    const size_t limit = static_cast<size_t>(std::max(params.maxCount, 0));
    const int32_t first = params.setHour * map.SlotsPerHour();
    const int32_t stop = params.endHour * map.SlotsPerHour();
    HDate date = params.startDate;
    for (int32_t day = kLeadingDays; day < map.GetDays() - 2 && rows.size() < limit; ++day, date.NextDay()) {
        for (int32_t slot = first; slot < stop && rows.size() < limit;) {
            int32_t free = 0;
            while (free < needed && slot + free < perDay && map.IsFree(day, slot + free))
                ++free;
            if (free < needed) {
                slot += free + 1;
                continue;
            }
            rows.push_back(FreeTimeRow{facility, date, slot * unit, (slot + needed) * unit});
            slot += needed;
        }
    }
}

std::vector<FreeTimeRow> FindFreeTimes(HSharedCalendarMap& events, const FreeTimeSearchParams& params)
{
    if (params.members.empty() && params.facilities.empty())
        HTHROW(HQVException, kNothingToSearch);
    if (params.setHour < 0 || params.endHour > 24 || params.setHour >= params.endHour)
        HTHROW(HServerException, kBadHours);
    if (!params.startDate.IsValid() || !params.endDate.IsValid())
        HTHROW(HServerException, kBadDate);
    std::vector<FreeTimeRow> rows;
    const int32_t dates = params.endDate.GetDayNumber() - params.startDate.GetDayNumber() + 1;
    if (dates <= 0)
        return rows;
    FreeTimeSearchParams search = params;
    search.unit = HCalendarCollection::UnitFor(params.unit);
    OccupancyMap members(dates + kSpareDays, search.unit);
    for (uint32_t id : search.members)
        MarkSchedule(members, events, id, search, Marking{search.lunch, search.margin, true});
    const Marking facility{false, 0, false};
    if (search.facilities.empty()) {
        CollectFreeTimes(members, rows, 0, search);
    } else if (!search.eachFacility) {
        for (uint32_t id : search.facilities)
            MarkSchedule(members, events, id, search, facility);
        CollectFreeTimes(members, rows, 0, search);
    } else {
        for (uint32_t id : search.facilities) {
            if (rows.size() >= static_cast<size_t>(std::max(search.maxCount, 0)))
                break;
            OccupancyMap withFacility = members;
            MarkSchedule(withFacility, events, id, search, facility);
            CollectFreeTimes(withFacility, rows, id, search);
        }
    }
    return rows;
}

void SearchFreeTimes(const FreeTimeSearchParams& params)
{
    HObject* list = GetChildObject(GetDraftCalendarObject(), "FreeTimes", IFACE_VECTOR, "Items");
    HSharedCalendarMap* events = GetSharedCalendarMap();
    const std::vector<FreeTimeRow> rows = FindFreeTimes(*events, params);
    HVector* values = InterfaceOf<HVector>(list);
    values->RemoveAll();
    for (const FreeTimeRow& row : rows) {
        values->Add(HValue().SetInt(static_cast<int32_t>(row.facility)));
        values->Add(HValue().SetDate(row.date));
        values->Add(HValue().SetTime(MinuteOfDay(row.startMinute)));
        values->Add(HValue().SetTime(MinuteOfDay(row.endMinute)));
    }
}
