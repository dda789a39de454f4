// Bulletin categories (see BulletinCategories.h).
#include "QVObject/message/BulletinCategories.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/HMessageCategoryMap.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kAdministratorOnly = 10104;
constexpr int kNoCategory = 14814;

void RequireCategoryAdministrator()
{
    RequireLoginUserID();
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kAdministratorOnly);
    RequireFormPost();
}

HObject* BulletinStore()
{
    HObject* store = GetMessageStore(false);
    if (!store)
        HTHROW(HServerException, kNotFound);
    return store;
}

HObject* CategoryList(HObject* store)
{
    return GetRelationObject(store, "CategoryList", RELATION_LIST, "CategoryList", "Relation");
}

HObject* CategoryUsers(HObject* category)
{
    return GetRelationObject(category, "Users", RELATION_MUTUAL_LIST, "Categories", "Relation");
}

} // namespace

HObject* CreateBulletinCategory(const char* name, const HProperties& arguments)
{
    RequireCategoryAdministrator();
    HObject* store = BulletinStore();
    auto* categories =
        dynamic_cast<HMessageCategoryMap*>(GetChildObject(store, "Categories", 0, HMessageCategoryMap::kClassName));
    if (!categories)
        HTHROW(HServerException, kNotFound);
    HObject* list = CategoryList(store);
    HObject* category = CreateObjectByClassName("Object", store);
    if (!categories->AddCategory(category))
        HTHROW(HServerException, 502);
    category->SetProperty("CID", HValue().SetInt(static_cast<int32_t>(category->GetID())));
    category->SetProperty("Name", name ? name : "");
    if (auto setMembers = GetMessageFollowHooks().setCategoryMembers)
        setMembers(category, arguments);
    InterfaceOf<HCollection>(list)->Add(category);
    HObject* user = GetGeneralSystem()->GetLoginUser();
    const HValue userID(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    const HValue userName(*user->GetProperty("Name"));
    category->SetProperty("UID", userID);
    category->SetProperty("MID", userID);
    category->SetProperty("Creator", userName);
    category->SetProperty("Modifier", userName);
    const HValue now(HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    category->SetProperty("CTime", now);
    category->SetProperty("MTime", now);
    return category;
}

int DeleteBulletinCategory(uint32_t categoryID)
{
    RequireCategoryAdministrator();
    HObject* store = BulletinStore();
    auto* categories = dynamic_cast<HMessageCategoryMap*>(store->GetObject("Categories"));
    HObject* category = categories && categoryID != 0 ? categories->GetCategory(categoryID) : nullptr;
    if (!category)
        HTHROW(HQVException, kNoCategory);
    for (const char* name : {"Members", "Groups"})
        if (auto* ids = InterfaceOf<HVector>(category->GetObject(name)))
            ids->RemoveAll();
    InterfaceOf<HCollection>(CategoryUsers(category))->RemoveAll();
    auto* forum = InterfaceOf<HTarget>(store);
    HObject* inUse = forum ? forum->GetRelation("CategoryList", RELATION_LIST, nullptr) : nullptr;
    if (auto* list = InterfaceOf<HCollection>(inUse))
        list->Remove(category);
    return 1;
}
