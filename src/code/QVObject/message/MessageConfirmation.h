// A receiver's confirmation of reading a message, and whether a user has
// read one. Both act only within what the login user may see: a
// confirmation is the login user's own, for the user's own element of the
// message, and whether somebody read a message is told only to its
// participants and the administrator.
#pragma once

#include <cstdint>

class HObject;

// storeKind: 0 the "Message" store, 1 the distributed one; created: the
// message's creation time (0: nothing happens). Nothing happens either when
// userID is not the login user, when the element is not the user's element
// of that message or the user has left it ("OutTime"). Otherwise the
// element and the user's other elements of the message filed under created
// lose "Unconfirmed"; when the user is a receiver of the existing message,
// the status files record the confirmation (kept when one is recorded) and
// the message's "Version" becomes the request time.
void ConfirmMessage(int storeKind, int32_t dbid, uint32_t messageID, int32_t created, uint32_t elementID,
                    uint32_t userID);
// Whether the message's status records hold a reading by the user; false
// for a message that keeps no read times and for a login user who may not
// see the message.
bool IsMessageAlreadyRead(HObject* message, uint32_t userID);
