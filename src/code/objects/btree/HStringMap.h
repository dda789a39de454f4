// The text key maps: HStringMap indexes the objects it owns under UTF-8
// texts that may repeat, HUniqueStringMap under unique texts, and
// HUniqueStringRelation is the relation form of the latter. Each map keeps
// its comparison kind and normalisation kind in its record; a map read from
// the older record form has the legacy order, in which no key can be sought
// until its first Add or key change rebuilds the tree in byte order.
#pragma once

#include <cstdint>

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/btree/HRelationMap.h"
#include "objects/btree/HStringItem.h"

class HStringNode : public HBTreeNode<HStringItem> {
public:
    static constexpr const char* kClassName = "StringNode";

    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override;
};

class HStringMap : public HBTreeMap<HStringItem> {
public:
    static constexpr const char* kClassName = "StringMap";
    // Comparison kinds: the order of the older record form, and byte order.
    static constexpr int32_t kLegacyOrder = 1;
    static constexpr int32_t kByteOrder = 2;
    // The normalisation kind that leaves keys as they are.
    static constexpr int32_t kNoNormalization = 1;

    explicit HStringMap(HDatabase* store) : HBTreeMap(store) {}

    const char* ClassName() const override;
    // The 16-byte form: format marker (1, 0xFFFE), root id, entry count,
    // normalisation kind and comparison kind (16 bits each). The older
    // 8-byte form (entry count, root id) reads as the legacy order.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    HBTreeCollection<HStringItem>* GetRowSet() override { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HStringNode::kClassName); }
    // HToolsException 1 under the legacy order.
    int CompareKey(HStringItem* item, const HValue& key) override;
    int CompareItems(HStringItem* a, HStringItem* b) override;
    // A text value in the map's normal form.
    void NormalizeKey(HValue& key) override;
    // Both convert a map of the legacy order first.
    int OnAdd(HObject* object, const HValue& key) override;
    int OnKeyChange(HStringItem* item, const HValue& key) override;

    int32_t GetComparisonKind() const { return m_comparisonKind; }
    int32_t GetNormalizationKind() const { return m_normalizationKind; }
    // Rebuilds a map of the legacy order in byte order (new nodes, the old
    // ones deleted); false for a map in byte order already.
    bool ConvertLegacyOrder();

private:

    int32_t m_comparisonKind = kByteOrder;
    int32_t m_normalizationKind = kNoNormalization;
    HBTreeCollection<HStringItem> m_rowSet{this};
};

class HUniqueStringMap : public HStringMap {
public:
    static constexpr const char* kClassName = "UniqueStringMap";

    using HStringMap::HStringMap;

    const char* ClassName() const override;
    // Refused (0) when the key is present.
    int Add(const HValue& key, HObject* object) override { return AddUnique(key, object); }
    int RemoveKey(const HValue& key) override { return RemoveFoundKey(key); }
    // The object of the key's entry; an integer key is read as its decimal text.
    HObject* Lookup(const HValue& key) override;
};

class HUniqueStringRelation : public HRelationMap<HUniqueStringMap> {
public:
    static constexpr const char* kClassName = "UniqueStringRelation";

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
};
