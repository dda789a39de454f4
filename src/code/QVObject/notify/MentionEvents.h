// Mention events: the applications fill one notification event for an item
// in which users were mentioned and queue a copy per recipient (kind 16),
// or queue its withdrawal (kind 17); each recipient's own request later
// turns it into an entry of his notification list. Every mention event
// names the group "Mention", carries the item id as its store key and the
// id of the comment, follow-up or step that mentions as its object id. The
// signed-in user also keeps the users he mentioned most recently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/HInternalAlertData.h"

class HObject;

namespace HAlertLogic {

inline constexpr int kMentionAddKind = 16;
inline constexpr int kMentionDeleteKind = 17;
inline constexpr int32_t kInputHistoryLimit = 50;

// The item id a mention event carries: its DBKey as text.
std::string MentionItemId(const HInternalAlertData& event);
// Names the event as a mention of the item by the object id. With a
// signed-in user (a web request) he is creator and modifier at the request
// time; a command-line job keeps what the caller set.
void StampMentionData(HInternalAlertData& event, const std::string& itemId, uint32_t objectId);
// The same for an event that its application filled already (item id in
// itemId, object id in objectId): only the creator and modifier fields it
// left empty become the signed-in user's and the request time, so that a
// request keeps the creator the application named.
void StampProducedMention(HInternalAlertData& event);
// A follow-up's mention (or the message's own, without followUp): its text
// cleaned, the message's subject, the request time stamp and "10" as extra
// lines.
void SetMessageAlertId(HInternalAlertData& event, const std::string& itemId, HObject* message, uint32_t objectId,
                       HObject* followUp);
// A phone memo's notice: item id "t-<memo id>-a", object id 0, the subject
// and the cleaned text.
void SetPhoneMemoAlertId(HInternalAlertData& event, uint32_t memoID, const std::string& subject,
                         const std::string& text);
// Queues the event for the users in their order, leaving out the signed-in
// user except for phone memos and workflow requests (letters t and w).
void QueueMentionAdd(const HInternalAlertData& event, const std::vector<uint32_t>& ids);
// Queues the withdrawal of the entry of that item and object id.
void QueueMentionDelete(const std::string& itemId, uint32_t objectId, const std::vector<uint32_t>& ids);
// Moves the existing users among the ids to the front of the signed-in
// user's "InputHistory", the first id first, at most 50 kept; the ids.
std::vector<uint32_t> UpdateMentionHistory(const std::vector<uint32_t>& ids);

} // namespace HAlertLogic
