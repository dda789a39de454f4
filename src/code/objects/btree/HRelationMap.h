// HRelationMap<Map>: a B-tree map that is also a relation object: its members
// come and go only through the relation's back-link upkeep (OnAdd, OnRemove,
// OnValueChange of HRelation), never by Insert or Detach, and it neither
// attaches nor deletes them. The concrete relation maps add their class name.
#pragma once

#include "objects/model/HRelation.h"

template <class Map>
class HRelationMap : public Map, public HRelation {
public:
    using Item = typename Map::ItemType;

    explicit HRelationMap(HDatabase* store) : Map(store) {}

    void* GetInterface(int kind) override
    {
        return kind == IFACE_RELATION ? static_cast<HRelation*>(this) : Map::GetInterface(kind);
    }
    // Both the map's hooks and the relation's own operations.
    int OnAdd(HObject* object, const HValue& value) override { return HRelation::OnAdd(object, value); }
    int OnRemove(HObject* object) override { return HRelation::OnRemove(object); }
    int OnKeyChange(Item* item, const HValue& key) override { return HRelation::OnValueChange(item, key); }
};
