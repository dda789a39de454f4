// The time-stamp maps: signed stamp order, which values are keys, the
// stored form of nodes, the unique form and the relation form.
#include "objects/btree/HTimeStampMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BTreeRecordReader.h"
#include "BTreeTestSupport.h"

namespace {

using HTimeStampMapTest = BTreeTest;

} // namespace

TEST_F(HTimeStampMapTest, StampsOrderAsSignedNumbersLatestFirst)
{
    HTimeStampMap* map = NewMap<HTimeStampMap>();
    const uint32_t latest = AddNew(map, StampKey(2147483647));
    const uint32_t epoch = AddNew(map, StampKey(0));
    const uint32_t before = AddNew(map, StampKey(-1));
    // Taken as unsigned, -1 would be 4294967295 and would lead the list. As a signed number it is
    // the second before 0 and comes last.
    EXPECT_EQ(WalkIDs<HTimeStampItem>(map), (std::vector<uint32_t>{latest, epoch, before}));
    // The property is another way to what SetReverse does, and the same entries then come in the
    // opposite order.
    map->SetProperty("Reverse", IntKey(0));
    EXPECT_EQ(WalkIDs<HTimeStampItem>(map), (std::vector<uint32_t>{before, epoch, latest}));
}

TEST_F(HTimeStampMapTest, OnlyTimeStampValuesAreKeys)
{
    HTimeStampMap* map = NewMap<HTimeStampMap>();
    for (const HValue& key : {IntKey(5), DateKey(2023, 1, 1), TextKey("5"), HValue::GetNullValue()}) {
        HTarget* object = New();
        EXPECT_EQ(map->Add(key, object), 0) << key.GetTag();
        EXPECT_EQ(object->GetID(), 0u) << key.GetTag();
        // A refused Add leaves no trace: the object has no id and no pending change, and the map
        // below has not even made a root node.
        EXPECT_FALSE(object->IsModified());
    }
    EXPECT_EQ(map->GetEntryCount(), 0);
    EXPECT_EQ(map->GetRootID(), 0u);
    // Remove reads any other value as the stamp 0.
    const uint32_t id = AddNew(map, StampKey(0));
    // The integer 99 is taken as stamp 0, which is the key of the entry just added, so the entry
    // is found and removed.
    EXPECT_EQ(map->Remove(IntKey(99), id), 1);
}

TEST_F(HTimeStampMapTest, NodesStoreEightBytesAnEntryAndReadBackInOrder)
{
    HTimeStampMap* map = NewMap<HTimeStampMap>();
    std::vector<uint32_t> ids;
    // Stamps run from -60000 to 59000 in steps of 1000. As they are added in ascending order, the
    // list of ids is also the expected order of the later walk.
    for (int32_t stamp = -60; stamp < 60; ++stamp)
        ids.push_back(AddNew(map, StampKey(stamp * 1000)));
    const uint32_t root = map->GetRootID();
    // With 120 entries the tree has more than one level, so the root's first item leads to a child
    // node and its id is that of a node record. In a tree of a single leaf it would be the id of a
    // stored object.
    const uint32_t firstLeaf = map->GetRoot()->GetFirstItem()->GetID();
    Reload();
    map = LoadMap<HTimeStampMap>();
    map->SetReverse(0);
    EXPECT_EQ(WalkIDs<HTimeStampItem>(map), ids);
    const std::string& leaf = store.GetRecords()[firstLeaf];
    const size_t envelope = 8 + 6 + std::string("TimeStampNode").size();
    // The leftmost leaf ends up with 50 of the 120 entries. Its size is 8 + 6 + 13 for the
    // envelope, then 4 + 400 + 4, in total 435 bytes.
    EXPECT_EQ(leaf.size(), envelope + 4 + 50 * 8 + 4);
    std::string expected = "{\"id\":" + std::to_string(firstLeaf) + ",\"class\":\"TimeStampNode\",\"items\":[";
    // These are the 50 lowest stamps, from -60000 for i = 0 to -11000 for i = 49.
    for (int i = 0; i < 50; ++i)
        expected += (i ? ",[" : "[") + std::to_string(ids[i]) + "," + std::to_string((i - 60) * 1000) + "]";
    EXPECT_EQ(DecodeBTreeRecordInPython(leaf), expected + "],\"level\":0}");
    EXPECT_EQ(DecodeBTreeRecordInPython(store.GetRecords()[map->GetID()]),
              "{\"id\":" + std::to_string(map->GetID()) + ",\"class\":\"TimeStampMap\",\"count\":120,\"root\":" +
                  std::to_string(root) + "}");
}

TEST_F(HTimeStampMapTest, TheRowSetHandsOutTimeStampValues)
{
    HTimeStampMap* map = NewMap<HTimeStampMap>();
    for (int32_t stamp : {100, 200, 300})
        AddNew(map, StampKey(stamp));
    auto* rows = map->GetRowSet();
    // The latest stamp comes first, so a page of one row holds 300 and the next page begins at
    // 200.
    rows->SetProperty("Rows", IntKey(1));
    const HValue* next = rows->GetProperty("Next");
    EXPECT_EQ(next->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(next->GetTimeStamp(), 200);
    // Stamps may repeat in this map, so Lookup answers with the row set and not with the object
    // stored under 100.
    EXPECT_EQ(map->Lookup(StampKey(100)), rows);
}

TEST_F(HTimeStampMapTest, TheUniqueFormRefusesAPresentStamp)
{
    HUniqueTimeStampMap* map = NewMap<HUniqueTimeStampMap>();
    const uint32_t first = AddNew(map, StampKey(500));
    EXPECT_EQ(AddNew(map, StampKey(500)), 0u);
    EXPECT_EQ(map->Lookup(StampKey(500))->GetID(), first);
    EXPECT_EQ(map->Lookup(StampKey(501)), nullptr);
    // Insert does not ask: the stored object sits beside the first.
    HTarget* stored = New();
    // Attach stores the object and gives it an id, which Insert works with. Add is for objects
    // that are not stored yet.
    stored->Attach();
    const uint32_t storedID = stored->GetID();
    EXPECT_EQ(map->Insert(StampKey(500), stored), 1);
    EXPECT_EQ(map->GetEntryCount(), 2);
    // Two entries now share the stamp and only one goes: the inserted object is deleted, and the
    // first keeps its entry.
    EXPECT_EQ(map->RemoveKey(StampKey(500)), 1);
    EXPECT_EQ(map->GetEntryCount(), 1);
    EXPECT_FALSE(store.Contains(storedID));
    EXPECT_EQ(map->RemoveKey(StampKey(501)), 0);
    // One entry for 500 is still there, so the 0 comes from the kind of the value and not from a
    // missing stamp. Remove is looser and would read the integer as stamp 0.
    EXPECT_EQ(map->RemoveKey(IntKey(500)), 0);
}

// A map that is not stored, or an object of another store, is refused; the
// map comes back by its class name with its one entry per stamp.
TEST_F(HTimeStampMapTest, TheUniqueFormTakesOnlyObjectsOfItsOwnStoredMap)
{
    MemoryStore other;
    ASSERT_TRUE(other.Create("memory", 3, nullptr));
    HUniqueTimeStampMap* map = NewMap<HUniqueTimeStampMap>();
    HObject* foreign = other.CreateObject("Object");
    EXPECT_EQ(map->Add(StampKey(5), foreign), 0);
    // The foreign object is refused before it gets an id, so it is not stored in either place.
    EXPECT_EQ(foreign->GetID(), 0u);
    EXPECT_EQ(New<HUniqueTimeStampMap>()->Add(StampKey(5), New()), 0) << "a map without id";
    const uint32_t first = AddNew(map, StampKey(5));
    ASSERT_NE(first, 0u);
    Reload();
    map = LoadMap<HUniqueTimeStampMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->ClassName(), "UniqueTimeStampMap");
    EXPECT_EQ(map->Lookup(StampKey(5))->GetID(), first);
    // The reloaded map still refuses a second object for the stamp, because it comes back as the
    // unique class and not as the plain one.
    EXPECT_EQ(AddNew(map, StampKey(5)), 0u);
    EXPECT_EQ(map->GetEntryCount(), 1);
    EXPECT_EQ(map->RemoveKey(StampKey(5)), 1);
    EXPECT_EQ(map->RemoveKey(StampKey(5)), 0);
    EXPECT_EQ(map->Lookup(StampKey(5)), nullptr);
}

TEST_F(HTimeStampMapTest, TheRelationFormLinksItsMembers)
{
    HTarget* owner = NewChild(Root(), "Owner");
    HTimeStampRelation* relation = New<HTimeStampRelation>();
    ASSERT_EQ(owner->AddRelation("Timeline", relation, "On", RELATION_MAP), 1);
    HTarget* member = NewChild(Root(), "Member");
    EXPECT_EQ(relation->Add(StampKey(7), member), 1);
    EXPECT_EQ(member->GetRelations().Find("On")->GetValue().GetTimeStamp(), 7);
    // A relation links objects that are already stored, so a new one without an id is refused. The
    // plain map works the other way round and stores new objects itself.
    EXPECT_EQ(relation->Add(StampKey(8), New()), 0);
    EXPECT_EQ(relation->Remove(StampKey(7), member->GetID()), 1);
    // Removing the entry ends the link only; the member belongs to its parent and stays stored.
    EXPECT_TRUE(store.Contains(member->GetID()));
}
