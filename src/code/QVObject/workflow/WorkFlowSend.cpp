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

// The target step's members become the draft step's, each kept member (by
// "srcMID", else by its "UID") keeping its own other properties.
void MatchMembers(HObject* step, HObject* sourceStep)
{
    HCollection* members = CollectionOf(step, "Members");
    const std::vector<HObject*> sources = ListedObjects(sourceStep, "Members");
    for (HObject* member : ListedObjects(step, "Members")) {
        HObject* match = nullptr;
        bool named = false;
        for (HObject* source : sources) {
            if (!SameUID(member, source))
                continue;
            named = true;
            if (source->GetProperty("srcMID")->GetDWord() == 0) {
                match = source;
                break;
            }
        }
        if (!named)
            members->Remove(member);
        else if (match)
            match->SetProperty("srcMID", IdValue(member->GetID()));
    }
    for (HObject* source : sources) {
        const uint32_t kept = source->GetProperty("srcMID")->GetDWord();
        HObject* member = kept != 0 ? members->GetByID(kept) : nullptr;
        if (member)
            members->MoveToTail(kept);
        else
            member = AddNewObject(members, step);
        CopyProperty(member, source, "UID");
        CopyProperty(member, source, "User");
    }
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
