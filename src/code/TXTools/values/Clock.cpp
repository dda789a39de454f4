// Process-wide clock offset: the set time and the real time at which the
// clock was first set; both 0 while the clock runs unset.
#include "TXTools/values/Clock.h"

#include <ctime>

namespace {

int32_t g_setTime = 0;
int32_t g_realStart = 0;

int32_t RealNow()
{
    return static_cast<int32_t>(std::time(nullptr));
}

} // namespace

int32_t GetNow()
{
    if (g_setTime == 0)
        return RealNow();
    return g_setTime + (RealNow() - g_realStart);
}

void SetNow(int32_t now)
{
    if (now == 0) {
        g_setTime = 0;
        g_realStart = 0;
        return;
    }
    if (g_realStart == 0)
        g_realStart = RealNow();
    g_setTime = now;
}
