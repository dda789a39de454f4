// Test helpers for the B-tree family: key values of each kind, a fixture that
// makes maps as named children of a store's root, and walks that read a
// tree's entries and shape without loading the indexed objects.
#pragma once

#include <cstdint>
#include <vector>

#include "StoreFixture.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/model/HMap.h"

inline HValue IntKey(int32_t number)
{
    HValue value;
    value.SetInt(number);
    return value;
}

inline HValue StampKey(int32_t seconds)
{
    HValue value;
    value.SetTimeStamp(seconds);
    return value;
}

inline HValue DateKey(int year, int month, int day)
{
    HValue value;
    value.SetDate(HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)});
    return value;
}

inline HValue TextKey(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

// The entries' ids in iteration order, by the tree's own cursor walk.
template <class T>
std::vector<uint32_t> WalkIDs(HBTreeBase<T>* tree)
{
    std::vector<uint32_t> ids;
    if (!tree->Seek(HValue::GetNullValue(), 0))
        return ids;
    while (tree->HasNextEntry())
        ids.push_back(tree->GetRoot()->Next(nullptr)->GetID());
    return ids;
}

// The item counts of the leaves, from the smallest keys to the greatest.
template <class T>
void CollectLeafSizes(HBTreeBase<T>* tree, HBTreeNode<T>* node, std::vector<int>& sizes)
{
    if (node->IsLeaf()) {
        sizes.push_back(node->GetItems().GetCount());
        return;
    }
    for (auto position = node->GetItems().GetHeadPosition(); position; position = position->pNext)
        CollectLeafSizes(tree, tree->LoadChild(HBTreeNode<T>::Items::ItemAt(position), node), sizes);
}

template <class T>
std::vector<int> LeafSizes(HBTreeBase<T>* tree)
{
    std::vector<int> sizes;
    if (tree->LoadRoot())
        CollectLeafSizes(tree, tree->GetRoot(), sizes);
    return sizes;
}

class BTreeTest : public StoreTest {
protected:
    // A new map of the class, made the named child of the root.
    template <class Map>
    Map* NewMap(const char* name = "Map")
    {
        Map* map = New<Map>();
        EXPECT_EQ(Root()->SetObject(name, map), 1);
        return map;
    }
    // The named child of the root, loaded again.
    template <class Map>
    Map* LoadMap(const char* name = "Map")
    {
        return dynamic_cast<Map*>(Root()->GetObject(name));
    }
    // A new object added under the key; its id, 0 when refused.
    uint32_t AddNew(HMap* map, const HValue& key)
    {
        HTarget* object = New();
        return map->Add(key, object) ? object->GetID() : 0;
    }
};
