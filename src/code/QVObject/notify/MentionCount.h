// The count of the signed-in user's notification list, which is also when
// the list is cleaned: one pass per usable application counts each item
// once, and with the check flag recycles the entries whose item the user
// can no longer see; the list is then cut to 1000 entries.
#pragma once

#include <cstdint>

class HContainerList;
class HObject;

namespace HAlertLogic {

// The number of items: the passes' sum, or 1000 when the trim took entries
// out. With days > 0, only entries changed since local midnight of the
// request date minus that many days count.
int CountMentions(int check, int32_t days);

// One application's pass over its relation: its count.
int CountBulletinMentions(HContainerList* notifications, bool check, bool days, int32_t threshold);
int CountMessageMentions(HContainerList* notifications, bool check, bool days, int32_t threshold);
int CountReportMentions(HContainerList* notifications, bool check, bool days, int32_t threshold);
int CountProjectMentions(HContainerList* notifications, bool check, bool days, int32_t threshold);
int CountScheduleMentions(HContainerList* notifications, bool check, bool days, int32_t threshold);
// Every entry counts, even two of one memo; nothing without a "Memos"
// collection of the user.
int CountPhoneMemoMentions(HContainerList* notifications, bool check, bool days, int32_t threshold);
int CountWorkflowMentions(HContainerList* notifications, bool check, bool days, int32_t threshold);

// Whether the entry's item is still for the signed-in user.
// The box's access object does not deny the user reading.
bool IsBulletinBoxReadable(HObject* box);
bool IsBulletinItemVisible(HObject* entry);
// FindMentionedMessage finds an element, the user not having left.
bool IsMessageItemVisible(HObject* entry);
bool IsPhoneMemoUnread(HObject* entry);
bool IsReportCommentVisible(HObject* entry);
// A deleted event's entry always stays; otherwise the event must be
// readable, a comment's entry needs the comment, and the entry must be
// newer than the user's last reading of the event.
bool IsScheduleItemVisible(HObject* entry);
bool IsWorkflowItemWaiting(HObject* entry);

// The signed-in user's element of the entry's message ("DBID", "EID",
// filed under "CTime"): the received one, else the sent one; an element in
// the Trash does not count, and with skipLeft neither does a received one
// of a message the user has left. The first that counts is taken, and a
// mention of the message itself ("FNUM" 0) needs it in a subscribed folder;
// null otherwise.
HObject* FindMentionedMessage(HObject* entry, bool skipLeft);

} // namespace HAlertLogic
