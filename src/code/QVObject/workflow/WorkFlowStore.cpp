// The workflow's lookups (see WorkFlowStore.h), all through the object
// model's lookup helpers so that a missing or misplaced object fails the
// same way everywhere.
#include "QVObject/workflow/WorkFlowStore.h"

#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowCollection.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Resolves workflow objects by walking down from a root that is looked up afresh on each call, so
// no state is kept here between calls. Below the root the Get functions make missing containers
// and throw when the wanted object cannot be had, while the Find functions make nothing and answer
// null for an absent child. FindRoot aside, every lookup below the root passes through GetRoot, so
// even a Find call throws 405 when the store is not open. Personal and draft objects hang from the
// system object instead and do not need that root.
constexpr int kNotFound = 501;
constexpr int kStoreNotOpen = 405;
constexpr int kCountLimit = 16332;

HTarget* TargetChild(HObject* owner, const char* name, const char* className)
{
    return InterfaceOf<HTarget>(GetChildObject(owner, name, IFACE_TARGET, className));
}

// The user's entry of the root's map of that name, both made when missing;
// a new entry is handed to fill before it is added.
HTarget* UserEntry(const char* mapName, uint32_t userID, bool withUID)
{
    HObject* mapObject = GetChildObject(GetRoot(), mapName, IFACE_MAP, "DWordMap");
    auto* map = InterfaceOf<HMap>(mapObject);
    const HValue key = IdValue(userID);
    // An entry already in the map is returned as it stands; "UID" is written only to an entry made
    // here, whatever withUID says.
    if (auto* entry = InterfaceOf<HTarget>(map->Lookup(key)))
        return entry;
    auto* entry = InterfaceOf<HTarget>(CreateObjectByClassName("Object", mapObject));
    if (!entry)
        HTHROW(HServerException, 502);
    if (withUID)
        entry->SetProperty("UID", key);
    // The entry joins the map last, so a failure before this leaves no half-filled entry behind,
    // and a refused Add throws rather than return an entry the map does not hold.
    if (!map->Add(key, entry))
        HTHROW(HServerException, 502);
    return entry;
}

// Id 0 means no member and is answered without a lookup. A list without the collection interface
// also gives null, so callers may pass on an unchecked GetObject result.
HTarget* FindMember(HObject* list, uint32_t id)
{
    auto* collection = InterfaceOf<HCollection>(list);
    return collection && id != 0 ? InterfaceOf<HTarget>(collection->GetByID(id)) : nullptr;
}

HTarget* GetMember(HObject* list, uint32_t id)
{
    HTarget* member = FindMember(list, id);
    if (!member)
        HTHROW(HServerException, kNotFound);
    return member;
}

} // namespace

HTarget* FindRoot()
{
    return InterfaceOf<HTarget>(GetGeneralSystem()->GetObject("WorkFlow"));
}

HTarget* GetRoot()
{
    HTarget* root = FindRoot();
    if (!root)
        HTHROW(HServerException, kStoreNotOpen);
    return root;
}

HObject* GetCollection()
{
    return GetChildObject(GetRoot(), "Collection", IFACE_COLLECTION, HWorkFlowCollection::kClassName);
}

HObject* FindCollection()
{
    return dynamic_cast<HWorkFlowCollection*>(GetRoot()->GetObject("Collection"));
}

// An object of another class stored under that id counts as absent.
HWorkFlowWork* FindWork(uint32_t requestID)
{
    auto* requests = InterfaceOf<HCollection>(FindCollection());
    return requests ? dynamic_cast<HWorkFlowWork*>(requests->GetByID(requestID)) : nullptr;
}

// Unlike FindWork this goes through GetCollection, so an unknown id in a store without a
// collection makes the empty collection first and then throws 501.
HWorkFlowWork* GetWork(uint32_t requestID)
{
    auto* work = dynamic_cast<HWorkFlowWork*>(InterfaceOf<HCollection>(GetCollection())->GetByID(requestID));
    if (!work)
        HTHROW(HServerException, kNotFound);
    return work;
}

HObject* GetTitles(HObject* object, const char* className)
{
    return GetChildObject(object, "Titles", IFACE_COLLECTION, className);
}

HTarget* GetWorkBoxes(uint32_t userID)
{
    return UserEntry("WorkBoxes", userID, false);
}

HTarget* GetWorkFlowUser(uint32_t userID)
{
    return UserEntry("Users", userID, true);
}

HTarget* GetPersonalWorkFlow()
{
    RequireLoginUserID();
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        HTHROW(HServerException, kNotFound);
    return TargetChild(personal, "WorkFlow", "Object");
}

HObject* GetDraftWorks()
{
    return GetChildObject(GetPersonalWorkFlow(), "DraftWorks", IFACE_COLLECTION, "TreeSet");
}

HTarget* GetWorkDraftRoot()
{
    HObject* draft = GetGeneralSystem()->GetDraftObject(false);
    if (!draft)
        HTHROW(HServerException, kNotFound);
    return TargetChild(draft, "Draft", "Object");
}

HTarget* GetEditingWork()
{
    return TargetChild(GetWorkDraftRoot(), "Work", "Object");
}

bool HasWorkDraft()
{
    // Walks the path by hand because GetWorkDraftRoot and GetEditingWork would create "Draft" and
    // "Work", and the answer would then always be true.
    HObject* draft = GetGeneralSystem()->GetDraftObject(false);
    HObject* root = draft ? draft->GetObject("Draft") : nullptr;
    return root && root->GetObject("Work");
}

bool IsRouteChangeAllowed()
{
    return GetRoot()->GetProperty("AllowChangeRoute")->GetInt() != 0;
}

void CheckWorkCount()
{
    auto* collection = InterfaceOf<HCollection>(FindCollection());
    // A collection not made yet counts as 0 requests. With a limit of 100, a count of 99 passes
    // and 100 throws.
    const int32_t count = collection ? collection->GetCount() : 0;
    if (count >= GetGeneralServer()->GetWorkFlowCountLimit())
        HTHROW(HWorkFlowException, kCountLimit);
}

HObject* GetFolders()
{
    return GetChildObject(GetRoot(), "Folders", IFACE_COLLECTION, "List");
}

HObject* GetForms()
{
    return GetChildObject(GetRoot(), "Forms", IFACE_COLLECTION, "List");
}

HObject* FindForms()
{
    // The cast serves only as a test: a "Forms" object that is no collection is reported as null.
    return InterfaceOf<HCollection>(GetRoot()->GetObject("Forms")) ? GetRoot()->GetObject("Forms") : nullptr;
}

HObject* GetManagers()
{
    return GetChildObject(GetRoot(), "Managers", IFACE_VECTOR, "Items");
}

HObject* GetTitleNames()
{
    return GetChildObject(GetRoot(), "Titles", IFACE_VECTOR, "Items");
}

HTarget* GetFolder(uint32_t folderID)
{
    return GetMember(GetFolders(), folderID);
}

HTarget* GetForm(uint32_t formID)
{
    return GetMember(GetForms(), formID);
}

HTarget* FindFolder(uint32_t folderID)
{
    return FindMember(GetRoot()->GetObject("Folders"), folderID);
}

HTarget* FindForm(uint32_t formID)
{
    return FindMember(FindForms(), formID);
}
