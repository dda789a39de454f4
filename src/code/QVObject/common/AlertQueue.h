// The notification queue as the schedule hands alerts to it: the queue's
// operations on the internal alert record. The queue belongs to the
// notification service, which binds the operations at program start; where
// one is not bound, nothing is queued and nothing pretends it was.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/common/HInternalAlertData.h"

class HObject;

struct HAlertQueueHooks {
    // One queue file per recipient under the kind and subtype; the number
    // queued.
    int (*queueAlertEvent)(int kind, int subtype, const HInternalAlertData& alert,
                           const std::vector<uint32_t>& recipients) = nullptr;
    // A notification-list entry for the recipients (the acting user left out).
    void (*queueMentionAdd)(const HInternalAlertData& alert, const std::vector<uint32_t>& recipients) = nullptr;
    // Withdraws the entry of that item key from the recipients' lists.
    void (*queueMentionDelete)(const char* itemKey, uint32_t objectId, const std::vector<uint32_t>& recipients) = nullptr;
    // Moves the users to the front of the acting user's input history.
    void (*updateMentionHistory)(const std::vector<uint32_t>& users) = nullptr;
    // A simple-reply notice for the user to notify: item key, comment id (0
    // for the item itself), the users who replied, the item's subject, the
    // comment's text, an extra text and the reply label.
    void (*queueSimpleReplyAdd)(const char* itemKey, uint32_t commentId, const std::vector<uint32_t>& users,
                                const char* subject, const char* text, const char* extra, uint32_t notifyUser,
                                const char* label) = nullptr;
    // Withdraws that simple-reply notice from the user to notify.
    void (*queueSimpleReplyDelete)(const char* itemKey, uint32_t commentId, uint32_t notifyUser) = nullptr;
    // The logged-in user's notification map of the application (items with
    // "EID", "FID", "TimeStamp"), or null.
    HObject* (*getNotificationMap)(const char* application) = nullptr;
    // Writes the queue files of the request's alerts (with clear, the
    // pending list is emptied); called once the stores have committed.
    void (*flushAlertQueue)(bool clear) = nullptr;
    // Removes the logged-in user's notifications of one item of the kind
    // (the workflow: "Workflow", the request id and the step id).
    void (*removeItemNotifications)(const char* kind, uint32_t itemId, uint32_t subId) = nullptr;
    // Removes the logged-in user's "WorkFlow" notifications of the request.
    void (*removeWorkFlowNotifications)(uint32_t requestId) = nullptr;
    // A new entry of the logged-in user's notice history for the item, or
    // null.
    HObject* (*addNoticeHistory)(const char* kind, uint32_t itemId, int32_t time) = nullptr;
};

HAlertQueueHooks& GetAlertQueueHooks();

// The notification-list item id of a schedule alert: "s-<event id>-<m, d, f
// or a>" for the kinds 5 (modify), 7 (delete), 16 (comment, with "-<comment
// number>" appended) and any other.
void SetScheduleAlertId(HInternalAlertData& alert, int kind, uint32_t eventId, uint32_t commentNumber);

// The application groups whose handlers take the queued events of the
// logged-in user, in the order an event's application is matched against
// them (ASCII case ignored).
constexpr const char* kAlertGroups[] = {"Message", "Calendar", "Library", "SimpleReply", "Mention"};
constexpr int kAlertGroupCount = 5;
// The group of an application name, or -1.
int FindAlertGroup(const char* application);
// The handler slot (1 to 8) that serves a kind of event: created or added,
// modified or followed, deleted, receivers changed, schedule fixed, schedule
// terminated, custom database "rb", reminder; 0 for an unknown kind.
int GetAlertHandlerSlot(int kind);

// Turns one drained alert of the logged-in user's queue into a change of
// their own data; answers 1 when the alert was taken.
using HAlertHandler = int (*)(const HInternalAlertData& alert);
// Called after the group's files of one processing call have been read.
using HAlertGroupEnd = void (*)();
// The handler of a group for the slot of the kind; an application that is
// no group, or a kind without slot, registers nothing. The queue's draining
// asks by the event's application and kind; null when none is registered.
void RegisterAlertHandler(const char* application, int kind, HAlertHandler handler);
HAlertHandler FindAlertHandler(const char* application, int kind);
void RegisterAlertGroupEnd(const char* application, HAlertGroupEnd callback);
HAlertGroupEnd FindAlertGroupEnd(const char* application);
