// The database application's bindings: its stores through the data system,
// the server's command-line state, the request's cookies, and its rules for
// the system's access gate.
#pragma once

void InstallDatabaseHooks();
