// The task activity page view (see HDBActivityRowSet.h).
#include "QVObject/db/tasks/HDBActivityRowSet.h"

#include <memory>

#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "objects/model/HTarget.h"

HDBActivityRowSet::HDBActivityRowSet(uint32_t did, Map* activities)
    : HBTreeCollection(activities), m_rights(did, HDBBaseAccess::kRead)
{
}

bool HDBActivityRowSet::IsShown(HObject* activity) const
{
    auto* target = dynamic_cast<HTarget*>(activity);
    HObject* record = target ? target->GetRelation("ActivityRecord") : nullptr;
    return record && m_rights.Allows(record);
}

bool HDBActivityRowSet::IsListed(HDWordItem* item)
{
    bool loadedNow = false;
    HPersist* object = ObjectToTest(item, loadedNow);
    if (object && IsShown(object))
        return true;
    // An activity loaded only for the test goes again.
    if (loadedNow && object && object->Unload())
        item->SetObject(nullptr);
    return false;
}

int HDBActivityRowSet::HitTest(HObject* object)
{
    return IsShown(object) && HBTreeCollection::HitTest(object);
}

HDBActivityRowSet* GetActivityRowSet(uint32_t did)
{
    auto* root = dynamic_cast<HTarget*>(FindTaskRoot(GetDatabaseInner(did, 1)));
    auto* activities = dynamic_cast<HDBActivityRowSet::Map*>(root ? root->GetObject("Activities") : nullptr);
    if (!activities)
        return nullptr;
    return RecordRequestObject(std::make_unique<HDBActivityRowSet>(did, activities));
}
