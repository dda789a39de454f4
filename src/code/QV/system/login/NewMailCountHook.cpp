// The bound new-mail count of the login pages (see NewMailCountHook.h).
#include "QV/system/login/NewMailCountHook.h"

#include "TXTools/process/HException.h"

namespace {

// Runs the bound mail count, if there is one, and at login tolerates a busy receive lock.
constexpr int kReceiveLockBusy = 11301;

} // namespace

HNewMailCountHooks& GetNewMailCountHooks()
{
    // Created on the first call, so start-up code may bind the hooks in any order.
    static HNewMailCountHooks hooks;
    return hooks;
}

void CountNewMailForLogin(bool atLogin)
{
    const HNewMailCountHooks& hooks = GetNewMailCountHooks();
    if (!hooks.count || (atLogin && hooks.isDeniedAtLogin && hooks.isDeniedAtLogin()))
        return;
    try {
        hooks.count(0, 0);
    } catch (const HMailException& e) {
        if (!atLogin || e.GetCode() != kReceiveLockBusy)
            throw;
    }
}
