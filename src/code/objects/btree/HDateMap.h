// The date maps: HDateMap indexes the objects it owns by dates that may
// repeat, HDateRelation is the relation form. Dates are keys as they are,
// none and impossible dates included; walks run from the latest date down
// unless "Reverse" is 0.
#pragma once

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/btree/HDateItem.h"
#include "objects/btree/HRelationMap.h"

class HDateNode : public HBTreeNode<HDateItem> {
public:
    static constexpr const char* kClassName = "DateNode";

    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override;
};

class HDateMap : public HBTreeMap<HDateItem> {
public:
    static constexpr const char* kClassName = "DateMap";

    explicit HDateMap(HDatabase* store) : HBTreeMap(store) {}

    const char* ClassName() const override;
    HBTreeCollection<HDateItem>* GetRowSet() override { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HDateNode::kClassName); }

private:
    HBTreeCollection<HDateItem> m_rowSet{this};
};

class HDateRelation : public HRelationMap<HDateMap> {
public:
    static constexpr const char* kClassName = "DateRelation";

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
};
