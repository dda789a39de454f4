// Taking a user back in as a receiver of a message: whoever left the
// message, deleted it from their view or removed it for good is taken off
// those lists again, and the snapshot kept for the users removed together
// with them goes once none of them is left out.
#pragma once

#include <cstdint>

class HObject;

// Takes the user out of "OutUIDs", "DeleteUIDs" and "RemoveUIDs" and their
// times, and out of the removal snapshot under the user's leave time in
// "DeleteMessages" (dropping the snapshot when nobody is left in it).
void RestoreReceiver(HObject* message, uint32_t userID);
