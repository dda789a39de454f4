// The signed-in user's two update-notice histories: the notice history
// below "Personal"/"Notice" and the mention history below
// "Personal"/"Mention", each fetched with its limit and removed list bound
// as the request needs them. Everything requires a login
// (HServerException 10102) and reaches only the signed-in user's own
// personal store.
#pragma once

#include <cstdint>

class HNoticeHistory;
class HNoticeHistoryList;
class HObject;
class HValue;

namespace HHistoryLogic {

// The list "Histories" below "Personal"/name, made when missing: for
// "Notice" (ASCII case ignored) a notice history list with its limit and
// removed list set, for any other name a plain "List".
HObject* GetHistoryList(const char* name);
HNoticeHistoryList* GetMentionHistoryList();
// The object is stored and of the class "NoticeHistoryList".
bool IsNoticeHistoryList(HObject* list);
// Removes each id from the notice history; 0 at the first id that is not
// one of its entries (those before it are gone, the rest stay), else 1.
int RemoveHistories(const uint32_t* ids, int32_t count);
int RemoveHistory(HObject* list, uint32_t id);
// The notice-history entry of the sent workflow request, its event time
// the given value; null when the request is gone or the list is not a
// notice history list.
HNoticeHistory* AddWorkFlowHistory(uint32_t requestID, const HValue& eventTime);

// Whether the mention history holds an entry recorded at time for that
// bulletin message, or for that message of that database.
bool HasMentionHistoryForBulletin(uint32_t bulletinID, int32_t time);
bool HasMentionHistoryForMessage(uint32_t databaseID, uint32_t messageID, int32_t time);

} // namespace HHistoryLogic
