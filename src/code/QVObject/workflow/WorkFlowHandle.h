// Handling a sent request: approving, rejecting, sending it back to its
// applicant, confirming (also on behalf of a confirming handler), dismissing
// it from one's own boxes, and cancelling it. Each operation checks every
// right and state before its first write.
#pragma once

#include <cstdint>

class HObject;
class HValue;

enum class HandleAction { Approve, Reject, SendBack, Confirm };

// The request's four flags in their order of precedence: approve, reject,
// send back, confirm. HServerException 10201 when none is set.
HandleAction ChooseHandleAction(bool approve, bool reject, bool sendBack, bool confirm);

// The request parameters "ResentConfirm", "RejectConfirm" and "CancelConfirm":
// a confirm of a resent, rejected or cancelled request then only dismisses.
struct DismissFlags {
    bool resent = false;
    bool rejected = false;
    bool cancelled = false;
};

// The logged-in user acts on the request; with agentFor he confirms for that
// handler. 10102 for a guest; 501 for a request he may not read; 16319 when
// there is nothing for him to do so (no step, the wrong state, an agent who
// may not confirm for the handler); 16304 when he has already acted. A
// confirm that dismisses takes the request out of his own boxes only; a
// sent-back request waits for its applicant, who cannot dismiss it.
void ProcessHandle(uint32_t requestID, HandleAction action, const HValue& comment, uint32_t agentFor,
                   const DismissFlags& dismiss);

// The applicant cancels his request in progress. 10102 for a guest; 501 for
// a request he may not read; 16308 for another user's request; 16319 unless
// its status is "WorkSend".
void CancelWork(uint32_t requestID, const HValue& comment);

// Moves every acted member's results into its "ResultHistories" and opens
// the member again (send-back).
void ArchiveMemberResults(HObject* work);
