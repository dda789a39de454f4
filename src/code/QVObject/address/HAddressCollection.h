// HAddressCollection: the page view an address index owns, reached as its
// "RowSet". It pages through the index as every B-tree view does; a lookup
// by key sets it to list exactly that key.
#pragma once

#include "QVObject/address/HAddressItem.h"
#include "objects/HBTreeCollection.h"

class HAddressCollection : public HBTreeCollection<HAddressItem> {
public:
    explicit HAddressCollection(HBTreeMap<HAddressItem>* index) : HBTreeCollection(index) {}
};
