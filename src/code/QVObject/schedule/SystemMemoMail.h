// SystemMemoMail: the way forwarded phone memos leave through the system's
// mail account ("Config"/"MailConfig"). The other way, the recipient's own
// default mail account, needs the mail application's accounts; until they
// exist its route is "none", so no memo claims a way it cannot take.
#pragma once

#include "QVObject/schedule/PhoneMemos.h"

// The route, address and send hooks of the phone memos for the system way;
// the notice queue is not among them.
HPhoneMemoHooks SystemMemoMailHooks();
