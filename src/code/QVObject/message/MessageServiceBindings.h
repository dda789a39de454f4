// Binds the late-bound hooks of the message and bulletin code to the parts
// of the applications that answer them: the login user's personal folders,
// the bulletin boxes and threads, and publishing terms. The program calls
// this at start, and tests that want the real services call the same binder.
// Hooks whose owners live elsewhere (the notification queue, the file
// cabinet, the status files, the address book, reports) are left as they
// are, so their steps do not happen until those owners bind them.
#pragma once

// MessageHooks, MessageFollowHooks and BulletinThreadHooks.
void BindMessageServices();
