// ReportSchedule: the link between reports and schedule events. The
// schedule tells the reports when an event that has a report goes away;
// each user keeps (date, event) pairs he set aside as exceptions for 14
// days in the personal "Exceptions".
#pragma once

#include <cstdint>

class HDate;
class HProperties;

// Marks the report's event as gone ("NoEvent"); 0 or an unknown id does
// nothing.
void SetNoEvent(uint32_t reportID);

// One exception per argument whose name is a non-zero event id and whose
// value is a date; then every exception dated more than 14 days before the
// request's date is dropped.
void SetException(const HProperties& arguments);
// The user set the event aside on that date.
bool IsException(const HDate& date, uint32_t eventID);
