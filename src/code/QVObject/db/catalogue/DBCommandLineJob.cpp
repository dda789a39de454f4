// The command-line job test (see DBCommandLineJob.h).
#include "QVObject/db/catalogue/DBCommandLineJob.h"

#include "QVObject/db/catalogue/DBShellHooks.h"
#include "TXTools/files/Environment.h"

namespace {

constexpr const char* kRequestVariables[] = {
    "GATEWAY_INTERFACE", "REQUEST_METHOD", "SERVER_PROTOCOL", "SERVER_SOFTWARE",
    "SERVER_NAME",       "REMOTE_ADDR",    "QUERY_STRING",    "SCRIPT_NAME",
};

bool HasRequestEnvironment()
{
    HBasicString<> value;
    for (const char* name : kRequestVariables) {
        if (GetEnv(name, value))
            return true;
    }
    return false;
}

} // namespace

bool IsCommandLineJob()
{
    const HDBShellHooks& hooks = GetDBShellHooks();
    // The hook pointer is tested before it is called, so a process without that hook never counts
    // as a command-line job. The environment is searched only once the hook has answered true, and
    // one variable found there overrules it.
    return hooks.isCommandLine && hooks.isCommandLine() && !HasRequestEnvironment();
}
