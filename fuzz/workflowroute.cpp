// Stored routes of a request read and driven by the route state machine.
// The bytes build "Titles" (steps of any type, the older one-handler form,
// members with results, agents, change entries), the request's flags and
// "CurrentTypes", and a form whose route template mirrors the steps; every
// walk reads them and a run of handling, cancelling, route changes and
// sending again (composed from the request) by fuzzed users follows. Properties: no crash, every
// status one of the five, every action state -1, 0 or 2; on a route as
// sending makes it (no results, no flags, handed out first) every request
// either waits for someone who can act on it or is final after each action.
//
// Input: a flags byte (bit 0 a fresh route), a step count, per step a type
// byte, a flags byte and a member count with two bytes per member (user and
// result), then request flags, then actions of four bytes each.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowHandle.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "QVObject/workflow/WorkFlowSend.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "WorkFlowFuzzSystem.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kUsers = 5;
const char* const kResults[] = {"", "Approve", "Reject", "SentBack", "Confirm", "Other"};
const char* const kStatuses[] = {"WorkSend", "WorkDecision", "WorkApprove", "WorkReject", "WorkCancel", ""};

HTarget* NewObject(MemoryStore& store)
{
    return dynamic_cast<HTarget*>(store.CreateObject("Object"));
}

// The form's template step of the request's step: its rule, decision flag
// and default handlers.
void MirrorStep(MemoryStore& store, HCollection* formTitles, HTarget* step)
{
    HTarget* templateStep = NewObject(store);
    formTitles->AddTail(templateStep);
    step->SetProperty("TID", templateStep->GetID());
    for (const char* name : {"ParallelType", "Decision"})
        templateStep->SetProperty(name, *step->GetProperty(name));
    auto* members = InterfaceOf<HCollection>(step->GetObject("Members"));
    if (!members) {
        templateStep->SetProperty("Default", *step->GetProperty("UID"));
        return;
    }
    auto* defaults = InterfaceOf<HCollection>(GetChildObject(templateStep, "Members", IFACE_COLLECTION, "List"));
    for (HIterator* each = members->GetIterator(); each->HasNext();) {
        HTarget* member = NewObject(store);
        defaults->AddTail(member);
        member->SetProperty("Default", *each->GetNext()->GetProperty("UID"));
    }
}

void AddStep(MemoryStore& store, HCollection* titles, HCollection* formTitles, FuzzInput& input,
             const std::vector<HTarget*>& users, bool fresh)
{
    HTarget* step = NewObject(store);
    titles->AddTail(step);
    const uint8_t type = input.TakeByte();
    const uint8_t flags = input.TakeByte();
    step->SetProperty("ParallelType", fresh ? type % 5 : type % 8);
    if (flags & 1)
        step->SetProperty("Decision", 1);
    if (!fresh && (flags & 2))
        step->SetProperty("Canceled", 1);
    if (!fresh && (flags & 4))
        step->SetProperty("Result", kResults[(flags >> 4) % 6]);
    const int count = input.TakeByte() % 5;
    if (!fresh && (flags & 8)) {
        // The older form: the step holds its one handler.
        step->SetProperty("UID", users[input.TakeByte() % kUsers]->GetID());
        step->SetProperty("Result", kResults[input.TakeByte() % 6]);
        MirrorStep(store, formTitles, step);
        return;
    }
    auto* members = InterfaceOf<HCollection>(GetChildObject(step, "Members", IFACE_COLLECTION, "List"));
    std::vector<uint32_t> taken;
    for (int i = 0; i < count || (fresh && taken.empty()); ++i) {
        const uint8_t who = input.TakeByte();
        const uint8_t what = input.TakeByte();
        const uint32_t uid = who % (kUsers + 1) == kUsers ? 0u : users[who % (kUsers + 1)]->GetID();
        // Sending refuses an omitted decision handler and keeps one member
        // per user.
        if (fresh && (std::count(taken.begin(), taken.end(), uid) || (uid == 0 && (flags & 1)) ||
                      (uid == 0 && i >= count)))
            continue;
        taken.push_back(uid);
        HTarget* member = NewObject(store);
        members->AddTail(member);
        member->SetProperty("UID", uid);
        if (fresh)
            continue;
        member->SetProperty("Result", kResults[what % 6]);
        if (what & 0x10)
            member->SetProperty("AgentUID", users[(what >> 5) % kUsers]->GetID());
        if (what & 0x80)
            member->SetProperty("ConfirmAgent", 1);
        if (who & 0x40) {
            auto* histories = InterfaceOf<HCollection>(GetChildObject(member, "Histories", IFACE_COLLECTION, "List"));
            HTarget* entry = NewObject(store);
            histories->AddTail(entry);
            entry->SetProperty("UID", users[(who >> 3) % kUsers]->GetID());
            if (who & 0x80)
                entry->SetProperty("Confirm", 1);
        }
    }
    MirrorStep(store, formTitles, step);
}

bool IsKnownStatus(const std::string& status)
{
    for (const char* known : kStatuses)
        if (*known && status == known)
            return true;
    return false;
}

// Someone holding the request can act on it, or it is final, or it waits
// for its applicant after a send-back.
bool Waits(HObject* work, const std::vector<HTarget*>& users)
{
    const char* status = work->GetProperty("Status")->GetString();
    const std::string text = status ? status : "";
    if (text == "WorkApprove" || text == "WorkReject" || text == "WorkCancel")
        return true;
    const uint32_t applicant = work->GetProperty("UID")->GetDWord();
    if (work->GetProperty("SentBack")->GetInt() != 0)
        return BoxHolds(applicant, "Handle", work->GetID()) && GetCurrentType(work, applicant) == 3;
    HObject* titles = work->GetObject("Titles");
    for (HTarget* user : users) {
        if (!BoxHolds(user->GetID(), "Handle", work->GetID()))
            continue;
        HObject* step = FindStepForUser(titles, user->GetID());
        if (!step)
            continue;
        if (GetMemberActionState(work, step, user->GetID()) >= 0)
            return true;
        for (HTarget* member : StepMembers(step))
            if (member->GetProperty("UID")->GetDWord() == user->GetID() &&
                member->GetProperty("AgentUID")->GetDWord() != 0 &&
                member->GetProperty("ConfirmAgent")->GetInt() == 0)
                return true;
    }
    return false;
}

void CheckWalks(HObject* work, const std::vector<HTarget*>& users)
{
    HObject* titles = work->GetObject("Titles");
    FindCurrentStep(titles);
    for (HTarget* user : users)
        if (HObject* step = FindStepForUser(titles, user->GetID())) {
            const int state = GetMemberActionState(work, step, user->GetID());
            FUZZ_CHECK(state == -1 || state == 0 || state == 2);
        }
    const std::string status = ComputeStatus(work);
    FUZZ_CHECK(IsKnownStatus(status));
}

// The fuzzed user composes from the request and sends it again.
void Resend(HObject* work, HObject* form)
{
    HProperties params;
    params.Add("ID")->GetValue().SetInt(static_cast<int32_t>(form->GetID()));
    params.Add("WID")->GetValue().SetInt(static_cast<int32_t>(work->GetID()));
    params.Add("ReSend")->GetValue().SetInt(1);
    WorkCreate(params, {});
    WorkRouteAll(params, true);
    WorkReSend();
}

void Act(HObject* work, HObject* form, FuzzInput& input, WorkFlowFuzzSystem& system,
         const std::vector<HTarget*>& users)
{
    const uint8_t kind = input.TakeByte();
    const uint8_t who = input.TakeByte();
    const uint8_t arg = input.TakeByte();
    const uint8_t more = input.TakeByte();
    system.user = who % (kUsers + 1) == kUsers ? nullptr : users[who % (kUsers + 1)];
    const uint32_t id = work->GetID();
    auto* titles = InterfaceOf<HCollection>(work->GetObject("Titles"));
    HObject* step = titles ? titles->GetHead() : nullptr;
    for (int i = 0; titles && i < arg % 8 && step; ++i) {
        HIterator* each = titles->GetIterator();
        for (int k = 0; k <= i && each->HasNext(); ++k)
            step = each->GetNext();
    }
    try {
        switch (kind % 7) {
        case 6:
            Resend(work, form);
            break;
        case 4:
            CancelWork(id, HValue());
            break;
        case 5: {
            if (!step)
                break;
            auto* members = InterfaceOf<HCollection>(step->GetObject("Members"));
            if (more & 1 || !members || !members->GetHead())
                AddWorkMember(id, step->GetID(), users[more % kUsers]->GetID(), HValue());
            else
                ChangeWorkMember(id, step->GetID(), members->GetHead()->GetID(), users[more % kUsers]->GetID(),
                                 HValue());
            break;
        }
        default: {
            DismissFlags dismiss;
            dismiss.resent = more & 1;
            dismiss.rejected = more & 2;
            dismiss.cancelled = more & 4;
            const uint32_t agentFor = (more & 8) ? users[(more >> 4) % kUsers]->GetID() : 0;
            ProcessHandle(id, static_cast<HandleAction>(kind % 4), HValue(), agentFor, dismiss);
        }
        }
    } catch (const HToolsException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterWorkFlowClasses(), true);
    (void)registered;
    FuzzInput input(data, size);
    MemoryStore store;
    FUZZ_CHECK(store.Create("", 3, nullptr));
    WorkFlowFuzzSystem system(store);
    auto* root = static_cast<HTarget*>(store.GetRoot());
    auto* systemUsers = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    root->SetObject("SystemUsers", systemUsers);
    std::vector<HTarget*> users;
    for (int i = 0; i < kUsers; ++i) {
        HTarget* user = NewObject(store);
        systemUsers->AddTail(user);
        user->SetProperty("Name", ("U" + std::to_string(i)).c_str());
        users.push_back(user);
    }
    const uint8_t flags = input.TakeByte();
    const bool fresh = flags & 1;
    root->SetProperty("AllowChangeRoute", (flags >> 1) & 1);
    root->SetObject("DraftObject", NewObject(store));
    HTarget* form = NewObject(store);
    FUZZ_CHECK(InterfaceOf<HCollection>(GetForms())->AddTail(form) == 1);
    auto* formTitles = InterfaceOf<HCollection>(GetTitles(form, "List"));

    auto* work = dynamic_cast<HWorkFlowWork*>(store.CreateObject(HWorkFlowWork::kClassName));
    FUZZ_CHECK(InterfaceOf<HCollection>(GetCollection())->Add(work) == 1);
    work->SetProperty("UID", users[(flags >> 2) % kUsers]->GetID());
    work->SetProperty("Status", "WorkSend");
    auto* titles = InterfaceOf<HCollection>(GetTitles(work, "List"));
    bool sendable = false;  // sending refuses a route without decision step
    const int steps = 1 + input.TakeByte() % 8;
    for (int i = 0; i < steps; ++i)
        AddStep(store, titles, formTitles, input, users, fresh);
    if (fresh) {
        // As sending makes it: one decision step, every member a user.
        for (HCollection* list : {titles, formTitles}) {
            bool decision = false;
            for (HIterator* each = list->GetIterator(); each->HasNext();) {
                HObject* step = each->GetNext();
                if (decision)
                    step->RemoveProperty("Decision");
                decision = decision || step->GetProperty("Decision")->GetInt() != 0;
            }
            sendable = decision;
        }
        UpdateReceivers(work);
    } else {
        const uint8_t state = input.TakeByte();
        work->SetProperty("Status", kStatuses[state % 6]);
        for (const char* name : {"Decision", "SentBack", "ReSent", "Canceled"})
            if (input.TakeByte() & 1)
                work->SetProperty(name, 1);
        const uint8_t types = input.TakeByte();
        if (types & 0x80)
            GetChildObject(work, "CurrentTypes", 0, "List");
        else
            for (int i = 0; i < kUsers; ++i)
                if (types & (1 << i))
                    SetCurrentType(work, users[i]->GetID(), (types >> 5) % 4);
    }
    CheckWalks(work, users);
    while (input.Remaining() > 0) {
        Act(work, form, input, system, users);
        CheckWalks(work, users);
        if (sendable)
            FUZZ_CHECK(Waits(work, users));
    }
    return 0;
}
