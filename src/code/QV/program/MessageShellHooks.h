// The message code's late-bound questions about the request that only the
// program shell can answer, bound once at program start.
#pragma once

// Binds whether the request came as a POST.
void InstallMessageShellHooks();
