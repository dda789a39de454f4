// The generic B-tree map, exercised through the 32-bit key maps: growth and
// split shape, the order of equal keys, seeking, the shared cursor, removal
// without merging, the map operations, the stored state and the failures of
// a broken tree.
#include "objects/btree/HBTreeMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BTreeTestSupport.h"
#include "ThrownCode.h"
#include "objects/btree/HDWordMap.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/btree/HTimeStampMap.h"

namespace {

// Tests build a map under the root, change it and then look at the order of ids, the sizes of the
// leaves or the records in the store. After Reload a test has to fetch the map again with LoadMap.
class HBTreeMapTest : public BTreeTest {
protected:
    // Objects added under the keys, in order; their ids.
    std::vector<uint32_t> AddKeys(HMap* map, const std::vector<int32_t>& keys)
    {
        // The result follows the order of keys and not their sorting: ids[i] is the object added
        // under keys[i].
        std::vector<uint32_t> ids;
        for (int32_t key : keys)
            ids.push_back(AddNew(map, IntKey(key)));
        return ids;
    }
    static std::vector<int32_t> Range(int32_t first, int32_t last)
    {
        std::vector<int32_t> keys;
        for (int32_t key = first; key <= last; ++key)
            keys.push_back(key);
        return keys;
    }
    // New stored objects (not in any map); their ids.
    std::vector<HTarget*> StoredObjects(int count)
    {
        std::vector<HTarget*> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(NewChild(Root(), ("O" + std::to_string(i)).c_str()));
        // The objects are children of the root named O0, O1 and so on. Later ones get higher ids,
        // which the test of equal keys relies on.
        return objects;
    }
    // The ids the map's own iterator hands out.
    static std::vector<uint32_t> IteratedIDs(HDWordMap* map)
    {
        std::vector<uint32_t> ids;
        // A map answers an iterator without entries unless "CanIterate" was set before, so callers
        // have to set that first.
        HIterator* iterator = map->Iterate();
        while (iterator->HasNext())
            ids.push_back(iterator->GetNext()->GetID());
        return ids;
    }
    static int32_t Count(HObject* map) { return map->GetProperty("Count")->GetInt(); }
};

// A map whose node class cannot be made, for the failures of a broken store.
class NodelessMap : public HDWordMap {
public:
    static constexpr const char* kClassName = "NodelessMap";
    using HDWordMap::HDWordMap;
    const char* ClassName() const override { return kClassName; }
    // Without a node the map cannot make its root, so the first Add fails.
    Node* CreateNode() override { return nullptr; }
};

// A node that can be told to name itself by an unregistered class name, so
// that the nodes it makes by its own class name (split halves, children of
// an emptied inner root) cannot be made.
class SwitchableNode : public HBTreeNode<HDWordItem> {
public:
    static constexpr const char* kClassName = "SwitchableNode";
    // Shared by all nodes of this class, so switching it affects loaded nodes of every map that
    // uses them. It has to be off while a test builds its tree.
    static inline bool unregistered = false;
    using HBTreeNode::HBTreeNode;
    const char* ClassName() const override { return unregistered ? "NoSuchNodeClass" : kClassName; }
};

class SwitchableNodeMap : public HDWordMap {
public:
    static constexpr const char* kClassName = "SwitchableNodeMap";
    using HDWordMap::HDWordMap;
    // Resets the switch even when a test leaves early, since the static value would otherwise
    // carry over into the next test.
    ~SwitchableNodeMap() override { SwitchableNode::unregistered = false; }
    const char* ClassName() const override { return kClassName; }
    // Uses the constant and not ClassName, so a root can be made while the switch is on. Only
    // nodes that are made through a node's own name then fail.
    Node* CreateNode() override { return CreateNamedNode(SwitchableNode::kClassName); }
};

// These objects register the classes during static initialisation, so that a store can create and
// load them by name when the tests run.
const HObjectRegister<NodelessMap> g_nodelessMapClass;
const HObjectRegister<SwitchableNode> g_switchableNodeClass;
const HObjectRegister<SwitchableNodeMap> g_switchableNodeMapClass;

// The line of the HToolsException an action throws; -1 for none.
template <class Action>
int ThrownLine(Action action)
{
    try {
        // Other exception types are not caught here and reach the test framework as a failure.
        action();
    } catch (const HToolsException& e) {
        return e.GetLine();
    }
    return -1;
}

} // namespace

TEST_F(HBTreeMapTest, ANewMapIsEmpty)
{
    HDWordMap* map = NewMap<HDWordMap>();
    EXPECT_EQ(Count(map), 0);
    EXPECT_EQ(map->Iterate()->HasNext(), 0);
    EXPECT_EQ(map->FindKey(IntKey(1), nullptr), nullptr);
    EXPECT_EQ(map->Lookup(IntKey(1)), nullptr);
    Reload();
    map = LoadMap<HDWordMap>();
    // Emptying a map that never had a root must neither create one nor mark the map as changed, or
    // reading would lead to a write.
    map->RemoveAll();
    EXPECT_EQ(map->GetRootID(), 0u);
    EXPECT_FALSE(map->IsModified());
}

TEST_F(HBTreeMapTest, AHundredEntriesFitOneLeafAndTheNextSplitsItAtFifty)
{
    // The full leaf is halved first and the new entry then goes to the half its key belongs to.
    // Key 101 joins the upper half, giving 50 and 51; key 1 joins the lower one, giving 51 and 50.
    const struct {
        const char* arrival;
        std::vector<int32_t> first100;
        int32_t last;
        std::vector<int> leaves;
    } cases[] = {
        {"ascending", Range(1, 100), 101, {50, 51}},
        {"101st smallest", Range(2, 101), 1, {51, 50}},
    };
    for (const auto& c : cases) {
        HDWordMap* map = NewMap<HDWordMap>(c.arrival);
        AddKeys(map, c.first100);
        // GetRoot is used after LoadRoot, which makes sure that the root node is there.
        ASSERT_TRUE(map->LoadRoot());
        const uint32_t leafRoot = map->GetRootID();
        EXPECT_EQ(map->GetRoot()->GetLevel(), 0) << c.arrival;
        EXPECT_EQ(map->GetRoot()->GetItems().GetCount(), 100) << c.arrival;

        AddKeys(map, {c.last});
        // The split puts a new node above the two halves, so the map's root id changes and the old
        // root does not stay the root.
        EXPECT_NE(map->GetRootID(), leafRoot) << c.arrival;
        EXPECT_EQ(map->GetRoot()->GetLevel(), 1) << c.arrival;
        EXPECT_EQ(map->GetRoot()->GetItems().GetCount(), 2) << c.arrival;
        EXPECT_EQ(LeafSizes<HDWordItem>(map), c.leaves) << c.arrival;
        EXPECT_EQ(Count(map), 101) << c.arrival;
    }
}

TEST_F(HBTreeMapTest, SeparatorsCarryTheSmallestKeyOfTheirChild)
{
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, Range(100, 300));
    // These keys are smaller than the 100 the first leaf started with, so its separator has to be
    // lowered when they arrive.
    AddKeys(map, {1, 2, 3});
    ASSERT_TRUE(map->LoadRoot());
    auto& separators = map->GetRoot()->GetItems();
    for (auto position = separators.GetHeadPosition(); position; position = position->pNext) {
        HDWordItem* separator = HBTreeNode<HDWordItem>::Items::ItemAt(position);
        EXPECT_EQ(separator->GetKey(), map->LoadChild(separator, map->GetRoot())->GetFirstItem()->GetKey());
    }
}

TEST_F(HBTreeMapTest, EqualKeysKeepTheOrderInWhichTheyWereAdded)
{
    HMultiDWordMap* map = NewMap<HMultiDWordMap>();
    std::vector<HTarget*> objects = StoredObjects(3);
    // Added in the id order middle, lowest, highest.
    for (int index : {1, 0, 2})
        ASSERT_EQ(map->Add(IntKey(5), objects[index]), 1);
    // The order of ids is made to differ from the order of arrival, so sorting equal keys by id
    // would give another result.
    const uint32_t low = objects[0]->GetID(), middle = objects[1]->GetID(), high = objects[2]->GetID();

    // In a descending walk the newest of the equal entries comes first, and FindKey gives that
    // one.
    EXPECT_EQ(map->FindKey(IntKey(5), nullptr)->GetID(), high);
    EXPECT_EQ(WalkIDs<HDWordItem>(map), (std::vector<uint32_t>{high, low, middle}));
    map->SetProperty("Reverse", IntKey(0));
    // Turning the direction round gives the exact opposite order: oldest first.
    EXPECT_EQ(WalkIDs<HDWordItem>(map), (std::vector<uint32_t>{middle, low, high}));
}

TEST_F(HBTreeMapTest, IterationRunsFromTheGreatestKeyUnlessReverseIsZero)
{
    HDWordMap* map = NewMap<HDWordMap>();
    std::vector<uint32_t> ids = AddKeys(map, {3, 1, 2});
    map->SetProperty("CanIterate", IntKey(1));
    // The keys were added as 3, 1, 2, so the descending order 3, 2, 1 is ids[0], ids[2], ids[1].
    EXPECT_EQ(IteratedIDs(map), (std::vector<uint32_t>{ids[0], ids[2], ids[1]}));
    map->SetProperty("reverse", IntKey(0));
    EXPECT_EQ(IteratedIDs(map), (std::vector<uint32_t>{ids[1], ids[2], ids[0]}));
}

TEST_F(HBTreeMapTest, IterateWithoutCanIterateProducesNothing)
{
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, {1, 2});
    HIterator* iterator = map->Iterate();
    // The iteration counts as running from Iterate until HasNext finds no entry. Here that is the
    // first call, although the map has two entries.
    EXPECT_EQ(map->IsIterating(), 1);
    EXPECT_EQ(iterator->HasNext(), 0);
    EXPECT_EQ(map->IsIterating(), 0);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { iterator->GetNext(); }), 1);
    EXPECT_EQ(ThrownLine([&] { iterator->GetNext(); }), 569);
}

TEST_F(HBTreeMapTest, IterationSkipsEntriesWhoseObjectsDoNotLoad)
{
    HMultiDWordMap* map = NewMap<HMultiDWordMap>();
    std::vector<HTarget*> objects = StoredObjects(3);
    // The object's own id serves as its key, so the walk from the greatest key gives the objects
    // in reverse order of creation.
    for (HTarget* object : objects)
        ASSERT_EQ(map->Add(IntKey(static_cast<int32_t>(object->GetID())), object), 1);
    const uint32_t gone = objects[1]->GetID();
    const uint32_t kept[] = {objects[2]->GetID(), objects[0]->GetID()};
    // Deletes the object behind the map's back: its entry stays in the tree. Reload then makes
    // sure that the walk has to load the object and cannot find it in memory.
    Root()->RemoveObject("O1");
    Reload();
    map = LoadMap<HMultiDWordMap>();
    map->SetProperty("CanIterate", IntKey(1));
    EXPECT_EQ(IteratedIDs(map), (std::vector<uint32_t>{kept[0], kept[1]}));
    EXPECT_NE(gone, 0u);
}

// Entries with keys 10, 20, 20, 30; the 20s were added as b, then c.
TEST_F(HBTreeMapTest, SeekPlacesTheCursorByKeyAndId)
{
    HMultiDWordMap* map = NewMap<HMultiDWordMap>();
    std::vector<HTarget*> objects = StoredObjects(4);
    const int32_t keys[] = {10, 20, 20, 30};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(map->Add(IntKey(keys[i]), objects[i]), 1);
    const uint32_t a = objects[0]->GetID(), b = objects[1]->GetID(), c = objects[2]->GetID(),
                   d = objects[3]->GetID();
    const uint32_t unknown = 9999;
    // An id of 0 takes the first equal entry in walking direction: b upwards, c downwards. An id
    // not found under the key lands behind the equal ones: d upwards, a downwards. A missing key
    // such as 25 gives the next entry on the way, d or c.
    const struct {
        int reverse;
        int32_t key;
        uint32_t id;
        uint32_t expected;  // 0: nothing qualifies
    } cases[] = {
        {0, 20, 0, b}, {0, 20, c, c}, {0, 20, unknown, d}, {0, 25, 0, d}, {0, 35, 0, 0}, {0, 0, 0, a},
        {1, 20, 0, c}, {1, 20, b, b}, {1, 20, unknown, a}, {1, 25, 0, c}, {1, 5, 0, 0}, {1, 99, 0, d},
    };
    for (const auto& t : cases) {
        // Set before Seek, because the direction decides which entry qualifies: key 35 has nothing
        // above it, and key 5 has nothing below it.
        map->SetReverse(t.reverse);
        const int found = map->Seek(IntKey(t.key), t.id);
        EXPECT_EQ(found, t.expected != 0) << t.reverse << " " << t.key << " " << t.id;
        // After a failed Seek the cursor is not looked at, since no entry qualifies.
        if (found) {
            EXPECT_EQ(map->GetRoot()->CurrentItem()->GetID(), t.expected) << t.reverse << " " << t.key;
        }
    }
}

TEST_F(HBTreeMapTest, AnEmptyKeyStartsAtTheFirstEntryUnlessThatIsSwitchedOff)
{
    HDWordMap* map = NewMap<HDWordMap>();
    std::vector<uint32_t> ids = AddKeys(map, {0, 5, 10});
    // The walk is descending, so the first entry is the one with key 10. Key 0 is in the map so
    // that the second half of the test can tell the two meanings apart.
    ASSERT_EQ(map->Seek(HValue::GetNullValue(), 0), 1);
    EXPECT_EQ(map->GetRoot()->CurrentItem()->GetID(), ids[2]);
    // Compared like any other value, the empty value counts as the key 0.
    map->SetEmptyKeyStarts(0);
    ASSERT_EQ(map->Seek(HValue::GetNullValue(), 0), 1);
    EXPECT_EQ(map->GetRoot()->CurrentItem()->GetID(), ids[0]);
}

TEST_F(HBTreeMapTest, RemovingEveryEntryOfALeafDropsTheLeafAndItsSeparator)
{
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, Range(1, 101));
    ASSERT_EQ(LeafSizes<HDWordItem>(map), (std::vector<int>{50, 51}));
    // The first leaf holds 1 to 50. Its id is noted now because its separator disappears together
    // with its last entry.
    const uint32_t firstLeaf = map->GetRoot()->GetFirstItem()->GetID();
    for (int32_t key = 1; key <= 50; ++key)
        ASSERT_EQ(map->RemoveKey(IntKey(key)), 1) << key;
    // The other leaf keeps its 51 entries, and the root stays above a single child.
    EXPECT_EQ(LeafSizes<HDWordItem>(map), (std::vector<int>{51}));
    EXPECT_EQ(map->GetRoot()->GetFirstItem()->GetKey(), 51u);
    EXPECT_EQ(Count(map), 51);
    Reload();
    // Checked after the reload, so that the record itself is known to be gone from the store.
    EXPECT_FALSE(store.Contains(firstLeaf));
}

TEST_F(HBTreeMapTest, RemovingTheLastEntryKeepsTheRoot)
{
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, Range(1, 101));
    const uint32_t root = map->GetRootID();
    for (int32_t key = 1; key <= 101; ++key)
        ASSERT_EQ(map->RemoveKey(IntKey(key)), 1);
    // The root is an inner node here and stays without entries when its last leaf goes; the map
    // does not fall back to having no root.
    EXPECT_EQ(map->GetRootID(), root);
    EXPECT_EQ(Count(map), 0);
    EXPECT_EQ(map->GetRoot()->GetItems().GetCount(), 0);
    // The emptied inner root grows a new path below it.
    const uint32_t id = AddNew(map, IntKey(7));
    EXPECT_EQ(WalkIDs<HDWordItem>(map), std::vector<uint32_t>{id});
    EXPECT_EQ(map->GetRootID(), root);
}

TEST_F(HBTreeMapTest, RemovingAnAbsentEntryAnswersZeroAndDeletesNothing)
{
    HDWordMap* map = NewMap<HDWordMap>();
    const uint32_t id = AddNew(map, IntKey(1));
    // Key and id must both match. A right key with a wrong id, or the other way round, leaves the
    // entry and its object untouched.
    EXPECT_EQ(map->Remove(IntKey(1), id + 1), 0);
    EXPECT_EQ(map->Remove(IntKey(2), id), 0);
    EXPECT_TRUE(store.Contains(id));
    EXPECT_EQ(map->Remove(IntKey(1), id), 1);
    // This map owns the objects it adds, so removing the entry deletes the object as well.
    EXPECT_FALSE(store.Contains(id));
    EXPECT_EQ(Count(map), 0);
}

TEST_F(HBTreeMapTest, ChangeKeyMovesTheEntry)
{
    HDWordMap* map = NewMap<HDWordMap>();
    std::vector<uint32_t> ids = AddKeys(map, {1, 2, 3});
    EXPECT_EQ(map->ChangeKey(IntKey(1), ids[0], IntKey(9)), 1);
    EXPECT_EQ(map->FindKey(IntKey(1), nullptr), nullptr);
    EXPECT_EQ(map->FindKey(IntKey(9), nullptr)->GetID(), ids[0]);
    EXPECT_EQ(Count(map), 3);
    // Moving an entry takes it out under the old key and puts it in under the new one, and the
    // owned object must survive that.
    EXPECT_TRUE(store.Contains(ids[0]));
    EXPECT_EQ(WalkIDs<HDWordItem>(map), (std::vector<uint32_t>{ids[0], ids[2], ids[1]}));
    // Equal keys answer 1 at once, even without such an entry.
    EXPECT_EQ(map->ChangeKey(IntKey(4), 12345, IntKey(4)), 1);
    EXPECT_EQ(map->ChangeKey(IntKey(4), 12345, IntKey(5)), 0);
    // The text "2" does not count as the number 2 here, so the entry stays where it is although
    // key 2 exists.
    EXPECT_EQ(map->ChangeKey(TextKey("2"), ids[1], IntKey(5)), 0);
}

TEST_F(HBTreeMapTest, InsertTakesStoredObjectsAndDetachLeavesThemAlone)
{
    HDWordMap* map = NewMap<HDWordMap>();
    HTarget* object = StoredObjects(1)[0];
    // Add is for new objects and refuses one that already has its place in the store; Insert
    // accepts it.
    EXPECT_EQ(map->Add(IntKey(1), object), 0);
    EXPECT_EQ(map->Insert(IntKey(1), object), 1);
    EXPECT_EQ(map->Insert(IntKey(1), object), 0);
    // The pair of key and id must be unique, but the same object may stand under several keys.
    EXPECT_EQ(map->Insert(IntKey(2), object), 1);
    EXPECT_EQ(map->Exists(IntKey(2), object->GetID()), 1);
    EXPECT_EQ(map->Detach(IntKey(1), object), 1);
    EXPECT_EQ(map->Detach(IntKey(1), object), 0);
    EXPECT_EQ(Count(map), 1);
    // Unlike Remove, Detach takes out the entry and leaves the object in the store, which also
    // matters for the entry under key 2.
    EXPECT_TRUE(store.Contains(object->GetID()));
    EXPECT_EQ(map->GetEntryObject(IntKey(2), object->GetID()), object);
}

TEST_F(HBTreeMapTest, AddNeedsAnAttachedMapAndAnObjectOfItsStore)
{
    // This map has not been put into the root, so it has no place in the store yet and cannot take
    // entries.
    HDWordMap* loose = New<HDWordMap>();
    EXPECT_EQ(loose->Add(IntKey(1), New()), 0);

    MemoryStore other;
    ASSERT_TRUE(other.Create("other", 3, nullptr));
    HDWordMap* map = NewMap<HDWordMap>();
    HTarget* foreign = dynamic_cast<HTarget*>(other.CreateObject("Object"));
    EXPECT_EQ(map->Add(IntKey(1), foreign), 0);
    // The refused object still has no id, so the failed Add did not store it anywhere.
    EXPECT_EQ(foreign->GetID(), 0u);
    EXPECT_EQ(map->Add(IntKey(1), nullptr), 0);
    EXPECT_EQ(Count(map), 0);
}

TEST_F(HBTreeMapTest, ScriptPropertiesAndRowSet)
{
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, {1, 2});
    EXPECT_EQ(map->GetProperty("count")->GetInt(), 2);
    EXPECT_EQ(map->GetProperty("Other")->GetTag(), HValue::kEmpty);
    // Pairs a property name with the getter that shows its effect. The names are written in
    // differing case because lookup ignores it.
    const struct {
        const char* name;
        int (HBTreeBase<HDWordItem>::*flag)() const;
    } flags[] = {
        {"Reverse", &HBTreeBase<HDWordItem>::IsReverse},
        {"CANITERATE", &HBTreeBase<HDWordItem>::CanIterate},
        {"CanDeactivate", &HBTreeBase<HDWordItem>::CanDeactivate},
    };
    for (const auto& f : flags) {
        EXPECT_EQ(map->SetProperty(f.name, IntKey(7)), 1) << f.name;
        // The stored flag is 1 and not 7, and the text "0" counts as 0, so values are reduced to 0
        // or 1.
        EXPECT_EQ((map->*f.flag)(), 1) << f.name;
        map->SetProperty(f.name, TextKey("0"));
        EXPECT_EQ((map->*f.flag)(), 0) << f.name;
    }
    // "Count" can be read but not set; the answer 0 says that the name was not taken.
    EXPECT_EQ(map->SetProperty("Count", IntKey(5)), 0);
    EXPECT_EQ(map->GetObject("rowset"), map->GetRowSet());
    EXPECT_EQ(map->GetObject("Other"), nullptr);
    EXPECT_EQ(InterfaceOf<HMap>(map), static_cast<HMap*>(map));
    EXPECT_EQ(InterfaceOf<HCalendar>(map), nullptr);
    EXPECT_EQ(InterfaceOf<HPersist>(map), static_cast<HPersist*>(map));
}

TEST_F(HBTreeMapTest, EntriesSurviveWritingAndReading)
{
    HDWordMap* map = NewMap<HDWordMap>();
    std::vector<uint32_t> ids = AddKeys(map, Range(1, 250));
    Reload();
    map = LoadMap<HDWordMap>();
    EXPECT_EQ(Count(map), 250);
    std::vector<uint32_t> walked = WalkIDs<HDWordItem>(map);
    // The walk is descending while ids is in ascending key order, so it is compared from its end.
    EXPECT_EQ(std::vector<uint32_t>(walked.rbegin(), walked.rend()), ids);
    // Ascending keys fill the last leaf to 100 before it splits, so each split leaves a leaf of 50
    // behind that receives nothing more.
    EXPECT_EQ(LeafSizes<HDWordItem>(map), (std::vector<int>{50, 50, 50, 100}));
}

TEST_F(HBTreeMapTest, RebuildReinsertsEveryEntryWithoutDeletingObjects)
{
    HDWordMap* map = NewMap<HDWordMap>();
    std::vector<uint32_t> ids = AddKeys(map, Range(1, 150));
    const uint32_t oldRoot = map->GetRootID();
    // The entries move to a new tree and the old nodes go. The objects are owned, so dropping the
    // old entries must not delete them as Remove would.
    map->Rebuild();
    EXPECT_NE(map->GetRootID(), oldRoot);
    EXPECT_EQ(Count(map), 150);
    Reload();
    map = LoadMap<HDWordMap>();
    std::vector<uint32_t> walked = WalkIDs<HDWordItem>(map);
    EXPECT_EQ(std::vector<uint32_t>(walked.rbegin(), walked.rend()), ids);
    // The old root is looked for after the reload, when the deletion has reached the store.
    EXPECT_FALSE(store.Contains(oldRoot));
    for (uint32_t id : ids)
        ASSERT_TRUE(store.Contains(id));
}

TEST_F(HBTreeMapTest, DeletingTheMapDeletesItsTreeAndOwnedObjects)
{
    HDWordMap* map = NewMap<HDWordMap>();
    std::vector<uint32_t> ids = AddKeys(map, Range(1, 120));
    const uint32_t root = map->GetRootID();
    Root()->RemoveObject("Map");
    Reload();
    EXPECT_FALSE(store.Contains(root));
    for (uint32_t id : ids)
        ASSERT_FALSE(store.Contains(id));
    // The root's record is the one that remains: the map, its nodes and its 120 objects are gone.
    EXPECT_EQ(store.GetRecords().size(), 1u);
}

TEST_F(HBTreeMapTest, AWalkWithCanDeactivateUnloadsTheLeavesItPassed)
{
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, Range(1, 250));
    Reload();
    map = LoadMap<HDWordMap>();
    map->SetProperty("CanDeactivate", IntKey(1));
    // Walks upwards, so that the first leaves are the ones that are passed.
    map->SetReverse(0);
    // Into the third of the four leaves (50, 50, 50, 100 entries).
    ASSERT_EQ(map->Seek(HValue::GetNullValue(), 0), 1);
    // The cursor starts on key 1, and 120 steps bring it to 121. The third leaf holds 101 to 150,
    // so two leaves lie behind it and the third is in use.
    for (int i = 0; i < 120; ++i) {
        ASSERT_TRUE(map->HasNextEntry());
        map->GetRoot()->Next(nullptr);
    }
    std::vector<uint32_t> leaves;
    // Reads the ids from the separators, which does not load the leaves and so leaves the cache as
    // the walk left it.
    for (auto position = map->GetRoot()->GetItems().GetHeadPosition(); position; position = position->pNext)
        leaves.push_back(HBTreeNode<HDWordItem>::Items::ItemAt(position)->GetID());
    ASSERT_EQ(leaves.size(), 4u);
    EXPECT_FALSE(store.IsCached(leaves[0]));
    EXPECT_FALSE(store.IsCached(leaves[1]));
    EXPECT_TRUE(store.IsCached(leaves[2]));
    EXPECT_EQ(map->GetRoot()->CurrentItem()->GetKey(), 121u);
}

TEST_F(HBTreeMapTest, RemovingEntriesDuringAnIterationKeepsTheWalkGoing)
{
    HDWordMap* map = NewMap<HDWordMap>();
    std::vector<uint32_t> ids = AddKeys(map, Range(1, 230));
    map->SetProperty("CanIterate", IntKey(1));
    map->SetReverse(0);
    // Each entry taken is removed; after every third also the one the
    // cursor stands on, which the walk must then pass over.
    std::vector<uint32_t> expected;
    // After 3 the cursor stands on 4, which is removed too, then 7, 10 and so on up to 229. These
    // keys, where key - 1 is a multiple of 3, are not expected, except 1, which comes first.
    for (int32_t key = 1; key <= 230; ++key)
        if (key == 1 || (key - 1) % 3 != 0)
            expected.push_back(ids[key - 1]);
    std::vector<uint32_t> visited;
    HIterator* iterator = map->Iterate();
    while (iterator->HasNext()) {
        // The id is taken before the removal, which deletes the object.
        const uint32_t id = iterator->GetNext()->GetID();
        visited.push_back(id);
        const int32_t key = static_cast<int32_t>(std::find(ids.begin(), ids.end(), id) - ids.begin()) + 1;
        ASSERT_EQ(map->RemoveKey(IntKey(key)), 1);
        if (key % 3 == 0 && key < 230) {
            ASSERT_EQ(map->RemoveKey(IntKey(key + 1)), 1);
        }
    }
    EXPECT_EQ(visited, expected);
    // The keys that were not visited have been removed as well, so nothing is left. On the way the
    // walk had to survive whole leaves being dropped under it.
    EXPECT_EQ(Count(map), 0);
}

TEST_F(HBTreeMapTest, ABrokenTreeFailsWithTheLineOfItsFailure)
{
    // A child node whose record is gone.
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, Range(1, 150));
    // Noted before Reload, so that the record can be erased while no node is held in memory. The
    // map then fails when it wants to load that child.
    const uint32_t leaf = map->GetRoot()->GetFirstItem()->GetID();
    Reload();
    store.GetRecords().erase(leaf);
    map = LoadMap<HDWordMap>();
    EXPECT_EQ(ThrownLine([&] { map->FindKey(IntKey(1), nullptr); }), 852);

    NodelessMap* nodeless = NewMap<NodelessMap>("Nodeless");
    EXPECT_EQ(ThrownLine([&] { AddNew(nodeless, IntKey(1)); }), 886);

    SwitchableNodeMap* full = NewMap<SwitchableNodeMap>("Full");
    AddKeys(full, Range(1, 100));
    // Switched on after the leaf is filled: the 101st entry needs a second half, which the node
    // makes by its own class name.
    SwitchableNode::unregistered = true;
    EXPECT_EQ(ThrownLine([&] { AddNew(full, IntKey(101)); }), 747);
    SwitchableNode::unregistered = false;

    SwitchableNodeMap* emptied = NewMap<SwitchableNodeMap>("Emptied");
    AddKeys(emptied, Range(1, 101));
    // Leaves an inner root without children, the state in which the next Add has to make a new
    // node below the root.
    for (int32_t key = 1; key <= 101; ++key)
        ASSERT_EQ(emptied->RemoveKey(IntKey(key)), 1);
    SwitchableNode::unregistered = true;
    EXPECT_EQ(ThrownLine([&] { AddNew(emptied, IntKey(1)); }), 488);
}

namespace {

// The ids of a two-level map's nodes: its root and its two leaves.
struct TreeIDs {
    uint32_t root;
    uint32_t firstLeaf;
    uint32_t secondLeaf;
};

// Expects a tree of one root over exactly two leaves, such as 150 ascending keys give. The ids are
// plain numbers and stay usable after a reload.
template <class Map>
TreeIDs NodesOf(Map* map)
{
    EXPECT_TRUE(map->LoadRoot());
    auto& separators = map->GetRoot()->GetItems();
    EXPECT_EQ(separators.GetCount(), 2);
    return {map->GetRoot()->GetID(), HBTreeNode<typename Map::ItemType>::Items::ItemAt(separators.GetHeadPosition())->GetID(),
            HBTreeNode<typename Map::ItemType>::Items::ItemAt(separators.GetTailPosition())->GetID()};
}

} // namespace

TEST_F(HBTreeMapTest, ASeparatorNamingANodeItMayNotLeadToIsABrokenTree)
{
    // The second separator of a root over two leaves is made to name the
    // root itself, another tree's root (a level too high), the first leaf
    // (a node named twice) or a leaf of another tree that walked it first.
    // Each walk must fail with the tree's failure, not recurse or share.
    HDWordMap* map = NewMap<HDWordMap>();
    AddKeys(map, Range(1, 150));
    HDWordMap* other = NewMap<HDWordMap>("Other");
    AddKeys(other, Range(1, 150));
    // The true ids are saved before anything is damaged, since the loop needs own.secondLeaf to
    // restore the separator.
    const TreeIDs own = NodesOf(map);
    const TreeIDs others = NodesOf(other);
    struct Case {
        const char* what;
        uint32_t named;
        bool findFails;  // a lookup behind the damaged separator fails too
    } cases[] = {
        {"itself", own.root, true},
        {"another tree's root", others.root, true},
        {"its sibling", own.firstLeaf, false},
        {"another tree's leaf", others.firstLeaf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map = LoadMap<HDWordMap>();
        ASSERT_TRUE(map->LoadRoot());
        HDWordItem* second = HBTreeNode<HDWordItem>::Items::ItemAt(map->GetRoot()->GetItems().GetTailPosition());
        second->SetID(c.named);
        // Drops the node the separator already holds, so that the new id counts. SetModified then
        // gets the changed root written by Reload; without it the damage would be lost.
        second->ForgetObject();
        map->GetRoot()->SetModified();
        Reload();
        // The other tree is walked first, so its first leaf already belongs to it when the damaged
        // map tries to use that leaf.
        other = LoadMap<HDWordMap>("Other");
        other->SetProperty("CanIterate", IntKey(1));
        EXPECT_EQ(IteratedIDs(other).size(), 150u);
        map = LoadMap<HDWordMap>();
        map->SetProperty("CanIterate", IntKey(1));
        // The walk starts at the greatest key and so enters the damaged second separator at once.
        EXPECT_EQ(ThrownLine([&] { IteratedIDs(map); }), 852);
        if (c.findFails) {
            // Key 140 lies in the second leaf's range of 51 to 150, so the lookup has to go
            // through the damaged separator.
            EXPECT_EQ(ThrownLine([&] { map->FindKey(IntKey(140), nullptr); }), 852);
        }
        // Mend the separator for the next case.
        second = HBTreeNode<HDWordItem>::Items::ItemAt(map->GetRoot()->GetItems().GetTailPosition());
        // The damaged id is still stored, so the case ends by writing the right one back in the
        // same way. Otherwise the next case would start from a broken tree.
        second->SetID(own.secondLeaf);
        second->ForgetObject();
        map->GetRoot()->SetModified();
        Reload();
    }
}

TEST_F(HBTreeMapTest, AnEntryNamingANodeNeverDeletesIt)
{
    // An owning map's entry is made to name a node: of its own tree (the
    // root, the other leaf) or of another tree. Removing the entry removes
    // only the entry; both trees keep every other entry.
    auto* map = NewMap<HTimeStampMap>();
    auto* other = NewMap<HTimeStampMap>("Other");
    for (int32_t key = 1; key <= 150; ++key) {
        ASSERT_NE(AddNew(map, HValue().SetTimeStamp(key)), 0u);
        ASSERT_NE(AddNew(other, HValue().SetTimeStamp(key)), 0u);
    }
    const TreeIDs own = NodesOf(map);
    const TreeIDs others = NodesOf(other);
    struct Case {
        const char* what;
        uint32_t named;
        bool loadedBefore;  // the named node is loaded and bound before the removal
    } cases[] = {
        {"its root", own.root, true},
        {"the other leaf", own.secondLeaf, true},
        {"another tree's leaf, not loaded", others.firstLeaf, false},
        {"another tree's leaf, loaded", others.firstLeaf, true},
    };
    int32_t expected = 150;
    // Each case damages the entry of a key not used before, since the one of the previous case has
    // been removed.
    int32_t key = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        map = LoadMap<HTimeStampMap>();
        HBTreeNode<HTimeStampItem>* leaf = nullptr;
        // FindKey also hands out the leaf that holds the entry. The leaf is needed because it is
        // the node that has to be marked as changed.
        HTimeStampItem* entry = map->FindKey(HValue().SetTimeStamp(key), &leaf);
        ASSERT_NE(entry, nullptr);
        entry->SetID(c.named);
        entry->ForgetObject();
        leaf->SetModified();
        Reload();
        map = LoadMap<HTimeStampMap>();
        other = LoadMap<HTimeStampMap>("Other");
        if (c.loadedBefore) {
            map->SetProperty("CanIterate", IntKey(1));
            other->SetProperty("CanIterate", IntKey(1));
            // The other tree goes first again, so that its leaf is loaded and bound to it before
            // the damaged entry is met in the walk of map.
            for (HIterator* walk = other->Iterate(); walk->HasNext();)
                walk->GetNext();
            for (HIterator* walk = map->Iterate(); walk->HasNext();)
                walk->GetNext();
        }
        // The entry is now found under the id it was made to name, not under the id of its
        // original object.
        EXPECT_EQ(map->Remove(HValue().SetTimeStamp(key), c.named), 1);
        --expected;
        ++key;
        EXPECT_EQ(LeafSizes(map).size(), 2u);
        EXPECT_EQ(Count(map), expected);
        // The tree whose leaf was named must keep its shape, whether or not that leaf was loaded.
        EXPECT_EQ(LeafSizes(other), (std::vector<int>{50, 100}));
        Reload();
        map = LoadMap<HTimeStampMap>();
        std::vector<int> sizes = LeafSizes(map);
        EXPECT_EQ(sizes.size(), 2u);
        // Counted again from the store, where a deleted node would show. After the first case the
        // leaves hold 49 and 100, which is 149; after the fourth they hold 46 and 100.
        EXPECT_EQ(sizes.empty() ? 0 : sizes[0] + sizes[1], expected);
    }
}
