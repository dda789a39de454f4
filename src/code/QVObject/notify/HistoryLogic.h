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

// The entry of one change in the notice history by the kind name (ASCII case
// ignored): "CalendarMemo", "WorkFlow", "Message", "Mail", "Report", "Forum", "File",
// "Calendar", "CalendarFollow", "Project" or "Notify", with the ids and the
// value each builder below takes; null when nothing is recorded. Any other
// name appends a blank entry that the caller fills.
HObject* AddNoticeHistory(const char* kind, uint32_t id1, uint32_t id2, uint32_t id3, const HValue& value);
HNoticeHistory* AddBlankHistory(HObject* list);
// The builders record nothing, and give null, when the list is not a notice
// history list, the source is gone or not the user's to read, or it holds
// nothing new for the user.
// The user's phone memo.
HNoticeHistory* AddMemoHistory(uint32_t memoID);
// A workflow request the user may read, its event time the given value.
HNoticeHistory* AddWorkFlowHistory(uint32_t requestID, const HValue& eventTime);
// The user's element of a private message (dbid 0: of the "Message" store,
// which must still hold it; else of that distributed file, filed under the
// creation time) in a folder he subscribes to, or mentioned within this
// request; a change he has read or his own sent copy shows the last
// follow-up of an ordinary message unless it is his own.
HNoticeHistory* AddMessageHistory(uint32_t messageID, uint32_t dbid, const HValue& created);
// An unread received mail of the user in a folder he subscribes to.
HNoticeHistory* AddMailHistory(uint32_t elementID);
// A report the user may read and follows, or in whose comments since his
// last reading he is mentioned.
HNoticeHistory* AddReportHistory(uint32_t reportID);
// A bulletin thread the user may read and hears about (or was mentioned in
// within this request), changed since his last reading; the group and
// category are kept as they are.
HNoticeHistory* AddForumHistory(uint32_t threadID, uint32_t groupID, uint32_t categoryID);
// A cabinet file the user may read in a folder he subscribes to, not in the
// trash; aid1 and aid2 are kept as they are.
HNoticeHistory* AddFileHistory(uint32_t fileID, uint32_t aid1, uint32_t aid2);
// The user's event notice, unread since it came, about the event; aid is
// kept as it is.
HNoticeHistory* AddCalendarHistory(uint32_t eventID, uint32_t aid, uint32_t noticeID);
// The user's follow notice about the event.
HNoticeHistory* AddCalendarFollowHistory(uint32_t eventID, uint32_t aid, uint32_t noticeID);
// A document (itemKind 0) or task (1) of a project the user may read that
// is marked for him (a document also when a comment since his reading
// mentions him).
HNoticeHistory* AddProjectHistory(uint32_t pid, uint32_t itemID, uint32_t itemKind);
// The user's external notification.
HNoticeHistory* AddNotifyHistory(uint32_t notifyID);

// The mention-history entry of a notification the user has read, by the
// application letter of the notification list (b, m, p, r, s, t, w); null
// for another letter or a source that is gone. HServerException 405 when a
// bulletin id names no message.
HNoticeHistory* AddReadHistory(char letter, HObject* entry);

// Whether the mention history holds an entry recorded at time for that
// bulletin message, or for that message of that database.
bool HasMentionHistoryForBulletin(uint32_t bulletinID, int32_t time);
bool HasMentionHistoryForMessage(uint32_t databaseID, uint32_t messageID, int32_t time);

} // namespace HHistoryLogic
