// HMailDWordRelation: an index of mails by a 32-bit key (keys may repeat),
// stored as class "MailDWordRelation"; its page view is an
// HMailDWordCollection, which also answers "GetOffsetItem".
#pragma once

#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HDWordRelation.h"

class HMailDWordCollection : public HBTreeCollection<HDWordItem> {
public:
    using HBTreeCollection::HBTreeCollection;
    // "GetOffsetItem"(offset, name) (see OffsetItem.h; the key is the
    // entry's 32-bit key); other methods the empty value.
    const HValue* Call(const char* method, HArgs& args) override;

private:
    HValue m_answer;
};

class HMailDWordRelation : public HMultiDWordRelation {
public:
    static constexpr const char* kClassName = "MailDWordRelation";
    explicit HMailDWordRelation(HDatabase* store) : HMultiDWordRelation(store) {}
    const char* ClassName() const override { return kClassName; }
    HBTreeCollection<HDWordItem>* GetRowSet() override { return &m_collection; }

private:
    HMailDWordCollection m_collection{this};
};
