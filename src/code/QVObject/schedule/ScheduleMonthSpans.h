// ScheduleMonthSpans: the month arithmetic of the schedule's limits and of
// the schedule command's month views. Whole months are counted on the month
// number alone and the day is fitted into the month reached afterwards, so
// 31 January plus one month is the end of February, never early March.
#pragma once

#include "TXTools/values/HDateTime.h"

// The date months away (negative: back) with the day kept, cut back to the
// last day of a shorter month; the none date when the year leaves the range
// of dates or from is not a valid date.
HDate MonthsAway(const HDate& from, int months);

// months (3 when 0) after start; start itself when that date cannot be made.
HDate GetDefaultLimitDate(const HDate& start, int months);
// The last day of a span of months beginning on date (the request date when
// it is the none date): the day before the same day months later, or the last
// day of that month when it has no such day.
HDate GetMonthSpanEndDate(const HDate& date, int months);
// The first day of a span of months ending on date (the request date when it
// is the none date): the same day months earlier, or day 1 of the month after
// that when it has no such day.
HDate GetMonthSpanStartDate(const HDate& date, int months);
