// The registration of the page template runner.
#include "QV/server/HPageScript.h"

namespace {
HPageScript* g_pageScript = nullptr;
}

HPageScript* GetPageScript()
{
    return g_pageScript;
}

void SetPageScript(HPageScript* script)
{
    g_pageScript = script;
}
