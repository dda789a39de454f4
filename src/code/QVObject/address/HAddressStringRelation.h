// HAddressStringRelation: the address book's index of cards by reading, a
// B-tree relation from key texts to cards in the address key order, with
// its node class HAddressNode. Its record is that of the text key maps with
// a format state: an index read from the older 8-byte record is rebuilt by
// its first add or key change or by a store conversion (never by a read),
// and then written anew.
#pragma once

#include <cstdint>

#include "QVObject/address/HAddressCollection.h"
#include "QVObject/address/HAddressItem.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/btree/HBTreeNode.h"
#include "objects/btree/HRelationMap.h"

class HAddressNode : public HBTreeNode<HAddressItem> {
public:
    static constexpr const char* kClassName = "AddressNode";

    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override;
};

class HAddressStringRelation : public HRelationMap<HBTreeMap<HAddressItem>> {
public:
    static constexpr const char* kClassName = "AddressStringRelation";
    // Format states: read from the older record, and current.
    static constexpr uint16_t kOlderForm = 1;
    static constexpr uint16_t kCurrentForm = 2;
    // The normalisation kind that leaves keys as they are.
    static constexpr uint16_t kNoNormalization = 1;

    // Lists from the smallest key up.
    explicit HAddressStringRelation(HDatabase* store);

    const char* ClassName() const override;
    // The 16-byte record of the text key maps, its last field the format
    // state; the older 8-byte record (entry count, root id) reads as kind 1
    // in the older form.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    HBTreeCollection<HAddressItem>* GetRowSet() override { return &m_rowSet; }
    HAddressCollection* GetCollection() { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HAddressNode::kClassName); }
    // A text value in the index's normal form.
    void NormalizeKey(HValue& key) override;
    // Both rebuild an index of the older form first, then leave the decision
    // to the relation; the card stays in the store when its entry goes.
    int OnAdd(HObject* object, const HValue& key) override;
    int OnKeyChange(HAddressItem* item, const HValue& key) override;

    uint16_t GetNormalizationKind() const { return m_normalizationKind; }
    uint16_t GetFormatState() const { return m_formatState; }
    // An index of the older form rebuilt in the current one; false when it
    // was current already.
    bool RebuildOlderForm();

private:

    uint16_t m_normalizationKind = kNoNormalization;
    uint16_t m_formatState = kCurrentForm;
    HAddressCollection m_rowSet{this};
};
