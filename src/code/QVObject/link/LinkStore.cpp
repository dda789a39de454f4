// The link layout lookups (see LinkStore.h).
#include "QVObject/link/LinkStore.h"

#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kNoCategory = 15304;

HTarget* ChildTarget(HObject* parent, const char* name)
{
    return InterfaceOf<HTarget>(GetChildObject(parent, name, IFACE_TARGET, HTarget::kClassName));
}

HContainerList* ChildList(HObject* parent, const char* name)
{
    auto* list = dynamic_cast<HContainerList*>(
        GetChildObject(parent, name, IFACE_COLLECTION, HContainerList::kClassName));
    // A child that is no container list makes the cast null. That becomes 501 here, so callers use
    // the returned list without a check.
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

// The key tells the two uses apart: application entries pass "Application" and categories pass
// "Category", while the relation is named "Links" for both.
HCollection* OwnedRelation(HObject* owner, const char* key)
{
    return InterfaceOf<HCollection>(
        GetRelationObject(owner, "Links", RELATION_LIST, key, HRelationList::kClassName));
}
} // namespace

namespace HLinkLogic {

HTarget* GetPersonal()
{
    // The login check comes before the lookup. The lookups from GetBookmark to GetApps start from
    // this object and so inherit the check.
    RequireLoginUser();
    return InterfaceOf<HTarget>(GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr));
}

HTarget* GetBookmark() { return ChildTarget(GetPersonal(), "Bookmark"); }

HContainerList* GetLinks() { return ChildList(GetBookmark(), "Links"); }
HContainerList* GetCategories() { return ChildList(GetBookmark(), "Categories"); }
HTarget* GetApplications() { return ChildTarget(GetBookmark(), "Applications"); }
HContainerList* GetAppLinkList() { return ChildList(GetApplications(), "Links"); }
HContainerList* GetApps() { return ChildList(GetApplications(), "Apps"); }

HObject* GetCategory(uint32_t id)
{
    // Fetched outside the try, so a 501 from looking up the list itself is not mistaken for an
    // unknown category.
    HContainerList* categories = GetCategories();
    try {
        return GetItemByID(categories, id, IFACE_TARGET);
    } catch (const HServerException& e) {
        // Only "not found" becomes 15304; other server errors leave with their own code.
        if (e.GetCode() != kNotFound)
            throw;
    }
    HTHROW(HQVException, kNoCategory);
}

HObject* FindAppEntry(const char* appID)
{
    if (!appID || !*appID)
        return nullptr;
    HIterator* entries = GetApps()->GetIterator();
    while (entries->HasNext()) {
        HObject* entry = entries->GetNext();
        const char* id = entry->GetProperty("AppId")->GetString();
        if (id && StrICmp(id, appID) == 0)
            return entry;
    }
    return nullptr;
}

HCollection* GetAppLinks(const char* appID)
{
    // FindAppEntry answers null for an empty id, which would lead to an entry with an empty
    // "AppId" below, so such an id is refused first.
    if (!appID || !*appID)
        HTHROW(HServerException, kNotFound);
    HObject* entry = FindAppEntry(appID);
    if (!entry) {
        HContainerList* apps = GetApps();
        entry = CreateObjectByClassName(HTarget::kClassName, apps);
        // The id is set before the entry joins the list. After a call with "abc", a call with
        // "ABC" finds this entry and makes no second one.
        entry->SetProperty("AppId", appID);
        if (!apps->AddTail(entry))
            HTHROW(HServerException, kNotMade);
    }
    return OwnedRelation(entry, "Application");
}

HCollection* GetCategoryLinks(HObject* category) { return OwnedRelation(category, "Category"); }

} // namespace HLinkLogic
