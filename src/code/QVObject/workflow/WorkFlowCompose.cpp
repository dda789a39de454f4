// Composing in the editing draft (see WorkFlowCompose.h). WorkCreate checks
// the form and the base request before it clears the earlier draft, so a
// refused request leaves the draft and the stores as they were. The route
// of a new draft is the form's default handlers, or the handlers of the
// base request as they were before any route change.
#include "QVObject/workflow/WorkFlowCompose.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowCalculations.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowItemValues.h"
#include "QVObject/workflow/WorkFlowMembers.h"
#include "QVObject/workflow/WorkFlowSend.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kMissingValue = 10204;
constexpr int kNoSteps = 16301;
constexpr int kNoHandler = 16302;
constexpr int kOmittedDecision = 16306;
constexpr int kNotNow = 16319;
constexpr int kFormDeleted = 16310;
constexpr int kNoDecisionStep = 16316;
constexpr int kSerial = 0;

bool IsSet(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetInt() != 0;
}

// The empty string counts as empty just like an unset value. A text of spaces only does not.
bool IsEmptyText(const HValue& value)
{
    const char* text = value.GetString();
    return value.IsEmpty() || !text || !*text;
}

bool IsSerial(HObject* step)
{
    return step->GetProperty("ParallelType")->GetInt() == kSerial;
}

HCollection* MembersOf(HObject* step)
{
    return InterfaceOf<HCollection>(GetChildObject(step, "Members", IFACE_COLLECTION, "List"));
}

// 0 (the omitted handler) or a user of the system.
bool IsHandlerID(uint32_t userID)
{
    return userID == 0 || FindRegisteredUser(userID) != nullptr;
}

// A member for the id at the end of the step: the omitted handler under
// the label, a user under his name, an unknown id naming nobody.
HTarget* AddMember(HObject* step, uint32_t userID, const char* label)
{
    // The member joins the step before the id is looked up. An unknown id therefore leaves a
    // member without "UID", which RequireSendableRoute later refuses with 16302.
    HTarget* member = AddNewObject(MembersOf(step), step);
    if (userID == 0) {
        member->SetProperty("UID", IdValue(0));
        member->SetProperty("User", label ? label : "");
    } else if (HObject* user = FindRegisteredUser(userID)) {
        const char* name = user->GetProperty("Name")->GetString();
        member->SetProperty("UID", IdValue(userID));
        member->SetProperty("User", name ? name : "");
    }
    return member;
}

void RequireSubject(HObject* form, const HValue& subject)
{
    if (IsSet(form, "SubjectNecessary") && IsEmptyText(subject))
        HTHROW(HServerException, kMissingValue);
}

// Older form data keeps a step's one default handler in the step itself;
// it becomes a member entry.
void UpgradeDefaultHandler(HObject* formStep)
{
    // This writes to the form's own step, not to the draft. Once the member exists the first test
    // below ends the call, so the default is not added twice. An id that names no user is left
    // where it is.
    const HValue& given = *formStep->GetProperty("Default");
    if (!ListedObjects(formStep, "Members").empty() || given.IsEmpty() || !IsHandlerID(given.GetDWord()))
        return;
    AddNewObject(MembersOf(formStep), formStep)->SetProperty("Default", IdValue(given.GetDWord()));
}

void AddFormMembers(HObject* step, HObject* formStep, const char* label)
{
    for (HObject* member : ListedObjects(formStep, "Members")) {
        // A default that names no user any more is skipped, so the step can end up without
        // members. Composing goes on, and RequireSendableRoute reports the step before sending.
        const uint32_t userID = member->GetProperty("Default")->GetDWord();
        if (IsHandlerID(userID))
            AddMember(step, userID, label);
    }
}

// The first change made on the member itself; a resend may have handed it
// the entries of a member that left the step, which name that member.
HObject* FirstOwnChange(HObject* member)
{
    for (HObject* entry : ListedObjects(member, "Histories")) {
        const HValue& owner = *entry->GetProperty("MemberID");
        // An entry without "MemberID" counts as the member's own; one that names another member is
        // passed over.
        if (owner.IsEmpty() || owner.GetDWord() == member->GetID())
            return entry;
    }
    return nullptr;
}

// The base step's handlers as they were before any change; a handler added
// by a change after the first member ends the list.
void AddBaseMembers(HObject* step, HObject* baseStep, bool resend, const char* label)
{
    int place = 0;
    for (HObject* member : ListedObjects(baseStep, "Members")) {
        ++place;
        HObject* first = FirstOwnChange(member);
        // An empty "UID" in the first own entry means that nobody was there before the change, so
        // this member was added by it. The first member is exempt from this test.
        if (place > 1 && first && first->GetProperty("UID")->IsEmpty())
            break;
        // A history entry holds the handler from before its change. If the member now has user 7
        // and its first own entry has user 5, the new draft gets user 5; without an entry the
        // member's present user is taken.
        const uint32_t handler = (first ? first : member)->GetProperty("UID")->GetDWord();
        if (IsHandlerID(handler)) {
            HTarget* added = AddMember(step, handler, label);
            // Only a resend ties the new member to the one it came from; a new request that merely
            // borrows the route keeps no such link.
            if (resend)
                added->SetProperty("srcMID", IdValue(member->GetID()));
        }
        // The test stands outside the handler check, so a Serial step looks at the first base
        // member only, even when that user no longer exists and nothing was added.
        if (IsSerial(step))
            break;
    }
}

// Steps are matched by the id of the form step they were made from, not by position, so reordering
// the form's steps does not mix up their handlers. Null means the base request has no step from
// that form step.
HObject* FindStepOfTemplate(HObject* work, uint32_t templateID)
{
    for (HObject* step : ListedObjects(work, "Titles"))
        if (step->GetProperty("TID")->GetDWord() == templateID)
            return step;
    return nullptr;
}

// The form's present steps decide the shape of the route; the base only supplies handlers. A base
// step whose form step is gone is dropped, and a step the base does not have gets the form's
// defaults.
void BuildRoute(HObject* work, HObject* form, HObject* base, bool resend, const char* label)
{
    auto* steps = InterfaceOf<HCollection>(GetTitles(work, "List"));
    for (HObject* formStep : ListedObjects(form, "Titles")) {
        UpgradeDefaultHandler(formStep);
        HTarget* step = AddNewObject(steps, work);
        step->SetProperty("Name", *formStep->GetProperty("Name"));
        step->SetProperty("TID", IdValue(formStep->GetID()));
        if (formStep->GetProperty("Decision")->GetInt() == 1)
            step->SetProperty("Decision", HValue().SetInt(1));
        // This has to be set before the members are added, because AddBaseMembers asks the new
        // step whether it is Serial.
        step->SetProperty("ParallelType", *formStep->GetProperty("ParallelType"));
        step->SetProperty("ForceUseDefault", *formStep->GetProperty("ForceUseDefault"));
        HObject* baseStep = base ? FindStepOfTemplate(base, formStep->GetID()) : nullptr;
        // Forced defaults win over the base's handlers for a new request. A resend continues the
        // earlier one, so it takes the base's handlers even on such a step.
        if (!baseStep || (!resend && IsSet(formStep, "ForceUseDefault"))) {
            AddFormMembers(step, formStep, label);
            continue;
        }
        if (resend)
            step->SetProperty("srcTID", IdValue(baseStep->GetID()));
        AddBaseMembers(step, baseStep, resend, label);
    }
}

// The items from the form with the submitted values; calculations computed
// once every item is there.
void TakeFormItems(HObject* work, HObject* form, const HProperties& params, uint32_t draftID,
                   HWorkFlowUploads uploads)
{
    HObject* formItems = form->GetObject("Items");
    if (!InterfaceOf<HCollection>(formItems))
        return;
    HObject* itemsObject = GetChildObject(work, "Items", IFACE_COLLECTION, "List");
    auto* items = InterfaceOf<HCollection>(itemsObject);
    // Any non-empty "Submit" turns on the checking of the item values.
    const bool check = !ArgumentValue(params, "Submit").IsEmpty();
    std::vector<uint32_t> calculations;
    for (HObject* formItem : ListedObjects(form, "Items")) {
        HTarget* item = AddNewObject(items, work);
        // The ids are collected in the order the items are appended, so a calculation that reads
        // an earlier calculation finds it already computed.
        if (InstantiateItem(item, formItem, params, work, check, draftID, uploads) == kItemCalculation)
            calculations.push_back(item->GetID());
    }
    if (!calculations.empty())
        ComputeCalculationItems(formItems, itemsObject, calculations);
}

// The form's route may make a request: it has steps and a decision step.
void RequireFormRoute(HObject* form)
{
    const std::vector<HObject*> steps = ListedObjects(form, "Titles");
    if (steps.empty())
        HTHROW(HWorkFlowException, kNoSteps);
    // Only the value 1 marks a decision step, the same test BuildRoute uses when it copies the
    // mark.
    if (std::none_of(steps.begin(), steps.end(),
                     [](HObject* step) { return step->GetProperty("Decision")->GetInt() == 1; }))
        HTHROW(HWorkFlowException, kNoDecisionStep);
}

// The request the new one is based on: the user's own (501 absent or
// unreadable, 16308 another's); null for none.
HWorkFlowWork* BaseRequest(uint32_t baseID)
{
    if (baseID == 0)
        return nullptr;
    HWorkFlowWork* base = GetWork(baseID);
    // Readability is tested before ownership, so a user who may not read the request gets 501 and
    // does not learn from a 16308 that it exists.
    RequireRequestReadable(base);
    RequireApplicant(base);
    return base;
}

// The non-empty values of every parameter of that name, in order.
std::vector<uint32_t> ChosenIDs(const HProperties& params, const std::string& name)
{
    std::vector<uint32_t> ids;
    // The parameters are walked by hand because a step with several handlers sends the same name
    // several times. A value of "0" is not empty and stays in the list, where it stands for the
    // omitted handler.
    for (auto position = params.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), name.c_str()) == 0 && !IsEmptyText(item->GetValue()))
            ids.push_back(item->GetValue().GetDWord());
    }
    return ids;
}

bool IsResendDraft(const HProperties& params, HObject* work)
{
    // The request parameter alone is not enough; the draft must also carry the "SentBack" that
    // WorkCreate copies from the base.
    return ArgumentValue(params, "ReSend").GetInt() != 0 && IsSet(work, "SentBack");
}

HObject* FindMemberWithUID(HObject* step, uint32_t userID)
{
    // Members with an empty "UID" are skipped explicitly, so one that names nobody is not mistaken
    // for the omitted handler when 0 is searched.
    for (HObject* member : ListedObjects(step, "Members"))
        if (!member->GetProperty("UID")->IsEmpty() && member->GetProperty("UID")->GetDWord() == userID)
            return member;
    return nullptr;
}

// Every member whose "UID" is not among the ids goes (all of them for
// none).
void RemoveMembersExcept(HObject* step, const std::vector<uint32_t>& kept)
{
    HCollection* members = MembersOf(step);
    // ListedObjects returns a separate vector of pointers, so members can be removed from the
    // collection during the loop.
    for (HObject* member : ListedObjects(step, "Members")) {
        const HValue& uid = *member->GetProperty("UID");
        if (uid.IsEmpty() || std::find(kept.begin(), kept.end(), uid.GetDWord()) == kept.end())
            members->Remove(member);
    }
}

} // namespace

// The result is a snapshot: callers may change the collection while going through it. A null owner
// gives an empty vector, and null entries are left out.
std::vector<HObject*> ListedObjects(HObject* owner, const char* name)
{
    std::vector<HObject*> items;
    if (auto* list = InterfaceOf<HCollection>(owner ? owner->GetObject(name) : nullptr))
        for (HIterator* each = list->GetIterator(); each->HasNext();)
            if (HObject* item = each->GetNext())
                items.push_back(item);
    return items;
}

HTarget* AddNewObject(HCollection* list, HObject* owner)
{
    auto* object = InterfaceOf<HTarget>(CreateObjectByClassName("Object", owner));
    if (!object || !list->AddTail(object))
        HTHROW(HServerException, 502);
    return object;
}

HObject* GetComposingForm(HObject* work)
{
    HObject* form = GetForm(work->GetProperty("FID")->GetDWord());
    if (IsSet(form, "Deleted"))
        HTHROW(HWorkFlowException, kFormDeleted);
    return form;
}

void WorkCreate(const HProperties& params, HWorkFlowUploads uploads)
{
    const uint32_t userID = RequireWorkFlowLogin();
    HObject* form = GetItemByID(GetForms(), ArgumentValue(params, "ID").GetDWord(), IFACE_TARGET);
    const uint32_t draftID = ArgumentValue(params, "wDID").GetDWord();
    // "Submit2" lifts only the subject check; the form and route checks below still apply.
    if (ArgumentValue(params, "Submit2").IsEmpty())
        RequireSubject(form, ArgumentValue(params, "Subject"));
    if (IsSet(form, "Deleted"))
        HTHROW(HWorkFlowException, kFormDeleted);
    RequireFormRoute(form);
    const uint32_t baseID = ArgumentValue(params, "WID").GetDWord();
    HWorkFlowWork* base = BaseRequest(baseID);
    // The draft does not exist yet, so the resend is judged by the base request here;
    // IsResendDraft asks the draft in the later steps.
    const bool resend = base && ArgumentValue(params, "ReSend").GetInt() != 0 && IsSet(base, "SentBack");
    // Outside a resend the base's route is not used when composing starts from a personal draft or
    // the root switches reuse off. The base has still been checked by then, and its id is still
    // stored as "BaseWID" at the end.
    if (base && !resend && (draftID != 0 || IsSet(GetRoot(), "NotReuseRoute")))
        base = nullptr;

    // From here on the earlier draft is gone, so a check that should leave it intact belongs
    // above. The root and the work are fetched only after the clearing, since pointers taken
    // before it could belong to the old draft.
    ClearWorkDraft();
    HTarget* root = GetWorkDraftRoot();
    HTarget* work = GetEditingWork();
    // A form with "Files" takes the uploads as files of the request itself. Otherwise "FileItem"
    // is set, and WorkModify reads it to leave such uploads alone.
    if (!form->GetProperty("Files")->IsEmpty())
        AddUploadedFiles(work, uploads);
    else
        work->SetProperty("FileItem", GetTrueValue());
    TakeFormItems(work, form, params, draftID, uploads);
    // These two values make the draft a resend: IsResendDraft looks at "SentBack", and
    // WorkRouteAll finds the waiting request through "WID".
    if (resend) {
        work->SetProperty("SentBack", *base->GetProperty("SentBack"));
        work->SetProperty("WID", IdValue(baseID));
    }
    BuildRoute(work, form, base, resend, ArgumentValue(params, "Omission").GetString());
    work->SetProperty("Name", *form->GetProperty("Name"));
    work->SetProperty("UID", IdValue(userID));
    work->SetProperty("User", LoginUserName() ? LoginUserName() : "");
    work->SetProperty("Subject", ArgumentValue(params, "Subject"));
    work->SetProperty("FID", IdValue(form->GetID()));
    root->SetProperty("BaseWID", IdValue(baseID));
    root->SetProperty("wDID", IdValue(draftID));
}

void WorkModify(const HProperties& params, HWorkFlowUploads uploads, bool checkRequired)
{
    RequireWorkFlowLogin();
    HTarget* work = GetEditingWork();
    // GetForm is used instead of GetComposingForm, so a form marked deleted in the meantime does
    // not stop the input from being taken over here.
    HObject* form = GetForm(work->GetProperty("FID")->GetDWord());
    if (checkRequired)
        RequireSubject(form, ArgumentValue(params, "Subject"));
    if (work->GetProperty("FileItem")->IsEmpty())
        AddUploadedFiles(work, uploads);
    // The submitted values must be in the items before the calculations run, or the results would
    // be those of the previous input.
    SetRequestItemValues(work, checkRequired, params, uploads);
    if (InterfaceOf<HCollection>(form->GetObject("Items")))
        ComputeCalculations(form->GetObject("Items"), work->GetObject("Items"));
    const HValue& subject = ArgumentValue(params, "Subject");
    // A missing subject is stored as the empty string, so it replaces the earlier subject and does
    // not leave it standing.
    work->SetProperty("Subject", subject.IsEmpty() ? HValue().SetString("") : subject);
    work->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

void WorkRouteAll(const HProperties& params, bool checkDecision)
{
    RequireWorkFlowLogin();
    HTarget* work = GetEditingWork();
    const bool resend = IsResendDraft(params, work);
    // The check comes before the loop, so a request that no longer waits for its applicant is
    // refused before any step is changed.
    if (resend)
        RequireResendable(work->GetProperty("WID")->GetDWord());
    const char* label = ArgumentValue(params, "Omission").GetString();
    for (HObject* step : ListedObjects(work, "Titles")) {
        // The name uses the id of the draft's step, not of the form's step: step 12 reads every
        // "In12". A step without such values keeps its handlers, because SetStepMembers does
        // nothing for an empty list.
        const std::vector<uint32_t> ids = ChosenIDs(params, "In" + std::to_string(step->GetID()));
        SetStepMembers(step->GetID(), ids, label, !resend, checkDecision, resend);
    }
}

uint32_t SetStepMembers(uint32_t stepID, const std::vector<uint32_t>& given, const char* label, bool clear,
                        bool checkDecision, bool resend)
{
    RequireWorkFlowLogin();
    if (given.empty())
        return 0;
    auto* steps = InterfaceOf<HCollection>(GetEditingWork()->GetObject("Titles"));
    HObject* step = steps && stepID != 0 ? steps->GetByID(stepID) : nullptr;
    if (!step || (!resend && IsSet(step, "ForceUseDefault")))
        return 0;
    const bool omitted = std::find(given.begin(), given.end(), 0u) != given.end();
    if (omitted && checkDecision && IsSet(step, "Decision"))
        HTHROW(HWorkFlowException, kOmittedDecision);
    // One 0 anywhere in the list outweighs the users beside it: 4, 0, 9 becomes just 0.
    const std::vector<uint32_t> ids = omitted ? std::vector<uint32_t>{0} : given;
    HCollection* members = MembersOf(step);
    // A resend keeps the members chosen again as the same objects, since they carry the "srcMID"
    // link that a newly added member would lack.
    if (clear)
        members->RemoveAll();
    else if (resend)
        RemoveMembersExcept(step, ids);
    // The loop brings the members into the order of the ids. A parallel step holding 3, 5, 8 on a
    // resend with 8, 3, 9 first loses 5; then 8 and 3 move to the end in turn and 9 is added,
    // giving 8, 3, 9. A repeated id ends at its last place: 4, 6, 4 gives 6, 4.
    for (uint32_t id : ids) {
        // The omitted handler stands alone in a step. On a resend RemoveMembersExcept has already
        // taken out everyone else.
        if (id == 0 && !resend)
            members->RemoveAll();
        // A real user takes the place of the omitted handler; the two do not stay side by side.
        if (id != 0)
            if (HObject* omittedMember = FindMemberWithUID(step, 0))
                members->Remove(omittedMember);
        if (HObject* chosen = FindMemberWithUID(step, id)) {
            if (IsSerial(step))
                break;
            members->MoveToTail(chosen->GetID());
            continue;
        }
        // A Serial step may still hold a member that was kept for a later id. With 8, 3 chosen and
        // 3 kept, 3 has to go before 8 is added.
        if (IsSerial(step))
            members->RemoveAll();
        AddMember(step, id, label);
        if (IsSerial(step))
            break;
    }
    return stepID;
}

void RequireSendableRoute(HObject* work)
{
    const std::vector<HObject*> steps = ListedObjects(work, "Titles");
    if (steps.empty())
        HTHROW(HWorkFlowException, kNoSteps);
    for (HObject* step : steps) {
        const std::vector<HObject*> members = ListedObjects(step, "Members");
        if (members.empty())
            HTHROW(HWorkFlowException, kNoHandler);
        for (HObject* member : members) {
            // The handlers are looked up again at this point, so a user removed from the system
            // after being chosen is found before sending.
            const HValue& uid = *member->GetProperty("UID");
            if (uid.IsEmpty() || !IsHandlerID(uid.GetDWord()))
                HTHROW(HWorkFlowException, kNoHandler);
            if (uid.GetDWord() == 0 && IsSet(step, "Decision"))
                HTHROW(HWorkFlowException, kOmittedDecision);
        }
    }
}

void WorkCheck()
{
    RequireWorkFlowLogin();
    RequireSendableRoute(GetEditingWork());
}

HWorkFlowWork* RequireResendable(uint32_t requestID)
{
    HWorkFlowWork* work = GetWork(requestID);
    RequireRequestReadable(work);
    RequireApplicant(work);
    const char* status = work->GetProperty("Status")->GetString();
    // All three conditions are needed: the "SentBack" mark, no cancellation, and the exact,
    // case-sensitive status "WorkSend". The null test has to precede the comparison.
    if (!IsSet(work, "SentBack") || IsSet(work, "Canceled") || !status || std::strcmp(status, "WorkSend") != 0)
        HTHROW(HWorkFlowException, kNotNow);
    return work;
}

bool IsBlankText(std::string_view text)
{
    static constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    if (text.empty())
        return false;
    // The position advances by one byte for a space and by three for an ideographic space, so it
    // stays on a character boundary. A space followed by an ideographic space goes 0, 1, 4 and is
    // blank. A cut-off sequence at the end does not compare equal and counts as text.
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ')
            ++i;
        else if (text.substr(i, kIdeographicSpace.size()) == kIdeographicSpace)
            i += kIdeographicSpace.size();
        else
            return false;
    }
    return true;
}
