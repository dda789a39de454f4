// Bringing the private messages of the "Message" store into the login
// user's personal folders. The store keeps per user the ids still to be
// applied ("RIDs" new, "WIDs"/"SIDs" changed, "AIDs"/"OIDs" taken back in or
// removed, "DIDs" deleted); the import reads them without emptying them and
// remembers what it applied on the personal side ("RIDs", "AIDTimes",
// "OIDTimes" of the folder root), so running it again changes nothing.
#pragma once

class HObject;

// Works through the login user's lists of the store; 1. HServerException
// 10102 for a guest, 101 when the elements under a message's creation time
// are not a collection or an element cannot be re-filed.
int ImportNewMessagesToMyFolder();

// The login user was taken back in as a receiver: the received element is
// shown again (its "Out" flag cleared, out of the Trash) or made. False when
// the message lacks its times or this store time was applied already.
bool ApplyUpdatedMessage(HObject* message);
// The login user was removed from the receivers: the received element is
// marked "Out". False as for ApplyUpdatedMessage.
bool ApplyOutMessage(HObject* message);
