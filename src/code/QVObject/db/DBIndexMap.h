// The field index: HDBIndexMap keeps the records of one database in the
// order of one value (a field's, the creation or the modification time),
// with as many records per key as carry it, and HDBIndexRelation is its
// relation form for the per-creator copies. The index only refers to its
// records: it neither attaches nor deletes them, and ordering, removing and
// deleting never load one (the relation form loads them for its back-links).
// The record keeps the two kinds the index was made with; a record of the
// older form (no kinds) has the legacy order, under which no key compares.
#pragma once

#include <cstdint>

#include "QVObject/db/DBIndexItem.h"
#include "QVObject/db/DBIndexRowSet.h"
#include "QVObject/db/HDBFieldUniqueness.h"
#include "objects/HBTreeCollection.h"
#include "objects/HBTreeMap.h"
#include "objects/HBTreeNode.h"
#include "objects/HRelationMap.h"

class HDBIndexNode : public HBTreeNode<HDBIndexItem> {
public:
    static constexpr const char* kClassName = "DBIndexNode";

    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override;

protected:
    // Only a record that is loaded already: the index does nothing with it.
    HPersist* RemovedObject(HDBIndexItem* item) override { return item->GetLoadedObject(); }
};

class HDBIndexRelationNode : public HDBIndexNode {
public:
    static constexpr const char* kClassName = "DBIndexRelationNode";

    using HDBIndexNode::HDBIndexNode;
    const char* ClassName() const override;

protected:
    // The record, loaded when needed, for the relation's remove hook.
    HPersist* RemovedObject(HDBIndexItem* item) override { return HBTreeNode::RemovedObject(item); }
};

class HDBIndexMap : public HBTreeMap<HDBIndexItem>, public HDBUniqueValueIndex {
public:
    static constexpr const char* kClassName = "DBIndexMap";
    // Comparison kinds: the order of the older record form, and byte order.
    static constexpr int kLegacyOrder = 1;
    static constexpr int kByteOrder = 2;
    // The normalisation kind that leaves keys as they are.
    static constexpr int kNoNormalization = 1;

    explicit HDBIndexMap(HDatabase* store) : HBTreeMap(store) {}

    const char* ClassName() const override;
    // Version 1 and marker 0xFFFE, root id, entry count, normalisation kind
    // and comparison kind. The older form (entry count, root id) reads as
    // the legacy order without normalisation.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    HBTreeCollection<HDBIndexItem>* GetRowSet() override { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HDBIndexNode::kClassName); }
    // CompareIndexKeys by the comparison kind; HToolsException 1 under the
    // legacy order.
    int CompareKey(HDBIndexItem* item, const HValue& key) override;
    int CompareItems(HDBIndexItem* a, HDBIndexItem* b) override;
    // A text key in the normal form of the normalisation kind.
    void NormalizeKey(HValue& key) override;
    // Takes only records that are stored already.
    int OnAdd(HObject* object, const HValue& key) override;
    // Records stay: an index never deletes one.
    int OnRemove(HObject*) override { return 1; }
    void OnDeleteEntry(HDBIndexItem*) override {}
    // Moves the entry (old key, id) to the new key, neither normalised; 1
    // at once when the keys are equal values, 0 when the entry is absent.
    // When the move is refused the entry stays out (count - 1): 0.
    int ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey) override;

    // The uniqueness rules of a field ask its index these.
    bool HoldsValueTwice(const HValue& value) override { return ::HoldsValueTwice<HDBIndexItem>(*this, value); }
    bool HasRepeatedKey() override { return ::HasRepeatedKey<HDBIndexItem>(*this); }

    int GetComparisonKind() const { return m_comparisonKind; }
    int GetNormalizationKind() const { return m_normalizationKind; }

private:
    uint16_t m_comparisonKind = kByteOrder;
    uint16_t m_normalizationKind = kNoNormalization;
    HDBIndexRowSet m_rowSet{this};
};

class HDBIndexRelation : public HRelationMap<HDBIndexMap> {
public:
    static constexpr const char* kClassName = "IndexRelation";

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
    Node* CreateNode() override { return CreateNamedNode(HDBIndexRelationNode::kClassName); }
    // Each record of a deleted leaf goes through the relation's remove hook.
    void OnDeleteEntry(HDBIndexItem* item) override { HBTreeMap::OnDeleteEntry(item); }
};
