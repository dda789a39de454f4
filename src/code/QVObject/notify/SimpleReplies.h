// Simple-reply notifications: a user's one-click reaction to another user's
// item is queued for the item's author (kind 14, its withdrawal kind 15),
// and the author's own queue processing files it in the reaction list
// "PrivateAlert"/"SimpleReply": the entries newest first in
// "Notifications", each under its unique key in "KeyMap", with the count of
// entries not yet confirmed in "NumOfNew". A withdrawn or trimmed entry
// leaves the key map with its entry, so no key points at a deleted object.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HInternalAlertData.h"

class HProperties;
class HTarget;

namespace HAlertLogic {

// Queues the reaction for the recipient, unless the recipient is the
// signed-in user: the key and item number name the item, users are the
// reacting users in order of reaction, text is cut to 128 characters with
// its line breaks as blanks. HServerException 10102 for a guest.
void QueueSimpleReplyAdd(const char* reactionKey, uint32_t itemNumber, const std::vector<uint32_t>& users,
                         const char* subject, const char* text, const char* url, uint32_t recipient,
                         const char* label);
// Queues the withdrawal of the reaction for the recipient.
void QueueSimpleReplyDelete(const char* reactionKey, uint32_t itemNumber, uint32_t recipient);
// Counts every entry up to now as seen: "NumOfNew" 0, "ConfirmTime" now.
void ConfirmSimpleReply();
// The signed-in user's reaction list, made when missing.
HTarget* GetSimpleReply();

} // namespace HAlertLogic

// The "SimpleReply" group's handlers of a loaded queue event (slot 1: a
// reaction given, slot 3: withdrawn) and its end callback, which trims the
// list from 100 entries down to 99 while the oldest is a day old or older.
bool ApplySimpleReplyAdd(const HInternalAlertData& alert, HProperties& properties, int reserved);
bool ApplySimpleReplyDelete(const HInternalAlertData& alert, HProperties& properties, int reserved);
void TrimSimpleReplies();
// Registers the two handlers as the "SimpleReply" group's kinds 14 and 15
// and the trimming as its end callback.
void RegisterSimpleReplyGroup();
