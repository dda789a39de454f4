// The text key maps: byte order and the collation kinds, normal forms, the
// 16-byte record and the conversion of maps read from the older 8-byte
// record, unique and repeated keys and the relation form.
#include "objects/btree/HStringMap.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <string>
#include <vector>

#include "BTreeRecordReader.h"
#include "BTreeTestSupport.h"
#include "ThrownCode.h"

namespace {

// Adds to the common tree fixture a way to get maps with chosen normalization and comparison
// kinds, and helpers that fill a map and list its keys in order.
class HStringMapTest : public BTreeTest {
protected:
    // The collations follow the process's ICU default locale, made once per
    // process; the expectations below are those of Japanese.
    static void SetUpTestSuite()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("ja_JP"), status);
    }

    // A committed map of the class whose record is then replaced by one with
    // the given kinds, loaded again.
    template <class Map>
    Map* MapWithKinds(int16_t normalization, int16_t comparison)
    {
        // The first Reload commits the new map, so that there is a record to replace. The second
        // is needed for LoadMap to read the replacement. The fields written are 2 + 2 + 4 + 4 + 2
        // + 2 = 16 bytes, and the zero root id and count describe an empty map, so the kinds are
        // in force before the first key is added.
        const uint32_t id = NewMap<Map>()->GetID();
        Reload();
        store.GetRecords()[id] = MakeRecord(id, Map::kClassName, [&](HDatabaseBuffer& stream) {
            stream.WriteShort(1);
            stream.WriteShort(static_cast<int16_t>(0xFFFE));
            stream.WriteDWord(0);
            stream.WriteInt(0);
            stream.WriteShort(normalization);
            stream.WriteShort(comparison);
        });
        Reload();
        return LoadMap<Map>();
    }
    // The keys in ascending order, by a walk.
    std::vector<std::string> AscendingKeys(HStringMap* map)
    {
        std::vector<std::string> keys;
        // This changes the map itself and is not put back, so later walks of the same map are
        // ascending too.
        map->SetReverse(0);
        // A null key starts the walk at the end of the order instead of at a given key. If Seek
        // answers 0, the list stays empty.
        if (map->Seek(HValue::GetNullValue(), 0))
            while (map->HasNextEntry())
                keys.push_back(map->GetRoot()->Next(nullptr)->GetKey().GetText());
        return keys;
    }
    void AddAll(HStringMap* map, const std::vector<std::string>& keys)
    {
        // Each key must be accepted, so a list for a unique map may not hold two keys which that
        // map's comparison treats as equal.
        for (const std::string& key : keys)
            EXPECT_NE(AddNew(map, TextKey(key.c_str())), 0u) << key;
    }
};

} // namespace

TEST_F(HStringMapTest, TheDefaultOrderIsByteOrder)
{
    HStringMap* map = NewMap<HStringMap>();
    AddAll(map, {"a", "B", "", "\xE3\x81\x82", "ab", "A"});
    // Capital B (0x42) comes before small a (0x61), and the Japanese letter comes last because its
    // first byte, 0xE3, is compared as unsigned. The empty text is a valid key and sorts before
    // the others.
    EXPECT_EQ(AscendingKeys(map), (std::vector<std::string>{"", "A", "B", "a", "ab", "\xE3\x81\x82"}));
    EXPECT_EQ(map->GetComparisonKind(), 2);
    EXPECT_EQ(map->GetNormalizationKind(), 1);
}

TEST_F(HStringMapTest, TheMapRecordStartsWithItsFormatMarker)
{
    HStringMap* map = NewMap<HStringMap>();
    const uint32_t x = AddNew(map, TextKey("x"));
    const uint32_t y = AddNew(map, TextKey("y"));
    const uint32_t id = map->GetID();
    const uint32_t root = map->GetRootID();
    Reload();
    const std::string& record = store.GetRecords()[id];
    // The map's own data is the last 16 bytes of the record. Read as the 32-bit count that opens
    // the older record, the bytes 01 00 FE FF would be -131071, which no entry count can be. The
    // length 4 is passed because the text contains a zero byte.
    EXPECT_EQ(record.substr(record.size() - 16, 4), std::string("\x01\x00\xFE\xFF", 4));
    EXPECT_EQ(DecodeBTreeRecordInPython(record),
              "{\"id\":" + std::to_string(id) + ",\"class\":\"StringMap\",\"root\":" + std::to_string(root) +
                  ",\"format\":1,\"count\":2,\"normalization\":1,\"comparison\":2}");
    EXPECT_EQ(DecodeBTreeRecordInPython(store.GetRecords()[root]),
              "{\"id\":" + std::to_string(root) + ",\"class\":\"StringNode\",\"items\":[[" +
                  std::to_string(x) + ",\"x\"],[" + std::to_string(y) + ",\"y\"]],\"level\":0}");
}

TEST_F(HStringMapTest, AMapOfTheOlderRecordIsConvertedByItsFirstAdd)
{
    HStringMap* map = NewMap<HStringMap>();
    AddAll(map, {"m", "c", "x", "a"});
    const uint32_t id = map->GetID();
    const uint32_t root = map->GetRootID();
    Reload();
    // The older record is only a count and a root id, 8 bytes together, with no room for the
    // kinds. The root is that of the tree built above, so the four entries remain reachable.
    store.GetRecords()[id] = MakeRecord(id, "StringMap", [&](HDatabaseBuffer& stream) {
        stream.WriteInt(4);
        stream.WriteDWord(root);
    });
    Reload();
    map = LoadMap<HStringMap>();
    // A map read from the older record reports comparison 1. Its count can be read, but a search
    // by key throws code 1 until the map has been converted.
    EXPECT_EQ(map->GetComparisonKind(), 1);
    EXPECT_EQ(map->GetEntryCount(), 4);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { map->FindKey(TextKey("c"), nullptr); }), 1);

    // Adding one key rebuilds the tree in byte order. The root id changes, the four old keys move
    // along with the new one, and the count goes from 4 to 5.
    EXPECT_NE(AddNew(map, TextKey("b")), 0u);
    EXPECT_EQ(map->GetComparisonKind(), 2);
    EXPECT_NE(map->GetRootID(), root);
    EXPECT_EQ(map->GetEntryCount(), 5);
    EXPECT_EQ(AscendingKeys(map), (std::vector<std::string>{"a", "b", "c", "m", "x"}));
    Reload();
    // 8 + 6 + 9 is the part before the map's data, 9 being the length of the name StringMap. What
    // remains is 16 bytes, so the converted map was saved in the newer form.
    EXPECT_EQ(store.GetRecords()[id].size() - 8 - 6 - 9, 16u);
    EXPECT_NE(LoadMap<HStringMap>()->FindKey(TextKey("m"), nullptr), nullptr);
}

TEST_F(HStringMapTest, UniqueAndRepeatedKeys)
{
    HStringMap* repeated = NewMap<HStringMap>("Repeated");
    HUniqueStringMap* unique = NewMap<HUniqueStringMap>("Unique");
    EXPECT_NE(AddNew(repeated, TextKey("k")), 0u);
    EXPECT_NE(AddNew(repeated, TextKey("k")), 0u);
    EXPECT_EQ(repeated->GetEntryCount(), 2);
    // When keys may repeat, a key does not single out one object. RemoveKey therefore answers 0
    // and removes nothing although the key is there twice, and Lookup gives the row set instead of
    // an object.
    EXPECT_EQ(repeated->RemoveKey(TextKey("k")), 0);
    EXPECT_EQ(repeated->Lookup(TextKey("k")), repeated->GetRowSet());

    const uint32_t id = AddNew(unique, TextKey("42"));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(AddNew(unique, TextKey("42")), 0u);
    // Lookup goes by the text form of the value, so the integer 42 finds the key "42". FindKey
    // takes text values only and finds nothing for the same integer.
    EXPECT_EQ(unique->Lookup(IntKey(42))->GetID(), id);
    EXPECT_EQ(unique->FindKey(IntKey(42), nullptr), nullptr);
    EXPECT_EQ(unique->RemoveKey(TextKey("42")), 1);
    // Removing the entry from a plain map also deletes the object it leads to.
    EXPECT_FALSE(store.Contains(id));
    EXPECT_EQ(unique->Lookup(TextKey("42")), nullptr);
}

TEST_F(HStringMapTest, CollationKindsOrderAndEquateKeys)
{
    // Kind 2 compares bytes, so "Item1" leads with its capital and "item10" precedes "item9"
    // because 1 is less than 9. Kinds 4 and 6 compare runs of digits as numbers, which puts 9
    // before 10. Kind 3 keeps b and B together, the small letter first. For kinds 0, 9 and 5 the
    // rows only establish that a comes before b.
    const struct {
        int16_t comparison;
        std::vector<std::string> added;
        std::vector<std::string> ascending;
    } cases[] = {
        {2, {"item9", "item10", "Item1"}, {"Item1", "item10", "item9"}},
        {0, {"b", "a"}, {"a", "b"}},
        {9, {"b", "a"}, {"a", "b"}},
        {4, {"item9", "item10", "item1"}, {"item1", "item9", "item10"}},
        {6, {"item9", "item10", "item1"}, {"item1", "item9", "item10"}},
        {3, {"b", "a", "B"}, {"a", "b", "B"}},
        {5, {"b", "a"}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        HUniqueStringMap* map = MapWithKinds<HUniqueStringMap>(1, c.comparison);
        AddAll(map, c.added);
        EXPECT_EQ(AscendingKeys(map), c.ascending) << c.comparison;
        // Frees the name under the root, so that the next round can make its map there again.
        Root()->RemoveObject("Map");
    }
    // Primary strength ignores case and accents; secondary only case.
    HUniqueStringMap* primary = MapWithKinds<HUniqueStringMap>(1, 5);
    // In a unique map, two keys that compare equal are duplicates. An id of 0 from the second
    // AddNew is thus the sign that the collation sees no difference between the two texts.
    EXPECT_NE(AddNew(primary, TextKey("resume")), 0u);
    EXPECT_EQ(AddNew(primary, TextKey("R\xC3\xA9sum\xC3\xA9")), 0u);
    Root()->RemoveObject("Map");
    HUniqueStringMap* secondary = MapWithKinds<HUniqueStringMap>(1, 7);
    EXPECT_NE(AddNew(secondary, TextKey("resume")), 0u);
    EXPECT_EQ(AddNew(secondary, TextKey("RESUME")), 0u);
    // The accent counts at secondary strength, so this key is accepted beside "resume", while the
    // capitals just above were not enough to make a new key.
    EXPECT_NE(AddNew(secondary, TextKey("r\xC3\xA9sum\xC3\xA9")), 0u);
}

TEST_F(HStringMapTest, KeysAreStoredAndSoughtInTheMapsNormalForm)
{
    const char* composed = "caf\xC3\xA9";       // é as one code point
    const char* decomposed = "cafe\xCC\x81";    // e and a combining acute
    const char* fullWidth = "\xEF\xBC\xA1\xEF\xBC\xA2";  // full-width A B
    // Kinds 1 and 0 keep the text as given. Kind 4 composes, turning the 6 bytes of the decomposed
    // word into 5, and kind 2 decomposes. Kind 5 also turns full-width letters into plain ones,
    // and kind 8 lowers their case as well, so that "aB" finds the stored "ab".
    const struct {
        int16_t normalization;
        const char* added;
        const char* stored;
        const char* sought;
    } cases[] = {
        {1, decomposed, decomposed, decomposed},
        {4, decomposed, composed, composed},
        {2, composed, decomposed, composed},
        {5, fullWidth, "AB", "AB"},
        {8, fullWidth, "ab", "aB"},
        {0, fullWidth, fullWidth, fullWidth},
    };
    for (const auto& c : cases) {
        // Comparison 2 is byte order, so a differently written key can match only because the
        // sought text is normalized in the same way as the stored one.
        HUniqueStringMap* map = MapWithKinds<HUniqueStringMap>(c.normalization, 2);
        const uint32_t id = AddNew(map, TextKey(c.added));
        ASSERT_NE(id, 0u) << c.normalization;
        EXPECT_STREQ(map->FindKey(TextKey(c.sought), nullptr)->GetKey().GetText(), c.stored) << c.normalization;
        EXPECT_EQ(map->Lookup(TextKey(c.sought))->GetID(), id) << c.normalization;
        Root()->RemoveObject("Map");
    }
}

TEST_F(HStringMapTest, OnlyTextValuesAreKeys)
{
    HStringMap* map = NewMap<HStringMap>();
    EXPECT_EQ(AddNew(map, IntKey(1)), 0u);
    EXPECT_EQ(AddNew(map, StampKey(1)), 0u);
    EXPECT_EQ(map->GetEntryCount(), 0);
    const uint32_t id = AddNew(map, TextKey("7"));
    EXPECT_EQ(map->Exists(TextKey("7"), id), 1);
    // Exists is strict about the kind of value: the integer 7 does not match the text "7", even
    // with the right id.
    EXPECT_EQ(map->Exists(IntKey(7), id), 0);
    // Remove reads the text form of any value.
    EXPECT_EQ(map->Remove(IntKey(7), id), 1);
}

TEST_F(HStringMapTest, TheRowSetHandsOutTextKeys)
{
    HStringMap* map = NewMap<HStringMap>();
    AddAll(map, {"a", "b", "c"});
    auto* rows = map->GetRowSet();
    // Keys come in descending order by default, so a page of two holds c and b, and the next page
    // opens with a.
    rows->SetProperty("Rows", IntKey(2));
    EXPECT_EQ(rows->GetProperty("Next")->GetTag(), HValue::kString);
    EXPECT_STREQ(rows->GetProperty("Next")->GetText(), "a");
}

TEST_F(HStringMapTest, TheRelationFormLinksItsMembers)
{
    HTarget* owner = NewChild(Root(), "Owner");
    HUniqueStringRelation* relation = New<HUniqueStringRelation>();
    ASSERT_EQ(owner->AddRelation("ByName", relation, "NamedIn", RELATION_MAP), 1);
    HTarget* member = NewChild(Root(), "Member");
    EXPECT_EQ(relation->Add(TextKey("name"), member), 1);
    // The key is taken, and the unique relation refuses a second member under it just as the
    // unique map does.
    EXPECT_EQ(relation->Add(TextKey("name"), NewChild(Root(), "Other")), 0);
    ASSERT_NE(member->GetRelations().Find("NamedIn"), nullptr);
    EXPECT_STREQ(member->GetRelations().Find("NamedIn")->GetValue().GetText(), "name");
    // Insert answers 0 on the relation, even for a member that is stored and a key that is free.
    EXPECT_EQ(relation->Insert(TextKey("x"), member), 0);
    EXPECT_NE(relation->GetInterface(IFACE_RELATION), nullptr);
    EXPECT_EQ(relation->RemoveKey(TextKey("name")), 1);
    // Unlike a plain map, the relation only undoes the link. The member stays in the store and
    // merely loses its NamedIn end.
    EXPECT_TRUE(store.Contains(member->GetID()));
    EXPECT_EQ(member->GetRelations().Find("NamedIn"), nullptr);
}
