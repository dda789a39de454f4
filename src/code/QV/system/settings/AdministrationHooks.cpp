// The process's administration hooks (see AdministrationHooks.h).
#include "QV/system/settings/AdministrationHooks.h"

HUserDataHooks& GetUserDataHooks()
{
    static HUserDataHooks hooks;
    return hooks;
}

HFirstRunHooks& GetFirstRunHooks()
{
    static HFirstRunHooks hooks;
    return hooks;
}
