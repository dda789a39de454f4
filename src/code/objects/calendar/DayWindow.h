// Day arithmetic of the calendar views: how many days of a displayed window
// (a first day and a number of days) fall inside a span of dates. The count
// walks day by day but stops where the span ends, so an absurd window length
// costs no more than the span itself.
#pragma once

#include <cstdint>

class HDate;

// The days d of the window (windowStart and the following days, length days
// in all) with first <= d <= last; 0 for a window that is not valid.
int32_t CountDaysInWindow(const HDate& windowStart, int32_t length, const HDate& first, const HDate& last);
