// Schedule alerts: each change of an event that concerns other people goes
// to their notification queues as an alert record of a schedule kind, which
// their next request turns into follow-list entries, and for entries,
// changes, deletions and fixes also as a notification mail. Here the record
// is built from the event (or the comment) and queued, and the event
// operations' steps decide who is told: members whose own preference
// ("Notify" of their schedule entry: "Entry", "Modify", "Delete") allows it,
// never the acting user, who only gets their own entry hidden.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "QVObject/common/HInternalAlertData.h"

class HArgs;
class HDate;
class HObject;
class HSharedCalendarMap;
class HValue;

// The queue kinds of the schedule and their subtypes.
enum ScheduleAlertKind : int {
    kAlertEventEntry = 4,
    kAlertEventModify = 5,  // subtype 1: a comment
    kAlertEventFix = 6,
    kAlertEventDelete = 7,
    kAlertEventTerminate = 8,
};
constexpr int kAlertSubtypeComment = 1;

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

// The occurrence an alert shows. dates are the event's date arguments: a
// start and an end, or a repeating rule (first date, limit or none, ...).
// The date is today when today lies within them, else the first date; a
// repeating event that does not occur then is looked for on the next 61
// days within its limit, then from its first date up to today. date
// receives the date where it was found (or the last one tried), firstDate
// (when given) the date the pages show first. HServerException 10404 for a
// repeating rule without a valid first date.
HObject* FindAlertOccurrence(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, HDate& date, bool& repeating,
                             HDate* firstDate = nullptr);
// A new event (or, with modify, a changed one whose members stayed): kind 4
// (or 5) to the other members, and with mail the entry mail.
void AlertEventEntry(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, bool modify, bool mail);
// A changed event: removed members get a deletion, added ones an entry and
// the others a change; with mail, the matching mails.
void AlertEventModify(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, const std::vector<uint32_t>& previous,
                      bool mail);
// A deleted event or date (the empty date: today); the deletion mail goes
// out always.
void AlertEventDelete(HSharedCalendarMap* map, uint32_t eventId, const HDate& date);
// A temporary event fixed on one candidate; the fix mail goes out always.
void AlertEventFix(HSharedCalendarMap* map, uint32_t eventId, HArgs& dates, const std::vector<uint32_t>& candidates);
// Hides the logged-in user's own entry of the event; 0 for a guest or a user
// who may not read the event. HServerException 501 without the occurrence.
int HideEventAlertForMe(const HValue& date, uint32_t eventId);
