// Bulletin boxes, categories and subscriptions (see BulletinBoxes.h).
#include "QVObject/message/BulletinBoxes.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageSetWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/access/AccessArguments.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kListMissing = 101;
constexpr int kNotFound = 501;
constexpr int kNotAdministrator = 10104;
constexpr int kBadInput = 10204;
constexpr int kNoCategory = 14805;
constexpr int kNoBox = 14814;
constexpr int32_t kFolderReadLevel = 10;

HTarget* TargetOf(HObject* object)
{
    return InterfaceOf<HTarget>(object);
}

HObject* RelationOf(HObject* object, const char* name, int32_t type)
{
    HTarget* target = TargetOf(object);
    return target ? target->GetRelation(name, type, nullptr) : nullptr;
}

bool CollectionHolds(HObject* object, uint32_t id)
{
    auto* collection = InterfaceOf<HCollection>(object);
    return collection && collection->ContainsID(id);
}

HObject* MapEntry(HObject* mapObject, uint32_t id)
{
    auto* map = InterfaceOf<HMap>(mapObject);
    return map ? map->Lookup(IdValue(id)) : nullptr;
}

HObject* SystemUser(uint32_t userID)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && userID != 0 ? users->GetByID(userID) : nullptr;
}

// The category box of the root's "Categories" while the category is still
// offered (it carries the back relation "CategoryList").
HObject* ListedCategory(uint32_t categoryID)
{
    HObject* root = GetForumRoot();
    HObject* categories = root->GetObject("Categories");
    if (!InterfaceOf<HMap>(categories))
        HTHROW(HQVException, kNoBox);
    HTarget* box = TargetOf(MapEntry(categories, categoryID));
    if (!box || !box->GetRelation("CategoryList"))
        HTHROW(HQVException, kNoBox);
    return box;
}

HObject* GroupBox(uint32_t groupID)
{
    HObject* groups = GetChildObject(GetForumRoot(), "Groups", IFACE_MAP, "DWordMap");
    if (HObject* box = MapEntry(groups, groupID))
        return box;
    HObject* box = CreateObjectByClassName(HTarget::kClassName, groups);
    box->SetProperty("GID", groupID);
    InterfaceOf<HMap>(groups)->Add(IdValue(groupID), box);
    if (HObject* stored = MapEntry(groups, groupID))
        return stored;
    HTHROW(HServerException, kListMissing);
}

// The personal bulletin settings, made when missing (a login is required).
HObject* PersonalForum()
{
    RequireLoginUser();
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    return GetChildObject(personal, "Forum", IFACE_TARGET, HTarget::kClassName);
}

HRecord* PersonalRecord(const char* name)
{
    return InterfaceOf<HRecord>(GetChildObject(PersonalForum(), name, IFACE_RECORD, "LargeRecord"));
}

HVector* PersonalIdList(const char* name)
{
    return InterfaceOf<HVector>(GetIdList(PersonalForum(), name));
}

void ReplaceIds(const char* name, const uint32_t* ids, int32_t count)
{
    HVector* list = PersonalIdList(name);
    list->RemoveAll();
    for (int32_t i = 0; i < count; ++i)
        list->Add(IdValue(ids[i]));
}

void SetBoxAccess(HObject* box, const HProperties& args)
{
    SetAccessFromArgs(box, nullptr, args);
    MirrorAccessOnFileFolder(box);
}

bool HasThreads(HObject* box)
{
    HObject* messages = RelationOf(box, "Messages", RELATION_MAP);
    return messages && messages->GetProperty("Count")->GetInt() > 0;
}

bool AnyBoxMatches(HObject* mapObject, bool (*isUnclassified)(HObject* box))
{
    bool found = false;
    WalkBulletinMap(mapObject, true, [&](HObject* box) {
        found = TargetOf(box) && isUnclassified(box);
        return !found;
    });
    return found;
}

bool IsOrphanGroupBox(HObject* box)
{
    const uint32_t groupID = box->GetProperty("GID")->GetDWord();
    return groupID != 0 && !IsExistingGroup(groupID) && HasThreads(box);
}

bool IsUnlistedCategoryBox(HObject* box)
{
    return !TargetOf(box)->GetRelation("CategoryList") && HasThreads(box);
}

} // namespace

// Copies the box's rights onto its file folder, each entry lowered (or
// raised) to reading: who sees the box reads its files, nobody more.
void MirrorAccessOnFileFolder(HObject* box)
{
    BulletinHooks& hooks = GetBulletinHooks();
    HObject* folder = hooks.findBoxFileFolder ? hooks.findBoxFileFolder(box) : nullptr;
    if (!folder)
        return;
    HProperties rights;
    CopyAccessToArgs(box, nullptr, rights);
    for (HProperties::Position position = rights.GetHeadPosition(); position; position = position->pNext)
        HProperties::ItemAt(position)->GetValue().SetInt(kFolderReadLevel);
    SetAccessFromArgs(folder, nullptr, rights);
}

void RequireBulletinAdministrator()
{
    RequireLoginUser();
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNotAdministrator);
    RequireFormPost();
}

bool WalkBulletinMap(HObject* mapObject, bool release, const std::function<bool(HObject*)>& visit)
{
    return InterfaceOf<HMap>(mapObject) && WalkMessageSet(mapObject, release, visit);
}

BulletinHooks& GetBulletinHooks()
{
    static BulletinHooks hooks;
    return hooks;
}

HObject* GetForumRoot()
{
    HObject* root = GetMessageStore(false);
    if (!TargetOf(root))
        HTHROW(HServerException, kNotFound);
    return root;
}

HObject* GetBulletinBox(uint32_t groupID, uint32_t categoryID)
{
    if (groupID != 0)
        return GroupBox(groupID);
    if (categoryID != 0)
        return ListedCategory(categoryID);
    return GetChildObject(GetForumRoot(), "BroadCast", IFACE_TARGET, HTarget::kClassName);
}

HObject* FindBulletinBox(uint32_t groupID, uint32_t categoryID)
{
    HObject* root = GetForumRoot();
    if (groupID == 0 && categoryID == 0)
        return root->GetObject("BroadCast");
    return groupID != 0 ? MapEntry(root->GetObject("Groups"), groupID)
                        : MapEntry(root->GetObject("Categories"), categoryID);
}

HObject* GetBulletinCategory(uint32_t categoryID)
{
    if (categoryID == 0)
        HTHROW(HQVException, kNoCategory);
    return ListedCategory(categoryID);
}

HObject* GetBulletinCategoryList()
{
    return TargetOf(GetForumRoot())->GetRelation("CategoryList");
}

bool IsBulletinCategory(uint32_t categoryID)
{
    return CollectionHolds(GetBulletinCategoryList(), categoryID);
}

bool IsExistingGroup(uint32_t groupID)
{
    return groupID != 0 && CollectionHolds(GetGeneralSystem()->GetObject("Groups"), groupID);
}

bool IsUserInBulletinCategory(uint32_t categoryID, uint32_t userID)
{
    HObject* list = GetBulletinCategoryList();
    if (!list || !CollectionHolds(list, categoryID))
        return false;
    HObject* category = MapEntry(GetForumRoot()->GetObject("Categories"), categoryID);
    if (!category)
        return false;
    HObject* groups = category->GetObject("Groups");
    if (VectorHoldsId(groups, 0))
        return true;
    HObject* user = SystemUser(userID);
    if (!user)
        return false;
    auto* groupList = InterfaceOf<HVector>(groups);
    HObject* userGroups = RelationOf(user, "Groups", RELATION_MUTUAL_LIST);
    for (int32_t i = 0; groupList && i < groupList->GetCount(); ++i) {
        if (CollectionHolds(userGroups, groupList->GetAt(i)->GetDWord()))
            return true;
    }
    HObject* forumUser = MapEntry(GetForumRoot()->GetObject("Users"), userID);
    return CollectionHolds(RelationOf(forumUser, "Categories", RELATION_MUTUAL_LIST), categoryID);
}

bool IsBulletinThreadSubscribed(uint32_t threadID, uint32_t groupID, uint32_t categoryID, uint32_t userID)
{
    HObject* user = SystemUser(userID);
    if (!TargetOf(user))
        return false;
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        return false;
    HObject* settings = personal->GetObject("Forum");
    if (groupID != 0) {
        HObject* userGroups = RelationOf(user, "Groups", RELATION_MUTUAL_LIST);
        if (userGroups && !CollectionHolds(userGroups, groupID) &&
            !(settings && IsExistingGroup(groupID) && VectorHoldsId(settings->GetObject("SubscribeGroups"), groupID)))
            return false;
    } else if (categoryID != 0) {
        if (HObject* list = GetBulletinCategoryList()) {
            if (!CollectionHolds(list, categoryID))
                return false;
            if (!IsUserInBulletinCategory(categoryID, userID) &&
                !(settings && VectorHoldsId(settings->GetObject("SubscribeCategories"), categoryID)))
                return false;
        }
    }
    auto* muted = settings ? InterfaceOf<HRecord>(settings->GetObject("Unsubscribe")) : nullptr;
    return !muted || muted->GetValue(threadID)->IsEmpty();
}

void SetBulletinCategoryMembers(HObject* category, const HProperties& args)
{
    auto* members = InterfaceOf<HVector>(GetIdList(category, "Members"));
    auto* groups = InterfaceOf<HVector>(GetIdList(category, "Groups"));
    auto* users =
        InterfaceOf<HCollection>(GetRelationObject(category, "Users", RELATION_MUTUAL_LIST, "Categories", "Relation"));
    members->RemoveAll();
    groups->RemoveAll();
    users->RemoveAll();
    for (HProperties::Position position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* argument = HProperties::ItemAt(position);
        if (StrICmp(argument->GetName().GetText(), "UID") != 0)
            continue;
        const uint32_t id = argument->GetValue().GetDWord();
        if (id == 0) {
            groups->InsertAt(0, IdValue(0));
            members->InsertAt(0, IdValue(0));
            continue;
        }
        members->Add(IdValue(id));
        if (IsExistingGroup(id)) {
            groups->Add(IdValue(id));
            continue;
        }
        HObject* forumUser = GetStoreUserObject(id, false);
        InterfaceOf<HCollection>(GetRelationObject(forumUser, "Categories", RELATION_MUTUAL_LIST, "Users", "Relation"))
            ->Add(category);
    }
}

void ModifyBulletinCategory(uint32_t categoryID, const HProperties& args)
{
    RequireBulletinAdministrator();
    if (categoryID == 0)
        HTHROW(HQVException, kNoCategory);
    const HProperty* name = args.Find("Name");
    if (!name || name->GetValue().IsEmpty() || *name->GetValue().GetString() == '\0')
        HTHROW(HServerException, kBadInput);
    HObject* category = GetBulletinCategory(categoryID);
    category->SetProperty("Name", name->GetValue());
    SetBulletinCategoryMembers(category, args);
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system->GetLoginUser();
    category->SetProperty("MID", user->GetID());
    category->SetProperty("Modifier", *user->GetProperty("Name"));
    category->SetProperty("MTime", HValue().SetTimeStamp(system->GetRequestTime()));
}

void SetBulletinBoxAccess(uint32_t groupID, uint32_t categoryID, const HProperties& args)
{
    RequireBulletinAdministrator();
    if (categoryID == 0) {
        if (groupID != 0 && !IsExistingGroup(groupID))
            HTHROW(HQVException, kNoBox);
        SetGroupBoxAccess(groupID, args);
        return;
    }
    SetBoxAccess(GetBulletinCategory(categoryID), args);
}

void SetGroupBoxAccess(uint32_t groupID, const HProperties& args)
{
    RequireBulletinAdministrator();
    SetBoxAccess(GetBulletinBox(groupID, 0), args);
}

void SubscribeBulletinThread(uint32_t threadID)
{
    PersonalRecord("Unsubscribe")->RemoveValue(threadID);
}

void UnsubscribeBulletinThread(uint32_t threadID)
{
    PersonalRecord("Unsubscribe")->SetValue(threadID, HValue().SetInt(1));
}

void SetSubscribedGroups(const uint32_t* ids, int32_t count)
{
    ReplaceIds("SubscribeGroups", ids, count);
}

void SetSubscribedCategories(const uint32_t* ids, int32_t count)
{
    ReplaceIds("SubscribeCategories", ids, count);
}

void AddSubscribedGroup(uint32_t id)
{
    PersonalIdList("SubscribeGroups")->Add(IdValue(id));
}

void AddSubscribedCategory(uint32_t id)
{
    PersonalIdList("SubscribeCategories")->Add(IdValue(id));
}

void RemoveSubscribedGroup(uint32_t id)
{
    PersonalIdList("SubscribeGroups")->RemoveEqual(IdValue(id));
}

void RemoveSubscribedCategory(uint32_t id)
{
    PersonalIdList("SubscribeCategories")->RemoveEqual(IdValue(id));
}

HObject* GetBulletinReadRecord()
{
    return PersonalRecord("Read");
}

void UpdateBulletinAccessTime(uint32_t threadID)
{
    PersonalRecord("Read")->SetValue(threadID, HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
}

bool UnclassifiedMessagesExist()
{
    RequireLoginUser();
    if (!InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Groups")))
        HTHROW(HServerException, kListMissing);
    HObject* root = GetForumRoot();
    return AnyBoxMatches(root->GetObject("Groups"), IsOrphanGroupBox) ||
           AnyBoxMatches(root->GetObject("Categories"), IsUnlistedCategoryBox);
}

bool IsBoxReadDenied(HObject* thread)
{
    HObject* box = RelationOf(thread, "BoxMessages", RELATION_MAP_LINK);
    HObject* access = box ? box->GetObject("Access") : nullptr;
    return access && access->GetProperty("DenyRead")->GetInt() != 0;
}

HObject* GetMessageConfig()
{
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, nullptr);
    return GetChildObject(config, "Message", IFACE_TARGET, HTarget::kClassName);
}
