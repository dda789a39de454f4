// The manager tests (see WorkFlowManagers.h), read from stored data only.
#include "QVObject/workflow/WorkFlowManagers.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "objects/HTarget.h"

namespace {

// The related object of a link relation ("Folder", "Form"), or null.
HObject* LinkedObject(HObject* object, const char* name)
{
    auto* target = InterfaceOf<HTarget>(object);
    return target ? target->GetRelation(name, RELATION_LIST_LINK, nullptr) : nullptr;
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

bool IsWorkManager(uint32_t requestID)
{
    return IsWorkFormManager(GetWork(requestID));
}
