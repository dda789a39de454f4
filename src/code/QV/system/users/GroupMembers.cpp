// Group memberships (see GroupMembers.h).
#include "QV/system/users/GroupMembers.h"

#include "TXTools/strings/HBasicString.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotRelated = 101;

// The key names the list on the opposite side: a group's "Users" goes with "Groups", a user's
// "Groups" with "Users". Swapped names would not describe the same relation.
HCollection* MemberList(HObject* owner, const char* name, const char* key)
{
    return InterfaceOf<HCollection>(
        GetRelationObject(owner, name, RELATION_MUTUAL_LIST, key, HRelationList::kClassName));
}

} // namespace

bool IsGroupMember(HObject* group, uint32_t userID)
{
    HTarget* target = InterfaceOf<HTarget>(group);
    // Asked with GetRelation and not through MemberList, so a mere question does not make the
    // list; a group without one has no members.
    HCollection* users =
        target ? InterfaceOf<HCollection>(target->GetRelation("Users", RELATION_MUTUAL_LIST, nullptr)) : nullptr;
    return users && users->ContainsID(userID);
}

void AddGroupMember(HObject* group, HObject* user)
{
    // Called for its effect: the user's side has to exist before Add links the two.
    MemberList(user, "Groups", "Users");
    if (!MemberList(group, "Users", "Groups")->Add(user))
        HTHROW(HServerException, kNotRelated);
}

void RemoveGroupMember(HObject* group, HObject* user)
{
    MemberList(group, "Users", "Groups")->Remove(user);
}

uint32_t FindIdByNameIgnoringCase(HObject* collection, const char* name)
{
    HBasicString<> wanted(name ? name : "");
    wanted.Trim();
    HCollection* members = InterfaceOf<HCollection>(collection);
    // Without this an empty text would match a member whose name is empty.
    if (wanted.IsEmpty() || !members)
        return 0;
    for (HIterator* it = members->GetIterator(); it && it->HasNext();) {
        HObject* member = it->GetNext();
        const char* text = member ? member->GetProperty("Name")->GetString() : nullptr;
        // Stored names are compared untrimmed; just the wanted text loses its outer white space.
        if (text && StrICmp(text, wanted.GetText()) == 0)
            return member->GetID();
    }
    return 0;
}
