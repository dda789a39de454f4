// The user's first group (see UserTopGroup.h).
#include "QVObject/common/UserTopGroup.h"

#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotRelated = 101;

void RelateTo(HTarget* user, HObject* group, const char* reverse)
{
    GetRelationObject(group, reverse, RELATION_LIST, "Group", HRelationList::kClassName);
    if (!user->AddRelation("Group", group, reverse, RELATION_LIST_LINK))
        HTHROW(HServerException, kNotRelated);
}

} // namespace

void SetUserTopGroupRelation(HObject* user, uint32_t groupID)
{
    HTarget* target = InterfaceOf<HTarget>(user);
    HObject* current = target->GetRelation("Group", RELATION_LIST_LINK, nullptr);
    if (current && groupID != 0 && current->GetID() == groupID)
        return;
    if (target->GetRelation("Group"))
        target->RemoveRelation("Group");
    if (groupID == 0)
        return;
    auto* groups = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Groups"));
    if (groups && groups->ContainsID(groupID))
        RelateTo(target, groups->GetByID(groupID), "Tops");
    else
        RelateTo(target, GetItemByID(user->GetObject("MyGroups"), groupID, IFACE_TARGET), "Top");
}
