// The notifications' late-bound parts, bound once at program start: the
// applications raise events through their hooks, and the notify library
// that lies above them answers.
#pragma once

// Binds the notification hooks of every application.
void InstallNotifyHooks();
