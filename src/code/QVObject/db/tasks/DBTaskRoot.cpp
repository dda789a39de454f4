// Task settings lookups (see DBTaskRoot.h).
#include "QVObject/db/tasks/DBTaskRoot.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "TXTools/process/HException.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingObject = 501;

} // namespace

HObject* FindTaskRoot(HObject* inner)
{
    auto* target = InterfaceOf<HTarget>(inner);
    return target ? target->GetObject("TaskRoot") : nullptr;
}

HObject* GetTaskRoot(HObject* inner)
{
    HObject* root = FindTaskRoot(inner);
    if (!root)
        HTHROW(HServerException, kMissingObject);
    return root;
}

HDBField* FindTaskField(HObject* taskRoot, const char* relation)
{
    auto* target = InterfaceOf<HTarget>(taskRoot);
    return target ? dynamic_cast<HDBField*>(target->GetRelation(relation, RELATION_PEER, nullptr)) : nullptr;
}

HObject* GetStatusMap(HObject* taskRoot)
{
    return GetChildObject(taskRoot, "Statuses", IFACE_MAP, "UniqueStringMap");
}

HObject* FindStatusEntry(HObject* statusMap, const char* name)
{
    HMap* map = InterfaceOf<HMap>(statusMap);
    return map && name ? map->Lookup(HValue().SetString(name)) : nullptr;
}

HObject* GetTaskStatuses(uint32_t did)
{
    auto* root = InterfaceOf<HTarget>(FindTaskRoot(GetDatabaseInner(did, 0)));
    return root ? root->GetObject("Statuses") : nullptr;
}

HObject* GetInputFields(HObject* statusEntry)
{
    return GetRelationObject(statusEntry, "InputFields", RELATION_MUTUAL_LIST, "TaskStatuses", "Relation");
}

bool IsActiveStatus(HObject* taskRoot, const char* name)
{
    auto* root = InterfaceOf<HTarget>(taskRoot);
    HObject* entry = root && name ? FindStatusEntry(root->GetObject("Statuses"), name) : nullptr;
    return entry && entry->GetProperty("Active")->GetInt() != 0;
}
