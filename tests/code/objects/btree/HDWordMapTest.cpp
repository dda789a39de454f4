// The 32-bit key maps, relations and sets: unsigned key order, which keys
// are taken, unique and repeated keys, owned and referred-to objects, the
// back-links of the relation forms and the collection part of the sets.
#include "objects/btree/HDWordMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BTreeTestSupport.h"
#include "ThrownCode.h"
#include "objects/btree/HDWordRelation.h"
#include "objects/btree/HTreeSet.h"

namespace {

class HDWordMapTest : public BTreeTest {
protected:
    HTarget* Stored(const char* name) { return NewChild(Root(), name); }
    static HRelationItem* BackLink(HTarget* member, const char* name) { return member->GetRelations().Find(name); }
};

} // namespace

TEST_F(HDWordMapTest, KeysOrderAsUnsignedNumbers)
{
    HDWordMap* map = NewMap<HDWordMap>();
    map->SetReverse(0);
    const uint32_t keys[] = {4294967295u, 1, 2147483648u, 0, 2147483647u};
    std::vector<std::pair<uint32_t, uint32_t>> added;
    for (uint32_t key : keys)
        added.push_back({key, AddNew(map, IntKey(static_cast<int32_t>(key)))});
    std::sort(added.begin(), added.end());
    std::vector<uint32_t> expected;
    for (const auto& entry : added)
        expected.push_back(entry.second);
    EXPECT_EQ(WalkIDs<HDWordItem>(map), expected);
}

TEST_F(HDWordMapTest, OnlyIntegerValuesAreKeysButRemoveReadsAnyValue)
{
    HDWordMap* map = NewMap<HDWordMap>();
    const uint32_t id = AddNew(map, IntKey(12));
    const HValue refused[] = {TextKey("12"), StampKey(12), DateKey(2023, 1, 12), HValue::GetNullValue()};
    for (const HValue& key : refused) {
        EXPECT_EQ(map->FindKey(key, nullptr), nullptr) << key.GetTag();
        EXPECT_EQ(map->Contains(key), 0) << key.GetTag();
        EXPECT_EQ(AddNew(map, key), 0u) << key.GetTag();
    }
    EXPECT_EQ(map->GetEntryCount(), 1);
    EXPECT_EQ(map->Remove(TextKey("12"), id), 1);
    EXPECT_EQ(map->GetEntryCount(), 0);
}

TEST_F(HDWordMapTest, UniqueAndRepeatedKeys)
{
    HDWordMap* unique = NewMap<HDWordMap>("Unique");
    HMultiDWordMap* multi = NewMap<HMultiDWordMap>("Multi");
    EXPECT_NE(AddNew(unique, IntKey(1)), 0u);
    EXPECT_EQ(AddNew(unique, IntKey(1)), 0u);

    HTarget* first = Stored("A");
    HTarget* second = Stored("B");
    EXPECT_EQ(multi->Add(IntKey(1), first), 1);
    EXPECT_EQ(multi->Add(IntKey(1), second), 1);
    EXPECT_EQ(multi->GetEntryCount(), 2);
    // The multi map refers to stored objects only.
    EXPECT_EQ(multi->Add(IntKey(2), New()), 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { multi->RemoveKey(IntKey(1)); }), 1);

    EXPECT_EQ(unique->Lookup(IntKey(1))->GetID(), unique->FindKey(IntKey(1), nullptr)->GetID());
    EXPECT_EQ(unique->Lookup(IntKey(9)), nullptr);
    EXPECT_EQ(multi->Lookup(IntKey(1)), multi->GetRowSet());
}

TEST_F(HDWordMapTest, AnOwningMapTakesOnlyNewObjects)
{
    HDWordMap* map = NewMap<HDWordMap>();
    HTarget* stored = Stored("A");
    EXPECT_EQ(map->Add(IntKey(1), stored), 0);
    EXPECT_EQ(map->Insert(IntKey(1), stored), 1);
    HTarget* fresh = New();
    EXPECT_EQ(map->Add(IntKey(2), fresh), 1);
    EXPECT_NE(fresh->GetID(), 0u);
}

TEST_F(HDWordMapTest, RemoveAllDeletesOwnedObjectsOnly)
{
    HDWordMap* owning = NewMap<HDWordMap>("Owning");
    HMultiDWordMap* referring = NewMap<HMultiDWordMap>("Referring");
    std::vector<uint32_t> owned, referred;
    for (int32_t key = 1; key <= 150; ++key) {
        owned.push_back(AddNew(owning, IntKey(key)));
        HTarget* object = Stored(("R" + std::to_string(key)).c_str());
        ASSERT_EQ(referring->Add(IntKey(key % 7), object), 1);
        referred.push_back(object->GetID());
    }
    owning->RemoveAll();
    referring->RemoveAll();
    EXPECT_EQ(owning->GetEntryCount(), 0);
    EXPECT_EQ(referring->GetRootID(), 0u);
    Reload();
    for (uint32_t id : owned)
        ASSERT_FALSE(store.Contains(id));
    for (uint32_t id : referred)
        ASSERT_TRUE(store.Contains(id));
}

TEST_F(HDWordMapTest, InterfacesOfEachClass)
{
    const struct {
        const char* className;
        bool collection, relation, map;
    } cases[] = {
        {"DWordMap", false, false, true},
        {"MultiDWordMap", false, false, true},
        {"DWordRelation", false, true, true},
        {"MultiDWordRelation", false, true, true},
        {"TreeSet", true, false, false},
        {"RelationSet", true, true, false},
    };
    for (const auto& c : cases) {
        HObject* object = store.CreateObject(c.className);
        ASSERT_NE(object, nullptr) << c.className;
        EXPECT_NE(object->GetInterface(IFACE_PERSIST), nullptr) << c.className;
        EXPECT_EQ(object->GetInterface(IFACE_COLLECTION) != nullptr, c.collection) << c.className;
        EXPECT_EQ(object->GetInterface(IFACE_RELATION) != nullptr, c.relation) << c.className;
        EXPECT_EQ(object->GetInterface(IFACE_MAP) != nullptr, c.map) << c.className;
        EXPECT_EQ(object->GetInterface(IFACE_CALENDAR), nullptr) << c.className;
        EXPECT_EQ(object->GetInterface(IFACE_TARGET), nullptr) << c.className;
        EXPECT_STREQ(static_cast<HPersist*>(object->GetInterface(IFACE_PERSIST))->ClassName(), c.className);
    }
}

TEST_F(HDWordMapTest, ARelationMapKeepsBackLinksWithTheEntryValue)
{
    HTarget* owner = Stored("Owner");
    HDWordRelation* relation = New<HDWordRelation>();
    ASSERT_EQ(owner->AddRelation("Members", relation, "MemberOf", RELATION_MAP), 1);
    HTarget* member = Stored("Member");
    EXPECT_EQ(relation->Add(IntKey(5), member), 1);
    HRelationItem* link = BackLink(member, "MemberOf");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetType(), RELATION_MAP_LINK);
    EXPECT_EQ(link->GetValue().GetInt(), 5);

    EXPECT_EQ(relation->ChangeKey(IntKey(5), member->GetID(), IntKey(8)), 1);
    EXPECT_EQ(BackLink(member, "MemberOf")->GetValue().GetInt(), 8);
    EXPECT_EQ(relation->Insert(IntKey(9), member), 0);
    EXPECT_EQ(relation->Detach(IntKey(8), member), 0);

    EXPECT_EQ(relation->Remove(IntKey(8), member->GetID()), 1);
    EXPECT_EQ(BackLink(member, "MemberOf"), nullptr);
    EXPECT_TRUE(store.Contains(member->GetID()));
    // A member without id is refused by the relation.
    EXPECT_EQ(relation->Add(IntKey(1), New()), 0);
}

TEST_F(HDWordMapTest, DeletingARelationMapUnlinksItsMembers)
{
    HTarget* owner = Stored("Owner");
    HMultiDWordRelation* relation = New<HMultiDWordRelation>();
    ASSERT_EQ(owner->AddRelation("Members", relation, "MemberOf", RELATION_MAP), 1);
    std::vector<HTarget*> members;
    for (int i = 0; i < 120; ++i) {
        members.push_back(Stored(("M" + std::to_string(i)).c_str()));
        ASSERT_EQ(relation->Add(IntKey(i % 3), members.back()), 1);
    }
    Reload();
    owner = dynamic_cast<HTarget*>(Root()->GetObject("Owner"));
    ASSERT_EQ(owner->RemoveRelation("Members"), 1);
    Reload();
    for (int i = 0; i < 120; ++i) {
        auto* member = dynamic_cast<HTarget*>(Root()->GetObject(("M" + std::to_string(i)).c_str()));
        ASSERT_NE(member, nullptr);
        ASSERT_EQ(BackLink(member, "MemberOf"), nullptr) << i;
    }
}

TEST_F(HDWordMapTest, ATreeSetKeysItsObjectsByTheirIds)
{
    HTreeSet* set = NewMap<HTreeSet>("Set");
    std::vector<HTarget*> objects;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(New());
        ASSERT_EQ(set->Add(objects.back()), 1);
    }
    EXPECT_EQ(set->Add(objects[0]), 0);
    EXPECT_EQ(set->GetCount(), 5);
    EXPECT_EQ(set->IsEmpty(), 0);
    EXPECT_EQ(set->ContainsID(objects[2]->GetID()), 1);
    EXPECT_EQ(set->Contains(objects[3]), 1);
    EXPECT_EQ(set->GetByID(objects[4]->GetID()), objects[4]);

    std::vector<uint32_t> walked;
    for (HIterator* iterator = set->GetIterator(); iterator->HasNext();)
        walked.push_back(iterator->GetNext()->GetID());
    std::vector<uint32_t> expected;
    for (auto object = objects.rbegin(); object != objects.rend(); ++object)
        expected.push_back((*object)->GetID());
    EXPECT_EQ(walked, expected);

    const uint32_t removed = objects[1]->GetID();
    EXPECT_EQ(set->Remove(objects[1]), 1);
    EXPECT_FALSE(store.Contains(removed));
    EXPECT_EQ(set->Detach(objects[2]), 1);
    EXPECT_TRUE(store.Contains(objects[2]->GetID()));
    EXPECT_EQ(set->AddStored(objects[2]), 1);
    EXPECT_EQ(set->AddStored(objects[2]), 0);
    EXPECT_EQ(set->GetCount(), 4);
    set->RemoveAll();
    EXPECT_EQ(set->IsEmpty(), 1);
}

TEST_F(HDWordMapTest, ARelationSetLinksItsMembersOnce)
{
    HTarget* owner = Stored("Owner");
    HRelationSet* set = New<HRelationSet>();
    ASSERT_EQ(owner->AddRelation("Team", set, "TeamOf", RELATION_LIST), 1);
    HTarget* member = Stored("Member");
    EXPECT_EQ(set->Add(member), 1);
    EXPECT_EQ(set->Add(member), 0);
    EXPECT_EQ(set->GetCount(), 1);
    ASSERT_NE(BackLink(member, "TeamOf"), nullptr);
    EXPECT_EQ(BackLink(member, "TeamOf")->GetType(), RELATION_LIST_LINK);
    EXPECT_EQ(set->AddStored(Stored("Other")), 0);
    EXPECT_EQ(set->Detach(member), 0);
    EXPECT_EQ(set->Remove(member), 1);
    EXPECT_EQ(BackLink(member, "TeamOf"), nullptr);
    EXPECT_TRUE(store.Contains(member->GetID()));
}

TEST_F(HDWordMapTest, ASetWalkWithoutRootFails)
{
    HTreeSet* set = NewMap<HTreeSet>("Set");
    HIterator* iterator = set->GetIterator();
    EXPECT_EQ(iterator->HasNext(), 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { iterator->GetNext(); }), 1);
}
