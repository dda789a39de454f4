// Windows of displayed days (see DayWindow.h).
#include "objects/calendar/DayWindow.h"

#include "TXTools/values/HDate.h"

// Steps day by day from windowStart, counting from first on and ending after length days or past
// last; a 7-day window from the 1st and a span from the 3rd to the 9th give 5.
int32_t CountDaysInWindow(const HDate& windowStart, int32_t length, const HDate& first, const HDate& last)
{
    int32_t count = 0;
    HDate day = windowStart;
    for (int32_t i = 0; i < length && day.IsValid() && day.Compare(last) <= 0; ++i) {
        if (day.Compare(first) >= 0)
            ++count;
        if (!day.NextDay())
            break;
    }
    return count;
}
