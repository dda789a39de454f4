// The day counts of a Gantt row: how many days of the shown months lie
// before, inside and after a planned or an actual period. Dates outside the
// calendar (no date, a bad month or day) count as 0 days; a span that does
// not apply is "none" (std::nullopt), which templates read as empty.
#pragma once

#include <optional>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"

// The shown months: the first day of viewDate's month to the last day of
// the month months - 1 later (months of 1 or less: viewDate's own month).
struct HGanttView {
    HDate first = HDate::None();
    HDate last = HDate::None();
};
HGanttView MakeGanttView(const HValue& viewDate, int32_t months);

// Days d with from <= d <= to, and with from <= d < to; 0 when either date
// is invalid or from lies past the bound.
int32_t InclusiveDays(const HDate& from, const HDate& to);
int32_t ExclusiveDays(const HDate& from, const HDate& to);

// The planned row from setDate to endDate.
std::optional<int32_t> PlannedPreSpan(const HGanttView& view, const HDate& setDate);
std::optional<int32_t> PlannedSpan(const HGanttView& view, const HDate& setDate, const HDate& endDate);
std::optional<int32_t> PlannedPostSpan(const HGanttView& view, const HDate& endDate);
// The actual row from start (none: not started) to finish (the finish
// date, or today while unfinished).
std::optional<int32_t> ActualPreSpan(const HGanttView& view, const HDate* start);
std::optional<int32_t> ActualSpan(const HGanttView& view, const HDate* start, const HDate& finish);
std::optional<int32_t> ActualPostSpan(const HGanttView& view, const HDate* start, const HDate& finish);
