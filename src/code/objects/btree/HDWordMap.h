// The 32-bit key maps: HDWordMap indexes the objects it owns under unique
// unsigned keys (attached when added, deleted when their entries go);
// HMultiDWordMap lets keys repeat and only refers to stored objects. Their
// node class is HDWordNode; both answer a "RowSet" page view.
#pragma once

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/btree/HDWordItem.h"

class HDWordNode : public HBTreeNode<HDWordItem> {
public:
    static constexpr const char* kClassName = "DWordNode";

    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override;
};

class HDWordMap : public HBTreeMap<HDWordItem> {
public:
    static constexpr const char* kClassName = "DWordMap";

    explicit HDWordMap(HDatabase* store) : HBTreeMap(store) {}

    const char* ClassName() const override;
    HBTreeCollection<HDWordItem>* GetRowSet() override { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HDWordNode::kClassName); }
    // Refused (0) when the key is present.
    int Add(const HValue& key, HObject* object) override { return AddUnique(key, object); }
    int RemoveKey(const HValue& key) override { return RemoveFoundKey(key); }
    // The object of the key's entry, or null.
    HObject* Lookup(const HValue& key) override { return LookupFoundKey(key); }

private:
    HBTreeCollection<HDWordItem> m_rowSet{this};
};

class HMultiDWordMap : public HDWordMap {
public:
    static constexpr const char* kClassName = "MultiDWordMap";
    // Only classes derived from it are stored.
    static constexpr bool kInClassRegistry = false;

    using HDWordMap::HDWordMap;

    const char* ClassName() const override;
    int Add(const HValue& key, HObject* object) override { return AddEntry(key, object); }
    // HToolsException 1: an entry must be named by key and id.
    int RemoveKey(const HValue& key) override;
    // The row set of every entry with the key.
    HObject* Lookup(const HValue& key) override { return HBTreeMap::Lookup(key); }
    // Accepts only objects that are stored already.
    int OnAdd(HObject* object, const HValue& key) override;
    // The objects stay.
    int OnRemove(HObject*) override { return 1; }
};
