// HToDoSearchFilter: the search settings that the open and the finished
// to-do lists share: a date range that takes effect once both of its dates
// are valid (and then stays on), and an exact priority (-1: any). Which
// date a list tests against the range, and how a missing one counts, is
// the list's own rule.
#pragma once

#include <cstdint>

#include "TXTools/values/HDate.h"

class HObject;
class HValue;

class HToDoSearchFilter {
public:
    // "SearchSetDate" and "SearchEndDate" store the value's date (a time
    // stamp gives its local date), "SearchPriority" its integer; false for
    // any other name.
    bool SetProperty(const char* name, const HValue& value);

    bool HasDateRange() const { return m_range; }
    bool HasPriority() const { return m_priority != -1; }
    // Both range dates are valid now (a later invalid date keeps the range
    // on but lets nothing match it).
    bool RangeDatesValid() const { return m_setDate.IsValid() && m_endDate.IsValid(); }
    // Both range dates are valid and the date lies between them, both days
    // included.
    bool InRange(const HDate& date) const;
    // No priority is asked for, or the to-do's "Priority" is it.
    bool PriorityMatches(HObject* todo) const;

private:
    HDate m_setDate = HDate::None();
    HDate m_endDate = HDate::None();
    bool m_range = false;
    int32_t m_priority = -1;
};

// The to-do's property as a valid date; null when it is no date value or
// not a valid one.
const HDate* ValidDateProperty(HObject* todo, const char* name);
