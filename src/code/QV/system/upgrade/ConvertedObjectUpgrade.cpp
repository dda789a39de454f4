// The per-object upgrade of a store conversion (see HSystemLogic.h): the
// maps whose stored order is the older one get the current order, each by
// its own rebuild; the first class that matches decides.
#include "QV/system/settings/HSystemLogic.h"

#include "QVObject/address/HAddressStringRelation.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "objects/btree/HStringMap.h"

void HSystemLogic::UpgradeConvertedObject(HPersist* object, void*)
{
    if (auto* map = dynamic_cast<HStringMap*>(object))
        map->ConvertLegacyOrder();
    else if (auto* index = dynamic_cast<HAddressStringRelation*>(object))
        index->RebuildOlderForm();
    else if (auto* field = dynamic_cast<HDBIndexMap*>(object))
        field->ConvertLegacyOrder();
    else if (auto* composite = dynamic_cast<HDBCompositeIndexMap*>(object))
        composite->ConvertLegacyOrder();
}
