// The shell's bindings of the database application (see DBShellHooks.h).
#include "QVObject/db/DBShellHooks.h"

HDBShellHooks& GetDBShellHooks()
{
    static HDBShellHooks hooks;
    return hooks;
}
