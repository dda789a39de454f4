// Composing a request in the editing draft: made from a form (its items,
// its default route, or the route of an earlier request of the same
// applicant), filled from the composing page's input, given its handlers
// step by step, and checked before it is sent. Every operation needs a
// login (HServerException 10102) and acts on the session's own draft.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "QVObject/workflow/WorkFlowFiles.h"

class HCollection;
class HObject;
class HProperties;
class HTarget;
class HWorkFlowWork;

// A new editing draft from the form "ID": its items with the submitted
// values, its route from the form's default handlers or from the base
// request "WID" (which must be the user's own); with "ReSend" and a base
// sent back to its applicant, a draft for sending that request again.
// Errors, all before the earlier draft is cleared: 501 (form or base
// absent, base unreadable), 16308 (a base of another user), 10204 (an
// empty subject the form requires, unless "Submit2"), 16310 (a deleted
// form), 16301 (a form without steps), 16316 (no decision step); then the
// item value errors (see InstantiateItem).
void WorkCreate(const HProperties& params, HWorkFlowUploads uploads);
// The submitted input into the draft's items, "Subject" and "TimeStamp";
// calculations recomputed. 10204 for an empty required subject when
// checkRequired is set; 501 when the draft names no form.
void WorkModify(const HProperties& params, HWorkFlowUploads uploads, bool checkRequired);
// The handlers of every step from the "In<step id>" parameters. On a
// resend ("ReSend" and a draft made for one) the request must still wait
// for its applicant (see RequireResendable).
void WorkRouteAll(const HProperties& params, bool checkDecision);
// The step's members become the ids in order (an id 0 alone: the omitted
// handler named by the label; an unknown id: a member naming nobody); a
// Serial step takes the first id only; a member already chosen moves to
// the end. With clear every member goes first, on a resend only those not
// chosen again. A step whose form forces its default handlers keeps them
// unless resending. The step id, or 0 when nothing was done (no ids, no
// such step, forced defaults). 16306 for the omitted handler on the
// decision step with checkDecision, before anything is changed.
uint32_t SetStepMembers(uint32_t stepID, const std::vector<uint32_t>& ids, const char* label, bool clear,
                        bool checkDecision, bool resend);
// The draft's route may be sent: HWorkFlowException 16301 without steps,
// 16302 for a step without members or a member naming no existing user,
// 16306 for the omitted handler on the decision step.
void WorkCheck();
void RequireSendableRoute(HObject* work);
// The applicant's request that waits for him after a send-back: 501 when
// absent or unreadable, 16308 for another user's, 16319 unless it is in
// progress and sent back.
HWorkFlowWork* RequireResendable(uint32_t requestID);

// The form the draft names ("FID"): 501 when absent, 16310 when deleted.
HObject* GetComposingForm(HObject* work);
// The members of the owner's collection of that name in order (none when
// there is no such collection), and a new object at the end of one.
std::vector<HObject*> ListedObjects(HObject* owner, const char* name);
HTarget* AddNewObject(HCollection* list, HObject* owner);

// The text holds only spaces (0x20) and ideographic spaces (U+3000 in
// UTF-8); the empty text is not blank. Unlike common's IsBlankText, tabs
// and line ends count as text.
bool IsBlankText(std::string_view text);
