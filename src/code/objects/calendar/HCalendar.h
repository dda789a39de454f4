// HCalendar: the map interface extended by the nine calendar operations
// (interface kind 8). Every B-tree map carries it so that the calendar maps
// can be reached through the same part as the plain maps; a map that is no
// calendar keeps the defaults, which refuse with 0.
#pragma once

#include <cstdint>

#include "objects/model/HMap.h"

class HArgs;
class HDate;

class HCalendar : public HMap {
public:
    static constexpr int kInterfaceKind = IFACE_CALENDAR;

    virtual int AddNewEvent(HArgs&, HObject*) { return 0; }
    virtual int ChangeEvent(const HValue&, uint32_t, HArgs&) { return 0; }
    // Kept for subclasses; every calendar of the system refuses it.
    virtual int ReservedCalendarOperation(const HValue&) { return 0; }
    virtual int EndRepeat(const HValue&, uint32_t, const HValue&) { return 0; }
    virtual int AddException(const HValue&, uint32_t, const HValue&) { return 0; }
    virtual int PurgeBefore(const HValue&) { return 0; }
    virtual int AddStoredEvent(HArgs&, HObject*) { return 0; }
    // From and to are in-out dates: the calendar narrows them to the period.
    virtual int GetExceptions(const HValue&, uint32_t, HDate&, HDate&, HObject*) { return 0; }
    virtual int PruneExceptions(const HValue&, uint32_t) { return 0; }

protected:
    ~HCalendar() = default;
};
