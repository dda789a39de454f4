// The project lists (see HProjectList.h).
#include "QVObject/project/HProjectList.h"

#include "QVObject/common/LoginUserID.h"
#include "objects/model/HArgs.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "script/HScriptHost.h"

// Reorders a project list from the values of a request parameter, after asking the virtual
// MayReorder, so that a user's own list changes who may reorder without repeating the loop. Since
// each value in turn goes to the front, the last one ends up first: 3, 5, 8 leaves 8, 5, 3.
const HValue* HProjectList::Call(const char* method, HArgs& args)
{
    if (!method || !IsPropertyName(method, "ChangeOrderAll") || args.GetCount() < 1 || !MayReorder())
        return &HValue::GetNullValue();
    const char* parameter = args.GetAt(0)->GetString();
    const HProperties& parameters = GetScriptHost().GetRequestParameters();
    for (auto position = parameters.GetHeadPosition(); parameter && position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), parameter) == 0)
            MoveToHead(item->GetValue().GetDWord());
    }
    return &HValue::GetNullValue();
}

bool HProjectList::MayReorder()
{
    return LoginUserID() != 0 && GetGeneralSystem()->IsAdmin();
}

void* HProjectRelationList::GetInterface(int kind)
{
    // The cast picks the HRelation base: through void* the compiler can no longer adjust the
    // address.
    return kind == IFACE_RELATION ? static_cast<HRelation*>(this) : HProjectList::GetInterface(kind);
}

bool HProjectRelationList::MayReorder()
{
    const uint32_t userID = LoginUserID();
    // The id is tested for 0 first, so a login id of 0 cannot match an owner whose id is 0.
    return userID != 0 && ((GetOwner() && GetOwner()->GetID() == userID) || GetGeneralSystem()->IsAdmin());
}
