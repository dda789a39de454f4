// Route templates (see WorkFlowRouteTemplates.h). Every placement reads the
// route once into a list of (id, rule, decision) and then moves the step by
// the list's counts, so no walk direction is left set on the stored list.
#include "QVObject/workflow/WorkFlowRouteTemplates.h"

#include <algorithm>
#include <cstring>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Edits the ordered steps in a form's "Titles" and, apart from them, the draft that the step page
// fills in. The functions that change a route fetch the form through GetManagedForm, check their
// input, write the step and finish with RenewForm. AddTitle and MoveTitle judge positions on a
// ReadSteps snapshot, so that approval steps come first, then the decision step, then the Confirm
// steps. ParseDefaultUsers yields the rule, user ids and flag that AddTitle and ModifyTitle take.
// The draft setters leave the form alone and do nothing when FindTitleDraft returns null.
constexpr int kNotFound = 501;
constexpr int kMissingValue = 10204;
constexpr int kSecondDecision = 16322;
constexpr int kOmittedDecision = 16306;
// These are the numbers stored in "ParallelType". ParseDefaultUsers stores 2 for "Group"; 3 passes
// RequireRule but has no word in that table.
constexpr int32_t kSerial = 0;
constexpr int32_t kParallel = 1;
constexpr int32_t kConfirm = 4;

// One route step as it was when read; type is the stored "ParallelType". A snapshot does not
// follow later moves, so code that needs the new order must read again.
struct Step {
    uint32_t id;
    int32_t type;
    bool decision;
};

std::vector<Step> ReadSteps(HCollection* titles)
{
    // The values are copied out of the list, so callers such as ReorderTitles can loop over the
    // result while they move steps in the collection.
    std::vector<Step> steps;
    for (HIterator* each = titles->GetIterator(); each->HasNext();)
        if (HObject* step = each->GetNext())
            steps.push_back({step->GetID(), step->GetProperty("ParallelType")->GetInt(),
                             step->GetProperty("Decision")->GetInt() != 0});
    return steps;
}

bool AnyDecision(const std::vector<Step>& steps)
{
    return std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.decision; });
}

HCollection* FormTitles(HObject* form, bool create)
{
    // Only AddTitle passes create; the other callers get 501 for a form without "Titles" instead
    // of working on a new list.
    auto* titles = InterfaceOf<HCollection>(create ? GetTitles(form, "List") : form->GetObject("Titles"));
    if (!titles)
        HTHROW(HServerException, kNotFound);
    return titles;
}

void RequireRule(int32_t parallelType)
{
    if (parallelType < 0 || parallelType > 4)
        HTHROW(HServerException, kMissingValue);
}

// The root's step name at the index; 10204 when there is none.
HValue StepName(int32_t nameIndex)
{
    auto* names = InterfaceOf<HVector>(GetTitleNames());
    const HValue name = *names->GetAt(nameIndex);
    // The text is checked as well as IsEmpty, because a value can be set and still hold no
    // characters.
    const char* text = name.GetString();
    if (name.IsEmpty() || !text || !*text)
        HTHROW(HServerException, kMissingValue);
    return name;
}

// The default handlers: users that exist (0: omitted), each once, only the
// first for a Serial step.
void SetMembers(HObject* step, int32_t parallelType, const std::vector<int32_t>& userIDs)
{
    auto* members = InterfaceOf<HCollection>(GetChildObject(step, "Members", IFACE_COLLECTION, "List"));
    // The old handlers go first, so the call replaces the list; with no user ids the step ends up
    // without default handlers.
    members->RemoveAll();
    std::vector<int32_t> taken;
    // A Serial step looks at index 0 only. If that user does not exist, the second id is not tried
    // and the step gets no member.
    for (size_t i = 0; i < userIDs.size() && (parallelType != kSerial || i == 0); ++i) {
        const int32_t id = userIDs[i];
        // Id 0 skips the existence check because it stands for the omitted handler. For a Parallel
        // step, 5, 5, 0, 9 with no user 9 gives the members 5 and 0.
        if ((id != 0 && !SystemCollectionHolds("Users", static_cast<uint32_t>(id))) ||
            std::find(taken.begin(), taken.end(), id) != taken.end())
            continue;
        taken.push_back(id);
        HPersist* member = CreateObjectByClassName("Object", step);
        if (!members->AddTail(member))
            HTHROW(HServerException, 502);
        member->SetProperty("Default", HValue().SetInt(id));
    }
}

// Places to move a new step toward the front, counted from the route's end.
int32_t PlacesFromEnd(const std::vector<Step>& steps, const char* kind)
{
    int32_t places = 0;
    const bool decision = StrICmp(kind, "Decision") == 0;
    // A Confirm step belongs at the very end, where AddTail has already put it.
    if (!decision && StrICmp(kind, "Confirm") == 0)
        return 0;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (decision) {
            // A new decision step passes the trailing Confirm steps and stops at the first step
            // from the end with a rule from 0 to 3. For Serial, Confirm, Confirm the result is 2,
            // which places it right after the Serial step.
            if (step->type < kConfirm && step->type >= 0)
                break;
            ++places;
            continue;
        }
        // An approval step also passes the decision step, and the count ends there. For Serial,
        // decision, Confirm, Confirm it is 2 + 1 = 3, which puts the new step between the Serial
        // step and the decision step. This test must come before the rule test, since a Serial
        // decision step would otherwise stop the walk one place too early.
        if (step->decision)
            return places + 1;
        if (step->type >= 0 && step->type <= 3)
            break;
        ++places;
    }
    return places;
}

void Erase(std::vector<uint32_t>& ids, uint32_t id)
{
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

void Keep(std::vector<uint32_t>& ids, uint32_t id)
{
    // A step the caller left out is appended, and one already listed keeps the caller's position.
    if (std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
}

// The editing draft's "Title", or null when the request has no draft object.
HTarget* FindTitleDraft()
{
    // The draft object is tested first because GetTitleDraft creates the "Title" child; clearing
    // or setting a draft must not bring one into being.
    return GetGeneralSystem()->GetDraftObject(false) ? GetTitleDraft() : nullptr;
}

HVector* DraftDefaults(HObject* draft)
{
    return InterfaceOf<HVector>(GetChildObject(draft, "Defaults", IFACE_VECTOR, "Items"));
}

} // namespace

uint32_t AddTitle(uint32_t formID, const char* kind, int32_t nameIndex, int32_t parallelType,
                  const std::vector<int32_t>& userIDs, int32_t forceUseDefault)
{
    RequireWorkFlowLogin();
    RequireRule(parallelType);
    HTarget* form = GetManagedForm(formID);
    HCollection* titles = FormTitles(form, true);
    const bool decision = StrICmp(kind, "Decision") == 0;
    const std::vector<Step> steps = ReadSteps(titles);
    // A route holds one decision step at most, so a second is refused before anything is created.
    if (decision && AnyDecision(steps))
        HTHROW(HWorkFlowException, kSecondDecision);
    // StepName throws for an empty name, so it runs before the step is created; later, a refusal
    // would leave a nameless step in the route.
    const HValue name = StepName(nameIndex);
    const int32_t places = PlacesFromEnd(steps, kind);
    HPersist* step = CreateObjectByClassName("Object", form);
    if (!titles->AddTail(step))
        HTHROW(HServerException, 502);
    // The step was appended at the end and places was counted from the end of the route without
    // it, so that many single moves bring it to its position.
    for (int32_t i = 0; i < places; ++i)
        titles->MoveUp(step->GetID());
    if (decision)
        step->SetProperty("Decision", HValue().SetInt(1));
    step->SetProperty("Name", name);
    step->SetProperty("ParallelType", HValue().SetInt(parallelType));
    SetMembers(step, parallelType, userIDs);
    step->SetProperty("ForceUseDefault", HValue().SetInt(forceUseDefault));
    RenewForm(form);
    return step->GetID();
}

void ModifyTitle(uint32_t formID, uint32_t titleID, int32_t nameIndex, int32_t parallelType,
                 const std::vector<int32_t>& userIDs, int32_t forceUseDefault)
{
    RequireWorkFlowLogin();
    RequireRule(parallelType);
    HTarget* form = GetManagedForm(formID);
    HObject* step = FormTitles(form, false)->GetByID(titleID);
    if (!step)
        HTHROW(HServerException, kNotFound);
    // The name is resolved before the first SetProperty, so a bad index leaves the step as it was.
    const HValue name = StepName(nameIndex);
    step->SetProperty("Name", name);
    step->SetProperty("ParallelType", HValue().SetInt(parallelType));
    // ReorderTitles takes only a Serial step with the flag as the decision step, so the flag is
    // cleared with any other rule.
    if (parallelType != kSerial)
        step->SetProperty("Decision", HValue().SetInt(0));
    SetMembers(step, parallelType, userIDs);
    step->SetProperty("ForceUseDefault", HValue().SetInt(forceUseDefault));
    RenewForm(form);
}

uint32_t DeleteTitle(uint32_t formID, uint32_t titleID)
{
    HTarget* form = GetManagedForm(formID);
    FormTitles(form, false)->RemoveByID(titleID);
    RenewForm(form);
    return titleID;
}

bool MoveTitle(bool up, uint32_t formID, uint32_t titleID)
{
    HTarget* form = GetManagedForm(formID);
    HCollection* titles = FormTitles(form, false);
    const std::vector<Step> steps = ReadSteps(titles);
    const auto found = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.id == titleID; });
    // The decision step itself cannot be moved; the other steps are arranged around it.
    if (found == steps.end() || found->decision)
        return false;
    const auto index = static_cast<size_t>(found - steps.begin());
    if (up) {
        // A Confirm step may pass only another Confirm step on the way up. In Serial, decision,
        // Confirm A, Confirm B, B can move up but A cannot.
        if (index == 0 || (found->type == kConfirm && steps[index - 1].type != kConfirm))
            return false;
    } else {
        // Nothing moves down past the decision step, and an approval step does not move down past
        // a Confirm step. The size test comes first, so that index + 1 is not read beyond the last
        // step.
        if (index + 1 >= steps.size() || steps[index + 1].decision ||
            (found->type != kConfirm && steps[index + 1].type == kConfirm))
            return false;
    }
    if (!(up ? titles->MoveUp(titleID) : titles->MoveDown(titleID)))
        return false;
    RenewForm(form);
    return true;
}

bool ReorderTitles(std::vector<uint32_t> beforeIDs, uint32_t decisionID, std::vector<uint32_t> afterIDs,
                   uint32_t formID)
{
    HTarget* form = GetManagedForm(formID);
    HCollection* titles = FormTitles(form, false);
    for (const Step& step : ReadSteps(titles)) {
        // The stored flag overrides the caller: the flagged Serial step becomes decisionID and
        // leaves both lists, so it appears once in the order.
        if (step.type == kSerial && step.decision) {
            decisionID = step.id;
            Erase(beforeIDs, step.id);
            Erase(afterIDs, step.id);
        } else if (step.type == kSerial || step.type == kParallel) {
            Keep(beforeIDs, step.id);
            Erase(afterIDs, step.id);
        } else if (step.type == kConfirm) {
            Erase(beforeIDs, step.id);
            Keep(afterIDs, step.id);
        }
    }
    std::vector<uint32_t> order = beforeIDs;
    if (decisionID != 0)
        order.push_back(decisionID);
    order.insert(order.end(), afterIDs.begin(), afterIDs.end());
    // Moving each id to the tail in turn leaves the steps in exactly this order: with 1, 2 before,
    // decision 3 and 4 after, the route ends 1, 2, 3, 4. Ids that are not in the route are
    // skipped.
    for (uint32_t id : order)
        if (titles->ContainsID(id))
            titles->MoveToTail(id);
    RenewForm(form);
    return true;
}

bool HasDecision(HObject* titles)
{
    auto* collection = InterfaceOf<HCollection>(titles);
    if (!collection)
        return false;
    return AnyDecision(ReadSteps(collection));
}

bool IsDecisionTitle(uint32_t formID, uint32_t titleID)
{
    RequireWorkFlowLogin();
    const std::vector<Step> steps = ReadSteps(FormTitles(GetForm(formID), false));
    // Only the first flagged step counts, so a later one with the flag answers false.
    const auto first = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.decision; });
    return first != steps.end() && first->id == titleID;
}

bool ParseDefaultUsers(const HProperties& args, int32_t& parallelType, std::vector<int32_t>& userIDs,
                       int32_t& forceUseDefault)
{
    // The outputs are reset before "Type" is looked at, so a false result leaves rule 0, no users
    // and flag 0.
    parallelType = 0;
    forceUseDefault = 0;
    userIDs.clear();
    static constexpr std::pair<const char*, int32_t> kRules[] = {
        {"Serial", 0}, {"Parallel", 1}, {"Group", 2}, {"Confirm", 4}};
    const HProperty* type = args.Find("Type");
    const char* word = type ? type->GetValue().GetString() : "";
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules),
                                   [&](const auto& r) { return StrICmp(word, r.first) == 0; });
    if (rule == std::end(kRules))
        return false;
    parallelType = rule->second;
    if (parallelType == kSerial) {
        const HProperty* user = args.Find("DefUser");
        if (user && user->GetValue().GetTag() == HValue::kInteger)
            userIDs.push_back(user->GetValue().GetInt());
    } else {
        // For the other rules the user ids are the names of the arguments, and their values are
        // not read. Names that are not whole numbers, such as "Type", are passed over.
        for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
            const char* name = HProperties::ItemAt(position)->GetName().GetText();
            // Adding the comparison skips one leading minus sign for the digit test, while strtol
            // below reads the name with its sign: "-12" gives -12, and "12a" is ignored.
            const char* digits = name + (name[0] == '-');
            const size_t count = std::strspn(digits, "0123456789");
            // Nine digits reach 999999999 at most, which fits int32_t, so the conversion cannot
            // overflow.
            if (count > 0 && count <= 9 && digits[count] == '\0')
                userIDs.push_back(static_cast<int32_t>(std::strtol(name, nullptr, 10)));
        }
    }
    // The flag is read only when there is a real default to force; with no users, or the single id
    // 0, it stays 0.
    if (!userIDs.empty() && !(userIDs.size() == 1 && userIDs[0] == 0)) {
        const HProperty* force = args.Find("ForceUseDefault");
        forceUseDefault = force ? force->GetValue().GetInt() : 0;
    }
    return true;
}

std::string GetTitleDefUsers(uint32_t formID, uint32_t titleID, bool shorten, bool parenthesise)
{
    RequireWorkFlowLogin();
    HObject* step = FormTitles(GetForm(formID), false)->GetByID(titleID);
    auto* members = InterfaceOf<HCollection>(step ? step->GetObject("Members") : nullptr);
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    std::string text;
    int names = 0;
    for (HIterator* each = members ? members->GetIterator() : nullptr; each && each->HasNext();) {
        HObject* member = each->GetNext();
        const uint32_t id = member ? member->GetProperty("Default")->GetDWord() : 0;
        // One omitted member decides the whole answer, even when names have already been
        // collected.
        if (member && id == 0)
            return parenthesise ? "（省略）" : "省略";
        HObject* user = users && id != 0 ? users->GetByID(id) : nullptr;
        if (!user)
            continue;
        // The dots are added only when a fourth existing user turns up: three users give three
        // plain names. Users that no longer exist are not counted.
        if (shorten && names == 3)
            return text + "...";
        if (!text.empty())
            text += "、";
        text += user->GetProperty("Name")->GetString();
        ++names;
    }
    return text;
}

HTarget* GetTitleDraftOf(HObject* draftRoot)
{
    return InterfaceOf<HTarget>(GetChildObject(draftRoot, "Title", IFACE_TARGET, "Object"));
}

HTarget* GetTitleDraft()
{
    return GetTitleDraftOf(GetWorkDraftRoot());
}

void ClearTitleDraft()
{
    HTarget* draft = FindTitleDraft();
    if (!draft)
        return;
    draft->RemoveProperty("Name");
    // The draft keeps the rule as a word, unlike a form's step, which stores its number.
    draft->SetProperty("ParallelType", "Serial");
    DraftDefaults(draft)->RemoveAll();
}

void SetTitleDraft(const char* type, const char* titleName, bool hasNameIndex, const HValue& nameIndex,
                   const std::vector<int32_t>& userIDs, int32_t forceUseDefault)
{
    // Clearing first keeps values of a previously edited step out of the draft; with an empty type
    // the "Serial" set there stays.
    ClearTitleDraft();
    HTarget* draft = FindTitleDraft();
    if (!draft)
        return;
    if (!IsEmptyText(type))
        draft->SetProperty("ParallelType", type);
    if (!IsEmptyText(titleName))
        draft->SetProperty("Name", titleName);
    HVector* defaults = DraftDefaults(draft);
    const bool serial = StrICmp(type, "Serial") == 0;
    for (size_t i = 0; i < userIDs.size() && (!serial || i == 0); ++i)
        defaults->Add(HValue().SetInt(userIDs[i]));
    draft->SetProperty("ForceUseDefault", HValue().SetInt(forceUseDefault));
    // This runs after titleName is written, so a given index wins: with hasNameIndex the name at
    // that index replaces it, without it the name is removed again.
    if (!nameIndex.IsEmpty())
        SetTitleDraftName(hasNameIndex, nameIndex.GetInt());
}

void SetTitleDraftName(bool set, int32_t nameIndex)
{
    HTarget* draft = FindTitleDraft();
    if (!draft)
        return;
    if (set)
        draft->SetProperty("Name", *InterfaceOf<HVector>(GetTitleNames())->GetAt(nameIndex));
    else
        draft->RemoveProperty("Name");
}

void SetTitleDraftDefUser(bool set, const char* kind, int32_t userID)
{
    // The refusal comes before the draft is looked up, so it is raised even without a draft and
    // the stored defaults stay untouched.
    if (set && StrICmp(kind, "Decision") == 0 && userID == 0)
        HTHROW(HWorkFlowException, kOmittedDecision);
    HTarget* draft = FindTitleDraft();
    if (!draft)
        return;
    HVector* defaults = DraftDefaults(draft);
    // The draft then holds this one handler, or none when set is false.
    defaults->RemoveAll();
    if (set)
        defaults->Add(HValue().SetInt(userID));
}
