// The shell's bindings of the database application (see DBShellHooks.h).
#include "QVObject/db/catalogue/DBShellHooks.h"

// Keeps the process's one hook table and answers for hooks that are not bound. The program binds
// by writing through the returned reference; the table is made on the first call, so it exists
// however early that comes.
HDBShellHooks& GetDBShellHooks()
{
    static HDBShellHooks hooks;
    return hooks;
}

void SetDBRequestParameter(const char* name, const HValue& value)
{
    if (GetDBShellHooks().setRequestParameter)
        GetDBShellHooks().setRequestParameter(name, value);
}

int32_t GetDBRecordCountLimit()
{
    constexpr int32_t kDefaultRecordCount = 1500000;
    return GetDBShellHooks().recordCountLimit ? GetDBShellHooks().recordCountLimit() : kDefaultRecordCount;
}

int32_t GetDBMakeIndexUnit()
{
    constexpr int32_t kDefaultMakeIndexUnit = 1000;
    return GetDBShellHooks().makeIndexUnit ? GetDBShellHooks().makeIndexUnit() : kDefaultMakeIndexUnit;
}

bool IsDBCloudMode()
{
    const HDBShellHooks& hooks = GetDBShellHooks();
    // Unbound counts as not in cloud mode.
    return hooks.isCloudMode && hooks.isCloudMode();
}
