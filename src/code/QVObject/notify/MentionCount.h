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
bool IsBulletinItemVisible(HObject* entry);
bool IsPhoneMemoUnread(HObject* entry);
bool IsReportCommentVisible(HObject* entry);
// A deleted event's entry always stays; otherwise the event must be
// readable, a comment's entry needs the comment, and the entry must be
// newer than the user's last reading of the event.
bool IsScheduleItemVisible(HObject* entry);
bool IsWorkflowItemWaiting(HObject* entry);

} // namespace HAlertLogic
