// Free-time search of the schedule: the ranges of a window of hours, cut
// into fixed slots, in which every chosen member (and one or all chosen
// facilities) is free, over a range of dates. Each schedule is marked into
// one flat byte map (one byte a slot, two spare days either side for events
// that run over a day boundary) and the map is then read in order; the
// facility-by-facility form copies the members' map once per facility
// instead of reading the member schedules again.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "TXTools/values/HDate.h"

class HSharedCalendarMap;

struct FreeTimeSearchParams {
    static constexpr int32_t kWeekdays = 0;
    static constexpr int32_t kAnyDay = 1;
    static constexpr int32_t kHolidays = 2;

    HDate startDate = HDate::None();
    HDate endDate = HDate::None();
    int32_t dayType = kAnyDay;
    int32_t setHour = 0;
    int32_t endHour = 24;
    // Slot length in minutes; other lengths than 5, 10, 15, 30 and 60 are
    // rounded as the day view rounds them, so that its spans fit the map.
    int32_t unit = 30;
    int32_t term = 60;
    std::vector<uint32_t> members;
    std::vector<uint32_t> facilities;
    int32_t maxCount = 1;
    // Minutes kept free before and after each member event.
    int32_t margin = 0;
    bool lunch = false;
    int32_t lunchSetHour = 12;
    int32_t lunchEndHour = 13;
    // true: each facility on its own ("sor"); false: all facilities together.
    bool eachFacility = false;
    // Whether a date is a workday; without one, Monday to Friday are.
    std::function<bool(const HDate&)> isWorkday;
};

struct FreeTimeRow {
    uint32_t facility;
    HDate date;
    int32_t startMinute;
    // Minutes after midnight; 1440 for a range that ends at midnight.
    int32_t endMinute;
    bool operator==(const FreeTimeRow&) const = default;
};

// One byte a slot over whole days, 0 free and 1 occupied.
class OccupancyMap {
public:
    OccupancyMap(int32_t days, int32_t unit);

    int32_t GetDays() const { return m_days; }
    int32_t GetUnit() const { return m_unit; }
    int32_t SlotsPerHour() const { return 60 / m_unit; }
    int32_t SlotsPerDay() const { return 24 * SlotsPerHour(); }
    // Occupies count slots from the slot of that day; the run may start
    // before the day or end after it, and is cut at the ends of the map.
    void Occupy(int32_t day, int64_t firstSlot, int64_t count);
    void OccupyDay(int32_t day) { Occupy(day, 0, SlotsPerDay()); }
    bool IsFree(int32_t day, int32_t slot) const { return m_bytes[Offset(day, slot)] == 0; }

private:
    size_t Offset(int32_t day, int32_t slot) const { return static_cast<size_t>(day) * SlotsPerDay() + slot; }

    int32_t m_days;
    int32_t m_unit;
    std::vector<uint8_t> m_bytes;
};

// The rows of free ranges of the search dates (map days 2 to dates + 1),
// laid end to end within each date, appended to rows until rows holds
// maxCount of them.
void CollectFreeTimes(const OccupancyMap& map, std::vector<FreeTimeRow>& rows, uint32_t facility,
                      const FreeTimeSearchParams& params);

// The free ranges for the params, read from the event map. HQVException
// 14309 without members and facilities; HServerException 10406 unless
// 0 <= set hour < end hour <= 24.
std::vector<FreeTimeRow> FindFreeTimes(HSharedCalendarMap& events, const FreeTimeSearchParams& params);

// FindFreeTimes on the installation's event map, the rows written to the
// logged-in user's Personal/"Draft"/"Calendar"/"FreeTimes" (four values a
// row: facility id, date, start time, end time), which is emptied first.
// HServerException 10102 for a guest.
void SearchFreeTimes(const FreeTimeSearchParams& params);
