// HBTreeRecord: the large record ("LargeRecord"), a record whose numbered
// values live in a B-tree of HBTreeRecordNode objects ("LargeRecordNode"),
// for values kept per user or object id in their thousands.
#pragma once

#include "objects/btree/HBTreeObject.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRecordValueItem.h"

class HBTreeRecordNode : public HBTreeObjectNode<HRecordValueItem> {
public:
    static constexpr const char* kClassName = "LargeRecordNode";

    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override;
};

class HBTreeRecord : public HBTreeObject<HRecordValueItem, HRecord> {
public:
    static constexpr const char* kClassName = "LargeRecord";

    using HBTreeObject::HBTreeObject;

    const char* ClassName() const override;
    Node* CreateNode() override { return CreateNamedNode(HBTreeRecordNode::kClassName); }
};
