// The installed host and the default behaviour of its optional hooks.
#include "script/HScriptHost.h"

#include "TXTools/process/HException.h"
#include "script/HtmlOutput.h"
#include "script/ScriptVariables.h"

bool HScriptHost::AcceptElement(HObject*, const char*)
{
    return true;
}

void HScriptHost::WriteEscaped(const char* text, int length)
{
    PutEmbeddedText(text, length);
}

namespace {
HScriptHost* g_host = nullptr;
constexpr int kNoHost = 501;
} // namespace

HScriptHost& GetScriptHost()
{
    if (!g_host)
        HTHROW(HServerException, kNoHost);
    return *g_host;
}

void SetScriptHost(HScriptHost* host)
{
    // Another host has other parameters, perhaps where the old ones were.
    ForgetVariableSlots();
    g_host = host;
}
