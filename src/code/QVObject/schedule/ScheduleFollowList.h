// The logged-in user's follow list of schedule changes: one entry per event
// showing its latest change or comment, hidden once seen. The schedule
// alerts in the user's notification queue reach it through the handlers
// registered here when the user's own request drains the queue; an older
// alert never overwrites a newer entry, and read entries of past dates are
// recycled for reuse.
#pragma once

#include <cstdint>

class HInternalAlertData;

// Registers the handlers of the queue kinds 4 to 8 for "Calendar".
void RegisterScheduleAlertHandlers();

int ApplyEntryAlert(const HInternalAlertData& alert);
// Kind 5: a change ("event_modify") or a comment ("event_follow").
int ApplyModifyKindAlert(const HInternalAlertData& alert);
int ApplyModifyAlert(const HInternalAlertData& alert);
int ApplyFollowAlert(const HInternalAlertData& alert);
int ApplyFixAlert(const HInternalAlertData& alert);
int ApplyDeleteAlert(const HInternalAlertData& alert);
int ApplyTerminateAlert(const HInternalAlertData& alert);

// Recycles every listed entry of a date before yesterday whose event the
// user read after its last change shown.
void PruneFollowNotifyEvents();
