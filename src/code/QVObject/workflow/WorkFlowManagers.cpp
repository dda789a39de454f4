// The manager tests (see WorkFlowManagers.h), read from stored data only.
#include "QVObject/workflow/WorkFlowManagers.h"

#include <algorithm>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// The related object of a link relation ("Folder", "Form"), or null.
HObject* LinkedObject(HObject* object, const char* name)
{
    auto* target = InterfaceOf<HTarget>(object);
    return target ? target->GetRelation(name, RELATION_LIST_LINK, nullptr) : nullptr;
}

HVector* ManagerList(HObject* owner)
{
    return InterfaceOf<HVector>(GetChildObject(owner, "Managers", IFACE_VECTOR, "Items"));
}

void AddOnce(HVector* list, uint32_t id)
{
    if (!VectorHoldsId(list, id))
        list->Add(IdValue(id));
}

// Every element that reads as the id, whatever form it was stored in.
void RemoveId(HVector* list, uint32_t id)
{
    for (int32_t i = list->GetCount() - 1; i >= 0; --i)
        if (list->GetAt(i)->GetDWord() == id)
            list->RemoveAt(i);
}

// Calls the action for every folder.
template <class Action>
void EachFolder(Action action)
{
    auto* folders = InterfaceOf<HCollection>(GetFolders());
    for (HIterator* each = folders->GetIterator(); each->HasNext();)
        if (HObject* folder = each->GetNext())
            action(folder);
}

void RequireManagerSettings()
{
    const uint32_t userID = RequireWorkFlowLogin();
    RequireWorkFlowFormPost();
    if (GetGeneralSystem()->IsAdmin())
        return;
    HTarget* root = GetRoot();
    if (root->GetProperty("Authorize")->IsEmpty() || !VectorHoldsId(root->GetObject("Managers"), userID))
        HTHROW(HWorkFlowException, 16308);
}

} // namespace

bool IsManager()
{
    HTarget* root = GetRoot();
    if (root->GetProperty("Authorize")->IsEmpty())
        return true;
    const uint32_t userID = LoginUserID();
    return userID != 0 && VectorHoldsId(root->GetObject("Managers"), userID);
}

bool ManagesFolder(HObject* folder)
{
    const uint32_t userID = LoginUserID();
    return folder && userID != 0 && VectorHoldsId(folder->GetObject("Managers"), userID);
}

bool IsFolderManager(uint32_t folderID)
{
    return ManagesFolder(GetFolder(folderID));
}

bool ManagesForm(HObject* form)
{
    HObject* folder = LinkedObject(form, "Folder");
    return !folder || ManagesFolder(folder);
}

bool IsFormManager(uint32_t formID)
{
    return ManagesForm(GetForm(formID));
}

bool IsWorkFormManager(HObject* work)
{
    HObject* form = LinkedObject(work, "Form");
    return !form || ManagesForm(form);
}

bool IsRequestManager(HObject* work)
{
    if (GetGeneralSystem()->IsAdmin())
        return true;
    const uint32_t userID = LoginUserID();
    return userID != 0 && VectorHoldsId(GetRoot()->GetObject("Managers"), userID) && IsWorkFormManager(work);
}

bool IsWorkManager(uint32_t requestID)
{
    return IsWorkFormManager(GetWork(requestID));
}

void SetManagers(int authorize, const std::vector<uint32_t>& managerIDs)
{
    RequireManagerSettings();
    HTarget* root = GetRoot();
    HVector* managers = ManagerList(root);
    managers->RemoveAll();
    if (authorize == 0) {
        root->RemoveProperty("Authorize");
        return;
    }
    root->SetProperty("Authorize", GetTrueValue());
    for (uint32_t id : managerIDs)
        AddOnce(managers, id);
    EachFolder([&](HObject* folder) {
        HVector* own = ManagerList(folder);
        std::vector<uint32_t> kept;
        for (uint32_t id : GetVectorIds(managers))
            if (VectorHoldsId(own, id))
                kept.push_back(id);
        own->RemoveAll();
        for (uint32_t id : kept)
            AddOnce(own, id);
    });
}

void ModifyManager(uint32_t userID, bool grant, const std::vector<uint32_t>& folderIDs)
{
    RequireManagerSettings();
    HTarget* root = GetRoot();
    if (!grant) {
        RemoveId(ManagerList(root), userID);
        EachFolder([&](HObject* folder) { RemoveId(ManagerList(folder), userID); });
        return;
    }
    if (!root->GetProperty("Authorize")->IsEmpty())
        AddOnce(ManagerList(root), userID);
    EachFolder([&](HObject* folder) {
        const bool listed = std::find(folderIDs.begin(), folderIDs.end(), folder->GetID()) != folderIDs.end();
        if (listed)
            AddOnce(ManagerList(folder), userID);
        else
            RemoveId(ManagerList(folder), userID);
    });
}

void UpdateManagers()
{
    RequireAdministratorID();
    RefreshManagersForUpgrade();
}

void RefreshManagersForUpgrade()
{
    HTarget* root = GetRoot();
    std::vector<uint32_t> ids;
    if (root->GetProperty("Authorize")->IsEmpty()) {
        auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
        for (HIterator* each = users ? users->GetIterator() : nullptr; each && each->HasNext();)
            if (HObject* user = each->GetNext())
                ids.push_back(user->GetID());
    } else {
        ids = GetVectorIds(root->GetObject("Managers"));
    }
    EachFolder([&](HObject* folder) {
        HVector* own = ManagerList(folder);
        for (uint32_t id : ids)
            AddOnce(own, id);
    });
}
