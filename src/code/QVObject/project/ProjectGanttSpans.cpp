// Gantt day counts (see ProjectGanttSpans.h). Every rule compares whole
// dates and counts days through their day numbers.
#include "QVObject/project/ProjectGanttSpans.h"

#include <cstdint>

namespace {

bool Before(const HDate& a, const HDate& b)
{
    return a.Compare(b) < 0;
}

// The span between two bounds clipped to the view, or none when the period
// misses the view.
std::optional<int32_t> ClippedSpan(const HGanttView& view, const HDate& from, const HDate& to)
{
    if (Before(to, view.first))
        return std::nullopt;
    const HDate& start = Before(view.first, from) ? from : view.first;
    if (Before(view.last, from))
        return std::nullopt;
    const HDate& end = Before(to, view.last) ? to : view.last;
    return InclusiveDays(start, end);
}

} // namespace

HGanttView MakeGanttView(const HValue& viewDate, int32_t months)
{
    HGanttView view;
    const HDate* date = viewDate.GetDate();
    if (!date || date->year == HDate::kNoYear || date->month < 1 || date->month > 12)
        return view;
    view.first.Set(date->year, date->month, 1);
    const int64_t index = int64_t{date->year} * 12 + (date->month - 1) + (months > 1 ? months - 1 : 0);
    const int64_t year = index / 12;
    const int month = static_cast<int>(index % 12) + 1;
    // A view past the last storable year has no last day, so it counts 0.
    if (year <= INT16_MAX)
        view.last.Set(static_cast<int>(year), month, GetDaysInMonth(static_cast<int>(year), month));
    return view;
}

int32_t InclusiveDays(const HDate& from, const HDate& to)
{
    if (!from.IsValid() || !to.IsValid() || Before(to, from))
        return 0;
    return to.GetDayNumber() - from.GetDayNumber() + 1;
}

int32_t ExclusiveDays(const HDate& from, const HDate& to)
{
    if (!from.IsValid() || !to.IsValid() || !Before(from, to))
        return 0;
    return to.GetDayNumber() - from.GetDayNumber();
}

std::optional<int32_t> PlannedPreSpan(const HGanttView& view, const HDate& setDate)
{
    if (!Before(view.first, setDate))
        return std::nullopt;
    if (Before(view.last, setDate))
        return InclusiveDays(view.first, view.last);
    return ExclusiveDays(view.first, setDate);
}

std::optional<int32_t> PlannedSpan(const HGanttView& view, const HDate& setDate, const HDate& endDate)
{
    return ClippedSpan(view, setDate, endDate);
}

std::optional<int32_t> PlannedPostSpan(const HGanttView& view, const HDate& endDate)
{
    if (!Before(endDate, view.last))
        return std::nullopt;
    if (Before(endDate, view.first))
        return InclusiveDays(view.first, view.last);
    return ExclusiveDays(endDate, view.last);
}

std::optional<int32_t> ActualPreSpan(const HGanttView& view, const HDate* start)
{
    if (start && !Before(view.first, *start))
        return std::nullopt;
    if (!start || Before(view.last, *start))
        return InclusiveDays(view.first, view.last);
    return ExclusiveDays(view.first, *start);
}

std::optional<int32_t> ActualSpan(const HGanttView& view, const HDate* start, const HDate& finish)
{
    if (!start)
        return std::nullopt;
    return ClippedSpan(view, *start, finish);
}

std::optional<int32_t> ActualPostSpan(const HGanttView& view, const HDate* start, const HDate& finish)
{
    if (!start)
        return std::nullopt;
    return PlannedPostSpan(view, finish);
}
