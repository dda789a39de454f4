// The workflow's side of the notification list: the record that tells a
// user a request waits for him, and the entries that go when he has dealt
// with it. The list itself belongs to the notification service, reached
// through HAlertQueueHooks; unbound, nothing is queued or removed.
#pragma once

#include <cstdint>

#include "QVObject/common/HInternalAlertData.h"

class HObject;

// The record of the request for the user: item id "w-<request>-<step>" (the
// step he has to act on, 0 for none), the request's "Name" (data),
// "Subject", "UID", "User" and "TimeStamp", and his current type as text.
void FillWorkFlowAlertData(HInternalAlertData& alert, HObject* work, uint32_t userID);
// Puts that record into the one user's notification list.
void QueueWorkMention(HObject* work, uint32_t userID);
// The logged-in user's "WorkFlow" notifications of the request go.
void RemoveWorkFlowNotifications(uint32_t requestID);
// The logged-in user's notifications of one item go.
void RemoveItemNotifications(const char* kind, uint32_t itemID, uint32_t subID);
// A new entry of the logged-in user's notice history, or null.
HObject* AddNoticeHistory(const char* kind, uint32_t itemID, int32_t time);
// The logged-in user handled the request on the step with result
// ("Reject", "SentBack", "Confirm", "Approve"): a notice history entry
// ("WID", "Result", and "Decision" 1 when his approval decided it) and his
// notifications of that step go.
void RecordHandlingNotice(HObject* work, uint32_t stepID, const char* result, bool decided);
