// Person groups (see AddressGroups.h). A group and its persons list each
// other (a mutual relation), so that a person knows its groups.
#include "QVObject/address/AddressGroups.h"

#include <cstring>
#include <vector>

#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressCompanies.h"
#include "QVObject/address/AddressLists.h"
#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Membership is one mutual relation with two ends, "PersonIndex" on the group and "AUGPs" on the
// person. Adding, renaming, removing and assigning reach the groups through Groups, which checks
// the read right before it hands out the list. A new name or a change of members stamps the
// group's "Version". Assigning a person also takes it out of the book's other groups, which is why
// a lookup can answer with a single id.
constexpr int kRefused = 101;
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;
constexpr int kBadName = 10204;

void CheckName(const char* name)
{
    if (!name || !IsWellFormedUTF8(name, static_cast<int32_t>(std::strlen(name))))
        HTHROW(HServerException, kBadName);
}

HCollection* Groups(uint32_t bookID)
{
    RequireAddressBookRead(bookID);
    auto* groups = InterfaceOf<HCollection>(GetAddressGroups(bookID));
    if (!groups)
        HTHROW(HServerException, kNotFound);
    return groups;
}

void Name(HObject* group, const char* name)
{
    group->SetProperty("Name", name);
    group->SetProperty("Version", AddressVersionStamp());
}

HCollection* Members(HObject* group)
{
    return InterfaceOf<HCollection>(
        GetRelationObject(InterfaceOf<HTarget>(group), "PersonIndex", RELATION_MUTUAL_LIST, "AUGPs",
                          HAddressPersonList::kClassName));
}

bool Holds(HObject* group, HObject* person)
{
    // A group that has no such relation yet simply holds nobody.
    auto* members = InterfaceOf<HCollection>(InterfaceOf<HTarget>(group)->GetRelation("PersonIndex"));
    for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();) {
        if (it->GetNext() == person)
            return true;
    }
    return false;
}

}  // namespace

uint32_t AddAddressGroup(uint32_t bookID, const char* name)
{
    HCollection* groups = Groups(bookID);
    CheckName(name);
    HPersist* group = CreateObjectByClassName("Object", GetAddressGroups(bookID));
    if (!groups->Add(group))
        HTHROW(HServerException, kRefused);
    Name(group, name);
    return group->GetID();
}

HObject* GetAddressGroup(uint32_t bookID, uint32_t groupID)
{
    HObject* group = Groups(bookID)->GetByID(groupID);
    // Id 0 is refused whatever the lookup gives, since 0 means no group in SetAddressPersonGroup.
    if (!group || groupID == 0)
        HTHROW(HServerException, kNotFound);
    return group;
}

int RenameAddressGroup(uint32_t bookID, uint32_t groupID, const char* name)
{
    HObject* group = GetAddressGroup(bookID, groupID);
    CheckName(name);
    Name(group, name);
    return 1;
}

bool RemoveAddressGroup(uint32_t bookID, uint32_t groupID)
{
    HCollection* groups = Groups(bookID);
    // Unlike in GetAddressGroup, 0 or an unknown id ends in false rather than a throw.
    HObject* group = groupID != 0 ? groups->GetByID(groupID) : nullptr;
    if (!group)
        return false;
    // The view record must not go on naming a group that is gone; a "GID" of another group stays.
    HObject* view = GetAddressViewRecord();
    if (view && view->GetProperty("GID")->GetDWord() == groupID)
        view->RemoveProperty("GID");
    return groups->Remove(group) != 0;
}

int SetAddressPersonGroup(uint32_t personID, uint32_t groupID)
{
    HAddressPerson* person = GetAddressPersonCard(personID);
    const uint32_t bookID = GetCardBookID(person);
    RequireAddressBookRead(bookID);
    if (person->GetProperty("Readable")->IsEmpty())
        HTHROW(HServerException, kNoRight);
    HCollection* groups = Groups(bookID);
    // Without this test an unknown id would match nothing in the loop below and take the person
    // out of every group, which only 0 may do.
    if (groupID != 0 && !groups->GetByID(groupID))
        HTHROW(HServerException, kNotFound);
    // The groups are gathered first, so the list's iterator has finished before any relation
    // changes.
    std::vector<HObject*> all;
    for (HIterator* it = groups->GetIterator(); it->HasNext();) {
        if (HObject* group = it->GetNext())
            all.push_back(group);
    }
    // With groups 3, 5 and 8, the person in 3 and the id 5, group 3 loses the person, 5 gains it,
    // both are stamped, and 8 stays untouched. Group 5 is stamped even if it already held the
    // person.
    for (HObject* group : all) {
        if (group->GetID() == groupID) {
            GetRelationObject(person, "AUGPs", RELATION_MUTUAL_LIST, "PersonIndex", "Relation");
            if (!Holds(group, person) && !Members(group)->Add(person))
                HTHROW(HServerException, kRefused);
            group->SetProperty("Version", AddressVersionStamp());
        } else if (Holds(group, person)) {
            Members(group)->Remove(person);
            group->SetProperty("Version", AddressVersionStamp());
        }
    }
    return 1;
}

// The first group in list order that holds the person wins. A book without a group list gives 0,
// not the 501 of Groups.
uint32_t FindAddressPersonGroup(uint32_t bookID, HObject* person)
{
    auto* groups = InterfaceOf<HCollection>(GetAddressGroups(bookID));
    for (HIterator* it = groups ? groups->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* group = it->GetNext();
        if (group && Holds(group, person))
            return group->GetID();
    }
    return 0;
}
