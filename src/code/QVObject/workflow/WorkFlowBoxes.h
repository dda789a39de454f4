// The four boxes of a user's "WorkBoxes" entry: the requests he sent
// ("Sent"), was given ("Recept"), has to act on ("Handle", in ascending
// "SerialNo") and has to acknowledge as applicant ("Verify"). The route
// puts requests in and takes them out only through these, so both sides of
// every relation stay in step.
#pragma once

#include <cstdint>

class HCollection;
class HObject;
class HTarget;

// The user's box entry, or null when he has none (nothing is made).
HTarget* FindWorkBoxes(uint32_t userID);

// The box of that name of an entry, made when missing ("Sent", "Recept",
// "Handle", "Verify"); the request's side of the relation is made too.
HCollection* GetBox(HTarget* boxes, const char* boxName, HObject* work);
// The box, or null when the entry or the box is missing.
HCollection* FindBox(HTarget* boxes, const char* boxName);

// Puts the request into the box (into "Handle" at its "SerialNo" place);
// true when it was not there before.
bool AddToBox(HTarget* boxes, const char* boxName, HObject* work);
// Takes the request out of the user's box, when he has one.
void RemoveFromBox(uint32_t userID, const char* boxName, uint32_t requestID);
// The user's box holds the request.
bool BoxHolds(uint32_t userID, const char* boxName, uint32_t requestID);

// Notices of the route, filled by the notification and mail side at start
// up; unbound, nothing is sent and nothing pretends it was.
struct HWorkFlowNoticeHooks {
    // The user now waits on the request: his notification and his
    // pending-request mail.
    void (*requestPending)(HObject* work, uint32_t userID) = nullptr;
    // The logged-in user's workflow notifications of the request go (he
    // dismissed it).
    void (*requestDismissed)(HObject* work) = nullptr;
    // The logged-in user handled the request on the step: the notice history
    // entry ("Reject", "SentBack", "Confirm" or "Approve"; decided on the
    // approval that decided the request) and his notifications of the step.
    void (*requestHandled)(HObject* work, uint32_t stepID, const char* result, bool decided) = nullptr;
};
HWorkFlowNoticeHooks& GetWorkFlowNoticeHooks();
