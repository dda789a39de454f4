// The repetition kinds of regular (repeating) calendar events: the stored
// kind number, its name and one-letter code as scripts see them, and the day
// rule deciding which dates a kind gives. The rule looks at the date itself
// (day of month, weekday, month length) and, for the two-weekly kind, at the
// series' first date; period limits and exception dates are the caller's
// business.
#pragma once

#include <cstdint>

class HDate;

enum HRegularKind : int32_t {
    REGULAR_DAY = 0,       // every day
    REGULAR_WEEK = 1,      // one weekday every week
    REGULAR_TWOWEEK = 2,   // every other week on the weekday of the first date
    REGULAR_1STWEEK = 3,   // the weekday in days 1-7 of the month
    REGULAR_2NDWEEK = 4,   // days 8-14
    REGULAR_3RDWEEK = 5,   // days 15-21
    REGULAR_4THWEEK = 6,   // days 22-28
    REGULAR_LASTWEEK = 7,  // the weekday in the last seven days of the month
    REGULAR_MONTH = 8,     // one day of the month, 0 for its last day
    REGULAR_WEEKDAY = 9,   // Monday to Friday
    REGULAR_NEVER = 10,    // accepted when added; gives no date
};

// The kind whose name equals the text without regard to ASCII case; -1 for
// any other text (also for null).
int32_t RegularTypeFromName(const char* name);
// The long name ("day" ... "weekday") and the one-letter code of kinds 0-9;
// null for any other number.
const char* RegularTypeName(int32_t type);
const char* RegularTypeCode(int32_t type);
// Whether a kind with its day parameter (a weekday 0-6, or a day of the
// month 1-31 with 0 for the last) gives the date. The two-weekly kind ignores
// the day parameter: it gives the first date and every 14th day from it, the
// weeks counted from the first date's week, and nothing for a series open
// towards the past, which has no first week. Weekday kinds give nothing for a
// date whose weekday is unknown (outside 1970-2037).
bool RegularKindMatches(int32_t type, int32_t day, const HDate& date, const HDate& first);
// Whether the kind's dates go by the weekday (every kind but the daily and
// the monthly one), so that it gives no date outside 1970-2037.
bool RegularKindUsesWeekdays(int32_t type);
