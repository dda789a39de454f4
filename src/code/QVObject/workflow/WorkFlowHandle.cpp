// Handling and cancelling requests (see WorkFlowHandle.h). ProcessHandle
// first finds what the action changes and refuses before any write; then it
// writes the members, evaluates the step, recomputes the status and hands
// the request on.
#include "QVObject/workflow/WorkFlowHandle.h"

#include <cstring>
#include <string>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kBadInput = 10201;
constexpr int kActed = 16304;
constexpr int kNotNow = 16319;

constexpr const char* kResultWords[] = {"Approve", "Reject", "SentBack", "Confirm"};

const char* WordOf(HandleAction action)
{
    return kResultWords[static_cast<int>(action)];
}

[[noreturn]] void NotNow()
{
    HTHROW(HWorkFlowException, kNotNow);
}

uint32_t UIDOf(HObject* object)
{
    return object->GetProperty("UID")->GetDWord();
}

bool IsSet(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetInt() != 0;
}

bool IsStatus(HObject* work, const char* status)
{
    const char* stored = work->GetProperty("Status")->GetString();
    return stored && std::strcmp(stored, status) == 0;
}

bool HasResult(HObject* member)
{
    return !member->GetProperty("Result")->IsEmpty();
}

HValue Stamp()
{
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

// A resent request is in progress again: only a user it does not wait for
// may dismiss it, or it would wait for nobody.
bool IsDismissal(HObject* work, uint32_t userID, const DismissFlags& dismiss)
{
    const bool resentDismissal = IsSet(work, "ReSent") && dismiss.resent &&
                                 !FindStepForUser(work->GetObject("Titles"), userID);
    return resentDismissal || (IsStatus(work, "WorkReject") && dismiss.rejected) ||
           (IsStatus(work, "WorkCancel") && dismiss.cancelled) || IsSet(work, "SentBack");
}

void Dismiss(HObject* work, uint32_t userID)
{
    ClearCurrentType(work, userID);
    RemoveFromBox(userID, "Handle", work->GetID());
    RemoveFromBox(userID, "Recept", work->GetID());
    if (GetWorkFlowNoticeHooks().requestDismissed)
        GetWorkFlowNoticeHooks().requestDismissed(work);
}

// The logged-in user may confirm for the handler: the handler's member is
// open on the step and may only confirm, and the user is the applicant, a
// handler of the same step or manages the request.
void RequireAgentFor(HObject* work, HObject* step, uint32_t handlerID, uint32_t userID)
{
    bool handlerOpen = false;
    bool sameStep = false;
    for (HTarget* member : StepMembers(step)) {
        handlerOpen = handlerOpen || (UIDOf(member) == handlerID && !HasResult(member));
        sameStep = sameStep || UIDOf(member) == userID;
    }
    if (!handlerOpen || GetMemberActionState(work, step, handlerID) != 2 ||
        !(UIDOf(work) == userID || sameStep || IsRequestManager(work)))
        NotNow();
}

// What an action writes on the step's members, found before anything is
// written.
struct MemberWrites {
    HTarget* own = nullptr;              // the acting user's open member
    std::vector<HTarget*> agentAcknowledged;
    std::vector<HObject*> changesAcknowledged;
};

MemberWrites PlanMemberWrites(HObject* work, HObject* step, uint32_t acting, HandleAction action, bool agent)
{
    const int state = GetMemberActionState(work, step, acting);
    const bool needsState0 = action != HandleAction::Confirm;
    MemberWrites writes;
    for (HTarget* member : StepMembers(step)) {
        if (UIDOf(member) == acting) {
            if (HasResult(member)) {
                if (agent)
                    continue;
                if (member->GetProperty("AgentUID")->GetDWord() == 0)
                    HTHROW(HWorkFlowException, kActed);
                // What an agent did is acknowledged by a confirm, as a change is.
                if (action != HandleAction::Confirm)
                    NotNow();
                writes.agentAcknowledged.push_back(member);
                continue;
            }
            if (state != (needsState0 ? 0 : 2))
                NotNow();
            writes.own = member;
            continue;
        }
        auto* histories = InterfaceOf<HCollection>(member->GetObject("Histories"));
        if (agent || !histories)
            continue;
        for (HIterator* each = histories->GetIterator(); each->HasNext();) {
            HObject* entry = each->GetNext();
            if (!entry || UIDOf(entry) != acting || IsSet(entry, "Confirm"))
                continue;
            if (action != HandleAction::Confirm)
                NotNow();
            writes.changesAcknowledged.push_back(entry);
        }
    }
    if (!writes.own && writes.agentAcknowledged.empty() && writes.changesAcknowledged.empty())
        NotNow();
    return writes;
}

void WriteMembers(const MemberWrites& writes, HandleAction action, const HValue& comment, bool agent)
{
    if (HTarget* own = writes.own) {
        own->SetProperty("TimeStamp", Stamp());
        own->SetProperty("Result", WordOf(action));
        own->SetProperty("Comment", comment);
        if (agent) {
            own->SetProperty("AgentUID", LoginUserID());
            own->SetProperty("AgentUser", LoginUserName() ? LoginUserName() : "");
        }
    }
    for (HTarget* member : writes.agentAcknowledged)
        member->SetProperty("ConfirmAgent", 1);
    for (HObject* entry : writes.changesAcknowledged)
        entry->SetProperty("Confirm", 1);
}

void AddToVerify(HObject* work)
{
    AddToBox(GetWorkBoxes(UIDOf(work)), "Verify", work);
}

void SendBackToApplicant(HObject* work)
{
    work->RemoveProperty("ReSent");
    work->SetProperty("SentBack", 1);
    ArchiveMemberResults(work);
    SetAllCurrentTypes(work, 2);
    const uint32_t applicant = UIDOf(work);
    ClearCurrentType(work, applicant);
    AddToHandleBox(GetWorkBoxes(applicant), work, applicant, -1, false, false, true);
}

// Decides the request once its decision step or its last step is passed,
// and hands a decided or rejected request to its applicant's "Verify".
bool RecordDecision(HObject* work, const std::string& status, HandleAction action)
{
    if (status == "WorkCancel" || IsSet(work, "Decision"))
        return false;
    if (status == "WorkApprove" || status == "WorkDecision") {
        work->SetProperty("Decision", 1);
        AddToVerify(work);
        return true;
    }
    if (action == HandleAction::Reject)
        AddToVerify(work);
    return false;
}

void ArchiveMember(HTarget* member)
{
    auto* archive = InterfaceOf<HCollection>(GetChildObject(member, "ResultHistories", IFACE_COLLECTION, "List"));
    auto* copy = InterfaceOf<HTarget>(CreateObjectByClassName("Object", member));
    if (!copy || !archive->AddTail(copy))
        HTHROW(HServerException, 502);
    member->EnumProperties(copy);
    const HValue uid = *member->GetProperty("UID");
    const HValue user = *member->GetProperty("User");
    const bool sender = std::strcmp(member->GetProperty("Result")->GetString(), "SentBack") == 0;
    member->RemoveAllProperties();
    member->SetProperty("UID", uid);
    member->SetProperty("User", user);
    if (sender)
        member->SetProperty("ExecuteSentBack", 1);
}

} // namespace

HandleAction ChooseHandleAction(bool approve, bool reject, bool sendBack, bool confirm)
{
    if (approve)
        return HandleAction::Approve;
    if (reject)
        return HandleAction::Reject;
    if (sendBack)
        return HandleAction::SendBack;
    if (confirm)
        return HandleAction::Confirm;
    HTHROW(HServerException, kBadInput);
}

void ArchiveMemberResults(HObject* work)
{
    auto* steps = InterfaceOf<HCollection>(work->GetObject("Titles"));
    if (!steps)
        return;
    for (HIterator* each = steps->GetIterator(); each->HasNext();) {
        HObject* step = each->GetNext();
        if (!step || !step->GetObject("Members"))
            continue;
        for (HTarget* member : StepMembers(step))
            if (HasResult(member))
                ArchiveMember(member);
    }
}

void ProcessHandle(uint32_t requestID, HandleAction action, const HValue& comment, uint32_t agentFor,
                   const DismissFlags& dismiss)
{
    const uint32_t userID = RequireWorkFlowLogin();
    HWorkFlowWork* work = GetWork(requestID);
    RequireRequestReadable(work);
    const bool agent = agentFor != 0;
    if (agent && (action != HandleAction::Confirm || agentFor == userID))
        NotNow();
    if (action == HandleAction::Confirm && IsDismissal(work, userID, dismiss)) {
        if (agent || (IsSet(work, "SentBack") && UIDOf(work) == userID))
            NotNow();
        Dismiss(work, userID);
        return;
    }
    const uint32_t acting = agent ? agentFor : userID;
    HObject* step = FindStepForUser(work->GetObject("Titles"), acting);
    if (!step)
        NotNow();
    if (agent)
        RequireAgentFor(work, step, agentFor, userID);
    const MemberWrites writes = PlanMemberWrites(work, step, acting, action, agent);

    WriteMembers(writes, action, comment, agent);
    if (!agent)
        RemoveFromBox(userID, "Handle", requestID);
    ClearCurrentType(work, acting);
    work->SetProperty("Version", Stamp());
    EvaluateStep(step);
    const std::string status = ComputeStatus(work);
    if (action != HandleAction::SendBack)
        UpdateReceivers(work);
    if (action == HandleAction::Reject) {
        work->SetProperty("LastUser", LoginUserName() ? LoginUserName() : "");
        SetAllCurrentTypes(work, 2);
    } else if (action == HandleAction::SendBack) {
        SendBackToApplicant(work);
    }
    const bool decidedNow = RecordDecision(work, status, action);
    if (GetWorkFlowNoticeHooks().requestHandled)
        GetWorkFlowNoticeHooks().requestHandled(work, step->GetID(), WordOf(action),
                                                decidedNow && action == HandleAction::Approve);
}

void CancelWork(uint32_t requestID, const HValue& comment)
{
    const uint32_t userID = RequireWorkFlowLogin();
    HWorkFlowWork* work = GetWork(requestID);
    RequireRequestReadable(work);
    RequireApplicant(work);
    if (!IsStatus(work, "WorkSend") || IsSet(work, "Canceled"))
        NotNow();
    if (HObject* step = FindCurrentStep(work->GetObject("Titles")))
        step->SetProperty("Canceled", 1);
    work->SetProperty("Status", "WorkCancel");
    work->SetProperty("Canceled", 1);
    work->SetProperty("CancelTimeStamp", Stamp());
    work->SetProperty("Version", Stamp());
    work->SetProperty("CancelUID", userID);
    if (!comment.IsEmpty())
        work->SetProperty("CancelComment", comment);
    if (const char* name = LoginUserName())
        work->SetProperty("CancelUser", name);
    if (IsSet(work, "SentBack")) {
        RemoveFromBox(userID, "Handle", requestID);
        ClearCurrentType(work, userID);
    }
    work->RemoveProperty("SentBack");
    work->RemoveProperty("ReSent");
    SetAllCurrentTypes(work, 2);
}
