// Receivers, editors and read state of a private message: who may edit it,
// who has left it and what they still see (the snapshot kept when they were
// removed), who the first receiver is, the read times, the recording of a
// user's deletion and the change of the receiver list by an editor. Every
// answer about another user's part in a message is given only to the
// message's participants and the administrator; for anybody else the
// message does not exist.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

class HObject;

// The creator always; nobody who left; without keepDeleted nobody who
// deleted it; nobody outside "UIDs" when that list exists; a receiver when
// the creator's account is gone or "EditableByReceivers" is set.
bool IsUserEditable(HObject* message, uint32_t userID, bool keepDeleted);
// IsUserEditable without keepDeleted for a user about to change the
// message: a message without "UIDs" has no receiver who may.
bool MayEditMessage(HObject* message, uint32_t userID);
// IsUserEditable of the message (DBID, id); false for an unknown message
// and when the login user may not see it.
bool IsUserEditableByDB(int32_t dbid, uint32_t messageID, uint32_t userID, bool keepDeleted);
bool IsOutUID(HObject* message, uint32_t userID);
// The user left the message: not in "UIDs" but in "OutUIDs". False for an
// unknown message and when the login user may not see it.
bool IsOutReceiver(int32_t dbid, uint32_t messageID, uint32_t userID);
// The message as it was when the user left it; null when the user did not
// leave or no snapshot was kept.
HObject* GetOutMessageSnapshot(HObject* message, uint32_t userID);

// The read-status object for the pages, loaded with the message, or with
// the snapshot the login user still sees after leaving. HServerException
// 501 for an unknown message; null when the login user may not see it or no
// status service is bound.
HObject* GetReadStatus(int32_t dbid, uint32_t messageID);
// The user's read time: the message's "ReadTimes" entry, else the one its
// status file records; empty when the message keeps no read times.
HValue GetMessageReadTime(HObject* message, uint32_t userID);
int32_t GetReceiverCount(HObject* message);

// The first receiver other than the login user that still exists (its name
// or id), else the login user when a receiver, else the first vanished
// receiver. Only private messages of the "Message" store; false for a guest,
// an unknown message and a login user who may not see it.
bool GetFirstReceiver(uint32_t messageID, HBasicString<>& name);
bool GetFirstReceiverID(uint32_t messageID, uint32_t& userID);

// Records the login user's deletion of the message from their view (with
// removed also for good) at the time; with neither flag the user is taken
// out of "DeleteUIDs" again (the element was restored).
void MarkMessageDeleted(HObject* message, int32_t time, bool removed, bool deleted);
