// The message events of the notification queue. A private message lives in
// the shared message stores, each user's view of it (the received and the
// sent element in the personal folders) in the user's own data; so a change
// of the message is queued for every concerned user, the sender included,
// and each user's own processing of the "Message" group brings that user's
// elements up to date. The handlers read the event and the user's own data
// only, never another user's.
#pragma once

#include <cstdint>

class HInternalAlertData;
class HObject;

namespace HAlertLogic {

// Kinds 0 created, 1 changed (sub-type 1: a follow), 2 deleted, 3 receivers
// changed (sub-type 3: a receiver left). With count above 0 the event goes
// to exactly those ids, else to the message's receivers and its creator
// (and, for a deletion, those who left). False for another kind or when
// nothing is queued; HServerException 101 when the message's "UIDs" is no
// value vector.
bool QueueMessageEvent(int kind, int subType, HObject* message, const uint32_t* ids, int32_t count);

// Fills the "Message" group's slots with the handlers below.
void RegisterMessageHandlers();

// The login user's side of each kind; all answer true (taken) but the
// deletion, which leaves the default step to drop the user's alert entry.
bool ApplyMessageCreate(const HInternalAlertData& event);
bool ApplyMessageChange(const HInternalAlertData& event);
bool ApplyMessageDelete(const HInternalAlertData& event);
bool ApplyMessageReceivers(const HInternalAlertData& event);

} // namespace HAlertLogic
