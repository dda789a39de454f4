// Who takes part in a private message, and the write and delete rule that
// follows and reactions pass before they change it. A participant is the
// creator ("UID"), a current receiver ("UIDs"), or a receiver who deleted
// ("DeleteUIDs") or left ("OutUIDs") it; only participants and the
// administrator are told anything about a message's receivers or reading.
#pragma once

#include <cstdint>
#include <vector>

class HObject;
class HVector;

// The user object of the system's "Users"; null for 0 or an unknown id.
HObject* FindSystemUser(uint32_t id);
// The named child of the message when it is an id list.
HVector* GetIdListOf(HObject* message, const char* name);

bool IsMessageParticipant(HObject* message, uint32_t userID);
// The login user is a participant or the administrator (false for a guest).
bool MaySeeMessage(HObject* message);

// The participation rule for "write" and "delete" (other actions and an
// empty one pass): the creator or a receiver passes unless in "DeleteUIDs";
// a user who deleted or left it gets HQVException 14802 ("write") or 14809
// ("delete"); anybody else HServerException 10103, a guest 10102.
// HServerException 101 when the message has no "UIDs" list.
void CheckMessageAccess(HObject* message, const char* action);
