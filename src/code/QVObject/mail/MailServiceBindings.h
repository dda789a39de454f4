// Binds the neighbours' late-bound hooks that the mail application answers:
// the account way of phone memos forwarded by mail, through the recipient's
// default mail account. The program calls this at start, after the
// schedule's own hooks, and tests that want the real services call the same
// binder.
#pragma once

// The phone memo route and send for the account way; the system way the
// caller bound before stays in front of it.
void BindMailServices();
