// The B-tree sets: stored sets of objects keyed by the objects' own ids, so
// an object is in a set at most once and a walk follows the order of ids
// (highest first by default). HTreeSet owns its objects; HRelationSet is a
// relation object whose members link back. Both answer the collection
// interface instead of the map interface.
#pragma once

#include "objects/model/HCollection.h"
#include "objects/btree/HDWordMap.h"
#include "objects/btree/HRelationMap.h"

class HTreeSet : public HDWordMap, public HCollection {
public:
    static constexpr const char* kClassName = "TreeSet";

    using HDWordMap::HDWordMap;

    // Kind 5 answers the collection part; kind 7 nothing.
    void* GetInterface(int kind) override;
    const char* ClassName() const override;

    using HDWordMap::Add;
    using HDWordMap::Contains;
    using HDWordMap::Detach;
    using HDWordMap::Remove;

    int32_t GetCount() override { return GetEntryCount(); }
    int IsEmpty() override { return GetEntryCount() == 0; }
    // The object (new for HTreeSet, which attaches it) of this store, once;
    // 1 when it was added.
    int Add(HObject* object) override;
    int RemoveByID(uint32_t id) override;
    int Remove(HObject* object) override;
    void RemoveAll() override { HDWordMap::RemoveAll(); }
    int ContainsID(uint32_t id) override;
    int Contains(HObject* object) override;
    HObject* GetByID(uint32_t id) override;
    // The root's cursor on its first entry in iteration order.
    HIterator* GetIterator() override;
    // An object that is stored already (not for a relation set).
    int AddStored(HObject* object) override;
    // Drops the object's entry; the object stays (not for a relation set).
    int Detach(HObject* object) override;

    HIterator* Iterate() override { return GetIterator(); }
    int HasNext() override { return HasNextEntry(); }
    // The current entry's object, loaded; null when it does not load.
    // HToolsException 1 without a root.
    HObject* GetNext() override;

private:
    static HValue IDKey(uint32_t id);
};

class HRelationSet : public HRelationMap<HTreeSet> {
public:
    static constexpr const char* kClassName = "RelationSet";

    using HRelationMap::HRelationMap;
    const char* ClassName() const override;
};
