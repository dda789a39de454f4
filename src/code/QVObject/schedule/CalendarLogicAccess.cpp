// Schedule and facility access rights (see CalendarLogicAccess.h).
#include "QVObject/schedule/CalendarLogicAccess.h"

#include <algorithm>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/process/HException.h"
#include "objects/access/HAccess.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotAdministrator = 10104;
constexpr int kNoReadRight = 14301;
constexpr int kNoEntryRight = 14302;
constexpr int kNoChangeRight = 14303;
constexpr int kNoDeleteRight = 14304;
constexpr int kNoAddRight = 14305;
constexpr int kNoRemoveRight = 14306;
constexpr int kNoCommentDeleteRight = 14322;

} // namespace

namespace {

bool IsUser(uint32_t id)
{
    // Id 0 stands for nobody and is answered without a lookup.
    return id != 0 && SystemCollectionHolds("Users", id);
}

bool IsKnownMember(uint32_t id)
{
    return IsUser(id) || SystemCollectionHolds("Groups", id) || SystemCollectionHolds("Facilities", id);
}

bool Contains(const HIdList& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Keeps the order of ids. Called both ways round it splits an edit: with {1, 2} stored and {2, 3}
// wanted, Without(wanted, stored) gives the added {3} and Without(stored, wanted) the removed {1}.
HIdList Without(const HIdList& ids, const HIdList& taken)
{
    HIdList rest;
    for (uint32_t id : ids) {
        if (!Contains(taken, id))
            rest.push_back(id);
    }
    return rest;
}

HIdList Joined(HIdList first, const HIdList& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// One list for both kinds, so that an allDenied check counts users and facilities together: a
// single facility that allows the change is enough, even if every user refuses.
HIdList MemberIds(HObject* event)
{
    return Joined(GetEventUserIds(event), GetEventFacilityIds(event));
}

uint32_t ActingUser(uint32_t user)
{
    return user != 0 ? user : LoginUserID();
}

// Access is open by default: an id without a calendar entry, or whose entry has no "Access",
// denies nobody. The lookup makes no entry, so a check leaves the store as it was.
bool IsDeniedTo(uint32_t id, int level, uint32_t acting)
{
    HObject* entry = FindCalendarUserEntry(id);
    HAccess* access = entry ? dynamic_cast<HAccess*>(entry->GetObject("Access")) : nullptr;
    // HAccess reads 0 as the request's own user, which is the guest then.
    return access && access->IsDenied(level, acting);
}

bool IsPrivate(HObject* event)
{
    const HValue& flag = *event->GetProperty("Private");
    return !flag.IsEmpty() && flag.GetInt() != 0;
}

bool IsCreator(HObject* event, uint32_t user)
{
    // Without the test for 0 a guest would pass as the creator of an event whose "UID" is 0.
    return user != 0 && event->GetProperty("UID")->GetDWord() == user;
}

bool IsOrphan(HObject* event)
{
    if (IsUser(event->GetProperty("UID")->GetDWord()))
        return false;
    const HIdList users = GetEventUserIds(event);
    // Only existing users count here. A group id left in "Users" does not keep the event from
    // being an orphan, and neither does an empty list.
    return std::none_of(users.begin(), users.end(), IsUser);
}

// Runs the check and answers whether it refused.
template <class Check>
bool Refuses(Check check)
{
    // Only an HQVException becomes the answer; an exception of an unrelated type still reaches the
    // caller.
    try {
        check();
    } catch (const HQVException&) {
        return true;
    }
    return false;
}

} // namespace

void CheckScheduleAdministrator()
{
    RequireLoginUser();
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNotAdministrator);
    RequireFormPost();
}

void CheckScheduleAdministratorOrSelf(uint32_t userId)
{
    // The login requirement is evaluated first, so a guest is refused before userId is compared.
    if (RequireLoginUserID() != userId && !GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNotAdministrator);
    RequireFormPost();
}

HIdList GetEventUserIds(HObject* event)
{
    return GetVectorIds(event->GetObject("Users"));
}

HIdList GetEventFacilityIds(HObject* event)
{
    return GetVectorIds(event->GetObject("Facilities"));
}

void CheckMembersAccess(const HIdList& ids, bool allDenied, int code, int level, uint32_t user, bool record)
{
    const uint32_t acting = ActingUser(user);
    size_t counted = 0;
    HIdList denied;
    for (uint32_t id : ids) {
        if (!IsKnownMember(id))
            continue;
        // The acting user is counted but never denied, so under allDenied being a member is enough
        // to pass. With ids {4, 9}, acting user 4 and 9 refusing, counted is 2 and denied holds
        // one id: allDenied passes, the strict form throws.
        ++counted;
        if (id != acting && IsDeniedTo(id, level, acting))
            denied.push_back(id);
    }
    // The test for an empty list must stay: with no known ids 0 < 0 is false, and an allDenied
    // check would refuse an event without members.
    if (denied.empty() || (allDenied && denied.size() < counted))
        return;
    if (record) {
        for (uint32_t id : denied)
            NoteRequestValue("ErrorUID", id, true);
    }
    HTHROW(HQVException, code);
}

void CheckPrivateAccess(HObject* event, bool orphan, int code, uint32_t user)
{
    if (!IsPrivate(event))
        return;
    const uint32_t acting = ActingUser(user);
    if (IsCreator(event, acting))
        return;
    for (uint32_t id : GetEventUserIds(event)) {
        // A guest acts as 0 and must not match a stored 0 or be looked up in a group.
        if (acting != 0 && (id == acting || GroupHoldsUser(id, acting)))
            return;
    }
    if (orphan && GetGeneralSystem()->IsAdmin() && IsOrphan(event))
        return;
    HTHROW(HQVException, code);
}

void CheckProtectedAccess(HObject* event, int code)
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    if (!root || root->GetProperty("Protected")->GetInt() <= 0)
        return;
    const uint32_t user = LoginUserID();
    // Member groups are not opened here, unlike in CheckPrivateAccess: a user who belongs only
    // through a group is refused.
    if (IsCreator(event, user) || (user != 0 && Contains(GetEventUserIds(event), user)))
        return;
    HTHROW(HQVException, code);
}

void CheckEntryAccess(const HIdList& userIds, const HIdList& facilityIds)
{
    RequireLoginUser();
    // Users come first, and a refusal there throws, so "ErrorUID" then names no facilities.
    CheckMembersAccess(userIds, false, kNoEntryRight, HAccess::kFull, 0, true);
    CheckMembersAccess(facilityIds, false, kNoEntryRight, HAccess::kFull, 0, true);
}

void CheckEventModifyAccess(HObject* event)
{
    RequireLoginUser();
    CheckMembersAccess(MemberIds(event), true, kNoChangeRight, HAccess::kFull, 0, true);
    CheckProtectedAccess(event, kNoChangeRight);
    CheckPrivateAccess(event, false, kNoChangeRight, 0);
}

void CheckMembersChangeAccess(HObject* event, const HIdList& userIds, const HIdList& facilityIds)
{
    // The right to change the event as it stands comes first; after that each added or removed id
    // must allow it on its own, since those checks run without allDenied.
    CheckEventModifyAccess(event);
    const HIdList users = GetEventUserIds(event);
    CheckMembersAccess(Without(userIds, users), false, kNoAddRight, HAccess::kFull, 0, true);
    CheckMembersAccess(Without(users, userIds), false, kNoRemoveRight, HAccess::kFull, 0, true);
    const HIdList facilities = GetEventFacilityIds(event);
    CheckMembersAccess(Without(facilityIds, facilities), false, kNoAddRight, HAccess::kFull, 0, true);
    CheckMembersAccess(Without(facilities, facilityIds), false, kNoRemoveRight, HAccess::kFull, 0, true);
}

// Stricter than changing: one refusing member or facility is enough. The orphan rule is on only
// here, so that an administrator can still remove a private event whose people are gone.
void CheckEventDeleteAccess(HObject* event)
{
    RequireLoginUser();
    CheckMembersAccess(GetEventUserIds(event), false, kNoDeleteRight, HAccess::kFull, 0, true);
    CheckMembersAccess(GetEventFacilityIds(event), false, kNoDeleteRight, HAccess::kFull, 0, true);
    CheckProtectedAccess(event, kNoDeleteRight);
    CheckPrivateAccess(event, true, kNoDeleteRight, 0);
}

void CheckCommentDeleteAccess(HObject* event, HObject* comment)
{
    RequireLoginUser();
    CheckMembersAccess(MemberIds(event), true, kNoCommentDeleteRight, HAccess::kFull, 0, true);
    // Administrators get no exception, and a null comment is refused with the same code as
    // somebody else's.
    if (!comment || comment->GetProperty("UID")->GetDWord() != LoginUserID())
        HTHROW(HQVException, kNoCommentDeleteRight);
    CheckProtectedAccess(event, kNoCommentDeleteRight);
    CheckPrivateAccess(event, false, kNoCommentDeleteRight, 0);
}

// No login is required, and user may be someone other than the logged-in user. With record on, the
// refused ids are noted on the request although the exception ends here.
bool IsCommentDenied(HObject* event, uint32_t user, bool record)
{
    return Refuses([&] {
        CheckMembersAccess(MemberIds(event), true, kNoReadRight, HAccess::kRead, user, record);
        CheckPrivateAccess(event, false, kNoReadRight, user);
    });
}

bool IsModifyDenied(HObject* event)
{
    return Refuses([&] {
        // Record is off, so merely asking leaves no "ErrorUID" on the request.
        CheckMembersAccess(MemberIds(event), true, kNoChangeRight, HAccess::kFull, 0, false);
        CheckPrivateAccess(event, false, kNoChangeRight, 0);
    });
}
