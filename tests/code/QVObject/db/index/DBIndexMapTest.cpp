// The field index's map operations, its default walk order by key kind,
// normalisation of looked-up keys, the stored form (read back by a Python
// reader), the older record form, the relation form and its back-links,
// and the Japanese collations against PyICU.
#include "QVObject/db/index/DBIndexMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "db/DBIndexTestSupport.h"
#include "PythonReference.h"
#include "ThrownCode.h"
#include "objects/model/HObjectItem.h"

namespace {

// Helpers on top of the store, records and index set-up that DBIndexTest supplies. The tests name
// records by the position of their key, so an expected walk such as {ids[5], ids[2], ids[0]} is
// read against the key list given to AddRecords.
class DBIndexMapTest : public DBIndexTest {
protected:
    // Adds a new record under each key, in order; their ids.
    std::vector<uint32_t> AddRecords(HDBIndexMap* map, const std::vector<HValue>& keys)
    {
        std::vector<uint32_t> ids;
        for (const HValue& key : keys) {
            HTarget* record = NewRecord();
            // A failed add is reported but does not stop the loop, so ids[i] still belongs to
            // keys[i] afterwards.
            EXPECT_EQ(map->Add(key, record), 1);
            ids.push_back(record->GetID());
        }
        return ids;
    }
    // The keys of the entries in default walk order, as texts.
    static std::vector<std::string> WalkKeys(HDBIndexMap* map)
    {
        std::vector<std::string> keys;
        // A null key with 0 starts the default walk at its beginning; a Seek that answers 0 gives
        // an empty list. The map and its root hold the walk position, so calling this displaces a
        // walk already under way on the same map.
        if (map->Seek(HValue::GetNullValue(), 0))
            while (map->HasNextEntry())
                keys.emplace_back(map->GetRoot()->Next(nullptr)->GetKey().GetString());
        return keys;
    }
    // Whether a look at the record now reads it from the store: it was not
    // loaded before.
    bool ReadNow(uint32_t id)
    {
        int readNow = 0;
        int found = 0;
        // The look itself loads the record, so the answer is meaningful for the first look after a
        // Reload. Tests that ask several times use a different id each time. A missing record
        // fails here as well, so a true result also shows that the record still exists.
        EXPECT_NE(store.LoadObject(id, &readNow, &found), nullptr);
        return readNow != 0;
    }
};

std::string RunFixture(const std::string& script, const std::string& input)
{
    // The path is put together from adjacent string literals, so QV_TEST_SOURCE_DIR has to be a
    // literal macro; script is a bare file name below db/fixtures.
    return RunPythonScript(QV_TEST_SOURCE_DIR "/db/fixtures/" + script, input);
}

// Takes its argument by value, so the caller's list keeps its order and can still be compared with
// the forward walk.
std::vector<uint32_t> Reversed(std::vector<uint32_t> ids)
{
    std::reverse(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST_F(DBIndexMapTest, DefaultWalkOrderByKeyKind)
{
    // Null and the empty text count as the same empty key, so between them the order of adding
    // decides. In the first case null at position 4 was added after "" at position 2, hence the
    // walk 4, 2, then "10", "9", "B", "a", "abc", "b" by their bytes: digits before capitals
    // before small letters.
    const struct {
        const char* what;
        std::vector<HValue> keys;
        // Positions in keys, in walk order.
        std::vector<size_t> walk;
    } kCases[] = {
        {"texts: empty keys first (later added first), then ascending bytes",
         {TextValue("b"), TextValue("a"), TextValue(""), TextValue("abc"), HValue(), TextValue("B"), TextValue("10"),
          TextValue("9")},
         {4, 2, 6, 7, 5, 1, 3, 0}},
        {"numbers: descending, empty last",
         {RealValue(1.5), HValue(), RealValue(3), RealValue(-2), TextValue("")},
         {2, 0, 3, 4, 1}},
        {"every integer before every real in index order, so after them in the walk",
         {IntegerValue(2), RealValue(1.5), IntegerValue(100)},
         {1, 2, 0}},
        {"dates: latest first, empty last",
         {Date(2024, 1, 31), HValue(), Date(2025, 1, 1), Date(1999, 12, 31)},
         {2, 0, 3, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // The case text doubles as the index name, so the cases do not share entries.
        HDBIndexMap* map = NewIndex(c.what);
        const std::vector<uint32_t> ids = AddRecords(map, c.keys);
        std::vector<uint32_t> expected;
        // Turns the positions of the table into the ids that the records got in this run.
        for (size_t at : c.walk)
            expected.push_back(ids[at]);
        EXPECT_EQ(IndexWalk(map), expected);
    }
}

TEST_F(DBIndexMapTest, EqualKeysWalkLaterAddedFirst)
{
    HDBIndexMap* map = NewIndex();
    // 250 entries under one key leave the comparison nothing to decide, so the order can come from
    // the order of adding alone.
    const std::vector<uint32_t> ids = AddRecords(map, std::vector<HValue>(250, TextValue("same")));
    EXPECT_EQ(IndexWalk(map), Reversed(ids));
    // The default walk runs backwards through the index order. With the flag at 0 the entries come
    // as they were added, which shows that equal keys are stored in that order.
    map->SetReverse(0);
    EXPECT_EQ(IndexWalk(map), ids);
}

TEST_F(DBIndexMapTest, AddKeepsRepeatedPairsInsertRefusesThem)
{
    HDBIndexMap* map = NewIndex();
    HTarget* record = NewRecord();
    EXPECT_EQ(map->Add(TextValue("k"), record), 1);
    EXPECT_EQ(map->Add(TextValue("k"), record), 1);
    EXPECT_EQ(map->GetEntryCount(), 2);
    // Insert looks at the pair of key and record, not at the record alone: the same record is
    // refused under "k", where it already stands, and accepted under "other". The count goes from
    // 2 to 3.
    EXPECT_EQ(map->Insert(TextValue("k"), record), 0);
    EXPECT_EQ(map->Insert(TextValue("other"), record), 1);
    EXPECT_EQ(map->GetEntryCount(), 3);
    EXPECT_EQ(IndexWalk(map), (std::vector<uint32_t>(3, record->GetID())));
    // RemoveKey answers 0 and takes nothing out although "k" has two entries. The final count
    // proves it: 3 entries less the single one that Detach removes are 2, so Detach also leaves
    // the second of the two equal pairs in place.
    EXPECT_EQ(map->RemoveKey(TextValue("k")), 0);
    EXPECT_EQ(map->Detach(TextValue("k"), record), 1);
    EXPECT_EQ(map->GetEntryCount(), 2);
}

TEST_F(DBIndexMapTest, RefusedAddsChangeNothing)
{
    HSQLiteDatabase other;
    ASSERT_TRUE(other.Create((scratch / "other.dbmx").c_str(), 3, nullptr));
    auto* foreign = dynamic_cast<HTarget*>(other.CreateObject("Object"));
    // The foreign record is made part of its own store, unlike the unstored one below, so the two
    // cases differ in more than their names: one belongs elsewhere, the other has no id.
    ASSERT_EQ(dynamic_cast<HTarget*>(other.GetRoot())->SetObject("Foreign", foreign), 1);
    auto* unstored = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    auto* detached = dynamic_cast<HDBIndexMap*>(store.CreateObject(HDBIndexMap::kClassName));

    HDBIndexMap* map = NewIndex();
    // The first three cases share one map, so an entry slipping in during one of them would also
    // show in the counts of those after it.
    const struct {
        const char* what;
        HDBIndexMap* map;
        HObject* record;
    } kCases[] = {
        {"a record of another store", map, foreign},
        {"a record without id", map, unstored},
        {"no record", map, nullptr},
        {"an index without id", detached, NewRecord()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.map->Add(TextValue("k"), c.record), 0);
        EXPECT_EQ(c.map->Insert(TextValue("k"), c.record), 0);
        EXPECT_EQ(c.map->GetEntryCount(), 0);
        // A root id of 0 means that the refusal came before a tree was begun, not that an entry
        // was added and taken out again.
        EXPECT_EQ(c.map->GetRootID(), 0u);
    }
    // A refused add must not store the record as a side effect, which would have given it an id.
    EXPECT_EQ(unstored->GetID(), 0u);
    other.Close(nullptr);
}

TEST_F(DBIndexMapTest, ChangeKeyMovesOnePairAsGiven)
{
    // Normalisation kind 4 composes keys when they are added; the last step of this test depends
    // on it to show that ChangeKey does not. The second number is the comparison kind.
    HDBIndexMap* map = NewIndexWithKinds(4, 2);
    const std::vector<uint32_t> ids = AddRecords(map, {TextValue("a"), TextValue("b"), TextValue("c")});
    const std::vector<uint32_t> before = IndexWalk(map);

    // Equal values: done at once, even for an absent pair.
    EXPECT_EQ(map->ChangeKey(TextValue("b"), ids[1], TextValue("b")), 1);
    // The comparison of old and new key comes before the search for the pair, so a result of 1
    // does not prove that the pair exists.
    EXPECT_EQ(map->ChangeKey(TextValue("zz"), 999999, TextValue("zz")), 1);
    EXPECT_EQ(IndexWalk(map), before);
    // An absent pair: nothing changes.
    EXPECT_EQ(map->ChangeKey(TextValue("b"), ids[0], TextValue("x")), 0);
    EXPECT_EQ(map->ChangeKey(TextValue("q"), ids[1], TextValue("x")), 0);
    EXPECT_EQ(IndexWalk(map), before);
    EXPECT_EQ(map->GetEntryCount(), 3);

    // The new key stays as given: not normalised.
    EXPECT_EQ(map->ChangeKey(TextValue("a"), ids[0], TextValue("e\xCC\x81")), 1);
    EXPECT_EQ(map->GetEntryCount(), 3);
    // Add would have stored this key as the composed character. The decomposed bytes are still
    // there, and since they begin with "e" the entry moves from the front of the walk to its end.
    EXPECT_EQ(WalkKeys(map), (std::vector<std::string>{"b", "c", "e\xCC\x81"}));
    EXPECT_FALSE(map->Exists(TextValue("a"), ids[0]));
}

TEST_F(DBIndexMapTest, LookupListsTheRecordsOfTheKeyAndNothingForTheEmptyKey)
{
    HDBIndexMap* map = NewIndex();
    const std::vector<uint32_t> ids =
        AddRecords(map, {TextValue("k"), TextValue("j"), TextValue("k"), TextValue(""), TextValue("l"),
                         TextValue("k")});
    // Lookup hands out the map's own row set rather than a new one, so the next lookup replaces
    // the result. Read the page before looking up again.
    HObject* rowSet = map->Lookup(TextValue("k"));
    ASSERT_EQ(rowSet, map->GetRowSet());
    EXPECT_EQ(PageIDs(rowSet), (std::vector<uint32_t>{ids[5], ids[2], ids[0]}));
    // An entry does exist under the empty key, ids[3], yet the lookup lists nothing. Null is
    // treated the same way as the empty text.
    EXPECT_EQ(PageIDs(map->Lookup(TextValue(""))), std::vector<uint32_t>{});
    EXPECT_EQ(PageIDs(map->Lookup(HValue())), std::vector<uint32_t>{});
    EXPECT_EQ(PageIDs(map->Lookup(TextValue("none"))), std::vector<uint32_t>{});
    EXPECT_EQ(map->GetEntryObject(TextValue("j"), ids[1])->GetID(), ids[1]);
    // Key "j" and record ids[0] are both known, but ids[0] stands under "k", so the pair finds
    // nothing.
    EXPECT_EQ(map->GetEntryObject(TextValue("j"), ids[0]), nullptr);
    EXPECT_TRUE(map->Contains(TextValue("l")));
    EXPECT_FALSE(map->Contains(TextValue("m")));
}

TEST_F(DBIndexMapTest, RowSetSeekDecidesWhereAnEmptyHeadStarts)
{
    HDBIndexMap* map = NewIndex();
    const std::vector<uint32_t> ids = AddRecords(map, {TextValue("b"), HValue(), TextValue("a"), TextValue("")});
    HObject* rowSet = map->GetRowSet();
    // Three rows for four entries: the page is one short of the whole index, which gives Next,
    // Prev and Last something to point at.
    rowSet->SetProperty("Rows", IntegerValue(3));
    rowSet->SetProperty("Head", TextValue(""));
    // A default walk starts with the empty keys, later added first.
    EXPECT_EQ(PageIDs(rowSet), (std::vector<uint32_t>{ids[3], ids[1], ids[2]}));
    // The page holds "", null and "a"; the entry left over is "b", ids[0]. Next gives its record
    // number and NID its id.
    EXPECT_EQ(rowSet->GetProperty("Next")->GetInt(), RecordNumberOf(ids[0]));
    EXPECT_EQ(rowSet->GetProperty("NID")->GetDWord(), ids[0]);
    // Sought as a key, the empty key lands on the empty keys and walks on.
    map->SetReverse(0);
    // With the flag at 0 the order is "b", "a", null, "". Seek decides whether an empty Head is
    // searched for as a key or means the start of the walk, and it stays set until it is changed
    // back.
    EXPECT_EQ(rowSet->SetProperty("Seek", IntegerValue(1)), 1);
    rowSet->SetProperty("Head", TextValue(""));
    // The search lands on null, ids[1], and only "" follows it, so the page has two rows instead
    // of three. The two entries before it, "b" and "a", make up the previous page, which therefore
    // begins at ids[0].
    EXPECT_EQ(PageIDs(rowSet), (std::vector<uint32_t>{ids[1], ids[3]}));
    EXPECT_EQ(rowSet->GetProperty("Prev")->GetInt(), RecordNumberOf(ids[0]));
    EXPECT_EQ(rowSet->GetProperty("PID")->GetDWord(), ids[0]);
    rowSet->SetProperty("Seek", IntegerValue(0));
    rowSet->SetProperty("Head", TextValue(""));
    // Without Seek the same empty Head means the start, so the page begins at "b".
    EXPECT_EQ(PageIDs(rowSet), (std::vector<uint32_t>{ids[0], ids[2], ids[1]}));
    // Last is the head of a full last page, not the last entry. Of "b", "a", null, "" the last
    // three rows begin at "a", ids[2].
    EXPECT_EQ(rowSet->GetProperty("Last")->GetInt(), RecordNumberOf(ids[2]));
    EXPECT_EQ(rowSet->GetProperty("LID")->GetDWord(), ids[2]);
}

TEST_F(DBIndexMapTest, ANormalisingIndexComposesLookedUpKeys)
{
    // The letter e followed by a combining acute accent, and the same letter as one code point:
    // equal to a reader, different as bytes.
    const char* const kDecomposed = "e\xCC\x81";
    const char* const kComposed = "\xC3\xA9";
    HDBIndexMap* composing = NewIndexWithKinds(4, 2, "Composing");
    HDBIndexMap* plain = NewIndex("Plain");
    // Both indexes take the same record, kept as an id because it has to be found again after the
    // reload.
    const uint32_t id = NewRecord()->GetID();
    ASSERT_EQ(composing->Add(TextValue(kDecomposed), RecordOf(id)), 1);
    ASSERT_EQ(plain->Add(TextValue(kDecomposed), RecordOf(id)), 1);
    // The key is composed when it is added, so the index holds the composed form; the plain index
    // keeps the bytes it was given.
    EXPECT_EQ(WalkKeys(composing), std::vector<std::string>{kComposed});
    EXPECT_EQ(WalkKeys(plain), std::vector<std::string>{kDecomposed});
    Reload();
    // Map pointers are fetched again by name after a reload. The lookups below thus run on the
    // stored kinds and not on those set when the index was made.
    composing = LoadIndex("Composing");
    plain = LoadIndex("Plain");
    // The stored key is composed, so finding it by the decomposed form shows that the key asked
    // for is normalised too, in Exists, Contains, Seek and Lookup alike.
    for (const char* key : {kDecomposed, kComposed}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(composing->Exists(TextValue(key), id));
        EXPECT_TRUE(composing->Contains(TextValue(key)));
        composing->SetReverse(0);
        composing->SetEmptyKeyStarts(0);
        EXPECT_EQ(composing->Seek(TextValue(key), 0), 1);
        EXPECT_EQ(PageIDs(composing->Lookup(TextValue(key))), std::vector<uint32_t>{id});
    }
    EXPECT_TRUE(plain->Contains(TextValue(kDecomposed)));
    // The plain index compares bytes, so the composed form of a key stored decomposed is a
    // different key.
    EXPECT_FALSE(plain->Contains(TextValue(kComposed)));
    // Removal normalises as well: the pair is given in the form that is not stored and is still
    // found.
    EXPECT_EQ(composing->Remove(TextValue(kDecomposed), id), 1);
    EXPECT_EQ(composing->GetEntryCount(), 0);
}

TEST_F(DBIndexMapTest, TheIndexNeverDeletesOrLoadsItsRecords)
{
    HDBIndexMap* map = NewIndexWithKinds(4, 3);
    std::vector<HValue> keys;
    // Keys "0" to "39" repeat, so each stands for seven or eight records and an entry can be told
    // apart by its id alone.
    for (int i = 0; i < 300; ++i)
        keys.push_back(TextValue(std::to_string(i % 40).c_str()));
    const std::vector<uint32_t> ids = AddRecords(map, keys);
    // The reload leaves the records unloaded. Without it ReadNow could not tell whether the index
    // had fetched one.
    Reload();
    map = LoadIndex();
    EXPECT_EQ(map->Remove(TextValue("7"), ids[7]), 1);
    EXPECT_EQ(map->ChangeKey(TextValue("8"), ids[8], TextValue("x")), 1);
    // True means that neither call above loaded the record, and a record found at all was not
    // deleted with its entry.
    EXPECT_TRUE(ReadNow(ids[7]));
    EXPECT_TRUE(ReadNow(ids[8]));
    map->RemoveAll();
    EXPECT_EQ(map->GetEntryCount(), 0);
    EXPECT_EQ(map->GetRootID(), 0u);
    // Record 9 is used because the two checks above have already loaded 7 and 8.
    EXPECT_TRUE(ReadNow(ids[9]));
    Reload();
    map = LoadIndex();
    EXPECT_EQ(map->GetEntryCount(), 0);
    // RemoveAll drops the entries and the tree but keeps the kinds, so an index filled again sorts
    // and normalises as before, even after a reload.
    EXPECT_EQ(map->GetNormalizationKind(), 4);
    EXPECT_EQ(map->GetComparisonKind(), 3);
    ASSERT_EQ(map->Add(TextValue("again"), RecordOf(ids[0])), 1);
    // Taking the index out of its parent deletes it, as the failed load below shows. The loop then
    // checks that none of the 300 records went with it.
    EXPECT_EQ(Root()->RemoveObject("Index"), 1);
    Reload();
    EXPECT_EQ(LoadIndex(), nullptr);
    for (uint32_t id : ids)
        ASSERT_NE(RecordOf(id), nullptr) << id;
}

TEST_F(DBIndexMapTest, TheStoredFormReadsInPython)
{
    // One key of each kind, added in an order that differs from the stored one, so the reader's
    // output shows both the sorting and the form of each kind.
    HDBIndexMap* map = NewIndexWithKinds(5, 6);
    HDate date{2024, 2, 29};
    HValue dateKey;
    dateKey.SetDate(date);
    HValue stamp;
    stamp.SetTimeStamp(1700000000);
    const std::vector<uint32_t> ids = AddRecords(map, {IntegerValue(-7), RealValue(2.5), HValue(), dateKey, stamp});
    Reload();
    map = LoadIndex();
    // After a reload the root node has to be loaded before GetRoot can be used for its payload
    // below.
    ASSERT_TRUE(map->LoadRoot());
    const std::string id = [&](uint32_t n) { return std::to_string(n); }(map->GetRootID());
    // The map's payload is sent after an "M" and the node's after an "N". The expected text is
    // compared as a whole, so a change in the stored layout shows up here.
    EXPECT_EQ(RunFixture("read_index_record.py", "M" + PayloadOf(map)),
              "{\"version\":1,\"marker\":65534,\"root\":" + id +
                  ",\"count\":5,\"normalization\":5,\"comparison\":6}\n");
    // Writes one expected entry: record id, kind number, then the value's parts. Null has no
    // parts, so its entry ends with the 0.
    const auto entry = [&](size_t i, const std::string& value) {
        return "[" + std::to_string(ids[i]) + "," + value + "]";
    };
    // The kind number sorts before the value: null 0, integer 1, real 2, time stamp 4, date 5. By
    // position in the key list that is 2, 0, 1, 4, 3. This is the index order, which the default
    // walk runs through backwards.
    EXPECT_EQ(RunFixture("read_index_record.py", "N" + PayloadOf(map->GetRoot())),
              "{\"entries\":[" + entry(2, "0") + "," + entry(0, "1,-7") + "," + entry(1, "2,2.5") + "," +
                  entry(4, "4,1700000000") + "," + entry(3, "5,2024,2,29") + "],\"level\":0}\n");
}

TEST_F(DBIndexMapTest, AnIndexOfTheOlderFormKeepsItsEntriesAndComparesNothing)
{
    HDBIndexMap* map = NewIndex();
    const std::vector<uint32_t> ids = AddRecords(map, {TextValue("m"), TextValue("c"), TextValue("x")});
    const int32_t count = map->GetEntryCount();
    const uint32_t root = map->GetRootID();
    Reload();
    map = LoadIndex();
    // The older record carries a count and a root but no kinds. Reading it over the loaded map
    // leaves the stored tree alone, and both kinds become 1.
    ReadPayload(map, OlderIndexRecord(count, root));
    EXPECT_EQ(map->GetComparisonKind(), 1);
    EXPECT_EQ(map->GetNormalizationKind(), 1);
    EXPECT_EQ(map->GetEntryCount(), 3);
    // A walk follows the tree as it stands and compares no keys, so it works in the legacy order:
    // "c", "m", "x".
    EXPECT_EQ(IndexWalk(map), (std::vector<uint32_t>{ids[1], ids[0], ids[2]}));
    // Each of these has to find a place by key, which the legacy order cannot do, so they throw
    // instead of answering from a guess.
    const struct {
        const char* what;
        std::function<void()> action;
    } kCases[] = {
        {"Exists", [&] { map->Exists(TextValue("c"), ids[1]); }},
        {"Contains", [&] { map->Contains(TextValue("c")); }},
        {"Add", [&] { map->Add(TextValue("d"), NewRecord()); }},
        {"Remove", [&] { map->Remove(TextValue("c"), ids[1]); }},
        {"Seek", [&] { map->Seek(TextValue("c"), 0); }},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ThrownCode<HToolsException>(c.action), 1) << c.what;
    // The refused Add and Remove threw before changing the count.
    EXPECT_EQ(map->GetEntryCount(), 3);
    // The record is written in the current form, the legacy order kept.
    EXPECT_EQ(PayloadOf(map), IndexRecord(3, root, 1, 1));

    // An empty index of the older form takes its first record: that needs no comparison.
    HDBIndexMap* empty = NewIndex("Empty");
    ReadPayload(empty, OlderIndexRecord(0, 0));
    EXPECT_EQ(empty->Add(TextValue("first"), NewRecord()), 1);
    // The second record has to be compared with the first, so from here on the index refuses like
    // the filled one above.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { empty->Add(TextValue("second"), NewRecord()); }), 1);
}

TEST_F(DBIndexMapTest, AnIndexOfTheOlderFormIsRebuiltInByteOrderByItsUpgrade)
{
    // Built under a numeric collation ("item9" before "item10"), then read
    // as the older form: its tree is in an order byte order does not know.
    HDBIndexMap* map = NewIndex();
    // Gives the empty index comparison kind 4 before the first key goes in; the kind has to be set
    // first because the tree is built by it.
    ReadPayload(map, IndexRecord(0, 0, 1, 4));
    const std::vector<uint32_t> ids =
        AddRecords(map, {TextValue("item9"), TextValue("item10"), TextValue("item1"), TextValue("item2")});
    ASSERT_EQ(WalkKeys(map), (std::vector<std::string>{"item1", "item2", "item9", "item10"}));
    // Only the map's record is replaced, with the same count and root, so the tree stays in
    // numeric order while its kind now says legacy.
    ReadPayload(map, OlderIndexRecord(map->GetEntryCount(), map->GetRootID()));
    ASSERT_EQ(map->GetComparisonKind(), HDBIndexMap::kLegacyOrder);

    EXPECT_TRUE(map->ConvertLegacyOrder());
    EXPECT_EQ(map->GetComparisonKind(), HDBIndexMap::kByteOrder);
    EXPECT_EQ(map->GetEntryCount(), 4);
    // Byte order compares character by character: "item10" comes before "item2" because "1" is
    // less than "2".
    EXPECT_EQ(WalkKeys(map), (std::vector<std::string>{"item1", "item10", "item2", "item9"}));
    // A search works again, which it can only do if the tree really follows the byte order that
    // the map now names.
    EXPECT_EQ(map->Exists(TextValue("item10"), ids[1]), 1);
    // The root id is read after the conversion, since the rebuilt tree need not keep its old root.
    EXPECT_EQ(PayloadOf(map), IndexRecord(4, map->GetRootID(), 1, 2));
    EXPECT_FALSE(map->ConvertLegacyOrder()) << "an index in byte order is left alone";
}

TEST_F(DBIndexMapTest, ClassesAndInterfaces)
{
    // Script class names and C++ names differ: HDBIndexRelation is created as "IndexRelation". The
    // relation answers to both interfaces, the plain index to the map interface alone, the nodes
    // to neither.
    const struct {
        const char* className;
        bool relation;
        bool map;
    } kCases[] = {
        {"DBIndexMap", false, true},
        {"IndexRelation", true, true},
        {"DBIndexNode", false, false},
        {"DBIndexRelationNode", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.className);
        HPersist* object = store.CreateObject(c.className);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->ClassName(), c.className);
        EXPECT_EQ(object->GetInterface(IFACE_RELATION) != nullptr, c.relation);
        EXPECT_EQ(object->GetInterface(IFACE_MAP) != nullptr, c.map);
    }
    HDBIndexMap* map = NewIndex();
    auto* relation = dynamic_cast<HDBIndexRelation*>(store.CreateObject(HDBIndexRelation::kClassName));
    // The relation gets its owner before the first add, as in the relation test further down.
    ASSERT_EQ(NewRecord()->AddRelation("Own", relation, "OwnedBy", RELATION_MAP), 1);
    // An empty index has no root node, so each of the two needs an entry before the class of its
    // nodes can be checked.
    AddRecords(map, {TextValue("a")});
    ASSERT_EQ(relation->Add(TextValue("a"), NewRecord()), 1);
    ASSERT_TRUE(map->LoadRoot());
    ASSERT_TRUE(relation->LoadRoot());
    EXPECT_STREQ(map->GetRoot()->ClassName(), "DBIndexNode");
    EXPECT_STREQ(relation->GetRoot()->ClassName(), "DBIndexRelationNode");
}

namespace {

// The walking flags the script properties set, read through the map.
int IsReverseOf(const HDBIndexMap& map)
{
    // A plain function, like the two after it, so that the table in the next test can hold its
    // address beside the property name.
    return map.IsReverse();
}
int CanIterateOf(const HDBIndexMap& map)
{
    return map.CanIterate();
}
int CanDeactivateOf(const HDBIndexMap& map)
{
    return map.CanDeactivate();
}

} // namespace

TEST_F(DBIndexMapTest, ScriptProperties)
{
    HDBIndexMap* map = NewIndex();
    AddRecords(map, {TextValue("a"), TextValue("b")});
    EXPECT_EQ(map->GetProperty("count")->GetInt(), 2);
    EXPECT_EQ(map->GetObject("ROWSET"), map->GetRowSet());
    // Property names are matched without regard to case, and a value other than 0 is kept as 1: 5,
    // -1 and 2 all read back as 1. The rows run in order on one map, so "Reverse" is seen going to
    // 0 and back.
    const struct {
        const char* name;
        int value;
        int (*flag)(const HDBIndexMap&);
        int expected;
    } kCases[] = {
        {"reverse", 0, IsReverseOf, 0},       {"Reverse", 5, IsReverseOf, 1},
        {"CanIterate", -1, CanIterateOf, 1},  {"caniterate", 0, CanIterateOf, 0},
        {"CanDeactivate", 2, CanDeactivateOf, 1},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(map->SetProperty(c.name, IntegerValue(c.value)), 1) << c.name;
        EXPECT_EQ(c.flag(*map), c.expected) << c.name << " " << c.value;
    }
}

TEST_F(DBIndexMapTest, ARelationIndexKeepsBackLinksAndLoadsItsRecords)
{
    HTarget* owner = NewRecord();
    auto* relation = dynamic_cast<HDBIndexRelation*>(store.CreateObject(HDBIndexRelation::kClassName));
    // "OwnedBy" is the name under which each member record gets its link back to the owner.
    ASSERT_EQ(owner->AddRelation("Own", relation, "OwnedBy", RELATION_MAP), 1);
    std::vector<uint32_t> ids;
    for (int i = 0; i < 150; ++i) {
        HTarget* record = NewRecord();
        ASSERT_EQ(relation->Add(IntegerValue(i % 7), record), 1);
        ids.push_back(record->GetID());
    }
    HTarget* outsider = NewRecord();
    // Unlike the plain index, a relation refuses Insert even for a pair it does not have, and
    // Detach for one it does have.
    EXPECT_EQ(relation->Insert(IntegerValue(1), outsider), 0);
    EXPECT_EQ(relation->Detach(IntegerValue(0), RecordOf(ids[0])), 0);
    // The back-link's value is the key under which the record stands, here 3 % 7 = 3, so it has to
    // change with the key.
    EXPECT_EQ(RecordOf(ids[3])->GetRelations().Find("OwnedBy")->GetValue().GetInt(), 3);
    const uint32_t ownerID = owner->GetID();
    Reload();
    relation = dynamic_cast<HDBIndexRelation*>(RecordOf(ownerID)->GetRelation("Own"));
    ASSERT_NE(relation, nullptr);
    // The record is not loaded at this point. The relation has to fetch it to write 30 into its
    // back-link.
    EXPECT_EQ(relation->ChangeKey(IntegerValue(3), ids[3], IntegerValue(30)), 1);
    EXPECT_EQ(RecordOf(ids[3])->GetRelations().Find("OwnedBy")->GetValue().GetInt(), 30);
    EXPECT_EQ(relation->Remove(IntegerValue(4), ids[4]), 1);
    // The opposite of the plain index: the removal had to load the record to take its back-link
    // off, so this look no longer reads it from the store.
    EXPECT_FALSE(ReadNow(ids[4]));
    EXPECT_EQ(RecordOf(ids[4])->GetRelations().Find("OwnedBy"), nullptr);
    // Removing the relation clears the back-links of the remaining members too, and the records
    // themselves stay. The reload makes sure that the stored state is checked.
    ASSERT_EQ(RecordOf(ownerID)->RemoveRelation("Own"), 1);
    Reload();
    for (uint32_t id : ids) {
        ASSERT_NE(RecordOf(id), nullptr) << id;
        EXPECT_EQ(RecordOf(id)->GetRelations().Find("OwnedBy"), nullptr) << id;
    }
}

TEST_F(DBIndexMapTest, JapaneseCollationsOrderAsPyICU)
{
    const std::vector<std::string> texts = {
        "あ", "ア", "ｱ", "か", "が", "カ", "ガ", "ｶ", "ｶﾞ", "カ\xE3\x82\x99", "き", "キ", "きゃく", "キャク", "きやく",
        "は", "ば", "ぱ", "ハ", "ﾊﾟ", "ー", "あー", "ああ", "漢字", "感じ", "幹事", "東京", "京都", "一", "二", "十",
        "１０", "10", "2", "２", "a", "A", "ａ", "Ａ", "b", "B", "file10", "file2", "ゝ", "ヽ", "々", "日本", "にほん",
        "ニホン", "にっぽん", "「", "」", "・", "～", "", "e\xCC\x81", "\xC3\xA9", "Ω", "ω",
    };
    std::string input;
    // The kind goes first, then one text per line. The empty text becomes an empty line and must
    // still get a rank.
    for (const std::string& text : texts)
        input += "\n" + text;
    for (int kind = 3; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        std::string ranksText = RunFixture("index_collation_ranks.py", std::to_string(kind) + input);
        ASSERT_FALSE(ranksText.empty()) << "PyICU (python3-icu) is needed for the reference order";
        std::vector<int> ranks;
        for (size_t at = 0; at < ranksText.size();) {
            size_t used = 0;
            ranks.push_back(std::stoi(ranksText.substr(at), &used));
            // used is the length of the number and 1 skips the separator after it: for "12 3" the
            // position goes from 0 to 3.
            at += used + 1;
        }
        // ranks is indexed by text position below, so a missing or extra rank has to stop the test
        // here.
        ASSERT_EQ(ranks.size(), texts.size());

        HDBIndexMap* map = NewIndexWithKinds(1, static_cast<uint16_t>(kind), ("Kind" + std::to_string(kind)).c_str());
        std::vector<uint32_t> ids;
        for (const std::string& text : texts) {
            HTarget* record = NewRecord();
            ASSERT_EQ(map->Add(TextValue(text.c_str()), record), 1);
            ids.push_back(record->GetID());
        }
        // The default walk: ascending by the collation, equal texts later added first.
        std::vector<size_t> expected(texts.size());
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = i;
        std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
            // Texts that the collation holds equal share a rank, and the higher position, added
            // later, goes first: ranks 2, 1, 1 give the order 2, 1, 0.
            return ranks[a] < ranks[b] || (ranks[a] == ranks[b] && a > b);
        });
        std::vector<uint32_t> expectedIDs;
        for (size_t i : expected)
            expectedIDs.push_back(ids[i]);
        EXPECT_EQ(IndexWalk(map), expectedIDs);
    }
}
