// Binds the late-bound hooks of the message, bulletin and schedule code to
// the parts of this library that answer them: the login user's personal
// folders, the bulletin boxes and threads, publishing terms, event read
// times, schedule mail and event comment threads. The program calls these
// at start, and tests that want the real services call the same binders.
// Hooks whose owners live elsewhere (the notification queue, the file
// cabinet, the status files, the address book, reports) are left as they
// are, so their steps do not happen until those owners bind them.
#pragma once

// MessageHooks, MessageFollowHooks and BulletinThreadHooks.
void BindMessageServices();
// The creation, change and reaction hooks of events. Keeps the hooks the
// caller has bound already, so it runs after the program's own schedule
// hooks.
void BindScheduleServices();
