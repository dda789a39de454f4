// Test fixtures: the smallest stored relation objects, an owned list
// (collection and relation interfaces) and an owned map (map and relation
// interfaces), so that the relation upkeep of stored objects can be tested
// before the real lists and maps exist. Members are kept as ids; every
// change asks the relation interface for the member's back-link first.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HCollectionItem.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRelation.h"

class TestList : public HPersist, public HCollection, public HRelation, public HIterator {
public:
    static constexpr const char* kClassName = "TestList";

    explicit TestList(HDatabase* store) : HPersist(store) {}

    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }
    void Read(HDatabaseBuffer& stream) override { m_members.Read(stream); }
    void Write(HDatabaseBuffer& stream) override { m_members.Write(stream); }
    // Unlinks every member, then goes.
    void Delete() override;

    int32_t GetCount() override { return m_members.GetCount(); }
    int Add(HObject* member) override;
    int Remove(HObject* member) override;
    int ContainsID(uint32_t id) override { return Find(id) != nullptr; }
    HIterator* GetIterator() override { return this; }

private:
    HItems<HCollectionItem>::Position Find(uint32_t id) const;

    HPersistItems<HCollectionItem> m_members;
};

// Entries of (key, member id); the key is the member's entry value.
class TestMap : public HPersist, public HMap, public HRelation {
public:
    static constexpr const char* kClassName = "TestMap";

    explicit TestMap(HDatabase* store) : HPersist(store) {}

    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;
    void Delete() override;

    int Add(const HValue& key, HObject* member) override;
    int Remove(const HValue& key, uint32_t id) override;
    int Exists(const HValue& key, uint32_t id) override { return Find(key, id) != nullptr; }
    int ChangeKey(const HValue& oldKey, uint32_t id, const HValue& newKey) override;
    HIterator* Iterate() override { return nullptr; }

private:
    struct Entry {
        HValue key;
        HCollectionItem member;
    };
    Entry* Find(const HValue& key, uint32_t id) const;

    HItems<Entry> m_entries;
};
