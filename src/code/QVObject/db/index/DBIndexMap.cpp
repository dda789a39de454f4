// The field index (see DBIndexMap.h).
#include "QVObject/db/index/DBIndexMap.h"

const char* HDBIndexNode::ClassName() const
{
    return kClassName;
}

const char* HDBIndexRelationNode::ClassName() const
{
    return kClassName;
}

const char* HDBIndexMap::ClassName() const
{
    return kClassName;
}

int HDBIndexMap::CompareKey(HDBIndexItem* item, const HValue& key)
{
    // The check comes before the comparison, so CompareItems, which goes through here, throws
    // under the legacy order too.
    RequireComparableKeys();
    return CompareIndexKeys(item->GetKey(), key, GetComparisonKind());
}

int HDBIndexMap::CompareItems(HDBIndexItem* a, HDBIndexItem* b)
{
    return CompareKey(a, b->GetKey());
}

int HDBIndexMap::ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey)
{
    // This is HValue's own comparison, not the map's comparison kind, and equal values answer 1
    // before the entry is looked up.
    if (oldKey.Compare(newKey) == 0)
        return 1;
    return MoveEntry(oldKey, id, newKey, true);
}

const char* HDBIndexRelation::ClassName() const
{
    return kClassName;
}
