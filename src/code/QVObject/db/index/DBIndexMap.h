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

#include "QVObject/db/index/DBIndexItem.h"
#include "QVObject/db/index/DBIndexRowSet.h"
#include "QVObject/db/fields/HDBFieldUniqueness.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/btree/HRelationMap.h"
#include "objects/btree/TextKeyOrder.h"
#include "objects/btree/TextMapRecord.h"

// A node of an index: removing an entry hands on only a record that is
// loaded already, as the index does nothing with it.
template <class T>
class HDBIndexNodeOf : public HBTreeNode<T> {
public:
    using HBTreeNode<T>::HBTreeNode;

protected:
    HPersist* RemovedObject(T* item) override { return item->GetLoadedObject(); }
};

// The node of a relation index: the record, loaded when needed, for the
// relation's remove hook.
template <class T, class Node>
class HDBIndexRelationNodeOf : public Node {
public:
    using Node::Node;

protected:
    HPersist* RemovedObject(T* item) override { return HBTreeNode<T>::RemovedObject(item); }
};

class HDBIndexNode : public HDBIndexNodeOf<HDBIndexItem> {
public:
    static constexpr const char* kClassName = "DBIndexNode";

    using HDBIndexNodeOf::HDBIndexNodeOf;
    const char* ClassName() const override;
};

class HDBIndexRelationNode : public HDBIndexRelationNodeOf<HDBIndexItem, HDBIndexNode> {
public:
    static constexpr const char* kClassName = "DBIndexRelationNode";

    using HDBIndexRelationNodeOf::HDBIndexRelationNodeOf;
    const char* ClassName() const override;
};

// What every index map shares over its entry type: the two kinds with their
// stored record, the key normalisation, and records that are referred to,
// never attached or deleted.
template <class T>
class HDBIndexMapOf : public HBTreeMap<T> {
public:
    // Comparison kinds: the order of the older record form, and byte order.
    static constexpr int kLegacyOrder = 1;
    static constexpr int kByteOrder = 2;
    // The normalisation kind that leaves keys as they are.
    static constexpr int kNoNormalization = 1;

    explicit HDBIndexMapOf(HDatabase* store) : HBTreeMap<T>(store) {}

    // A text key in the normal form of the normalisation kind.
    void NormalizeKey(HValue& key) override { NormalizeTextValue(m_normalizationKind, key); }
    // Takes only records that are stored already.
    int OnAdd(HObject* object, const HValue&) override
    {
        HPersist* member = InterfaceOf<HPersist>(object);
        return member && member->GetID() != 0;
    }
    // Records stay: an index never deletes one.
    int OnRemove(HObject*) override { return 1; }
    void OnDeleteEntry(T*) override {}

    int GetComparisonKind() const { return m_comparisonKind; }
    int GetNormalizationKind() const { return m_normalizationKind; }
    // An index of the legacy order rebuilt in byte order; false when it was
    // in byte order already.
    bool ConvertLegacyOrder()
    {
        if (m_comparisonKind != kLegacyOrder)
            return false;
        m_comparisonKind = kByteOrder;
        this->SetModified();
        this->Rebuild();
        return true;
    }

protected:
    // Version 1 and marker 0xFFFE, root id, entry count, normalisation kind
    // and comparison kind. The older form (entry count, root id) reads as
    // the legacy order without normalisation.
    void ReadMapRecord(HDatabaseBuffer& stream)
    {
        HTextMapRecord record;
        const bool current = ReadTextMapRecord(stream, record);
        this->SetStoredState(record.count, record.rootID);
        m_normalizationKind = current ? record.normalization : kNoNormalization;
        m_comparisonKind = current ? record.kind : kLegacyOrder;
    }
    void WriteMapRecord(HDatabaseBuffer& stream)
    {
        WriteTextMapRecord(stream,
                           {this->GetEntryCount(), this->GetRootID(), m_normalizationKind, m_comparisonKind});
    }
    // HToolsException 1 under the legacy order, where no key compares.
    void RequireComparableKeys() const
    {
        if (m_comparisonKind == kLegacyOrder)
            ThrowTreeFailure(1, kLegacyOrderLine);
    }
    // The nodes hand on only loaded records, so a moved entry goes on
    // without one.
    bool MovesEntriesWithoutObject() const override { return true; }

private:
    // The failure line of a key compared in an index of the legacy order.
    static constexpr int kLegacyOrderLine = 1181;

    uint16_t m_comparisonKind = kByteOrder;
    uint16_t m_normalizationKind = kNoNormalization;
};

class HDBIndexMap : public HDBIndexMapOf<HDBIndexItem>, public HDBUniqueValueIndex {
public:
    static constexpr const char* kClassName = "DBIndexMap";

    explicit HDBIndexMap(HDatabase* store) : HDBIndexMapOf(store) {}

    const char* ClassName() const override;
    void Read(HDatabaseBuffer& stream) override { ReadMapRecord(stream); }
    void Write(HDatabaseBuffer& stream) override { WriteMapRecord(stream); }

    HBTreeCollection<HDBIndexItem>* GetRowSet() override { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HDBIndexNode::kClassName); }
    // CompareIndexKeys by the comparison kind; HToolsException 1 under the
    // legacy order.
    int CompareKey(HDBIndexItem* item, const HValue& key) override;
    int CompareItems(HDBIndexItem* a, HDBIndexItem* b) override;
    // Moves the entry (old key, id) to the new key, neither normalised; 1
    // at once when the keys are equal values, 0 when the entry is absent.
    // When the move is refused the entry stays out (count - 1): 0.
    int ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey) override;

    // The uniqueness rules of a field ask its index these.
    bool HoldsValueTwice(const HValue& value) override { return ::HoldsValueTwice<HDBIndexItem>(*this, value); }
    bool HasRepeatedKey() override { return ::HasRepeatedKey<HDBIndexItem>(*this); }
    bool HoldsValueForOther(const HValue& value, uint32_t id) override { return ::HoldsValueForOther<HDBIndexItem>(*this, value, id); }

private:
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
