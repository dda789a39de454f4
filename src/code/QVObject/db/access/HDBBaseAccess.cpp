// Access settings of the database application (see HDBBaseAccess.h).
#include "QVObject/db/access/HDBBaseAccess.h"

#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Decides whether a mask of rights is denied by trying the named grants first and the numbered
// entries after them: a user's own id, then the ids of the user's groups. Entry masks are read
// through GetValue, which yields the null value for a stale setting, so staleness switches the
// entries off while the named grants go on working. Validity and currency are worked out on first
// use and then kept until RemoveAllValues or ForgetComputedState resets them.
HCollection* SystemCollection(const char* name)
{
    return InterfaceOf<HCollection>(GetGeneralSystem()->GetObject(name));
}

HCollection* RelationOf(HObject* object, const char* name)
{
    auto* target = InterfaceOf<HTarget>(object);
    return target ? InterfaceOf<HCollection>(target->GetRelation(name)) : nullptr;
}

const HValue* Flag(bool condition)
{
    return condition ? &GetTrueValue() : &HValue::GetNullValue();
}

} // namespace

const HValue* HDBBaseAccess::GetProperty(const char* name)
{
    if (StrICmp(name, "IsValid") == 0)
        return Flag(IsValid());
    if (StrICmp(name, "IsUserValid") == 0)
        return Flag(IsCurrent());
    if (StrICmp(name, "Count") == 0)
        return GetSharedIntegerValue(GetValueCount());
    return HTarget::GetProperty(name);
}

HObject* HDBBaseAccess::GetObject(const char* name)
{
    if (StrICmp(name, "IDs") == 0)
        return &m_ids;
    return HTarget::GetObject(name);
}

int32_t HDBBaseAccess::GetValueCount()
{
    return IsCurrent() ? HRecord::GetValueCount() : 0;
}

int HDBBaseAccess::IsValueListEmpty()
{
    return !IsCurrent() || HRecord::IsValueListEmpty();
}

void HDBBaseAccess::RemoveAllValues()
{
    // Validity may have rested on an entry that is now gone, so both kept answers go back to -1,
    // which means not yet computed.
    HRecord::RemoveAllValues();
    m_validity = -1;
    m_currency = -1;
}

const HValue* HDBBaseAccess::GetValue(uint32_t number)
{
    return IsCurrent() ? HRecord::GetValue(number) : &HValue::GetNullValue();
}

int HDBBaseAccess::IsDenied(uint32_t mask, uint32_t userID)
{
    // One grant must hold the whole mask: with "All" 1 and "User" 2, a mask of 3 fails both tests
    // (1 & 3 is 1, 2 & 3 is 2) and is left to the entries.
    if (IsCommandLineJob() || Covers(Grant("All"), mask))
        return 0;
    if (GetGeneralSystem()->IsLoggedIn()) {
        if (Covers(Grant("User"), mask))
            return 0;
        return userID != 0 ? IsEntryDeniedForUser(mask, userID) : IsEntryDenied(mask);
    }
    // Without a login a nonzero userID is not looked at; only "All" and "Guest" can grant.
    return Covers(Grant("Guest"), mask) ? 0 : 1;
}

bool HDBBaseAccess::UserEntriesCover(HObject* user, uint32_t mask)
{
    if (EntryCovers(user->GetID(), mask))
        return true;
    // Without a "Groups" relation the walk stays null, the loop ends at once and only the user's
    // own entry has counted.
    HCollection* groups = RelationOf(user, "Groups");
    for (HIterator* walk = groups ? groups->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* group = walk->GetNext();
        if (group && EntryCovers(group->GetID(), mask))
            return true;
    }
    return false;
}

int HDBBaseAccess::IsEntryDenied(uint32_t mask)
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    if (!user || !IsCurrent())
        return 1;
    return UserEntriesCover(user, mask) ? 0 : 1;
}

int HDBBaseAccess::IsEntryDeniedForUser(uint32_t mask, uint32_t userID)
{
    if (!IsCurrent())
        return 1;
    // Tested before the user is looked up, so an entry for the id itself grants even when "Users"
    // does not hold that id; the lookup is needed only to reach the groups.
    if (EntryCovers(userID, mask))
        return 0;
    HCollection* users = SystemCollection("Users");
    HObject* user = users && users->ContainsID(userID) ? users->GetByID(userID) : nullptr;
    return user && UserEntriesCover(user, mask) ? 0 : 1;
}

int HDBBaseAccess::IsDeniedToUser(uint32_t mask, uint32_t userID)
{
    if (Covers(Grant("All"), mask) || Covers(Grant("User"), mask))
        return 0;
    return IsEntryDeniedForUser(mask, userID);
}

int HDBBaseAccess::IsDeniedForCreator(uint32_t mask)
{
    return !IsValid() || !Covers(Grant("Creator"), mask) ? 1 : 0;
}

bool HDBBaseAccess::IsValid()
{
    if (m_validity < 0)
        m_validity = ComputeValidity() ? 1 : 0;
    return m_validity == 1;
}

bool HDBBaseAccess::ComputeValidity()
{
    // These two grants need no registered user, so they are tested before the user collections are
    // fetched.
    if (Grant("All") != 0 || Grant("Guest") != 0)
        return true;
    HCollection* users = SystemCollection("Users");
    HCollection* groups = SystemCollection("Groups");
    if (!users || !groups || users->IsEmpty())
        return false;
    // Counts only after the test above has shown that at least one user exists.
    if (Grant("User") != 0)
        return true;
    if (!IsCurrent())
        return false;
    // The number of a value is the id of a user or group. A group without members does not make
    // the setting valid, and the walk goes on to the next entry.
    for (auto position = GetValueList().GetHeadPosition(); position; position = position->pNext) {
        const uint32_t id = ValueList::ItemAt(position)->GetNumber();
        if (users->ContainsID(id))
            return true;
        HCollection* members = groups->ContainsID(id) ? RelationOf(groups->GetByID(id), "Users") : nullptr;
        if (members && !members->IsEmpty())
            return true;
    }
    // Reached only while the setting is current: a stale one with no grant but "Creator" has
    // already answered false, and IsDeniedForCreator then denies.
    return Grant("Creator") != 0;
}

bool HDBBaseAccess::IsCurrent()
{
    if (m_currency < 0)
        m_currency = ComputeCurrency() ? 1 : 0;
    return m_currency == 1;
}

bool HDBBaseAccess::ComputeCurrency()
{
    return IsChangedSinceConnect(HTarget::GetProperty("MTime"));
}
