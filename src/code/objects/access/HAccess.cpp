// Access rights (see HAccess.h). The request's user and the system's "Users"
// and "Groups" collections come from the general system object.
#include "objects/access/HAccess.h"

#include <initializer_list>

#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Decides whether a user lacks an access level and offers the answers as properties. IsDenied goes
// from the widest entry to the narrowest: All, then Guest for a visitor who is not logged in,
// otherwise User, and last, through EntriesReach, the user's own entry and those of the user's
// groups. A user or collection that cannot be found gives no rights.
HCollection* SystemCollection(const char* name)
{
    return InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(name));
}

HCollection* Relation(HObject* object, const char* name)
{
    HTarget* target = InterfaceOf<HTarget>(object);
    return target ? InterfaceOf<HCollection>(target->GetRelation(name, RELATION_MUTUAL_LIST, nullptr)) : nullptr;
}

} // namespace

const HValue* HAccess::GetProperty(const char* name)
{
    struct Condition {
        const char* name;
        int32_t level;
    };
    static const Condition kConditions[] = {
        {"Deny", kFull}, {"DenyRead", kRead}, {"DenyWrite", kWrite}, {"DenyCreate", kCreate}, {"DenyFull", kFull},
    };
    // The 0 passed as user id makes IsDenied judge the request's own user.
    for (const Condition& condition : kConditions)
        if (StrICmp(name, condition.name) == 0)
            return IsDenied(condition.level, 0) ? &GetTrueValue() : &HValue::GetNullValue();
    if (StrICmp(name, "LoginDeny") == 0)
        return IsLoginDenied() ? &GetTrueValue() : &HValue::GetNullValue();
    if (StrICmp(name, "IsValid") == 0)
        return IsValid() ? &GetTrueValue() : &HValue::GetNullValue();
    return HRecord::GetProperty(name);
}

HObject* HAccess::GetObject(const char* name)
{
    return StrICmp(name, "IDs") == 0 ? &m_ids : HRecord::GetObject(name);
}

// One sufficient entry is enough: a low level of the user's own does not take away what a group
// grants.
bool HAccess::EntriesReach(HObject* user, int32_t level)
{
    if (EntryLevel(user->GetID()) >= level)
        return true;
    HCollection* groups = Relation(user, "Groups");
    if (!groups)
        return false;
    for (HIterator* iterator = groups->GetIterator(); iterator->HasNext();)
        if (EntryLevel(iterator->GetNext()->GetID()) >= level)
            return true;
    return false;
}

int HAccess::IsDenied(int32_t level, uint32_t userID)
{
    if (Level("All") >= level)
        return 0;
    HGeneralSystem* system = GetGeneralSystem();
    // For a visitor the Guest level is final. A given user id skips this branch, even when nobody
    // is logged in.
    if (userID == 0 && !system->IsLoggedIn())
        return Level("Guest") < level;
    if (Level("User") >= level)
        return 0;
    HObject* user = nullptr;
    if (userID == 0) {
        user = system->GetLoginUser();
    } else if (HCollection* users = SystemCollection("Users")) {
        user = users->GetByID(userID);
    }
    // An unknown id, or a missing "Users" collection, leaves user null and so denies.
    return !user || !EntriesReach(user, level);
}

// Only the user's own and group entries count here: a full level under All or User does not permit
// the login.
bool HAccess::IsLoginDenied()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    return !user || !EntriesReach(user, kFull);
}

int HAccess::IsValid()
{
    // A negative value means not yet computed. The answer is then kept, so later changes of the
    // entries show only once m_validity is negative again.
    if (m_validity < 0)
        m_validity = ComputeValidity() ? 1 : 0;
    return m_validity;
}

bool HAccess::ComputeValidity()
{
    // Any level for All or Guest is enough by itself, while one for User counts only when at least
    // one user exists.
    if (Level("All") != 0 || Level("Guest") != 0)
        return true;
    HCollection* users = SystemCollection("Users");
    HCollection* groups = SystemCollection("Groups");
    if (!users || !groups || users->IsEmpty())
        return false;
    if (Level("User") != 0)
        return true;
    for (ValueList::Position position = GetValueList().GetHeadPosition(); position; position = position->pNext) {
        // The entry's number is tried first as a user id, then as a group id. A group counts only
        // when it has members, and the entry's level is not looked at.
        uint32_t id = ValueList::ItemAt(position)->GetNumber();
        if (users->ContainsID(id))
            return true;
        HCollection* members = Relation(groups->GetByID(id), "Users");
        if (members && !members->IsEmpty())
            return true;
    }
    return false;
}
