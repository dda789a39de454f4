// An editor's change of the receiver list of a private message (either
// store): receivers left out are removed (they "leave" the message and keep
// a snapshot of it as it was), the new ones are taken in, and receivers who
// had deleted the message from their view stay receivers.
#pragma once

#include <cstdint>

// Sets the receivers of the message (dbid 0: the "Message" store) to ids,
// from the login user's element of it; 1. HServerException 10102 for a
// guest, 501 for an unknown message, 101 without a "UIDs" list;
// HQVException 14821 when the login user may not edit the message, 14806
// when the element is none of the user's copies of it or lies in no folder,
// 14816 when it lies in the Trash, 14822 when the creator who still exists
// would be removed, 14801 when no receiver would remain; HServerException
// 10103 when an editor who is not the creator would drop themselves from a
// distributed message. A refusal changes nothing.
int ModifyMessageReceivers(uint32_t elementID, int32_t dbid, uint32_t messageID, const uint32_t* ids, int32_t count);
