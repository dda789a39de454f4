// The personal settings' bindings to the program shell (see PersonalHooks.h).
#include "QVObject/admin/PersonalHooks.h"

HPersonalHooks& GetPersonalHooks()
{
    static HPersonalHooks hooks;
    return hooks;
}
