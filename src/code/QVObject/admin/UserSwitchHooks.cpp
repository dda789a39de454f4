// The bound user switches (see UserSwitchHooks.h).
#include "QVObject/admin/UserSwitchHooks.h"

namespace {

HUserSwitchHooks g_hooks;

} // namespace

void SetUserSwitchHooks(const HUserSwitchHooks& hooks)
{
    g_hooks = hooks;
}

const HUserSwitchHooks& GetUserSwitchHooks()
{
    return g_hooks;
}
