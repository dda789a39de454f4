// Time texts of calendar events (see EventTimeText.h).
#include "objects/calendar/EventTimeText.h"

#include <cstdio>

#include "TXTools/values/HDateTime.h"

// Picks the form by comparing the start and end dates first with each other, then with the shown
// day. With the end flag, an event from 3/4 22:00 to 3/5 1:30 reads 22:00-3/5 on 3/4 and 3/4-1:30
// on 3/5.
void FormatEventTime(char* out, const HDateTime& start, const HDateTime& end, const HDate& day, bool withEnd)
{
    const HDate& s = start.date;
    const HDate& e = end.date;
    const HTime& st = start.time;
    const HTime& et = end.time;
    const size_t size = kEventTimeTextSize;
    // Tested first, so that no later branch prints the hour and minute of an end that has no valid
    // time.
    if (!et.IsValid() || (s == e && !withEnd))
        std::snprintf(out, size, "%d:%02d", st.hour, st.minute);
    else if (s == e)
        std::snprintf(out, size, "%d:%02d-%d:%02d", st.hour, st.minute, et.hour, et.minute);
    else if (s == day)
        withEnd ? std::snprintf(out, size, "%d:%02d-%d/%d", st.hour, st.minute, e.month, e.day)
                : std::snprintf(out, size, "%d:%02d", st.hour, st.minute);
    else if (e == day && withEnd)
        std::snprintf(out, size, "%d/%d-%d:%02d", s.month, s.day, et.hour, et.minute);
    else if (withEnd)
        std::snprintf(out, size, "%d/%d-%d/%d", s.month, s.day, e.month, e.day);
    else
        std::snprintf(out, size, "%d/%d-", s.month, s.day);
}
