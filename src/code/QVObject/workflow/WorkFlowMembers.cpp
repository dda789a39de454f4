// Adding and replacing handlers of a sent request (see WorkFlowMembers.h).
// Every check runs before the first write, so a refused change leaves the
// request as it was.
#include "QVObject/workflow/WorkFlowMembers.h"

#include <string>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kAlreadyMember = 16303;
constexpr int kNotAllowed = 16308;
constexpr int kNotNow = 16319;
constexpr int kNoRouteChange = 16321;
constexpr int kStepTaken = 16328;

uint32_t UIDOf(HObject* object)
{
    return object->GetProperty("UID")->GetDWord();
}

const char* NameOf(HObject* user)
{
    const char* name = user->GetProperty("Name")->GetString();
    return name ? name : "";
}

// The request whose route the logged-in user may change now.
HWorkFlowWork* ChangeableWork(uint32_t requestID)
{
    const uint32_t userID = RequireWorkFlowLogin();
    HWorkFlowWork* work = GetWork(requestID);
    if (!IsRouteChangeAllowed())
        HTHROW(HWorkFlowException, kNoRouteChange);
    RequireRequestReadable(work);
    if (UIDOf(work) != userID && !IsRequestManager(work))
        HTHROW(HWorkFlowException, kNotAllowed);
    // A new handler may read the request: a change of access rights.
    RequireWorkFlowFormPost();
    const char* status = work->GetProperty("Status")->GetString();
    const std::string text = status ? status : "";
    if (work->GetProperty("Canceled")->GetInt() != 0 || (text != "WorkSend" && text != "WorkDecision"))
        HTHROW(HWorkFlowException, kNotNow);
    return work;
}

HObject* SystemUserOrThrow(uint32_t userID)
{
    HObject* user = FindRegisteredUser(userID);
    if (!user)
        HTHROW(HServerException, kNotFound);
    return user;
}

HCollection* MembersOf(HObject* step)
{
    return InterfaceOf<HCollection>(GetChildObject(step, "Members", IFACE_COLLECTION, "List"));
}

template <typename Visit>
void ForEachMember(HCollection* members, Visit visit)
{
    std::vector<HTarget*> all;
    for (HIterator* each = members->GetIterator(); each->HasNext();)
        if (auto* member = InterfaceOf<HTarget>(each->GetNext()))
            all.push_back(member);
    for (HTarget* member : all)
        visit(member);
}

// The user's change entries that wait for his acknowledgement are taken as
// acknowledged: he is a handler of the step again.
void AcknowledgeChanges(HCollection* members, uint32_t userID)
{
    ForEachMember(members, [&](HTarget* member) {
        auto* histories = InterfaceOf<HCollection>(member->GetObject("Histories"));
        if (!histories || UIDOf(member) == 0)
            return;
        for (HIterator* each = histories->GetIterator(); each->HasNext();) {
            HObject* entry = each->GetNext();
            if (entry && UIDOf(entry) == userID && entry->GetProperty("Confirm")->GetInt() == 0)
                entry->SetProperty("Confirm", 1);
        }
    });
}

void RefuseSecondMembership(HCollection* members, uint32_t userID, HObject* except)
{
    ForEachMember(members, [&](HTarget* member) {
        if (member != except && UIDOf(member) != 0 && UIDOf(member) == userID)
            HTHROW(HWorkFlowException, kAlreadyMember);
    });
}

// The change entry on the member, also listed in the request's
// "ChangedMembers" under the request time.
HTarget* AddChangeEntry(HObject* work, HObject* step, HTarget* member, HObject* newUser, const HValue& comment)
{
    auto* histories = InterfaceOf<HCollection>(GetChildObject(member, "Histories", IFACE_COLLECTION, "List"));
    auto* entry = InterfaceOf<HTarget>(CreateObjectByClassName("Object", member));
    if (!entry || !histories->AddTail(entry))
        HTHROW(HServerException, 502);
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    entry->SetProperty("NewUser", NameOf(newUser));
    entry->SetProperty("NewUID", newUser->GetID());
    entry->SetProperty("ChangeTS", HValue().SetTimeStamp(now));
    entry->SetProperty("ChangeName", LoginUserName() ? LoginUserName() : "");
    entry->SetProperty("ChangeUID", LoginUserID());
    entry->SetProperty("TitleID", step->GetID());
    entry->SetProperty("MemberID", member->GetID());
    entry->SetProperty("Comment", comment);
    auto* changes = InterfaceOf<HMap>(
        GetRelationObject(work, "ChangedMembers", RELATION_MAP, "AllChangedMembers", "TimeStampRelation"));
    if (!changes || !changes->Add(HValue().SetTimeStamp(now), entry))
        HTHROW(HServerException, 502);
    return entry;
}

} // namespace

HObject* FindRegisteredUser(uint32_t userID)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && userID != 0 ? users->GetByID(userID) : nullptr;
}

const char* LoginUserName()
{
    HObject* user = FindRegisteredUser(LoginUserID());
    return user ? NameOf(user) : nullptr;
}

void AddWorkMember(uint32_t requestID, uint32_t stepID, uint32_t userID, const HValue& comment)
{
    HWorkFlowWork* work = ChangeableWork(requestID);
    HObject* titles = GetTitles(work, nullptr);
    HObject* step = GetItemByID(titles, stepID, 0);
    HObject* user = SystemUserOrThrow(userID);
    // A step behind the current one that was skipped (its omitted handler
    // passed it) has no "Result" and takes the added handler.
    if (!step->GetProperty("Result")->IsEmpty())
        HTHROW(HWorkFlowException, kStepTaken);
    if (auto* existing = InterfaceOf<HCollection>(step->GetObject("Members")))
        RefuseSecondMembership(existing, userID, nullptr);

    HCollection* members = MembersOf(step);
    AcknowledgeChanges(members, userID);
    ForEachMember(members, [&](HTarget* member) {
        if (UIDOf(member) == 0)
            members->Remove(member);
    });
    auto* added = InterfaceOf<HTarget>(CreateObjectByClassName("Object", step));
    if (!added || !members->AddTail(added))
        HTHROW(HServerException, 502);
    added->SetProperty("UID", userID);
    added->SetProperty("User", NameOf(user));
    AddChangeEntry(work, step, added, user, comment);
    UpdateReceivers(work);
}

void ChangeWorkMember(uint32_t requestID, uint32_t stepID, uint32_t memberID, uint32_t newUserID,
                      const HValue& comment)
{
    HWorkFlowWork* work = ChangeableWork(requestID);
    HObject* step = GetItemByID(GetTitles(work, nullptr), stepID, 0);
    auto* member = InterfaceOf<HTarget>(GetItemByID(step->GetObject("Members"), memberID, 0));
    HObject* user = SystemUserOrThrow(newUserID);
    if (!member)
        HTHROW(HServerException, kNotFound);
    if (UIDOf(member) == newUserID)
        return;
    if (UIDOf(member) == 0 || !member->GetProperty("Result")->IsEmpty())
        HTHROW(HWorkFlowException, kStepTaken);
    HCollection* members = MembersOf(step);
    RefuseSecondMembership(members, newUserID, member);

    AcknowledgeChanges(members, newUserID);
    HTarget* entry = AddChangeEntry(work, step, member, user, comment);
    entry->SetProperty("UID", UIDOf(member));
    entry->SetProperty("User", member->GetProperty("User")->GetString() ? member->GetProperty("User")->GetString()
                                                                          : "");
    member->SetProperty("UID", newUserID);
    member->SetProperty("User", NameOf(user));
    if (step->GetProperty("Decision")->GetInt() != 0) {
        work->SetProperty("DecisionUser", NameOf(user));
        work->SetProperty("LastUser", NameOf(user));
    }
    UpdateReceivers(work);
}
