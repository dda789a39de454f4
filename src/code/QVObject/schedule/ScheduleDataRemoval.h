// ScheduleDataRemoval: removing schedule events in bulk, the batch job's old
// events and an administrator's clearing of one user's events, and the
// removal of single attachments. The bulk walks go through the two indexes
// of the event map in batches and commit the "Calendar" store after each,
// so a long removal is resumed rather than redone; an event leaves with its
// comment thread, attachments, report link and split family, repeating
// events included, so nothing is left behind.
#pragma once

#include <cstdint>

#include "QVObject/schedule/CalendarLogicAccess.h"
#include "TXTools/values/HValue.h"

class HDate;
class HObject;

// Removes every event that ended before the date: one-off events that are
// not temporary, and limited series whose last date is before it. The
// number removed; HServerException 10401 for an invalid date. Both are an
// administrator's (10102, 10104).
int32_t DeleteEventsBefore(const HDate& cutoff);
// The same removal for the maintenance job, which the machine's operator
// runs without a login.
int32_t RemoveEventsEndedBefore(const HDate& cutoff);

// Where DeleteUserEvents stands between requests: phase 0 walks the one-off
// index, phase 1 the series; key and id are the last entry passed (an empty
// key is the start of the index). The walk goes by key, then id: the start
// date-time of a one-off entry, and for a series a text of its last date
// (endless series last) and its first date.
struct HUserEventsPosition {
    int32_t phase = 0;
    uint32_t lastId = 0;
    HValue lastKey;
};
// Removes the user's events that no other existing member keeps (for
// series: no other existing user), until the time budget of one request is
// spent: the last event id passed while work remains, 0 when both indexes
// are done. HQVException 14307 for an unknown user.
uint32_t DeleteUserEvents(uint32_t userId, HUserEventsPosition& position);
// The time budget of one DeleteUserEvents call; 180 seconds unless set.
void SetUserEventsTimeBudget(int32_t seconds);

// Marks the user's notifications of the event read and recycles the user's
// follow-list entries of it. personal is the user's "Personal" object. 1;
// 0 when either id is 0. An administrator's, as the clearing it serves.
int DropUserEventNotifications(uint32_t userId, uint32_t eventId, HObject* personal);

// Takes those attachment ids out of the event's "AttachFiles" and queues
// the removal of their files (run after the commit); ids the event does not
// hold are passed over.
void RemoveAttachmentFiles(HObject* event, const HIdList& fileIds);
