// The route state machine of a sent request: when a step counts as passed,
// which step is current, what a user may do on which step, the status the
// steps give, the users' current types, and the handing of the request to
// the users it now waits for. Every walk reads a step the same way: its
// members up to the first omitted handler ("UID" 0, which counts as a
// member who passed), a step of the older form holding its one handler
// itself. "Enq" steps are passed at once, and every step after the decision
// step only asks its members to confirm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class HObject;
class HTarget;

// The four flags of a step's evaluation.
struct StepEvaluation {
    bool done = false;      // passed, or rejected
    bool rejected = false;
    bool sentBack = false;
    bool next = false;      // a Group step passed by an approval
};

// Evaluates the step and writes its "Result": "Next", "SentBack" or "Done";
// nothing while the step is open.
StepEvaluation EvaluateStep(HObject* step);
// The first step not yet passed, or a passed step the request was cancelled
// at; null when every step is passed.
HObject* FindCurrentStep(HObject* titles);
// The first step on which the user has something to do: he is its open
// member, he has to acknowledge a change entry of his or what an agent did
// for him. Null when there is none, or when an earlier step is not passed.
HObject* FindStepForUser(HObject* titles, uint32_t userID);
// What the user may do on the step of the request: 0 approve, reject or send
// back; 2 only confirm; -1 nothing.
int GetMemberActionState(HObject* work, HObject* step, uint32_t userID);
// The status the steps give ("WorkSend", "WorkDecision", "WorkApprove",
// "WorkReject"), stored in "Status"; "WorkCancel" for a cancelled request,
// whose stored status stays.
std::string ComputeStatus(HObject* work);

// 2 when confirmOnly is set or the step type is 4; else 1 for the decision
// step; else 3 for a request sent back to its applicant; else 0.
int GetCurrentTypeFor(int stepType, bool decision, bool confirmOnly, bool resend);
// The user's value in "CurrentTypes" (HServerException 502 when that is not
// a record), its removal, and every existing value set to the type.
void SetCurrentType(HObject* work, uint32_t userID, int type);
void ClearCurrentType(HObject* work, uint32_t userID);
void SetAllCurrentTypes(HObject* work, int type);

// Puts the request into the user's "Handle" box and sets his current type
// (confirm only on a rejected or cancelled request); a newly added request
// is announced to him. 0 when there are no boxes.
int AddToHandleBox(HTarget* boxes, HObject* work, uint32_t userID, int stepType, bool decision, bool confirmOnly,
                   bool resend);
// Gives the request to every open member of the steps reached so far (and
// to replaced handlers who have to acknowledge) in "Handle" and "Recept";
// members of an "Enq" step get "Recept" only. Nothing on a final request or
// while it waits for its applicant after a send-back.
void UpdateReceivers(HObject* work);

// The member of the request's step the user acts through, or 0; the flags
// tell a change entry or an agent's action waiting for his acknowledgement.
// HServerException 10102 for a guest.
uint32_t GetCurrentMember(uint32_t requestID, uint32_t stepID, uint32_t userID, bool& historyConfirm,
                          bool& agentConfirm);
// The names of the users the request waits for (at most maxNames, then
// "..."), or the deciding or rejecting handler's name.
std::string GetCurrentUserName(uint32_t requestID, int maxNames);
// The request waits for the logged-in user alone.
bool IsCurrentUserMyself(uint32_t requestID);
// The user is a member of the route (with onlyReached: of the steps reached
// so far).
bool TitlesContainsUser(uint32_t requestID, uint32_t userID, bool onlyReached);
// The logged-in user's "Handle" box holds the request; HServerException
// 10102 for a guest.
bool IsInHandleBox(uint32_t requestID);

// The step's members as every walk reads them (up to the first omitted
// handler; the step itself for the older form).
std::vector<HTarget*> StepMembers(HObject* step);
// The member has a change entry naming the user that he has not
// acknowledged yet.
bool HasPendingChange(HObject* member, uint32_t userID);
// The step lies after the decision step, or is a Confirm step.
bool IsConfirmOnlyStep(HObject* titles, HObject* step);
// The step is passed, as every walk reads it.
bool IsStepPassed(HObject* step);
