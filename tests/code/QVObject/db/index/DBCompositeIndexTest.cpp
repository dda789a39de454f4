// The composite index: the order of composite keys part by part with the
// directions of the reverse list, keys built from records, the row set's
// "SetHead", the relation form's removal by the record's current key, the
// stored form (checked with an independent Python reader) and the failures
// of missing lists and of the older form.
#include "QVObject/db/index/DBCompositeIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DBCompositeIndexTestSupport.h"
#include "db/DBDateTestSupport.h"
#include "PythonReference.h"
#include "ThrownCode.h"
#include "objects/model/HArgs.h"

namespace {

// A comparison promises only the sign of its result, so the tests reduce it to -1, 0 or 1 before
// comparing.
int Sign(int32_t order)
{
    return (order > 0) - (order < 0);
}

} // namespace

// Parts are compared in turn until one differs, and a flag of 1 turns that part's order round.
// Parts without a flag, or missing in one of the keys, are not compared, so such keys count as
// equal.
TEST(CompositeKeys, ComparePositionByPositionWithTheDirectionsOfTheReverseList)
{
    struct Case {
        const char* name;
        std::vector<HValue> a;
        std::vector<HValue> b;
        std::vector<int> reverse;
        int expected;
    };
    // Texts run backwards when the flag is 0: "b" comes before "a", while the integer 1 comes
    // before 2. That is why ("a", 9) lies after ("b", 1) in the third case: the first part already
    // decides, and the descending second is not reached.
    const Case cases[] = {
        {"second part decides", {TextValue("a"), IntegerValue(1)}, {TextValue("a"), IntegerValue(2)}, {0, 0}, -1},
        {"second part descending", {TextValue("a"), IntegerValue(1)}, {TextValue("a"), IntegerValue(2)}, {0, 1}, 1},
        {"first part decides before a descending second",
         {TextValue("a"), IntegerValue(9)},
         {TextValue("b"), IntegerValue(1)},
         {0, 1},
         1},
        {"beyond the reverse list", {TextValue("a"), IntegerValue(1)}, {TextValue("a"), IntegerValue(2)}, {0}, 0},
        {"no reverse list", {IntegerValue(1)}, {IntegerValue(2)}, {}, 0},
        {"fewer values", {TextValue("a")}, {TextValue("a"), IntegerValue(2)}, {0, 0}, 0},
        {"texts in reverse text order", {TextValue("b")}, {TextValue("a")}, {0}, -1},
        {"descending text part", {TextValue("b")}, {TextValue("a")}, {1}, 1},
        {"a text before the empty value", {TextValue("a")}, {HValue()}, {0}, -1},
        {"an empty text equals the empty value", {TextValue("")}, {HValue()}, {1}, 0},
        {"an integer before a real", {IntegerValue(2)}, {RealValue(1.5)}, {0}, -1},
        {"time stamps", {Stamp(200)}, {Stamp(100)}, {1}, -1},
    };
    for (const Case& c : cases) {
        HArgs reverse;
        for (int flag : c.reverse)
            reverse.Add(IntegerValue(flag));
        // The returned holders are kept in locals, so both key objects live through the two
        // comparisons.
        const auto a = CompositeKey(c.a);
        const auto b = CompositeKey(c.b);
        EXPECT_EQ(Sign(CompareCompositeKeys(*a, *b, reverse, 2)), c.expected) << c.name;
        // Swapping the keys must turn the sign round, and equal must stay equal; an index search
        // needs this to find its entries again.
        EXPECT_EQ(Sign(CompareCompositeKeys(*b, *a, reverse, 2)), -c.expected) << c.name;
    }
}

// The second part is the record's own time stamp "MTime" and not a field, so a key is built from
// field values and record properties together.
TEST_F(DBCompositeIndexTest, RecordsOfOneFieldValueOrderByDecreasingModificationTime)
{
    HDBCompositeIndexMap* map =
        NewComposite({IntegerValue(1), TextValue("MTime")}, {IntegerValue(0), IntegerValue(1)});
    struct Row {
        const char* field;
        int32_t mtime;
    };
    const Row rows[] = {{"b", 10}, {"a", 10}, {"b", 30}, {"a", 20}, {"b", 20}, {"", 5}};
    std::vector<uint32_t> ids;
    for (const Row& row : rows) {
        HDBRecord* record = NewDBRecord({{1, TextValue(row.field)}}, {{"MTime", Stamp(row.mtime)}});
        ASSERT_EQ(AddRecord(map, record), 1);
        ids.push_back(record->GetID());
    }
    // In index order: "b" before "a" before the empty value; within each,
    // the latest first.
    map->SetReverse(0);
    // With the records numbered from 0 the order is b/30, b/20, b/10, a/20, a/10, empty/5, which
    // is 2, 4, 0, 3, 1, 5.
    EXPECT_EQ(IndexWalk(map), (std::vector<uint32_t>{ids[2], ids[4], ids[0], ids[3], ids[1], ids[5]}));
    Reload();
    map = LoadComposite();
    ASSERT_NE(map, nullptr);
    // The freshly loaded map walks from the last entry back, so the same entries appear in the
    // opposite order; SetReverse(0) above did not outlast the reload.
    EXPECT_EQ(IndexWalk(map), (std::vector<uint32_t>{ids[5], ids[1], ids[3], ids[0], ids[4], ids[2]}));
    // Record 4 has the key ("b", 20). Record 0 has the same text but the time 10, so it is not
    // found under that key: Exists needs both key and id to match, Contains only the key.
    const auto key = KeyOfRecord(map, DBRecordOf(ids[4]));
    EXPECT_TRUE(map->Exists(key->KeyValue(), ids[4]));
    EXPECT_FALSE(map->Exists(key->KeyValue(), ids[0]));
    EXPECT_TRUE(map->Contains(key->KeyValue()));
}

TEST_F(DBCompositeIndexTest, OnlyCompositeKeysAreKeys)
{
    HDBCompositeIndexMap* map = NewComposite({IntegerValue(1)}, {IntegerValue(0)});
    HDBRecord* record = NewDBRecord({{1, IntegerValue(5)}});
    // A bare value is refused with 0 even when it equals the record's field, as the integer 5 does
    // here, and nothing is entered.
    for (const HValue& key : {TextValue("5"), IntegerValue(5), HValue()}) {
        EXPECT_EQ(map->Add(key, record), 0) << key.GetTag();
        EXPECT_EQ(map->Insert(key, record), 0) << key.GetTag();
    }
    EXPECT_EQ(map->GetEntryCount(), 0);
    ASSERT_EQ(AddRecord(map, record), 1);
    EXPECT_FALSE(map->Exists(IntegerValue(5), record->GetID()));
    // Sought as a key, a value that is no composite key lies after every entry.
    map->SetEmptyKeyStarts(0);
    map->SetReverse(0);
    EXPECT_EQ(map->Seek(IntegerValue(5), 0), 0);
    // The plain map searches by the key given, so without a composite key it removes nothing. The
    // relation form differs: it works the key out from the record.
    EXPECT_EQ(map->Remove(IntegerValue(5), record->GetID()), 0);
    EXPECT_EQ(map->GetEntryCount(), 1);
}

TEST_F(DBCompositeIndexTest, ChangeKeyMovesOneEntryAndSkipsOnlyTheSameKeyObject)
{
    HDBCompositeIndexMap* map = NewComposite({IntegerValue(1)}, {IntegerValue(0)});
    HDBRecord* first = NewDBRecord({{1, IntegerValue(1)}});
    HDBRecord* second = NewDBRecord({{1, IntegerValue(2)}});
    ASSERT_EQ(AddRecord(map, first), 1);
    ASSERT_EQ(AddRecord(map, second), 1);
    const auto one = CompositeKey({IntegerValue(1)});
    // Equal in value to one but a separate object, which is what tells the two calls below apart.
    const auto alsoOne = CompositeKey({IntegerValue(1)});
    const auto three = CompositeKey({IntegerValue(3)});
    // Old and new key are the same object, so the call reports success at once. The id 999 is in
    // no entry, and this is not noticed.
    EXPECT_EQ(map->ChangeKey(one->KeyValue(), 999, one->KeyValue()), 1);
    // An equal key in another object does not take the short way: the entry is searched for, and
    // the second record is not filed under 1.
    EXPECT_EQ(map->ChangeKey(one->KeyValue(), second->GetID(), alsoOne->KeyValue()), 0);
    EXPECT_EQ(map->ChangeKey(one->KeyValue(), first->GetID(), three->KeyValue()), 1);
    map->SetReverse(0);
    // The first record moved from 1 to 3 and now comes after the second, whose key is 2.
    EXPECT_EQ(IndexWalk(map), (std::vector<uint32_t>{second->GetID(), first->GetID()}));
    EXPECT_TRUE(map->Exists(three->KeyValue(), first->GetID()));
    EXPECT_FALSE(map->Exists(one->KeyValue(), first->GetID()));
    EXPECT_EQ(map->GetEntryCount(), 2);
}

// The values 4, 1, 3, 2, 5 give made[4], made[0], made[2], made[3], made[1] in the default walk.
// With two rows a page, the pages are 5 and 4, then 3 and 2, then 1.
TEST_F(DBCompositeIndexTest, SetHeadStartsThePageAtTheRecordsPlace)
{
    HDBCompositeIndexMap* map = NewComposite({IntegerValue(1)}, {IntegerValue(0)});
    std::vector<HDBRecord*> made;
    for (int32_t value : {4, 1, 3, 2, 5})
        made.push_back(NewDBRecord({{1, IntegerValue(value)}}));
    for (HDBRecord* record : made)
        ASSERT_EQ(AddRecord(map, record), 1);
    HObject* rowSet = map->GetRowSet();
    rowSet->SetProperty("Rows", IntegerValue(2));
    // Default walk: 5, 4, 3, 2, 1.
    EXPECT_EQ(PageIDs(rowSet), (std::vector<uint32_t>{made[4]->GetID(), made[0]->GetID()}));
    // "Next" holds the number of the record that opens the following page, here the one with value
    // 3.
    EXPECT_EQ(rowSet->GetProperty("Next")->GetInt(), RecordNumberOf(made[2]->GetID()));
    HArgs one;
    one.Add(HValue().SetObject(made[3]));
    EXPECT_TRUE(rowSet->Call("SetHead", one)->IsEmpty());
    EXPECT_EQ(rowSet->GetProperty("Initialized")->GetInt(), 1) << "one argument changes nothing";
    EXPECT_EQ(PageIDs(rowSet), (std::vector<uint32_t>{made[4]->GetID(), made[0]->GetID()}));
    // The full call takes the record and the list of parts, from which the record's key can be
    // built to find its place.
    HArgs two;
    two.Add(HValue().SetObject(made[2]));
    two.Add(HValue().SetObject(Root()->GetObject("CompositeFIDs")));
    EXPECT_TRUE(rowSet->Call("SetHead", two)->IsEmpty());
    EXPECT_EQ(PageIDs(rowSet), (std::vector<uint32_t>{made[2]->GetID(), made[3]->GetID()}));
    // The page now holds 3 and 2. "Prev" is the record with 5, where the page before it starts,
    // "Next" the one with 1, and "Last" the last row on the page itself, the one with 2.
    EXPECT_EQ(rowSet->GetProperty("Prev")->GetInt(), RecordNumberOf(made[4]->GetID()));
    EXPECT_EQ(rowSet->GetProperty("Next")->GetInt(), RecordNumberOf(made[1]->GetID()));
    EXPECT_EQ(rowSet->GetProperty("Last")->GetInt(), RecordNumberOf(made[3]->GetID()));
}

TEST_F(DBCompositeIndexTest, ARelationRemovesTheRecordsCurrentEntryWhateverTheKeyGiven)
{
    HTarget* owner = NewRecord();
    auto* relation = dynamic_cast<HDBCompositeIndexRelation*>(store.CreateObject(HDBCompositeIndexRelation::kClassName));
    ASSERT_EQ(owner->AddRelation("Own", relation, "OwnedBy", RELATION_MAP), 1);
    relation->SetParts(NewList("FIDs", {IntegerValue(1), TextValue("MTime")}));
    relation->SetReverseFlags(NewList("Revs", {IntegerValue(0), IntegerValue(1)}));
    std::vector<HDBRecord*> made;
    // The value repeats every seven records while the time differs in each, so the keys are all
    // distinct although many share the first part.
    for (int i = 0; i < 150; ++i) {
        made.push_back(NewDBRecord({{1, IntegerValue(i % 7)}}, {{"MTime", Stamp(i)}}));
        ASSERT_EQ(AddRecord(relation, made.back()), 1);
    }
    // The back-link holds no key: a key object lives only during the call.
    const HRelationItem* link = made[3]->GetRelations().Find("OwnedBy");
    ASSERT_NE(link, nullptr);
    EXPECT_NE(link->GetValue().GetTag(), HValue::kObject);
    const uint32_t id = made[3]->GetID();
    const uint32_t ownerID = owner->GetID();
    Reload();
    relation = dynamic_cast<HDBCompositeIndexRelation*>(RecordOf(ownerID)->GetRelation("Own"));
    ASSERT_NE(relation, nullptr);
    // Record 3 was made with 3 % 7 = 3 and time stamp 3, so this is the key it is filed under.
    const auto current = CompositeKey({IntegerValue(3), Stamp(3)});
    ASSERT_TRUE(relation->Exists(current->KeyValue(), id));
    // No entry has the key 99, yet the removal succeeds: the relation takes the id, builds the key
    // from the record as it is now and removes that entry. The record's fields must therefore
    // still have their indexed values when this is called.
    EXPECT_EQ(relation->Remove(CompositeKey({IntegerValue(99)})->KeyValue(), id), 1);
    EXPECT_FALSE(relation->Exists(current->KeyValue(), id));
    // The link back from the record goes together with the entry, so neither side is left pointing
    // at the other.
    EXPECT_EQ(DBRecordOf(id)->GetRelations().Find("OwnedBy"), nullptr);
    EXPECT_EQ(relation->GetEntryCount(), 149);
    EXPECT_EQ(relation->Remove(HValue(), ownerID), 0) << "no record";
    EXPECT_EQ(relation->Remove(HValue(), 0), 0);
}

TEST_F(DBCompositeIndexTest, MissingListsAndTheOlderFormFail)
{
    auto* bare = dynamic_cast<HDBCompositeIndexMap*>(store.CreateObject(HDBCompositeIndexMap::kClassName));
    ASSERT_EQ(Root()->SetObject("Bare", bare), 1);
    HDBRecord* record = NewDBRecord({{1, IntegerValue(1)}});
    EXPECT_EQ(ThrownCode<HServerException>([&] { bare->GetParts(); }), 501);
    const auto one = CompositeKey({IntegerValue(1)});
    ASSERT_EQ(bare->Add(one->KeyValue(), record), 1) << "the first entry needs no comparison";
    // From the second entry on a place has to be found by comparing, which needs the reverse list,
    // and that is missing here.
    EXPECT_EQ(ThrownCode<HServerException>([&] { bare->Add(one->KeyValue(), record); }), 501);
    // Setting an object that is no list is not refused at once; the error appears when a
    // comparison first uses it.
    bare->SetReverseFlags(record);
    EXPECT_EQ(ThrownCode<HServerException>([&] { bare->Exists(one->KeyValue(), record->GetID()); }), 501)
        << "a record is no list";

    auto* older = dynamic_cast<HDBCompositeIndexMap*>(store.CreateObject(HDBCompositeIndexMap::kClassName));
    HDatabaseBuffer stream;
    stream.WriteDWord(NewList("Revs", {IntegerValue(0)})->GetID());
    stream.WriteDWord(NewList("FIDs", {IntegerValue(1)})->GetID());
    // The older record is followed by two ids of four bytes each, hence the 8 bytes. The first of
    // them is taken as the id of the parts, which is why GetPartsID answers the id of "Revs".
    ReadPayload(older, OlderIndexRecord(0, 0) + std::string(stream.GetBuffer(), 8));
    EXPECT_EQ(older->GetComparisonKind(), HDBCompositeIndexMap::kLegacyOrder);
    EXPECT_EQ(older->GetPartsID(), Root()->GetObject("Revs")->GetID());
    ASSERT_EQ(Root()->SetObject("Older", older), 1);
    ASSERT_EQ(older->Add(one->KeyValue(), record), 1);
    // The older form can be read and takes a first entry, but its order cannot be compared, so any
    // search in it fails.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { older->Contains(one->KeyValue()); }), 1);
    EXPECT_EQ(PayloadOf(older).size(), 24u) << "written back in the current form";
}

TEST_F(DBCompositeIndexTest, TheStoredFormReadsInPython)
{
    // The last two arguments, 5 and 6, reappear in the script's output as "normalization" and
    // "comparison", which shows that each is stored in its own place.
    HDBCompositeIndexMap* map = NewComposite({IntegerValue(1), TextValue("CTime")}, {IntegerValue(1), IntegerValue(0)},
                                             5, 6);
    HDBRecord* first = NewDBRecord({{1, IntegerValue(-7)}}, {{"CTime", Stamp(1700000000)}});
    HDBRecord* second = NewDBRecord({{1, RealValue(2.5)}});
    ASSERT_EQ(AddRecord(map, first), 1);
    ASSERT_EQ(AddRecord(map, second), 1);
    // The reload frees the records; their ids stay.
    const uint32_t firstID = first->GetID();
    const uint32_t secondID = second->GetID();
    Reload();
    map = LoadComposite();
    ASSERT_NE(map, nullptr);
    // The root node has to be loaded before its id and its payload are read for the script.
    ASSERT_TRUE(map->LoadRoot());
    const std::string script = QV_TEST_SOURCE_DIR "/db/fixtures/read_index_record.py";
    // The leading letter tells the script what follows: "C" for the index's own record, "K" for a
    // node with composite keys.
    EXPECT_EQ(RunPythonScript(script, "C" + PayloadOf(map)),
              "{\"version\":1,\"marker\":65534,\"root\":" + std::to_string(map->GetRootID()) +
                  ",\"count\":2,\"normalization\":5,\"comparison\":6,\"parts\":" +
                  std::to_string(Root()->GetObject("CompositeFIDs")->GetID()) +
                  ",\"reverse\":" + std::to_string(Root()->GetObject("CompositeRevs")->GetID()) + "}\n");
    // Descending by the first part: the real after the integer, walked
    // from the last entry; the second record has no creation time.
    EXPECT_EQ(RunPythonScript(script, "K" + PayloadOf(map->GetRoot())),
              "{\"entries\":[[" + std::to_string(secondID) + ",[2,2.5],[0]],[" +
                  std::to_string(firstID) + ",[1,-7],[4,1700000000]]],\"level\":0}\n");
}
