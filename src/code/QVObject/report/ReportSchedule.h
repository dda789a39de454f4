// ReportSchedule: the link between reports and schedule events. The
// schedule tells the reports when an event that has a report goes away;
// each user keeps (date, event) pairs he set aside as exceptions for 14
// days in the personal "Exceptions".
#pragma once

#include <cstdint>

class HDate;
class HObject;
class HProperties;
class HValue;

// A report from the working draft for the event on the date, linked both
// ways ("SID" on the report, "ReportID" on the event); its id. HQVException
// 16720 when the event is not on the date, 16721 when the acting user may
// not read it, 16722 when it has a report: checked before the occurrence
// of a repeating event is made an event of its own.
uint32_t EntryWithEvent(uint32_t eventID, const HDate& date, bool isPrivate);
// The event no longer names the report that goes; an event that names
// another report or none is left as it is.
void ReleaseReportEvent(uint32_t eventID, uint32_t reportID);

// The date of the event now, searched from the date it had: 1 found (the
// date to found), 0 not found, -1 when there is no such event. The event on
// the date itself answers its start date; otherwise the nearest entry in
// the month before, then in the month after (up to the request's date),
// then anywhere earlier, then (unless the month after was cut) anywhere
// later, one-off events before series in each window. A day a month lacks
// is that month's last day.
int FindEventDate(const HDate& date, uint32_t eventID, HDate& found);
// The date of the event that the report or saved draft ("DraftReport") is
// linked to ("SID"), when it is still there and still linked: true with the
// date. A broken link is recorded ("NoEvent"; a saved draft also loses its
// relation "Report").
bool SearchScheduleDate(HObject* object, HDate& found);
// The same for the report (a readable one) or the acting user's saved
// draft of that id: the date, or the empty value.
HValue SearchScheduleDateOf(uint32_t id, bool savedDraft);

// Marks the report's event as gone ("NoEvent"); 0 or an unknown id does
// nothing.
void SetNoEvent(uint32_t reportID);

// One exception per argument whose name is a non-zero event id and whose
// value is a date; then every exception dated more than 14 days before the
// request's date is dropped.
void SetException(const HProperties& arguments);
// The user set the event aside on that date.
bool IsException(const HDate& date, uint32_t eventID);
