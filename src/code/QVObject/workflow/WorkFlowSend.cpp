// Sending, re-sending, saving and discarding the editing draft (see
// WorkFlowSend.h). Every check runs before the first write; the request is
// then handed out by the route's own UpdateReceivers, so a sent request
// waits exactly for the users the route state machine says.
#include "QVObject/workflow/WorkFlowSend.h"

#include <algorithm>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowCompose.h"
#include "QVObject/workflow/WorkFlowFiles.h"
#include "QVObject/workflow/WorkFlowItemValues.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNotFound = 501;

HValue Now()
{
    return HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
}

void CopyProperty(HObject* target, HObject* source, const char* name)
{
    target->SetProperty(name, *source->GetProperty(name));
}

bool SameUID(HObject* one, HObject* other)
{
    const HValue& a = *one->GetProperty("UID");
    const HValue& b = *other->GetProperty("UID");
    return !a.IsEmpty() && !b.IsEmpty() && a.GetDWord() == b.GetDWord();
}

HCollection* CollectionOf(HObject* owner, const char* name)
{
    return InterfaceOf<HCollection>(GetChildObject(owner, name, IFACE_COLLECTION, "List"));
}

void CopyItems(HObject* target, HObject* source)
{
    HCollection* items = CollectionOf(target, "Items");
    items->RemoveAll();
    for (HObject* item : ListedObjects(source, "Items"))
        CopyRequestItem(AddNewObject(items, target), item, target, source);
}

// The attachments of a draft that uses the attachment list go with it;
// the item files have moved with their items already.
void MoveAttachments(HObject* target, HObject* source)
{
    if (!source->GetProperty("FileItem")->IsEmpty())
        return;
    for (HObject* file : ListedObjects(source, "Files"))
        MoveFileObject(target, source, file->GetID());
}

// The target's steps become those the draft's steps stand for ("srcTID"),
// in the draft's order; a draft step standing for none gets a new one.
void MatchSteps(HObject* target, HObject* source)
{
    HCollection* steps = CollectionOf(target, "Titles");
    std::vector<uint32_t> named;
    for (HObject* step : ListedObjects(source, "Titles"))
        named.push_back(step->GetProperty("srcTID")->GetDWord());
    for (HObject* step : ListedObjects(target, "Titles"))
        if (std::find(named.begin(), named.end(), step->GetID()) == named.end())
            steps->Remove(step);
    for (HObject* step : ListedObjects(source, "Titles")) {
        uint32_t id = step->GetProperty("srcTID")->GetDWord();
        if (id == 0 || !steps->GetByID(id)) {
            id = AddNewObject(steps, target)->GetID();
            step->SetProperty("srcTID", IdValue(id));
        }
        steps->MoveToTail(id);
    }
}

// Moves every element of the member's list of that name to the end of the
// heir's list of the same name.
void MoveListed(HObject* from, HObject* heir, const char* name)
{
    const std::vector<HObject*> moved = ListedObjects(from, name);
    if (moved.empty())
        return;
    auto* source = InterfaceOf<HCollection>(from->GetObject(name));
    HCollection* target = CollectionOf(heir, name);
    for (HObject* each : moved)
        if (!source->Detach(each) || !target->AddStored(each))
            HTHROW(HServerException, 502);
}

// A handler of the step acknowledges every change entry of the step that
// names him: he is its handler again, and would otherwise only confirm.
void AcknowledgeOwnChanges(HObject* step)
{
    const std::vector<HObject*> members = ListedObjects(step, "Members");
    for (HObject* holder : members)
        for (HObject* entry : ListedObjects(holder, "Histories")) {
            if (entry->GetProperty("Confirm")->GetInt() != 0 || entry->GetProperty("UID")->GetDWord() == 0)
                continue;
            if (std::any_of(members.begin(), members.end(), [&](HObject* m) { return SameUID(m, entry); }))
                entry->SetProperty("Confirm", 1);
        }
}

// The target step's members become the draft step's. Each draft member
// takes the member it stands for ("srcMID"), else one of its handler not
// taken yet, which keeps its other properties (its results' history and
// change entries); a draft member that takes none gets a new member. A
// member nobody takes leaves the route, but its change entries and
// archived results go to the member of the same handler, else to the
// step's first member: a resend loses nothing of the past, and nobody
// stands twice in a step.
void MatchMembers(HObject* step, HObject* sourceStep)
{
    HCollection* members = CollectionOf(step, "Members");
    const std::vector<HObject*> sources = ListedObjects(sourceStep, "Members");
    const std::vector<HObject*> targets = ListedObjects(step, "Members");
    std::vector<HObject*> taken(sources.size(), nullptr);
    auto isTaken = [&](HObject* member) { return std::find(taken.begin(), taken.end(), member) != taken.end(); };
    for (size_t i = 0; i < sources.size(); ++i) {
        const uint32_t named = sources[i]->GetProperty("srcMID")->GetDWord();
        for (HObject* member : targets)
            if (named != 0 && member->GetID() == named && !isTaken(member))
                taken[i] = member;
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        for (HObject* member : targets)
            if (!taken[i] && !isTaken(member) && SameUID(member, sources[i]))
                taken[i] = member;
    }
    for (size_t i = 0; i < sources.size(); ++i) {
        HObject* member = taken[i];
        if (member)
            members->MoveToTail(member->GetID());
        else
            taken[i] = member = AddNewObject(members, step);
        sources[i]->SetProperty("srcMID", IdValue(member->GetID()));
        CopyProperty(member, sources[i], "UID");
        CopyProperty(member, sources[i], "User");
    }
    for (HObject* left : targets) {
        if (isTaken(left))
            continue;
        HObject* heir = nullptr;
        for (HObject* member : taken)
            if (!heir && SameUID(member, left))
                heir = member;
        heir = heir ? heir : taken.front();
        MoveListed(left, heir, "Histories");
        MoveListed(left, heir, "ResultHistories");
        members->Remove(left);
    }
    AcknowledgeOwnChanges(step);
}

void CopyRoute(HObject* target, HObject* source, bool resend)
{
    if (resend)
        MatchSteps(target, source);
    HCollection* steps = CollectionOf(target, "Titles");
    for (HObject* sourceStep : ListedObjects(source, "Titles")) {
        HObject* step = resend ? steps->GetByID(sourceStep->GetProperty("srcTID")->GetDWord())
                               : AddNewObject(steps, target);
        if (!step)
            HTHROW(HServerException, kNotFound);
        CopyProperty(step, sourceStep, "Name");
        CopyProperty(step, sourceStep, "TID");
        if (sourceStep->GetProperty("Decision")->GetInt() == 1)
            step->SetProperty("Decision", HValue().SetInt(1));
        CopyProperty(step, sourceStep, "ParallelType");
        if (!ListedObjects(sourceStep, "Members").empty()) {
            if (resend) {
                MatchMembers(step, sourceStep);
            } else {
                HCollection* members = CollectionOf(step, "Members");
                for (HObject* sourceMember : ListedObjects(sourceStep, "Members")) {
                    HTarget* member = AddNewObject(members, step);
                    CopyProperty(member, sourceMember, "UID");
                    CopyProperty(member, sourceMember, "User");
                }
            }
        }
        CopyProperty(step, sourceStep, "ForceUseDefault");
    }
}

// The names shown as the deciding and last handler: the decision step's
// last member.
void SetDecisionUser(HObject* work)
{
    for (HObject* step : ListedObjects(work, "Titles")) {
        const std::vector<HObject*> members = ListedObjects(step, "Members");
        if (step->GetProperty("Decision")->GetInt() == 0 || members.empty())
            continue;
        work->SetProperty("DecisionUser", *members.back()->GetProperty("User"));
        work->SetProperty("LastUser", *members.back()->GetProperty("User"));
        return;
    }
}

// The saved draft the editing draft came from goes, then the editing draft.
void EndEditing(HObject* draftRoot)
{
    if (const uint32_t savedID = draftRoot->GetProperty("wDID")->GetDWord())
        DraftWorkRemove(savedID);
    ClearWorkDraft();
}

} // namespace

uint32_t WorkSend()
{
    const uint32_t userID = RequireWorkFlowLogin();
    CheckWorkCount();
    HTarget* draftRoot = GetWorkDraftRoot();
    HTarget* draft = GetEditingWork();
    HObject* form = GetComposingForm(draft);
    RequireSendableRoute(draft);

    HObject* collection = GetCollection();
    auto* work = dynamic_cast<HWorkFlowWork*>(CreateObjectByClassName(HWorkFlowWork::kClassName, collection));
    if (!work || !InterfaceOf<HCollection>(collection)->Add(work))
        HTHROW(HServerException, 502);
    CopyDraftToWork(work, draft, true, false);
    SetDecisionUser(work);
    AddToBox(GetWorkBoxes(userID), "Sent", work);
    HTarget* root = GetRoot();
    const HValue serial = HValue().SetInt(root->GetProperty("SerialNo")->GetInt() + 1);
    root->SetProperty("SerialNo", serial);
    work->SetProperty("SerialNo", serial);
    work->SetProperty("Status", "WorkSend");
    auto* works = InterfaceOf<HCollection>(GetRelationObject(form, "Works", RELATION_LIST, "Form", "RelationSet"));
    if (!works || !works->Add(work))
        HTHROW(HServerException, 502);
    UpdateReceivers(work);
    EndEditing(draftRoot);
    return work->GetID();
}

void WorkReSend()
{
    const uint32_t userID = RequireWorkFlowLogin();
    HTarget* draftRoot = GetWorkDraftRoot();
    HTarget* draft = GetEditingWork();
    HWorkFlowWork* work = RequireResendable(draft->GetProperty("WID")->GetDWord());
    GetComposingForm(draft);
    RequireSendableRoute(draft);

    CopyDraftToWork(work, draft, false, true);
    SetDecisionUser(work);
    for (HObject* step : ListedObjects(work, "Titles"))
        step->RemoveProperty("Result");
    work->SetProperty("Status", "WorkSend");
    RemoveFromBox(userID, "Handle", work->GetID());
    ClearCurrentType(work, userID);
    // The route hands out nothing while the request waits for its applicant.
    work->RemoveProperty("SentBack");
    work->SetProperty("ReSent", HValue().SetInt(1));
    UpdateReceivers(work);
    EndEditing(draftRoot);
}

uint32_t WorkDraft()
{
    RequireWorkFlowLogin();
    HTarget* draftRoot = GetWorkDraftRoot();
    HTarget* draft = GetEditingWork();
    GetComposingForm(draft);
    const uint32_t savedID = draftRoot->GetProperty("wDID")->GetDWord();
    HObject* drafts = GetDraftWorks();
    HTarget* saved = nullptr;
    if (savedID == 0) {
        saved = dynamic_cast<HWorkFlowWork*>(CreateObjectByClassName(HWorkFlowWork::kClassName, drafts));
        if (!saved || !InterfaceOf<HCollection>(drafts)->Add(saved))
            HTHROW(HServerException, 502);
    } else {
        saved = InterfaceOf<HTarget>(GetItemByID(drafts, savedID, IFACE_TARGET));
        RemoveAllFiles(saved);
        saved->RemoveAllProperties();
        saved->RemoveAllObjects();
    }
    CopyDraftToWork(saved, draft, false, false);
    saved->SetProperty("DraftWork", GetTrueValue());
    ClearWorkDraft();
    return saved->GetID();
}

void DraftWorkRemove(uint32_t draftID)
{
    RequireWorkFlowLogin();
    auto* drafts = InterfaceOf<HCollection>(GetDraftWorks());
    HObject* saved = draftID != 0 ? drafts->GetByID(draftID) : nullptr;
    if (!saved)
        return;
    RemoveAllFiles(saved);
    drafts->Remove(saved);
}

void ClearWorkDraft()
{
    RequireWorkFlowLogin();
    HTarget* draftRoot = GetWorkDraftRoot();
    if (HObject* work = draftRoot->GetObject("Work")) {
        RemoveAllFiles(work);
        draftRoot->RemoveObject("Work");
    }
    draftRoot->RemoveProperty("wDID");
}

void CopyDraftToWork(HObject* target, HObject* source, bool withRoute, bool resend)
{
    CopyItems(target, source);
    MoveAttachments(target, source);
    if (withRoute || resend)
        CopyRoute(target, source, resend);
    target->SetProperty("TimeStamp", Now());
    for (const char* name : {"Name", "UID", "User", "Subject", "FID", "FileItem"})
        CopyProperty(target, source, name);
    target->SetProperty("Version", Now());
}
