// Schedule alerts: each change of an event that concerns other people goes
// to their notification queues as an alert record of a schedule kind, which
// their next request turns into follow-list entries. Here the record is
// built from the event (or the comment) and queued; who is told is decided
// by the callers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;
class HValue;
struct HInternalAlertData;

// The queue kinds of the schedule and their subtypes.
enum ScheduleAlertKind : int {
    kAlertEventEntry = 4,
    kAlertEventModify = 5,  // subtype 1: a comment
    kAlertEventFix = 6,
    kAlertEventDelete = 7,
    kAlertEventTerminate = 8,
};
constexpr int kAlertSubtypeComment = 1;

// The text with CR LF, CR and LF each turned into one blank, cut to 128
// characters without a mark.
std::string AlertText(const char* text);
// The record of an alert about the event view on the date: creator, title,
// the modifier of the kind (the comment's writer for comment alerts, the
// logged-in user for deletions) and the seven extra lines (date, "SetTime",
// "EndTime", "IsRegular", "Banner", "Temporary", extra).
HInternalAlertData BuildScheduleAlert(int kind, int subtype, HObject* event, const HValue& date, const HValue& extra,
                                      HObject* comment);
// Queues the alert for the recipients (0 without any, or without a queue);
// with the list flag, kinds 4, 7 and 5/0 also become notification-list
// entries.
int QueueScheduleAlert(int kind, int subtype, HObject* event, const HValue& date,
                       const std::vector<uint32_t>& recipients, const HValue& extra, HObject* comment, bool list);
