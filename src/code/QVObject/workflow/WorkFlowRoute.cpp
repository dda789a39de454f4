// The route state machine (see WorkFlowRoute.h). One reading of a step
// (ReadStep) and one judgement of its progress serve every walk, so the
// current step, the user's step, the action states, the status and the
// receivers never disagree about the same data. A request always either
// waits for someone who can act on it or is final.
#include "QVObject/workflow/WorkFlowRoute.h"

#include <cstring>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Values of a step's "ParallelType" that get a branch of their own. Types 0 and 1 have none here
// and take the general rule that every member read must have a result.
constexpr int kGroup = 2;
constexpr int kEnq = 3;
constexpr int kConfirm = 4;

// Rejected and SentBack are kept apart from Passed, so a walk that goes on only past passed steps
// stops at them just as it does at an open one.
enum class Progress { Open, Passed, Rejected, SentBack };

// One step as read at a single moment. The members point at the live objects, so results are still
// looked up when a step is judged, not copied here.
struct RouteStep {
    HObject* step = nullptr;
    int type = 0;
    bool decision = false;
    bool canceled = false;
    bool omitted = false;  // the reading stopped at an omitted handler
    std::vector<HTarget*> members;
};

uint32_t UIDOf(HObject* object)
{
    return object->GetProperty("UID")->GetDWord();
}

bool IsSet(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetInt() != 0;
}

// A missing "Result" reads as the empty text, so the callers can compare it without a null check.
const char* ResultOf(HObject* member)
{
    const char* result = member->GetProperty("Result")->GetString();
    return result ? result : "";
}

bool HasResult(HObject* member)
{
    return *ResultOf(member) != '\0';
}

bool IsResult(HObject* member, const char* word)
{
    return std::strcmp(ResultOf(member), word) == 0;
}

RouteStep ReadStep(HObject* step)
{
    RouteStep read;
    read.step = step;
    read.type = step->GetProperty("ParallelType")->GetInt();
    read.decision = IsSet(step, "Decision");
    read.canceled = IsSet(step, "Canceled");
    auto* members = InterfaceOf<HCollection>(step->GetObject("Members"));
    // In the older form the step is its own single member, so "UID" and "Result" are read from the
    // step itself. With "UID" 0 the list stays empty and omitted stays false.
    if (!members) {
        if (auto* handler = InterfaceOf<HTarget>(step); handler && UIDOf(step) != 0)
            read.members.push_back(handler);
        return read;
    }
    for (HIterator* each = members->GetIterator(); each->HasNext();) {
        auto* member = InterfaceOf<HTarget>(each->GetNext());
        if (!member)
            continue;
        // Reading ends here, so handlers listed after an omitted one count nowhere. UIDs 5, 0, 7
        // give the members {5} with omitted set, and 7 is neither waited for nor handed the
        // request.
        if (UIDOf(member) == 0) {
            read.omitted = true;
            break;
        }
        read.members.push_back(member);
    }
    return read;
}

struct StepJudgement {
    Progress progress = Progress::Open;
    bool approved = false;
};

// An "Enq" step is passed at once; a rejection or send-back ends the step;
// a Group step passes with its first approval or an omitted handler; any
// other step when every member read has a result.
StepJudgement Judge(const RouteStep& step)
{
    StepJudgement judged;
    // Tested before any result is looked at, so an "Enq" step can neither hold up nor reject the
    // route.
    if (step.type == kEnq) {
        judged.progress = Progress::Passed;
        return judged;
    }
    bool open = false;
    // The first rejection or send-back in member order decides, even when later members are still
    // open or an earlier one has approved.
    for (HTarget* member : step.members) {
        if (IsResult(member, "Reject")) {
            judged.progress = Progress::Rejected;
            return judged;
        }
        if (IsResult(member, "SentBack")) {
            judged.progress = Progress::SentBack;
            return judged;
        }
        open = open || !HasResult(member);
        judged.approved = judged.approved || IsResult(member, "Approve");
    }
    // In a Group step with 5 approved and 7 open, the approval is enough and the step is passed. A
    // Group whose members all have results but no approval passes through the second branch, with
    // approved left false. A step with no members and no omitted handler stays open.
    if (step.type == kGroup && (judged.approved || step.omitted))
        judged.progress = Progress::Passed;
    else if (!open && (step.omitted || !step.members.empty()))
        judged.progress = Progress::Passed;
    return judged;
}

// Reads the steps one by one in route order and stops when visit returns false; a later step is
// not read before it is reached. Titles that are null or not a collection give no visits, so
// callers keep the result they started with.
template <typename Visit>
void ForEachStep(HObject* titles, Visit visit)
{
    auto* steps = InterfaceOf<HCollection>(titles);
    if (!steps)
        return;
    for (HIterator* each = steps->GetIterator(); each->HasNext();) {
        HObject* step = each->GetNext();
        if (step && !visit(ReadStep(step)))
            return;
    }
}

HObject* TitlesOf(HObject* work)
{
    return work->GetObject("Titles");
}

bool IsStatus(HObject* work, const char* status)
{
    const char* stored = work->GetProperty("Status")->GetString();
    return stored && std::strcmp(stored, status) == 0;
}

// A request no action takes further: decided, rejected or cancelled.
bool IsFinal(HObject* work)
{
    // Apart from "Canceled", this goes by the stored "Status" and not by the members' results, so
    // a rejection or final approval counts here only once the status has been written, as
    // ComputeStatus does.
    return IsSet(work, "Canceled") || IsStatus(work, "WorkCancel") || IsStatus(work, "WorkApprove") ||
           IsStatus(work, "WorkReject");
}

// What a member without a result may do. The order matters: a cancelled request gives 2 even on an
// "Enq" step, which otherwise gives -1. After that, anything that has settled the outcome leaves
// just a confirmation.
int OpenMemberState(HObject* work, const RouteStep& step)
{
    if (IsSet(work, "Canceled"))
        return 2;
    if (step.type == kEnq || step.type < 0 || step.type > kConfirm)
        return -1;
    if (IsFinal(work) || IsSet(work, "SentBack") || IsSet(work, "Decision") ||
        IsConfirmOnlyStep(TitlesOf(work), step.step))
        return 2;
    // Another member's approval has already passed the Group step, so those still open can no
    // longer change its outcome.
    if (step.type == kGroup && Judge(step).progress == Progress::Passed)
        return 2;
    return 0;
}

// Without make, a request that has no "CurrentTypes" gives null and nothing is created; an object
// there that is not a record throws in either case.
HRecord* CurrentTypes(HObject* work, bool make)
{
    HObject* types = work->GetObject("CurrentTypes");
    if (!types && make)
        types = GetChildObject(work, "CurrentTypes", 0, "Record");
    auto* record = InterfaceOf<HRecord>(types);
    if (types && !record)
        HTHROW(HServerException, 502);
    return record;
}

void GiveRecept(uint32_t userID, HObject* work)
{
    AddToBox(GetWorkBoxes(userID), "Recept", work);
}

// Hands the request over for action: the "Handle" box with the current type, then "Recept". resend
// is false here, so type 3 is never set on this path.
void GiveRequest(uint32_t userID, HObject* work, int stepType, bool decision, bool confirmOnly)
{
    AddToHandleBox(GetWorkBoxes(userID), work, userID, stepType, decision, confirmOnly, false);
    GiveRecept(userID, work);
}

// Replaced handlers of the step who have not acknowledged the change get the
// request to confirm.
void GiveReplacedHandlers(HObject* work, HObject* step)
{
    auto* target = InterfaceOf<HTarget>(work);
    auto* map = dynamic_cast<HTimeStampMap*>(target->GetRelation("ChangedMembers", RELATION_MAP, nullptr));
    if (!map)
        return;
    // The users are collected first and handed the request after the flags scope has closed, so
    // the map is not being iterated while boxes and "CurrentTypes" are written.
    std::vector<uint32_t> users;
    {
        HBTreeFlagsScope<HTimeStampItem> flags(map);
        map->SetCanIterate(1);
        for (HIterator* each = map->Iterate(); each->HasNext();) {
            HObject* entry = each->GetNext();
            if (entry && !IsSet(entry, "Confirm") && entry->GetProperty("TitleID")->GetDWord() == step->GetID() &&
                entry->GetProperty("UID")->GetInt() > 0)
                users.push_back(UIDOf(entry));
        }
    }
    // confirmOnly decides the current type before the step type is looked at, so -1 merely stands
    // for no type and the user gets 2.
    for (uint32_t user : users)
        GiveRequest(user, work, -1, false, true);
}

// The queries name other users' handling: only a reader of the request asks.
HWorkFlowWork* ReadableWork(uint32_t requestID)
{
    HWorkFlowWork* work = GetWork(requestID);
    RequireRequestReadable(work);
    return work;
}

} // namespace

std::vector<HTarget*> StepMembers(HObject* step)
{
    return ReadStep(step).members;
}

// Looks at the change entries under the member, not at his own "UID", so it also finds a user who
// no longer is the handler.
bool HasPendingChange(HObject* member, uint32_t userID)
{
    auto* histories = InterfaceOf<HCollection>(member->GetObject("Histories"));
    if (!histories)
        return false;
    for (HIterator* each = histories->GetIterator(); each->HasNext();) {
        HObject* entry = each->GetNext();
        if (entry && UIDOf(entry) == userID && !IsSet(entry, "Confirm"))
            return true;
    }
    return false;
}

bool IsConfirmOnlyStep(HObject* titles, HObject* step)
{
    if (step->GetProperty("ParallelType")->GetInt() == kConfirm)
        return true;
    bool afterDecision = false;
    bool found = false;
    ForEachStep(titles, [&](const RouteStep& each) {
        if (each.step == step) {
            // Taken before this step's own "Decision" is added, so the decision step itself is not
            // confirm-only. With steps A, B (decision) and C, only C gives true. A step that is
            // not among the titles gives false unless it is a Confirm step.
            found = afterDecision;
            return false;
        }
        afterDecision = afterDecision || each.decision;
        return true;
    });
    return found;
}

bool IsStepPassed(HObject* step)
{
    return Judge(ReadStep(step)).progress == Progress::Passed;
}

StepEvaluation EvaluateStep(HObject* step)
{
    const StepJudgement judged = Judge(ReadStep(step));
    StepEvaluation flags;
    flags.rejected = judged.progress == Progress::Rejected;
    flags.sentBack = judged.progress == Progress::SentBack;
    flags.done = flags.rejected || judged.progress == Progress::Passed;
    // next implies done, so "Next" has to be tested before "Done" below. A rejected step is also
    // written as "Done"; callers tell it apart by the rejected flag.
    flags.next = judged.progress == Progress::Passed && judged.approved &&
                 step->GetProperty("ParallelType")->GetInt() == kGroup;
    if (flags.next)
        step->SetProperty("Result", "Next");
    else if (flags.sentBack)
        step->SetProperty("Result", "SentBack");
    else if (flags.done)
        step->SetProperty("Result", "Done");
    return flags;
}

HObject* FindCurrentStep(HObject* titles)
{
    HObject* current = nullptr;
    ForEachStep(titles, [&](const RouteStep& step) {
        // A rejected or sent-back step is not passed either, so it is the current one. A cancelled
        // step stops the walk even when its members had passed it.
        if (Judge(step).progress != Progress::Passed || step.canceled)
            current = step.step;
        return current == nullptr;
    });
    return current;
}

// Passed steps are searched too, so an open member of a Group step that someone else approved is
// still found there. The walk ends after the first step that is not passed, and a user who appears
// only later gets null.
HObject* FindStepForUser(HObject* titles, uint32_t userID)
{
    HObject* found = nullptr;
    bool reached = true;
    ForEachStep(titles, [&](const RouteStep& step) {
        if (step.type == kEnq)
            return true;
        for (HTarget* member : step.members) {
            // Tested before the "UID" comparison, because a replaced user is named by the change
            // entry and no longer by the member.
            if (HasPendingChange(member, userID)) {
                found = step.step;
                return false;
            }
            if (UIDOf(member) != userID)
                continue;
            if (!HasResult(member) || (IsSet(member, "AgentUID") && !IsSet(member, "ConfirmAgent"))) {
                found = step.step;
                return false;
            }
        }
        reached = Judge(step).progress == Progress::Passed;
        return reached;
    });
    return found;
}

// The first member that matches decides. A pending change entry gives 2 whatever the member's
// result is, while a handler who already has a result gets -1.
int GetMemberActionState(HObject* work, HObject* step, uint32_t userID)
{
    const RouteStep read = ReadStep(step);
    for (HTarget* member : read.members) {
        if (HasPendingChange(member, userID))
            return 2;
        if (UIDOf(member) == userID)
            return HasResult(member) ? -1 : OpenMemberState(work, read);
    }
    return -1;
}

// Starts from "WorkApprove" and lets the first step that is not passed overrule it, so a route
// without steps is approved. With a passed decision step and an open step after it the status is
// "WorkDecision"; while the decision step itself is open it is still "WorkSend". A send-back gives
// "WorkSend" even after the decision.
std::string ComputeStatus(HObject* work)
{
    if (IsSet(work, "Canceled"))
        return "WorkCancel";
    std::string status = "WorkApprove";
    bool decided = false;
    ForEachStep(TitlesOf(work), [&](const RouteStep& step) {
        switch (Judge(step).progress) {
        case Progress::Rejected:
            status = "WorkReject";
            return false;
        case Progress::SentBack:
            status = "WorkSend";
            return false;
        case Progress::Open:
            status = decided ? "WorkDecision" : "WorkSend";
            return false;
        case Progress::Passed:
            decided = decided || step.decision;
            return true;
        }
        return false;
    });
    work->SetProperty("Status", status.c_str());
    return status;
}

// The order of the tests is the precedence: a confirm-only user on the decision step gets 2, and a
// resent request on the decision step gets 1, not 3.
int GetCurrentTypeFor(int stepType, bool decision, bool confirmOnly, bool resend)
{
    if (confirmOnly || stepType == kConfirm)
        return 2;
    if (decision)
        return 1;
    return resend ? 3 : 0;
}

void SetCurrentType(HObject* work, uint32_t userID, int type)
{
    CurrentTypes(work, true)->SetValue(userID, HValue().SetInt(type));
}

void ClearCurrentType(HObject* work, uint32_t userID)
{
    if (HRecord* types = CurrentTypes(work, false))
        types->RemoveValue(userID);
}

void SetAllCurrentTypes(HObject* work, int type)
{
    HRecord* types = CurrentTypes(work, false);
    if (!types)
        return;
    // The keys are copied out first, so the value list is not written to while a position still
    // points into it.
    std::vector<uint32_t> users;
    for (auto position = types->GetValueList().GetHeadPosition(); position; position = position->pNext)
        users.push_back(HRecord::ValueList::ItemAt(position)->GetNumber());
    for (uint32_t user : users)
        types->SetValue(user, HValue().SetInt(type));
    types->SetModified();
}

int AddToHandleBox(HTarget* boxes, HObject* work, uint32_t userID, int stepType, bool decision, bool confirmOnly,
                   bool resend)
{
    if (!boxes)
        return 0;
    // The current type is set even when the box already held the request, so handing it out again
    // refreshes the type without a second notice. The notice comes after the type is stored, and
    // only if a hook is installed.
    const bool added = AddToBox(boxes, "Handle", work);
    confirmOnly = confirmOnly || IsStatus(work, "WorkCancel") || IsStatus(work, "WorkReject");
    SetCurrentType(work, userID, GetCurrentTypeFor(stepType, decision, confirmOnly, resend));
    if (added && GetWorkFlowNoticeHooks().requestPending)
        GetWorkFlowNoticeHooks().requestPending(work, userID);
    return 1;
}

// Can be repeated after each change, since a request already in a "Handle" box is not announced
// again. It relies on the stored "Status" to leave final requests alone, so the status must be up
// to date first.
void UpdateReceivers(HObject* work)
{
    if (IsFinal(work) || IsSet(work, "SentBack"))
        return;
    HObject* titles = TitlesOf(work);
    ForEachStep(titles, [&](const RouteStep& step) {
        if (step.type == kEnq) {
            for (HTarget* member : step.members)
                GiveRecept(UIDOf(member), work);
            return true;
        }
        // Nobody can act on such a step and it is not passed, so the steps behind it are not
        // reached.
        if (step.members.empty() && !step.omitted)
            return false;
        const bool passed = Judge(step).progress == Progress::Passed;
        // Open members of a step that is already passed are asked to confirm only. In a Group with
        // 5 approved and 7 open, 7 gets type 2 and the walk goes on to the next step in the same
        // call.
        const bool confirmOnly = passed || IsConfirmOnlyStep(titles, step.step);
        bool anyOpen = false;
        for (HTarget* member : step.members) {
            if (HasResult(member))
                continue;
            anyOpen = true;
            GiveRequest(UIDOf(member), work, step.type, step.decision, confirmOnly);
        }
        // Replaced handlers are handed the request here only while the step still has an open
        // member.
        if (anyOpen)
            GiveReplacedHandlers(work, step.step);
        return passed && !step.canceled;
    });
}

// Returns the first member that is the user or has a pending change entry naming him, in route
// order. For the older form of step the ID is that of the step itself.
uint32_t GetCurrentMember(uint32_t requestID, uint32_t stepID, uint32_t userID, bool& historyConfirm,
                          bool& agentConfirm)
{
    RequireLoginUserID();
    historyConfirm = false;
    HObject* step = GetItemByID(TitlesOf(ReadableWork(requestID)), stepID, 0);
    for (HTarget* member : ReadStep(step).members) {
        if (UIDOf(member) == userID) {
            if (HasResult(member) && !IsSet(member, "ConfirmAgent"))
                agentConfirm = true;
            return member->GetID();
        }
        if (HasPendingChange(member, userID)) {
            historyConfirm = true;
            return member->GetID();
        }
    }
    return 0;
}

std::string GetCurrentUserName(uint32_t requestID, int maxNames)
{
    HObject* work = ReadableWork(requestID);
    auto text = [&](const char* name) {
        const char* value = work->GetProperty(name)->GetString();
        return std::string(value ? value : "");
    };
    // Once decided, cancelled or rejected, the request waits for nobody, so the name comes from
    // the request and not from the steps.
    if (IsSet(work, "Decision") || IsStatus(work, "WorkCancel"))
        return text("DecisionUser");
    if (IsStatus(work, "WorkReject"))
        return text("LastUser");
    HObject* step = FindCurrentStep(TitlesOf(work));
    if (!step)
        return "";
    std::string names;
    int count = 0;
    bool more = false;
    for (HTarget* member : ReadStep(step).members) {
        const char* name = member->GetProperty("User")->GetString();
        if (HasResult(member) || !name || !*name)
            continue;
        // Checked after members without a name or with a result are skipped, so the dots appear
        // only when another name would have followed. With A, B and C open, maxNames 2 gives "A,
        // B..." and 3 gives "A, B, C". A negative maxNames sets no limit.
        if (count == maxNames) {
            more = true;
            break;
        }
        names += (count++ ? ", " : "") + std::string(name);
    }
    return more ? names + "..." : names;
}

bool IsCurrentUserMyself(uint32_t requestID)
{
    const uint32_t userID = LoginUserID();
    HObject* work = ReadableWork(requestID);
    if (IsStatus(work, "WorkCancel"))
        return UIDOf(work) == userID;
    HObject* titles = TitlesOf(work);
    if (IsSet(work, "Decision")) {
        bool mine = false;
        // After the decision, the first member of the first decision step is the one compared with
        // the user.
        ForEachStep(titles, [&](const RouteStep& step) {
            if (!step.decision)
                return true;
            mine = !step.members.empty() && UIDOf(step.members.front()) == userID;
            return false;
        });
        return mine;
    }
    HObject* step = FindCurrentStep(titles);
    if (!step)
        return false;
    int open = 0;
    bool myself = false;
    for (HTarget* member : ReadStep(step).members) {
        // On a rejected step the answer is whether the user is the one who rejected, however many
        // others are open.
        if (IsResult(member, "Reject"))
            return UIDOf(member) == userID;
        if (!HasResult(member)) {
            ++open;
            // Overwritten by each open member, so it means something only when exactly one was
            // found. Two open members of a Group step give false for both.
            myself = UIDOf(member) == userID;
        }
    }
    return open == 1 && myself;
}

bool TitlesContainsUser(uint32_t requestID, uint32_t userID, bool onlyReached)
{
    bool contains = false;
    ForEachStep(TitlesOf(ReadableWork(requestID)), [&](const RouteStep& step) {
        for (HTarget* member : step.members)
            if (UIDOf(member) == userID)
                contains = true;
        // The members are looked at before the progress, so with onlyReached the first step not
        // yet passed still counts as reached.
        return !contains && (!onlyReached || Judge(step).progress == Progress::Passed);
    });
    return contains;
}

bool IsInHandleBox(uint32_t requestID)
{
    return BoxHolds(RequireLoginUserID(), "Handle", requestID);
}
