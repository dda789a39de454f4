// The general stored object: properties of every kind, the one-name-one-use
// rule, children attached and deleted with their parent, and the payload an
// independent reader decodes.
#include "objects/model/HTarget.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordReader.h"
#include "StoreFixture.h"
#include "objects/store/StoredRecord.h"

using HTargetTest = StoreTest;

namespace {

// The braces set every part to zero before Set fills in the date, so no unset part can upset a
// later comparison.
HDate Date(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

} // namespace

TEST_F(HTargetTest, EachSetPropertyStoresItsKindOfValue)
{
    HTarget* object = Root();
    HTime noon{};
    noon.Set(12, 0, 0, 0);
    // The variable has to be a time_t to pick the time stamp overload. The literal fits an int and
    // would be stored as an integer if passed directly.
    time_t stamp = 1700000000;
    // The third argument limits the length: two characters of "abc" are kept, giving "ab".
    object->SetProperty("Text", "abc", 2);
    object->SetProperty("DateTime", HDateTime{Date(2024, 1, 2), noon});
    object->SetProperty("Time", noon);
    object->SetProperty("Date", Date(2024, 1, 2));
    object->SetProperty("Stamp", stamp);
    object->SetProperty("Real", 0.5);
    // Integers are held as signed 32-bit values, so an unsigned number above 2147483647 reads back
    // negative: 4000000000 - 4294967296 = -294967296. The bits are kept.
    object->SetProperty("Dword", 4000000000u);
    object->SetProperty("Int", -7);
    object->SetProperty("String", HBasicString<>("str"));
    object->SetProperty("Zero", "zero");
    object->SetProperty("Null", nullptr);
    struct Case {
        const char* name;
        int32_t tag;
        const char* text;
    } cases[] = {
        {"Text", HValue::kString, "ab"},
        {"DateTime", HValue::kDateTime, "dt.2024.1.2.12.0.0"},
        {"Time", HValue::kTime, "tm.12.0.0"},
        {"Date", HValue::kDate, "da.2024.1.2"},
        {"Stamp", HValue::kTimeStamp, "ts.1700000000"},
        {"Real", HValue::kReal, "0.500000"},
        {"Dword", HValue::kInteger, "-294967296"},
        {"Int", HValue::kInteger, "-7"},
        {"String", HValue::kString, "str"},
        {"Zero", HValue::kString, "zero"},
        {"Null", HValue::kString, ""}, // a null text stores an empty text value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HValue* value = object->GetProperty(c.name);
        EXPECT_EQ(value->GetTag(), c.tag);
        EXPECT_STREQ(value->GetString(), c.text);
    }
}

TEST_F(HTargetTest, PropertyNamesIgnoreAsciiCase)
{
    Root()->SetProperty("Title", "first");
    Root()->SetProperty("TITLE", "second");
    EXPECT_STREQ(Root()->GetProperty("title")->GetText(), "second");
    // A second spelling must replace the value and not add an entry that lookups could never tell
    // apart from the first.
    EXPECT_EQ(Root()->GetProperties().GetCount(), 1);
    EXPECT_STREQ(Root()->GetProperties().GetStartPosition()->key.GetText(), "Title") << "the first spelling stays";
}

TEST_F(HTargetTest, SettingAnEmptyValueRemovesTheProperty)
{
    // Removes any marks left from setting up the store, so that the count below reflects the
    // refused call alone.
    store.Commit(0);
    // Passed as an HValue, an empty text means removal, just as tag 0 does. The plain text
    // overload behaves differently: a null text given to it is stored as an empty text value.
    EXPECT_EQ(Root()->SetProperty("Missing", HValue().SetString("")), 0);
    EXPECT_EQ(ModifiedCount(), 0) << "nothing changed";
    Root()->SetProperty("Name", "x");
    store.Commit(0);
    // Removal finds the property under another letter case, and this time the root is marked
    // because something changed.
    EXPECT_NE(Root()->SetProperty("NAME", HValue()), 0);
    EXPECT_TRUE(Root()->GetProperty("Name")->IsEmpty());
    EXPECT_EQ(ModifiedCount(), 1);
}

TEST_F(HTargetTest, ObjectValuesAreNeverStored)
{
    Root()->SetProperty("Name", "kept");
    HValue object;
    object.SetObject(Root());
    // The refusal comes before the old value is touched, so "kept" is still there. An object value
    // is not treated as an empty one, which would have removed the property.
    EXPECT_EQ(Root()->SetProperty("Name", object), 0);
    EXPECT_STREQ(Root()->GetProperty("Name")->GetText(), "kept");
}

TEST_F(HTargetTest, ANameHoldsOneKindOfEntry)
{
    HTarget* object = Root();
    object->SetProperty("Shared", 1);
    // The rule works in both directions: a property blocks a child of the same name, and below a
    // child blocks a property. Letter case does not get round it.
    EXPECT_EQ(object->SetObject("shared", New()), 0);
    NewChild(object, "Child");
    // This overload gives no answer to check. The value is just not stored, which the lookup on
    // the next line shows.
    object->SetProperty("CHILD", 2);
    EXPECT_TRUE(object->GetProperty("Child")->IsEmpty());
    // The check answers 0 for a name taken by a child and for an empty or null name, so callers
    // need not test for those first.
    EXPECT_EQ(object->CheckPropertyName("child"), 0);
    EXPECT_EQ(object->CheckPropertyName(""), 0);
    EXPECT_EQ(object->CheckPropertyName(nullptr), 0);
}

TEST_F(HTargetTest, ReservedNamesMayHoldPropertiesButNotChildren)
{
    // The mixed letter case shows that reserved names are matched without regard to case. A
    // relation cannot use such a name either.
    for (const char* name : {"Objects", "properties", "RELATIONS"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Root()->SetObject(name, New()), 0);
        Root()->SetProperty(name, 1);
        EXPECT_EQ(Root()->GetProperty(name)->GetInt(), 1);
    }
}

TEST_F(HTargetTest, EnumPropertiesHandsOverEveryPropertyInOrder)
{
    Root()->SetProperty("B", 2);
    Root()->SetProperty("A", "one");
    HTarget* copy = NewChild(Root(), "Copy");
    // The receiver is an ordinary object, so handing over the properties copies them into it. They
    // arrive as B then A, the order of setting and not of the alphabet.
    EXPECT_EQ(Root()->EnumProperties(copy), 1);
    auto position = copy->GetProperties().GetStartPosition();
    ASSERT_NE(position, nullptr);
    EXPECT_STREQ(position->key.GetText(), "B");
    EXPECT_STREQ(position->pNext->key.GetText(), "A");
    EXPECT_STREQ(copy->GetProperty("a")->GetText(), "one");
}

TEST_F(HTargetTest, OnlyNewObjectsOfTheSameStoreBecomeChildren)
{
    HTarget* stored = NewChild(Root(), "Stored");
    // An object that already has an id belongs to a parent. Attaching it again would give it two,
    // and removing either would delete it under the other.
    EXPECT_EQ(Root()->SetObject("Again", stored), 0);
    MemoryStore other;
    ASSERT_TRUE(other.Create("other", 3, nullptr));
    EXPECT_EQ(Root()->SetObject("Foreign", other.CreateObject("Object")), 0);
    // An HObject that is not a stored object has no record to write, so it cannot be a child.
    HObject plain;
    EXPECT_EQ(Root()->SetObject("Plain", &plain), 0);
    EXPECT_EQ(Root()->SetObject("Null", nullptr), 0);
}

TEST_F(HTargetTest, ReplacingAChildDeletesTheOldOneInPlace)
{
    NewChild(Root(), "First");
    HTarget* old = NewChild(Root(), "Second");
    NewChild(Root(), "Third");
    uint32_t oldID = old->GetID();
    // Writes the first child's record, so that its absence after the next commit shows a real
    // deletion and not a record that never existed.
    store.Commit(0);
    HTarget* replacement = NewChild(Root(), "SECOND");
    store.Commit(0);
    EXPECT_EQ(store.GetRecords().count(oldID), 0u);
    EXPECT_EQ(Root()->GetObject("second"), replacement);
    // The entry keeps its place and its first spelling while its id changes. The second position
    // therefore still reads "Second", although the replacement was attached as "SECOND".
    HObjectItem* second = HObjectItemMap::ItemAt(Root()->GetChildren().GetStartPosition()->pNext);
    EXPECT_STREQ(second->GetName().GetText(), "Second");
    EXPECT_EQ(second->GetID(), replacement->GetID());
}

TEST_F(HTargetTest, ANewSubtreeGetsItsIdsWhenAttached)
{
    HTarget* parent = New();
    HTarget* child = NewChild(parent, "Child");
    HTarget* grandchild = NewChild(child, "Grandchild");
    // An id is given when an object becomes reachable from a parent that has one. A subtree built
    // in memory can be thrown away without using up any.
    EXPECT_EQ(child->GetID(), 0u);
    EXPECT_EQ(Root()->SetObject("Parent", parent), 1);
    // Attaching the top object numbers the whole subtree, parents before children. The root has id
    // 1, so the three get 2, 3 and 4.
    EXPECT_EQ(parent->GetID(), 2u);
    EXPECT_EQ(child->GetID(), 3u);
    EXPECT_EQ(grandchild->GetID(), 4u);
    Reload();
    HObject* loaded = store.GetObject("Parent")->GetObject("Child")->GetObject("Grandchild");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetID(), 4u);
}

TEST_F(HTargetTest, RemovingAChildDeletesItsSubtree)
{
    HTarget* child = NewChild(Root(), "Child");
    NewChild(child, "Grandchild");
    store.Commit(0);
    // The three records are the root, the child and the grandchild. After the removal the root's
    // alone may remain, or the grandchild would be left with no parent.
    ASSERT_EQ(store.GetRecords().size(), 3u);
    EXPECT_EQ(Root()->RemoveObject("CHILD"), 1);
    EXPECT_EQ(Root()->RemoveObject("Child"), 0);
    store.Commit(0);
    EXPECT_EQ(store.GetRecords().size(), 1u);
}

TEST_F(HTargetTest, RemoveAllObjectsDeletesEveryChild)
{
    NewChild(Root(), "A");
    NewChild(Root(), "B");
    store.Commit(0);
    Root()->RemoveAllObjects();
    // The records go with the commit, so the store is counted after it; again the root's is the
    // one left.
    store.Commit(0);
    EXPECT_EQ(store.GetRecords().size(), 1u);
    EXPECT_EQ(Root()->GetChildren().GetCount(), 0);
}

TEST_F(HTargetTest, DetachedChildKeepsItsIdAndRecord)
{
    HTarget* child = NewChild(Root(), "Child");
    uint32_t id = child->GetID();
    Reload();
    // The test has not loaded the child since the reload, so detaching must load it to hand it
    // back. The parent loses the name at once.
    HObject* detached = Root()->DetachObject("Child");
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->GetID(), id);
    EXPECT_EQ(Root()->GetObject("Child"), nullptr);
    EXPECT_EQ(Root()->DetachObject("Child"), nullptr);
    store.Commit(0);
    // This is the difference from RemoveObject: the record outlives the commit, so the object can
    // still be reached by its id.
    EXPECT_EQ(store.GetRecords().count(id), 1u);
}

TEST_F(HTargetTest, UnloadingTakesTheLoadedChildrenAlong)
{
    HTarget* child = NewChild(Root(), "Child");
    NewChild(child, "Grandchild");
    // This child is left unloaded to show that unloading the parent copes with entries that have
    // no object in memory.
    NewChild(Root(), "NeverLoaded");
    Reload();
    HTarget* loaded = dynamic_cast<HTarget*>(Root()->GetObject("Child"));
    ASSERT_NE(loaded, nullptr);
    // The ids are taken while the objects are loaded, because the checks after the unload go by id
    // and must not use the old pointers.
    uint32_t childID = loaded->GetID();
    uint32_t grandchildID = loaded->GetObject("Grandchild")->GetID();
    loaded->SetProperty("Dirty", 1);
    EXPECT_EQ(Root()->IsStored(), 0) << "a changed loaded child keeps the parent from being stored";
    // Unloading is all or nothing. The unsaved change in the child makes it answer 0, and the
    // child stays cached; dropping it would lose the change.
    EXPECT_EQ(Root()->Unload(), 0);
    EXPECT_TRUE(store.IsCached(childID));
    store.Commit(0);
    // After the commit nothing is unsaved, so the root with id 1, the child and the grandchild all
    // leave the cache together.
    EXPECT_EQ(Root()->Unload(), 1);
    EXPECT_FALSE(store.IsCached(1));
    EXPECT_FALSE(store.IsCached(childID));
    EXPECT_FALSE(store.IsCached(grandchildID));
    // The objects are read afresh from their records, which shows that unloading deleted nothing
    // and that the committed change was written.
    store.Reopen();
    EXPECT_EQ(store.GetObject("Child")->GetObject("Grandchild")->GetID(), grandchildID);
    EXPECT_EQ(store.GetObject("Child")->GetProperty("Dirty")->GetInt(), 1);
}

TEST_F(HTargetTest, EmptyObjectWritesThreeZeroCounts)
{
    HDatabaseBuffer stream;
    Root()->Write(stream);
    // An empty object is three 32-bit counts of zero, for properties, children and relations: 3 *
    // 4 = 12 bytes. The length is part of the comparison.
    EXPECT_EQ(std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition())), std::string(12, '\0'));
}

TEST_F(HTargetTest, EverythingSurvivesAReload)
{
    HTarget* object = NewChild(Root(), "Object");
    object->SetProperty("Text", "日本語");
    // A leap day, valid because 2000 is divisible by 400.
    object->SetProperty("Date", Date(2000, 2, 29));
    object->SetProperty("Real", -1.25);
    NewChild(object, "Child")->SetProperty("N", 3);
    HTarget* peer = NewChild(Root(), "Peer");
    ASSERT_EQ(object->AddRelation("Friend", peer, "FriendOf", RELATION_PEER), 1);
    Reload();
    HObject* loaded = store.GetObject("Object");
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetProperty("text")->GetText(), "日本語");
    EXPECT_TRUE(*loaded->GetProperty("Date")->GetDate() == Date(2000, 2, 29));
    EXPECT_EQ(loaded->GetProperty("Real")->GetDouble(), -1.25);
    EXPECT_EQ(loaded->GetObject("Child")->GetProperty("N")->GetInt(), 3);
    HTarget* target = dynamic_cast<HTarget*>(loaded);
    // Compares addresses: following the relation and asking for the child by name must lead to one
    // loaded object, not to two copies with the same id.
    EXPECT_EQ(target->GetRelation("friend"), store.GetObject("Peer"));
}

// Objects made in memory keep one buffer of a repeated child or relation
// name, as read ones do, and the name still reads back as given.
TEST_F(HTargetTest, EntriesMadeInMemoryShareTheirNames)
{
    HTarget* first = NewChild(Root(), "First");
    HTarget* second = NewChild(Root(), "Second");
    HTarget* peer = NewChild(Root(), "Peer");
    NewChild(first, "Sub");
    NewChild(second, "Sub");
    // The peer needs two different mirror names, since it can hold one entry per name. The name
    // "Link" on the other side is the repeated one.
    ASSERT_EQ(first->AddRelation("Link", peer, "Back1", RELATION_PEER), 1);
    ASSERT_EQ(second->AddRelation("Link", peer, "Back2", RELATION_PEER), 1);
    const auto children = [](HTarget* object) { return object->GetChildren().GetStartPosition(); };
    const auto relations = [](HTarget* object) { return object->GetRelations().GetStartPosition(); };
    // GetHeader identifies the buffer behind a text, so equal headers mean shared storage and not
    // just equal letters. The map key and the name inside the entry share it too.
    EXPECT_EQ(children(first)->key.GetHeader(), children(second)->key.GetHeader());
    EXPECT_EQ(HObjectItemMap::ItemAt(children(first))->GetName().GetHeader(), children(first)->key.GetHeader());
    EXPECT_EQ(relations(first)->key.GetHeader(), relations(second)->key.GetHeader());
    EXPECT_EQ(HRelationItemMap::ItemAt(relations(second))->GetName().GetHeader(), relations(first)->key.GetHeader());
    EXPECT_STREQ(relations(second)->key.GetText(), "Link");
    EXPECT_EQ(first->GetRelation("LINK"), peer);
    // Sharing the name must not mix up the entries: each parent still has its own "Sub".
    EXPECT_NE(first->GetObject("sub"), second->GetObject("sub"));
}

TEST_F(HTargetTest, IndependentReaderDecodesAStoredObject)
{
    // Ids follow the order of attaching, and the expected texts depend on it: Folder is 2, Sub 3
    // and Peer 4. Adding an object earlier in this test would shift them.
    HTarget* object = NewChild(Root(), "Folder");
    object->SetProperty("Title", "受信箱");
    object->SetProperty("Unread", 12);
    object->SetProperty("Opened", Date(2024, 3, 1));
    NewChild(object, "Sub");
    HTarget* peer = NewChild(Root(), "Peer");
    ASSERT_EQ(object->AddRelation("Link", peer, "Back", RELATION_PEER), 1);
    store.Commit(0);
    EXPECT_EQ(DecodeRecordInPython(store.GetRecords().at(object->GetID())),
              "{\"length\":" + std::to_string(object->GetRecordSize()) +
                  ",\"id\":2,\"class\":\"Object\","
                  "\"properties\":[[\"Title\",[\"string\",\"受信箱\"]],[\"Unread\",[\"int\",12]],"
                  "[\"Opened\",[\"date\",2024,3,1]]],"
                  "\"children\":[[\"Sub\",3]],"
                  "\"relations\":[[\"Link\",4,\"Back\",0,[\"empty\"]]]}");
    // The peer's record holds the mirror, with name and key swapped and the id of Folder. Each
    // record can thus be read without the other.
    EXPECT_EQ(DecodeRecordInPython(store.GetRecords().at(peer->GetID())),
              "{\"length\":" + std::to_string(peer->GetRecordSize()) +
                  ",\"id\":4,\"class\":\"Object\",\"properties\":[],\"children\":[],"
                  "\"relations\":[[\"Back\",2,\"Link\",0,[\"empty\"]]]}");
}

TEST_F(HTargetTest, ARecordNamingAChildTwiceKeepsTheLaterOne)
{
    // Builds the payload by hand, because SetObject would replace the first entry and could not
    // produce a repeated name. The order is a property count of 0, a child count of 2, a name and
    // an id for each child, then a relation count of 0.
    HDatabaseBuffer stream;
    stream.WriteInt(0);
    stream.WriteInt(2);
    stream.WriteString("Child", -1);
    stream.WriteDWord(5);
    stream.WriteString("CHILD", -1);
    stream.WriteDWord(6);
    stream.WriteInt(0);
    // Writing leaves the position at the end, so it must go back to the start before Read.
    stream.Rewind();
    HTarget object(&store);
    object.Read(stream);
    // The names differ in case alone and fall on one entry, so the stored count of 2 becomes 1 and
    // the later id, 6, replaces 5.
    ASSERT_EQ(object.GetChildren().GetCount(), 1);
    EXPECT_EQ(object.GetChildren().Find("child")->GetID(), 6u);
}

TEST(HTargetWithoutStoreTest, KeepsPropertiesOfEveryEntry)
{
    // Without a store there is nobody to tell about a change. Setting properties must still work,
    // through both the text and the HValue overload, with the same case-blind names.
    HTarget object(nullptr);
    object.SetProperty("Name", "first");
    EXPECT_EQ(object.SetProperty("Count", HValue().SetInt(3)), 1);
    object.SetProperty("name", "second");
    EXPECT_STREQ(object.GetProperty("NAME")->GetText(), "second");
    EXPECT_EQ(object.GetProperty("count")->GetInt(), 3);
    EXPECT_EQ(object.GetProperties().GetCount(), 2);
}
