// The link operations (see LinkLogic.h). A plain link sits in "Links" and,
// when in a category, in the category's "Links" relation through its own
// relation "Category"; an application link sits in the application links
// and in its entry's "Links" relation through its relation "Application".
#include "QVObject/link/LinkLogic.h"

#include <cstring>

#include "QVObject/common/LinkValues.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/link/LinkStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/HBasicString.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {
// Adds, changes, moves and deletes links and their categories in the signed-in user's store. A
// link is in one of two lists, plain or application, and its place in a category or application is
// kept as a relation beside that list. Operations therefore look in the plain list first and then
// in the application list, and moving an application link changes its list before its category.
// Failures leave as exceptions, except in the deletions, which also report through their result.
constexpr int kNotMade = 502;
constexpr int kNameUsed = 15301;
constexpr int kCategoryNotEmpty = 15302;
constexpr int kNoLink = 15303;

// Turns a null text into an empty one, so callers can test the first character or copy the text
// without a null check.
const char* Text(const HValue& value)
{
    const char* text = value.GetString();
    return text ? text : "";
}

// The link of that id, plain or application; HQVException 15303 for none.
HTarget* FindLink(HContainerList* links, HContainerList* appLinks, uint32_t id)
{
    HObject* link = links->ContainsID(id) ? links->GetByID(id) : appLinks->GetByID(id);
    auto* target = InterfaceOf<HTarget>(link);
    if (!target)
        HTHROW(HQVException, kNoLink);
    return target;
}

// The link enters the category's list (made when absent), leaving any other.
void PutInCategory(HTarget* link, HObject* category)
{
    HLinkLogic::GetCategoryLinks(category);
    // The old relation goes first, so a link is in one category at most. For a link already in
    // this category it is simply taken out and entered again.
    link->RemoveRelation("Category");
    if (!link->AddRelation("Category", category, "Links", RELATION_LIST_LINK))
        HTHROW(HServerException, kNotMade);
}

// An application link becomes a plain link without category.
void MakePlain(HTarget* link, HContainerList* links, HContainerList* appLinks)
{
    // Detach has to leave the object alive, since the same link is stored again below. Only the
    // list and the relation change here; the "AppId", "AppSubId" and "IconId" properties stay on
    // the link.
    if (!appLinks->Detach(link))
        HTHROW(HServerException, kNotMade);
    link->RemoveRelation("Application");
    if (!links->AddStored(link))
        HTHROW(HServerException, kNotMade);
}
} // namespace

namespace HLinkLogic {

void CheckCategoryName(HObject* categories, const char* name, uint32_t excludedID)
{
    // A null name is compared as an empty one. The excluded id lets a category be saved under the
    // name it already has.
    if (FindItemByProperty(categories, name ? name : "", "Name", excludedID))
        HTHROW(HQVException, kNameUsed);
}

void SetCategoryValues(HObject* category, const char* name, const char* memo)
{
    // Checked before the first SetProperty, so a malformed name changes neither property.
    CheckUTF8Input(name ? name : "");
    category->SetProperty("Name", name ? name : "");
    category->SetProperty("Memo", memo ? memo : "");
}

uint32_t AddCategory(const char* name, const char* memo)
{
    HContainerList* categories = GetCategories();
    // No category has id 0.
    CheckCategoryName(categories, name, 0);
    HPersist* category = CreateObjectByClassName(HTarget::kClassName, categories);
    // The values go in before the category joins the list, so a refused name adds no entry.
    SetCategoryValues(category, name, memo);
    if (!categories->AddTail(category))
        HTHROW(HServerException, kNotMade);
    return category->GetID();
}

void ModifyCategory(uint32_t id, const char* name, const char* memo)
{
    HContainerList* categories = GetCategories();
    // The name is tested before the category is looked up, so a used name is reported even when
    // the id doesn't exist either.
    CheckCategoryName(categories, name, id);
    HObject* category = GetCategory(id);
    SetCategoryValues(category, name, memo);
}

int DeleteCategory(uint32_t id)
{
    HObject* category = GetCategory(id);
    auto* links = InterfaceOf<HCollection>(InterfaceOf<HTarget>(category)->GetRelation("Links", RELATION_LIST, nullptr));
    // A category without a "Links" relation list counts as empty and can be removed.
    if (links && links->GetCount() > 0)
        HTHROW(HQVException, kCategoryNotEmpty);
    return GetCategories()->RemoveByID(id);
}

uint32_t AddLink(uint32_t categoryID, const HProperties& args)
{
    const HValue& appID = ArgumentValue(args, "AppId");
    const bool isAppLink = *Text(appID) != '\0';
    // Looked up before anything is made, so a missing category stops the call early. With an
    // "AppId" the category id isn't even looked at, so a wrong one raises no error.
    HObject* category = !isAppLink && categoryID != 0 ? GetCategory(categoryID) : nullptr;
    HContainerList* links = GetLinks();
    auto* link = InterfaceOf<HTarget>(CreateObjectByClassName(HTarget::kClassName, links));
    SetLinkValues(link, args);
    if (isAppLink) {
        const HBasicString<> id(Text(appID));
        // The link must enter both lists: the first is where FindLink searches by id, the second
        // belongs to the one application. The second is tried only when the first succeeded.
        if (!GetAppLinkList()->AddTail(link) || !GetAppLinks(id.GetText())->Add(link))
            HTHROW(HServerException, kNotMade);
        link->SetProperty("AppId", appID);
        link->SetProperty("AppSubId", ArgumentValue(args, "AppSubId"));
        link->SetProperty("IconId", ArgumentValue(args, "IconId"));
        return link->GetID();
    }
    if (!links->AddTail(link))
        HTHROW(HServerException, kNotMade);
    // Comes after AddTail, so the relation is only made for a link that is already in the list.
    if (category)
        PutInCategory(link, category);
    return link->GetID();
}

void ModifyLink(uint32_t id, uint32_t oldCategoryID, uint32_t newCategoryID, const HProperties& args)
{
    HTarget* link = FindLink(GetLinks(), GetAppLinkList(), id);
    // The refusals come before the first change: the new category, then
    // the values.
    if (oldCategoryID != newCategoryID && newCategoryID != 0)
        GetCategory(newCategoryID);
    SetLinkValues(link, args);
    // The old id is only compared with the new one, never with the category the link is really in.
    // With 3 and 3 just the values change; with 3 and 0 the link also leaves its category.
    if (oldCategoryID != newCategoryID) {
        HDWordArray ids;
        ids.Add(id);
        MoveLinks(ids, oldCategoryID, newCategoryID);
    }
}

int MoveLinks(const HDWordArray& ids, uint32_t oldCategoryID, uint32_t newCategoryID)
{
    // Equal ids end the call before the links are looked up, so unknown ids raise nothing here and
    // an application link stays one.
    if (oldCategoryID == newCategoryID)
        return 1;
    HObject* category = newCategoryID != 0 ? GetCategory(newCategoryID) : nullptr;
    HContainerList* links = GetLinks();
    HContainerList* appLinks = GetAppLinkList();
    // Every id is found before any link moves.
    for (int32_t i = 0; i < ids.GetSize(); ++i)
        FindLink(links, appLinks, ids.GetAt(i));
    for (int32_t i = 0; i < ids.GetSize(); ++i) {
        const uint32_t id = ids.GetAt(i);
        // Asked anew for each id, just before its move, because MakePlain changes which list a
        // link is in.
        const bool plain = links->ContainsID(id);
        HTarget* link = FindLink(links, appLinks, id);
        // Has to precede the category step, so that only links in the plain list are given a
        // category.
        if (!plain)
            MakePlain(link, links, appLinks);
        if (category)
            PutInCategory(link, category);
        else
            link->RemoveRelation("Category");
    }
    return 1;
}

int DeleteLinks(const HDWordArray& ids)
{
    HContainerList* links = GetLinks();
    HContainerList* appLinks = GetAppLinkList();
    int result = 1;
    for (int32_t i = 0; i < ids.GetSize(); ++i) {
        const uint32_t id = ids.GetAt(i);
        // A failed removal doesn't stop the loop. With ids 3, 99, 5 and no link 99, links 3 and 5
        // are still removed and the result is 0.
        if (!(links->ContainsID(id) ? links->RemoveByID(id) : appLinks->RemoveByID(id)))
            result = 0;
    }
    return result;
}

int DeleteAll()
{
    HTarget* bookmark = GetBookmark();
    bookmark->RemoveObject("Links");
    bookmark->RemoveObject("Categories");
    // The result speaks for "Applications" alone; the outcome of the two removals before it is not
    // passed on.
    return bookmark->RemoveObject("Applications");
}

void SaveLinkDraft(const HProperties& args)
{
    static const char* const kNames[] = {"Name", "CID", "OLDCID", "NEWCID", "LID",
                                         "URL",  "Memo", "LinkType", "AppId", "IconId"};
    HObject* draft = GetChildObject(GetChildObject(GetPersonal(), "Draft", IFACE_TARGET, HTarget::kClassName), "Link",
                                    IFACE_TARGET, HTarget::kClassName);
    for (const char* name : kNames) {
        // A value the request lacks is stored as empty text, so each save replaces all ten and
        // nothing of an earlier draft remains. The values aren't validated here, so a half-filled
        // form can be kept.
        const HBasicString<> text(Text(ArgumentValue(args, name)));
        draft->SetProperty(name, text.GetText());
    }
}

} // namespace HLinkLogic
