// The notification list's updates and lookups: the "Mention" group's queue
// handlers turn a queued mention into an entry of the signed-in user's
// list (made, or refreshed and moved to the end) or take it away, and the
// pages ask whether an item has entries, which one, and mark an item read.
// Everything acts on the signed-in user's own list (MentionStore.h).
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HInternalAlertData.h"

class HContainerList;
class HTarget;

namespace HAlertLogic {

// Puts the two handlers below into the "Mention" group's slots of the
// kinds 16 and 17.
void RegisterMentionHandlers();
// Kind 16: the entry of the event's key, made or refreshed. 1 always, so
// a mention never becomes a private alert. An event whose item names no
// application it can be linked to leaves no entry behind.
int OnMentionAdded(const HInternalAlertData& event);
// Kind 17: the entry of the event's key, when there is one, is recycled; 1.
int OnMentionRemoved(const HInternalAlertData& event);
// The seven schedule lines after the sixteen fixed ones: "Date", "SetTime",
// "EndTime", "Regular", "Banner", "Temporary", "TimeStamp"; then "Type"
// from the event letter.
void SetScheduleEntryDetails(const HInternalAlertData& event, char letter, HTarget* entry);

// Appends the ids of the entries of one item, newest first, to out: the
// application name in any letter case ("Library" with database id and
// record number, "Forum", "Message" with store id and message id, "Report",
// "Project" with project and document id, "Schedule", "PhoneMemo",
// "Workflow" with request id and, when not 0, step id).
void FindItemNotifications(const char* name, uint32_t id1, uint32_t id2, bool firstOnly, std::vector<uint32_t>& out);
bool IsMention(const char* name, uint32_t id1, uint32_t id2);
// The newest entry of the item; 0 when none.
uint32_t GetMentionNotificationID(const char* name, uint32_t id1, uint32_t id2);
// Marks the item read: each of its entries is recycled.
void RemoveItemNotifications(const char* name, uint32_t id1, uint32_t id2);
void ReadNotification(char letter, HContainerList* notifications, HTarget* entry);
// The item letter of an application name (any letter case); 0 when none.
char GetApplicationLetter(const char* name);
// Every workflow entry of the request is recycled.
void RemoveWorkflowNotifications(uint32_t requestID);

} // namespace HAlertLogic
