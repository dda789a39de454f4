// The installation's groups (see HUserLogic.h). A deleted group keeps its
// id in "Config"'s "DeleteGroups", since stored data of the applications
// (the cabinet's group folders) still name it.
#include <cstdlib>
#include <set>
#include <string>

#include "QV/server/HCGIArgs.h"
#include "QV/system/users/GroupMembers.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/users/HUserLogic.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/common/LinkValues.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Groups are looked up in the root's "Groups" on each call and changed in place, as properties or
// as relations. AddGroup, ModifyGroup and ImportGroupRow all end in SetGroupValues, which checks
// the texts before it writes them. Membership is held in the group's mutual "Users" relation,
// which SetGroupUsers empties and fills again and ExpandMembers reads. Shared links pass another
// gate, GroupLinksToChange, which asks for membership instead of administration.
constexpr int kNotRelated = 101;
constexpr int kNotStored = 501;
constexpr int kNotMade = 502;
constexpr int kNotMember = 10103;
constexpr int kBlankName = 10204;
constexpr int kNotKana = 14003;
constexpr int kURLNotAllowed = 14005;

HObject* Groups()
{
    return HSystem::GetInstance().GetObject("Groups");
}

HCollection* GroupList()
{
    HCollection* groups = InterfaceOf<HCollection>(Groups());
    if (!groups)
        HTHROW(HServerException, kNotStored);
    return groups;
}

HObject* FindGroup(uint32_t groupID)
{
    return GetItemByID(Groups(), groupID, IFACE_TARGET);
}

time_t Now()
{
    return static_cast<time_t>(HSystem::GetInstance().GetRequestTime());
}

// Null when the object is no HTarget or has no such list, which the callers here take as an empty
// list.
HCollection* RelationList(HObject* group, const char* name, int32_t type)
{
    HTarget* target = InterfaceOf<HTarget>(group);
    return target ? InterfaceOf<HCollection>(target->GetRelation(name, type, nullptr)) : nullptr;
}

void EmptyRelation(HObject* group, const char* name, int32_t type)
{
    if (HCollection* list = RelationList(group, name, type))
        list->RemoveAll();
}

// The group's shared links ("Bookmark"'s list "Links"); only its members,
// from a posted form.
HObject* GroupLinksToChange(uint32_t groupID)
{
    // The login comes first, so a guest is refused before the group is looked up, and membership
    // is settled before the form post is asked for.
    const uint32_t userID = RequireLoginUserID();
    HObject* group = FindGroup(groupID);
    if (!IsGroupMember(group, userID))
        HTHROW(HServerException, kNotMember);
    RequireFormPost();
    HObject* bookmark = GetChildObject(group, "Bookmark", IFACE_TARGET, "Object");
    return GetChildObject(bookmark, "Links", IFACE_COLLECTION, "List");
}

} // namespace

// All checks stand before the first SetProperty, so a refused text leaves the group's old values
// whole. The stored URL is a trimmed copy; the other texts are stored as given.
void HUserLogic::SetGroupValues(HObject* group, const HGroupTexts& texts)
{
    RequireUserAdministration();
    if (!IsAllowedLinkURL(texts.url, false))
        HTHROW(HQVException, kURLNotAllowed);
    HBasicString<> url(texts.url);
    url.Trim();
    CheckUTF8Input(texts.name);
    if (!IsKanaText(texts.yomi, -1))
        HTHROW(HQVException, kNotKana);
    group->SetProperty("Name", texts.name);
    group->SetProperty("Yomi", texts.yomi);
    group->SetProperty("Mail", texts.mail);
    group->SetProperty("URL", url);
    group->SetProperty("Tel", texts.tel);
    group->SetProperty("Fax", texts.fax);
}

uint32_t HUserLogic::AddGroup(const HGroupTexts& texts)
{
    // SetGroupValues makes this check too, but by then the group is already in the list; here it
    // stops other callers before anything is created.
    RequireUserAdministration();
    HCollection* groups = GroupList();
    HPersist* group = CreateObjectByClassName("Group", Groups());
    if (!groups->Add(group))
        HTHROW(HServerException, kNotMade);
    // The mutual list pairs "Users" on the group with "Groups" on each user.
    GetRelationObject(group, "Users", RELATION_MUTUAL_LIST, "Groups", "Relation");
    SetGroupValues(group, texts);
    group->SetProperty("Version", Now());
    return group->GetID();
}

// The other five texts stay empty, and a null name counts as an empty one. The user CSV import
// comes here for a group name it does not find.
uint32_t HUserLogic::AddGroupByName(const char* name)
{
    HGroupTexts texts;
    texts.name = name ? name : "";
    return AddGroup(texts);
}

int HUserLogic::ModifyGroup(uint32_t groupID, const HGroupTexts& texts)
{
    RequireUserAdministration();
    HObject* group = FindGroup(groupID);
    SetGroupValues(group, texts);
    // A request without "GGFK" leaves the stored value alone. Rows of the group import do not pass
    // here, since they call SetGroupValues directly.
    if (const HProperty* key = GetRequestArgs().Find("GGFK"))
        group->SetProperty("GGFK", key->GetValue());
    group->SetProperty("Version", Now());
    return 1;
}

int HUserLogic::ModifyGroupName(uint32_t groupID, const char* name)
{
    HGroupTexts texts;
    texts.name = name ? name : "";
    return ModifyGroup(groupID, texts);
}

void HUserLogic::SetGroupUsers(uint32_t groupID, const uint32_t* userIDs, int32_t count)
{
    RequireUserAdministration();
    HObject* group = FindGroup(groupID);
    HObject* users = HSystem::GetInstance().GetObject("Users");
    // Every listed user is looked up before the old members go, so an
    // unknown id leaves the group as it was.
    std::vector<HObject*> members;
    for (int32_t index = 0; index < count; ++index)
        members.push_back(GetItemByID(users, userIDs[index], IFACE_TARGET));
    EmptyRelation(group, "Users", RELATION_MUTUAL_LIST);
    for (HObject* user : members) {
        // An id listed twice is added once: 7, 9, 7 gives the members 7 and 9. With a count of 0
        // the group ends up without members.
        if (!IsGroupMember(group, user->GetID()))
            AddGroupMember(group, user);
    }
}

void HUserLogic::DeleteGroup(uint32_t groupID)
{
    RequireUserAdministration();
    HObject* group = FindGroup(groupID);
    // Looked up before the relations are emptied, so a missing "Config" fails while the group is
    // still whole.
    HObject* config = HSystem::GetInstance().GetObject("Config");
    if (!config)
        HTHROW(HServerException, kNotStored);
    EmptyRelation(group, "Users", RELATION_MUTUAL_LIST);
    EmptyRelation(group, "Tops", RELATION_LIST);
    HTarget* target = InterfaceOf<HTarget>(group);
    if (target->GetRelation("Parent"))
        target->RemoveRelation("Parent");
    // Just the relation is emptied; the groups in it are not passed to DeleteGroup and stay in
    // "Groups".
    EmptyRelation(group, "Children", RELATION_LIST);
    auto* deleted = InterfaceOf<HCollection>(GetChildObject(config, "DeleteGroups", IFACE_COLLECTION, "List"));
    // AddStored runs only when Detach succeeded, so the group never stands in both lists. The same
    // object moves over, which is how its id is kept.
    if (!GroupList()->Detach(group) || !deleted->AddStored(group))
        HTHROW(HServerException, kNotRelated);
}

int HUserLogic::DeleteAllGroups()
{
    RequireUserAdministration();
    HCollection* groups = GroupList();
    // The head is fetched anew each time because DeleteGroup takes it out of this very list. A
    // failed Detach throws there, so the loop cannot turn forever on one group.
    while (!groups->IsEmpty()) {
        HObject* first = groups->GetHead();
        if (!first)
            HTHROW(HServerException, kNotStored);
        DeleteGroup(first->GetID());
    }
    return 1;
}

uint32_t HUserLogic::AddGroupLink(uint32_t groupID, const HProperties& values)
{
    HObject* links = GroupLinksToChange(groupID);
    HPersist* link = CreateObjectByClassName("Object", links);
    // The values are set before the link joins the list, so a refused value adds no link.
    SetLinkValues(link, values);
    if (!InterfaceOf<HCollection>(links)->Add(link))
        HTHROW(HServerException, kNotMade);
    return link->GetID();
}

int HUserLogic::ModifyGroupLink(uint32_t groupID, uint32_t linkID, const HProperties& values)
{
    // The inner call makes the membership and form checks before the link is looked up. The search
    // covers this group's own links, so the id of another group's link does not match.
    SetLinkValues(GetItemByID(GroupLinksToChange(groupID), linkID, IFACE_TARGET), values);
    return 1;
}

int HUserLogic::ImportGroupRow(const HCsvRow& row)
{
    HImportCursor cursor{row};
    // One call takes one field, so the order of these seven lines is the column order of the file.
    const std::string id = NextImportField(cursor);
    const std::string name = NextImportField(cursor);
    const std::string yomi = NextImportField(cursor);
    const std::string mail = NextImportField(cursor);
    const std::string url = NextImportField(cursor);
    const std::string tel = NextImportField(cursor);
    const std::string fax = NextImportField(cursor);
    // SetGroupValues throws for a bad reading or URL; testing here first turns these into a result
    // for the row.
    if (IsBlank(name.c_str()))
        return kBlankName;
    if (!IsKanaText(yomi.c_str(), -1))
        return kNotKana;
    if (!IsAllowedLinkURL(url.c_str(), false))
        return kURLNotAllowed;
    // The struct holds pointers into the strings above, which live until the function returns.
    const HGroupTexts texts{name.c_str(), yomi.c_str(), mail.c_str(), url.c_str(), tel.c_str(), fax.c_str()};
    // "12" gives 12, while "A7" gives 0. An id of 0, or one that no stored group has, leads to a
    // new group, which does not take over the id from the file.
    const uint32_t groupID = IsDigits(id.c_str()) ? static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10)) : 0;
    if (groupID != 0 && GroupList()->ContainsID(groupID))
        SetGroupValues(GroupList()->GetByID(groupID), texts);
    else
        AddGroup(texts);
    return 0;
}

uint32_t HUserLogic::FindGroupIdByName(const char* name)
{
    return FindIdByNameIgnoringCase(Groups(), name);
}

void HUserLogic::ExpandMembers(const uint32_t* ids, int32_t count, std::vector<uint32_t>& userIDs)
{
    HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
    HCollection* groups = InterfaceOf<HCollection>(Groups());
    // Seeded with what the caller's vector already holds, so repeated calls on one vector add no
    // id twice. With ids 5, 20, 5 and group 20 having the members 5 and 8, an empty vector becomes
    // 5, 8.
    std::set<uint32_t> seen(userIDs.begin(), userIDs.end());
    auto append = [&](uint32_t id) {
        if (seen.insert(id).second)
            userIDs.push_back(id);
    };
    for (int32_t index = 0; index < count; ++index) {
        if (users && users->ContainsID(ids[index])) {
            append(ids[index]);
        } else if (groups && groups->ContainsID(ids[index])) {
            HCollection* members = RelationList(groups->GetByID(ids[index]), "Users", RELATION_MUTUAL_LIST);
            for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();)
                if (HObject* member = it->GetNext())
                    append(member->GetID());
        }
    }
}
