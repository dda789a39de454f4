// Event descriptions: the one-line Japanese text of when an event takes
// place, and the candidate block of a temporary event, as notification mails
// show them. Both read an event view as the schedule lists it (its "SetTime"
// and "EndTime" are times for a repeating entry, date-times otherwise) and
// change nothing.
#pragma once

#include <string>

class HObject;

// Repeating events: the rule text and the times, no leading blank; banner
// and other events: the dates (and times), with a leading blank.
std::string DescribeEventDate(HObject* event);
// "日付候補:" and one line per candidate (with facility lines when asked);
// empty for an event that is not temporary.
std::string DescribeCandidateDates(HObject* event, bool withFacilities);
