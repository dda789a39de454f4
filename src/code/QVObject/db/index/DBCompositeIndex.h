// The composite index: HDBCompositeIndexMap keeps the records of one
// database in the order of several values at once (fields by id, record
// properties by name), each part ascending or descending, as a sort
// definition lists them in its "FIDs" and "Revs" lists; its relation form
// HDBCompositeIndexRelation is the per-creator copy. Everything else is the
// field index's: walks, seeks, repeated keys, records referred to only.
//
// A composite key travels through the map operations as an object value
// pointing to an HDBCompositeIndexItemWrap that its builder owns.
#pragma once

#include <cstdint>
#include <vector>

#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexRowSet.h"
#include "objects/model/HCollectionItem.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"

class HArgs;
class HDBCompositeIndexMap;

class HDBCompositeIndexItem : public HCollectionItem {
public:
    using Values = std::vector<HValue>;

    // The object id, a signed 32-bit count, then each value in its value form.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    // A key is an object value pointing to a composite key.
    static int IsValidKeyValue(const HValue& key);
    // Only the map knows the directions of the parts, so an entry compares
    // through it: these throw HToolsException 1.
    int CompareKeyValue(const HValue& key) const;
    int CompareKeys(const HDBCompositeIndexItem& other) const;
    // Takes the values of the wrap the key points to.
    void SetKey(const HValue& key);
    // A composite key has no one-value form: the empty value.
    void GetKeyValue(HValue& value) const { value.Clear(); }
    void CopyKey(const HDBCompositeIndexItem& other) { m_values = other.m_values; }

    Values& GetValues() { return m_values; }
    const Values& GetValues() const { return m_values; }

private:
    Values m_values;
};

// A composite key standing alone, handed to the map as KeyValue().
class HDBCompositeIndexItemWrap : public HDBCompositeIndexItem, public HObject {
public:
    HValue KeyValue()
    {
        HValue key;
        key.SetObject(this);
        return key;
    }
};

// The key the value points to; null for any other value.
const HDBCompositeIndexItem* CompositeKeyOf(const HValue& key);

// Position by position up to the end of either key or of the reverse list:
// the first unequal position decides, turned round where the reverse list
// holds a non-zero integer; 0 when all compared positions are equal.
int32_t CompareCompositeKeys(const HDBCompositeIndexItem& a, const HDBCompositeIndexItem& b, HVector& reverse,
                             int kind);

// The record's key under the parts list: a text part names a record
// property, a number part a field whose value the record holds; each
// value normalised as the map's keys are.
void CompositeKeyOfRecord(HDBCompositeIndexMap& map, HObject* record, HVector& parts, HDBCompositeIndexItem& key);

class HDBCompositeIndexNode : public HDBIndexNodeOf<HDBCompositeIndexItem> {
public:
    static constexpr const char* kClassName = "DBCompositeIndexNode";

    using HDBIndexNodeOf::HDBIndexNodeOf;
    const char* ClassName() const override;
};

class HDBCompositeIndexRelationNode
    : public HDBIndexRelationNodeOf<HDBCompositeIndexItem, HDBCompositeIndexNode> {
public:
    static constexpr const char* kClassName = "DBCompositeIndexRelationNode";

    using HDBIndexRelationNodeOf::HDBIndexRelationNodeOf;
    const char* ClassName() const override;
};

// The row set of a composite index; "SetHead" (record, parts list) starts
// the next page at that record's place.
class HDBCompositeIndexRowSet : public HDBIndexRowSetOf<HDBCompositeIndexItem> {
public:
    using HDBIndexRowSetOf::HDBIndexRowSetOf;

    const HValue* Call(const char* method, HArgs& args) override;

private:
    HDBCompositeIndexItemWrap m_head;
};

class HDBCompositeIndexMap : public HDBIndexMapOf<HDBCompositeIndexItem> {
public:
    static constexpr const char* kClassName = "DBCompositeIndexMap";

    explicit HDBCompositeIndexMap(HDatabase* store) : HDBIndexMapOf(store) {}

    const char* ClassName() const override;
    // The field index's record, then the ids of the parts list and of the
    // reverse list.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    HBTreeCollection<HDBCompositeIndexItem>* GetRowSet() override { return &m_rowSet; }
    Node* CreateNode() override { return CreateNamedNode(HDBCompositeIndexNode::kClassName); }
    // Only composite keys: an add under any other key would make an entry
    // without values, which orders nowhere.
    int IsValidKey(const HValue& key) override { return HDBCompositeIndexItem::IsValidKeyValue(key); }
    // An entry orders before a key that is no composite key, the empty key
    // included. HToolsException 1 under the legacy order; HServerException
    // 501 without a reverse list.
    int CompareKey(HDBCompositeIndexItem* item, const HValue& key) override;
    int CompareItems(HDBCompositeIndexItem* a, HDBCompositeIndexItem* b) override;
    void NormalizeItemKey(HDBCompositeIndexItem* item) override;
    void SetItemKey(HDBCompositeIndexItem* item, const HValue& key) override;
    // 1 at once only when both keys are the same key object; the entry put
    // back is not offered to the move hook.
    int ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey) override;

    // The sort definition's lists, kept by id.
    void SetParts(HPersist* list);
    void SetReverseFlags(HPersist* list);
    uint32_t GetPartsID() const { return m_partsID; }
    uint32_t GetReverseID() const { return m_reverseID; }
    // The list loaded from the store; HServerException 501 when it is
    // missing or no list.
    HVector& GetParts() { return LoadList(m_partsID); }
    HVector& GetReverseFlags() { return LoadList(m_reverseID); }

private:
    HVector& LoadList(uint32_t id);

    uint32_t m_partsID = 0;
    uint32_t m_reverseID = 0;
    HDBCompositeIndexRowSet m_rowSet{this};
};

class HDBCompositeIndexRelation : public HRelationMap<HDBCompositeIndexMap> {
public:
    static constexpr const char* kClassName = "CompositeIndexRelation";

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
    Node* CreateNode() override { return CreateNamedNode(HDBCompositeIndexRelationNode::kClassName); }
    // The back-link keeps no value: a key object lives only as long as the
    // call that made it.
    int OnAdd(HObject* object, const HValue&) override { return HRelationMap::OnAdd(object, HValue()); }
    void OnDeleteEntry(HDBCompositeIndexItem* item) override { HBTreeMap::OnDeleteEntry(item); }
    // Removes the record's current entry whatever the key given: the key is
    // built again from the record. 0 when the id names no record.
    int Remove(const HValue& key, uint32_t id) override;
};
