// Deleting sent requests and clearing out old ones. A deleted request
// leaves the collection and, through its relations, every user's boxes, its
// form's "Works" and its change entries at once; its stored files are
// removed after the commit. The clearing works in portions bounded by count
// and time, so that one page request stays short: it says whether requests
// remain, and the page calls it again.
#pragma once

#include <cstdint>

class HDate;

// Deletes the sent request; an id not in the collection changes nothing.
// needLogin: 10102 for a guest. needManager: a workflow manager who manages
// the request's form (else HWorkFlowException 16308) and a form post
// (14011). dropDeletedForm: the request's form goes too when it is marked
// deleted and this was its last request.
void WorkDelete(uint32_t requestID, bool dropDeletedForm, bool needLogin, bool needManager);

// Deletes the sent requests (saved drafts never) of the form (a negative
// formId: of every form) from the oldest on, up to the first whose "TimeStamp" falls on or
// after the date, then the forms marked deleted that have no request left.
// The administrator's, or a manager's of that form, by a form post
// (10102, 16308, 14011); formId 0 is 16329, an invalid date 10204, a form
// that does not exist 501, all before anything is read. One call examines
// at most 9999 requests and stops at the deadlines fixed by the first call
// in the process (10 seconds collecting, 60 in all); more is then 1, and
// the changes are committed every 100 deletions. Returns 1.
int DeleteOldWorks(int32_t formID, const HDate& date, int32_t& more);

// Forgets the deadlines, so that the next call fixes them anew (tests).
void ResetDeleteOldWorksDeadlines();
