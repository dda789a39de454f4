// The time-stamp maps: HTimeStampMap indexes the objects it owns by time
// stamps that may repeat, HUniqueTimeStampMap by unique stamps, and
// HTimeStampRelation is the relation form. Walks run from the latest stamp
// down unless "Reverse" is 0.
#pragma once

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/btree/HRelationMap.h"
#include "objects/btree/HTimeStampItem.h"

class HTimeStampNode : public HBTreeNode<HTimeStampItem> {
public:
    static constexpr const char* kClassName = "TimeStampNode";

    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override;
};

class HTimeStampMap : public HBTreeMap<HTimeStampItem> {
public:
    static constexpr const char* kClassName = "TimeStampMap";

    explicit HTimeStampMap(HDatabase* store) : HBTreeMap(store) {}

    const char* ClassName() const override;
    HBTreeCollection<HTimeStampItem>* GetRowSet() override { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HTimeStampNode::kClassName); }

private:
    HBTreeCollection<HTimeStampItem> m_rowSet{this};
};

class HUniqueTimeStampMap : public HTimeStampMap {
public:
    static constexpr const char* kClassName = "UniqueTimeStampMap";

    using HTimeStampMap::HTimeStampMap;

    const char* ClassName() const override;
    // Refused (0) when the stamp is present.
    int Add(const HValue& key, HObject* object) override { return AddUnique(key, object); }
    int RemoveKey(const HValue& key) override { return RemoveFoundKey(key); }
    // The object of the stamp's entry, or null.
    HObject* Lookup(const HValue& key) override { return LookupFoundKey(key); }
};

class HTimeStampRelation : public HRelationMap<HTimeStampMap> {
public:
    static constexpr const char* kClassName = "TimeStampRelation";

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
};
