// What the uniqueness rules of a field need of its value index ("Index"),
// and the two walks that answer it on any B-tree map: an index class
// derives from HDBUniqueValueIndex and forwards to the walks, so the rules
// never depend on the index's entry type. Both walks work on the map's own
// cursor in its walk direction and leave its walk flags as they found them.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/btree/HBTreeNode.h"

class HDBUniqueValueIndex {
public:
    // Whether the entry the value seeks to and the entry after it hold one
    // key: the value, just added to the index, is held twice.
    virtual bool HoldsValueTwice(const HValue& value) = 0;
    // Whether two neighbouring entries hold one key that is not empty.
    virtual bool HasRepeatedKey() = 0;
    // Whether an entry under another id than the given one holds the value:
    // asked before a record's value goes into the index.
    virtual bool HoldsValueForOther(const HValue& value, uint32_t id) = 0;

protected:
    ~HDBUniqueValueIndex() = default;
};

template <class T>
bool HoldsValueTwice(HBTreeBase<T>& map, const HValue& value)
{
    if (!map.Seek(value, 0))
        return false;
    HBTreeNode<T>* root = map.GetRoot();
    const bool backward = map.IsReverse() != 0;
    if (!root->Step(backward))
        return false;
    // The key is copied: stepping on may unload the leaf that holds it.
    HValue found;
    root->Next(nullptr)->GetKeyValue(found);
    if (!root->Step(backward))
        return false;
    return map.CompareKey(root->Next(nullptr), found) == 0;
}

template <class T>
bool HoldsValueForOther(HBTreeBase<T>& map, const HValue& value, uint32_t id)
{
    if (!map.Seek(value, 0))
        return false;
    HValue key(value);
    map.NormalizeKey(key);
    HBTreeNode<T>* root = map.GetRoot();
    const bool backward = map.IsReverse() != 0;
    // The entries of one key are neighbours: the walk ends at the first other key.
    while (root->Step(backward)) {
        T* current = root->Next(nullptr);
        if (map.CompareKey(current, key) != 0)
            return false;
        if (current->GetID() != id)
            return true;
    }
    return false;
}

template <class T>
bool HasRepeatedKey(HBTreeBase<T>& map)
{
    HBTreeFlagsScope<T> flags(&map);
    map.SetEmptyKeyStarts(1);
    if (!map.Seek(HValue::GetNullValue(), 0))
        return false;
    HBTreeNode<T>* root = map.GetRoot();
    const bool backward = map.IsReverse() != 0;
    HValue previous;
    while (root->Step(backward)) {
        T* current = root->Next(nullptr);
        if (!previous.IsEmpty() && map.CompareKey(current, previous) == 0)
            return true;
        current->GetKeyValue(previous);
    }
    return false;
}
