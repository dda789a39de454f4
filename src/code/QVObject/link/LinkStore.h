// The layout of the signed-in user's links below "Personal"/"Bookmark":
// the plain links, the categories, and the application links with one entry
// per application id. Each lookup makes what is missing. Every lookup first
// requires a login (HServerException 10102), so a guest never reaches a
// store; another user's links are in another personal object and simply
// not found.
#pragma once

#include <cstdint>

class HCollection;
class HContainerList;
class HObject;
class HTarget;

namespace HLinkLogic {

// The signed-in user's "Personal" object; HServerException 501 without one.
HTarget* GetPersonal();
HTarget* GetBookmark();
HContainerList* GetLinks();
HContainerList* GetCategories();
HTarget* GetApplications();
HContainerList* GetAppLinkList();
HContainerList* GetApps();
// The category of that id; HQVException 15304 when "Categories" has none.
HObject* GetCategory(uint32_t id);
// The first entry of "Apps" whose "AppId" equals the text, ASCII case
// ignored; null for an empty text or no such entry.
HObject* FindAppEntry(const char* appID);
// The "Links" relation of the entry of that id, the entry made when absent;
// HServerException 501 for an empty id.
HCollection* GetAppLinks(const char* appID);
// The category's "Links" relation, made when absent.
HCollection* GetCategoryLinks(HObject* category);

} // namespace HLinkLogic
