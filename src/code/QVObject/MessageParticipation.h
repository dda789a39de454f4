// Who takes part in a private message: its creator ("UID") and receivers
// ("UIDs"), minus those who deleted it from their view ("DeleteUIDs") or
// left it ("OutUIDs"). The check runs before a follow or a reaction is
// added ("write") or a follow is deleted ("delete"); other actions only
// need the user to be or have been a participant.
#pragma once

#include <cstdint>

class HObject;

// The logged-in user's id; HServerException 10102 for a guest.
uint32_t RequireMessageLogin();
// Passes for an empty or null action. HServerException 101 without a
// "UIDs" list; for a participant who deleted the message, or one who left
// or deleted it, HQVException 14802 ("write") or 14809 ("delete"); anybody
// else HServerException 10103 (10102 for a guest).
void CheckMessageAccess(HObject* message, const char* action);
