// The address index: its key order on a stored tree, the record in both
// forms (decoded by the object model's independent Python reader from the
// SQLite file), the rebuild of an older index, key changes, the relation
// hooks that keep the cards, the lookup by key and what it refuses.
#include "QVObject/address/HAddressStringRelation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AddressIndexFixture.h"
#include "ThrownCode.h"

namespace {

using Entries = std::vector<std::pair<uint32_t, std::string>>;

// Half-width katakana: a, i, ka; and the voicing mark.
const std::string kA = "\xEF\xBD\xB1";
const std::string kI = "\xEF\xBD\xB2";
const std::string kKa = "\xEF\xBD\xB6";
// The mark is a character of its own, so kA + kVoiced is a longer key than kA, not another
// spelling of it.
const std::string kVoiced = "\xEF\xBE\x9E";

std::vector<std::string> KeysOf(const Entries& entries)
{
    std::vector<std::string> keys;
    for (const auto& entry : entries)
        keys.push_back(entry.second);
    return keys;
}

// Builds the text that StoredTree() is compared with, such as [[5,"a"],[7,"b"]]. Keys go in
// unescaped, so they must not contain quotes or backslashes. The size test leaves out the comma
// before the first entry, when the text is still only "[".
std::string Json(const Entries& entries)
{
    std::string json = "[";
    for (const auto& [id, key] : entries)
        json += (json.size() > 1 ? ",[" : "[") + std::to_string(id) + ",\"" + key + "\"]";
    return json + "]";
}

TEST_F(AddressIndexTest, ListsInTheAddressKeyOrderAndKeepsEqualKeysInArrivalOrder)
{
    for (const char* key : {"abc", "ab ", "a", "ab", "B", "b", "", "1"})
        ASSERT_NE(AddCard(key), 0u) << key;
    const uint32_t first = AddCard(kKa);
    const uint32_t second = AddCard(kKa);
    ASSERT_NE(AddCard(kA + kI), 0u);
    ASSERT_NE(AddCard(kA), 0u);
    // The blank sorts before the bytes of multi-byte characters too.
    ASSERT_NE(AddCard(kA + " "), 0u);

    // Multi-byte keys come before digits and letters, unlike in a plain unsigned byte order,
    // capitals come before small letters, and a key comes before its own extensions.
    const std::vector<std::string> expected = {"",  kA,  kA + " ", kA + kI, kKa,   kKa, "1",
                                               "B", "a", "ab",     "ab ",   "abc", "b"};
    const Entries walked = Walk(Index());
    EXPECT_EQ(KeysOf(walked), expected);
    // The two equal keys stand at positions 4 and 5, and only their IDs can tell whether the
    // earlier arrival still comes first.
    EXPECT_EQ(walked[4].first, first);
    EXPECT_EQ(walked[5].first, second);
    EXPECT_EQ(Index()->GetProperty("Count")->GetInt(), 13);

    store.Reload();
    EXPECT_EQ(Walk(Index()), walked);
    // Walk() goes through the index class itself, so the stored tree is also compared through the
    // separate reader; an error shared by writing and reading would otherwise pass.
    EXPECT_EQ(StoredTree(Index()->GetID()), Json(walked));

    // Its iterator hands out the cards, loaded, in the same order.
    HAddressStringRelation* index = Index();
    ASSERT_EQ(index->SetProperty("CanIterate", AddressKey("1")), 1);
    std::vector<uint32_t> iterated;
    for (HIterator* it = index->Iterate(); it->HasNext();)
        iterated.push_back(it->GetNext()->GetID());
    ASSERT_EQ(iterated.size(), walked.size());
    for (size_t i = 0; i < walked.size(); ++i)
        EXPECT_EQ(iterated[i], walked[i].first) << i;
    EXPECT_NE(index->GetInterface(IFACE_RELATION), nullptr);
    EXPECT_NE(index->GetInterface(IFACE_MAP), nullptr);
}

TEST_F(AddressIndexTest, ANodeThatDoesNotLoadBreaksTheWalkWithCode1)
{
    // 150 entries are enough to split the root, which the leaf check below confirms. The keys rise
    // from k1000 to k1149, so the last leaf holds the largest ones.
    for (int i = 0; i < 150; ++i)
        ASSERT_NE(AddCard("k" + std::to_string(1000 + i)), 0u);
    HAddressStringRelation* index = Index();
    ASSERT_EQ(index->LoadRoot(), 1);
    ASSERT_FALSE(index->GetRoot()->IsLeaf());
    // The tail item of the root leads to the last child. "k2000" sorts after every key, so the
    // later AddCard() has to go through this very node.
    const uint32_t leaf = HAddressNode::Items::ItemAt(index->GetRoot()->GetItems().GetTailPosition())->GetID();
    store.Reload();
    // Deletes the node behind the index's back: the root still refers to it. The reloads before
    // and after keep a copy in memory from hiding the loss.
    ASSERT_TRUE(store.Get().DeleteID(leaf));
    store.Reload();
    EXPECT_EQ(ThrownCode<HToolsException>([&] { Walk(Index()); }), 1);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { AddCard("k2000"); }), 1);
}

TEST_F(AddressIndexTest, TheRecordIsTheTextMapFormWithItsFormatState)
{
    const uint32_t x = AddCard("x");
    const uint32_t y = AddCard(kA);
    HAddressStringRelation* index = Index();
    const uint32_t id = index->GetID();
    const uint32_t root = index->GetRootID();
    store.Reload();
    EXPECT_EQ(StoredRecord(id), "{\"id\":" + std::to_string(id) + ",\"class\":\"AddressStringRelation\",\"root\":" +
                                    std::to_string(root) + ",\"format\":1,\"count\":2,\"normalization\":1,\"state\":2}");
    // kA was added second but stands first, since the items are stored in key order and not in
    // arrival order.
    EXPECT_EQ(StoredRecord(root), "{\"id\":" + std::to_string(root) + ",\"class\":\"AddressNode\",\"items\":[[" +
                                      std::to_string(y) + ",\"" + kA + "\"],[" + std::to_string(x) +
                                      ",\"x\"]],\"level\":0}");
    EXPECT_EQ(Index()->GetNormalizationKind(), 1);
    EXPECT_EQ(Index()->GetFormatState(), 2);
}

TEST_F(AddressIndexTest, AnOlderIndexReadsAsItIsAndIsRebuiltByItsFirstAdd)
{
    // Enough entries for an inner level, so that the rebuild makes new nodes.
    std::vector<std::string> keys;
    for (int i = 0; i < 150; ++i) {
        // 7 and 150 share no factor, so i * 7 % 150 meets each number from 0 to 149 once, in
        // scattered order: 0, 7, 14, and at i = 22 it wraps to 4. The keys are therefore distinct,
        // k1000 to k1149.
        keys.push_back("k" + std::to_string(1000 + i * 7 % 150));
        ASSERT_NE(AddCard(keys.back()), 0u);
    }
    const uint32_t id = Index()->GetID();
    const uint32_t root = Index()->GetRootID();
    const Entries before = Walk(Index());
    store.Reload();
    // With "older" the helper puts the index record into the form without normalization and state
    // before returning it. Root ID and count stay, so the same tree is read through an older
    // record.
    ASSERT_EQ(StoredRecord(id, "older"),
              "{\"id\":" + std::to_string(id) + ",\"class\":\"AddressStringRelation\",\"root\":" +
                  std::to_string(root) + ",\"format\":0,\"count\":150}");

    // Reading, walking and looking up change nothing.
    store.Reload();
    // A record without a state reads as state 1, and the missing normalization kind reads as 1.
    EXPECT_EQ(Index()->GetFormatState(), 1);
    EXPECT_EQ(Index()->GetNormalizationKind(), 1);
    EXPECT_EQ(Walk(Index()), before);
    EXPECT_EQ(Index()->Contains(AddressKey("k1003")), 1);
    // The second reload shows that reading left nothing behind in the store, not only in the
    // loaded object.
    store.Reload();
    EXPECT_EQ(Index()->GetFormatState(), 1);
    EXPECT_EQ(Index()->GetRootID(), root);

    // The first write rebuilds the tree: the state goes from 1 to 2 and the root gets a new ID.
    // "k0" sorts before "k1000", so the new entry is expected at the very front.
    const uint32_t added = AddCard("k0");
    ASSERT_NE(added, 0u);
    EXPECT_EQ(Index()->GetFormatState(), 2);
    EXPECT_NE(Index()->GetRootID(), root);
    store.Reload();
    EXPECT_EQ(store.Get().LoadObject(root, nullptr, nullptr), nullptr) << "the old root is deleted";
    Entries after = before;
    after.insert(after.begin(), {added, "k0"});
    EXPECT_EQ(Walk(Index()), after);
    EXPECT_EQ(StoredTree(id), Json(after));
    // The count is the 150 old entries plus the one whose addition set off the rebuild.
    EXPECT_NE(StoredRecord(id).find("\"count\":151,\"normalization\":1,\"state\":2}"), std::string::npos);
}

TEST_F(AddressIndexTest, AnOlderIndexIsRebuiltByItsFirstKeyChange)
{
    const uint32_t a = AddCard("a");
    const uint32_t b = AddCard("b");
    const uint32_t id = Index()->GetID();
    store.Reload();
    // Only the rewriting matters here, so the returned text is not used. The reload after it makes
    // the index read the changed record.
    StoredRecord(id, "older");
    store.Reload();
    ASSERT_EQ(Index()->GetFormatState(), 1);
    // The rebuild and the key change happen in one call, so the entry must end up under its new
    // key in the new tree and the card's back link must follow.
    EXPECT_EQ(Index()->ChangeKey(AddressKey("a"), a, AddressKey("c")), 1);
    EXPECT_EQ(Index()->GetFormatState(), 2);
    store.Reload();
    EXPECT_EQ(Walk(Index()), (Entries{{b, "b"}, {a, "c"}}));
    EXPECT_EQ(BackLinkKey(a), "c");
    EXPECT_NE(StoredRecord(id).find("\"state\":2}"), std::string::npos);
}

TEST_F(AddressIndexTest, StoredKindsNormaliseKeysAndAnEqualKeyChangeLeavesTheTree)
{
    const uint32_t id = Index()->GetID();
    store.Reload();
    // Kind 4 is NFC: "ga" composed and as "ka" with the combining voicing mark.
    StoredRecord(id, "kinds 4 2");
    store.Reload();
    ASSERT_EQ(Index()->GetNormalizationKind(), 4);
    const std::string composed = "\xE3\x81\x8C";
    const std::string decomposed = "\xE3\x81\x8B\xE3\x82\x99";
    const uint32_t card = AddCard(decomposed);
    ASSERT_NE(card, 0u);
    // The key went in decomposed and is stored composed, so normalization happens on the way in
    // and not only when comparing.
    EXPECT_EQ(KeysOf(Walk(Index())), std::vector<std::string>{composed});
    store.Reload();

    HAddressStringRelation* index = Index();
    // The root is loaded first because the check further down asks the node itself whether it was
    // modified.
    ASSERT_EQ(index->LoadRoot(), 1);
    const uint32_t stamp = index->GetChangeStamp();
    // Both spellings normalise to the same key. The call reports success, but neither the change
    // stamp nor the modified marks may move, so nothing is written for it.
    EXPECT_EQ(index->ChangeKey(AddressKey(decomposed), card, AddressKey(composed)), 1);
    EXPECT_EQ(index->GetChangeStamp(), stamp);
    EXPECT_FALSE(index->IsModified());
    EXPECT_FALSE(index->GetRoot()->IsModified());
    // The search key is normalised like the stored one, so the decomposed spelling finds the
    // composed entry.
    ASSERT_NE(index->Lookup(AddressKey(decomposed)), nullptr);
    HIterator* listed = index->GetCollection()->GetIterator();
    ASSERT_EQ(listed->HasNext(), 1);
    EXPECT_EQ(listed->GetNext(), Card(card));
    // Half-width and full-width forms stay apart under NFC.
    EXPECT_EQ(index->Contains(AddressKey("\xEF\xBC\xA1")), 0);
    EXPECT_EQ(index->Contains(AddressKey(composed)), 1);
}

TEST_F(AddressIndexTest, KeyChangesMoveTheEntryAndItsBackLink)
{
    const uint32_t a = AddCard("a");
    const uint32_t b = AddCard("b");
    const uint32_t c = AddCard("c");
    HAddressStringRelation* index = Index();
    EXPECT_EQ(index->ChangeKey(AddressKey("a"), a, AddressKey("d")), 1);
    // Changing a key to itself succeeds and leaves the entry where it is.
    EXPECT_EQ(index->ChangeKey(AddressKey("b"), b, AddressKey("b")), 1);
    // An entry that is not there, and keys that are no texts.
    EXPECT_EQ(index->ChangeKey(AddressKey("b"), c, AddressKey("e")), 0);
    // A number is refused both as the old key and as the new one; it is not turned into text.
    HValue number;
    number.SetInt(5);
    EXPECT_EQ(index->ChangeKey(number, c, AddressKey("e")), 0);
    EXPECT_EQ(index->ChangeKey(AddressKey("c"), c, number), 0);
    EXPECT_EQ(Walk(index), (Entries{{b, "b"}, {c, "c"}, {a, "d"}}));
    EXPECT_EQ(index->GetEntryCount(), 3);
    EXPECT_EQ(BackLinkKey(a), "d");
    // After a reload the order must be the same: the one real move was stored and the refused
    // calls left no trace.
    store.Reload();
    EXPECT_EQ(Walk(Index()), (Entries{{b, "b"}, {c, "c"}, {a, "d"}}));
}

TEST_F(AddressIndexTest, RemovingEntriesKeepsTheCards)
{
    const uint32_t a = AddCard("a");
    const uint32_t b = AddCard("b");
    const uint32_t c = AddCard("c");
    HAddressStringRelation* index = Index();
    // Key and card must both match. "a" is in the index, but for another card, so nothing is
    // removed.
    EXPECT_EQ(index->Remove(AddressKey("a"), b), 0);
    EXPECT_EQ(index->Remove(AddressKey("a"), a), 1);
    // "-" is what the helper gives for a card that has no back link to the index.
    EXPECT_EQ(BackLinkKey(a), "-");
    // The object forms are refused: the index is a relation.
    EXPECT_EQ(index->Detach(AddressKey("b"), Card(b)), 0);
    EXPECT_EQ(index->Insert(AddressKey("x"), Card(a)), 0);
    EXPECT_EQ(index->GetEntryCount(), 2);

    // Taken before RemoveAll(), since the index has root ID 0 afterwards and the old node could no
    // longer be looked up.
    const uint32_t root = index->GetRootID();
    index->RemoveAll();
    EXPECT_EQ(index->GetEntryCount(), 0);
    EXPECT_EQ(index->GetRootID(), 0u);
    EXPECT_EQ(BackLinkKey(b), "-");
    EXPECT_EQ(BackLinkKey(c), "-");
    store.Reload();
    EXPECT_TRUE(Walk(Index()).empty());
    EXPECT_EQ(store.Get().LoadObject(root, nullptr, nullptr), nullptr);
    for (uint32_t id : {a, b, c})
        EXPECT_NE(Card(id), nullptr) << id;
}

TEST_F(AddressIndexTest, ACardIsInTheIndexOnceAndLinksBackWithItsKey)
{
    const uint32_t a = AddCard(kA);
    EXPECT_EQ(BackLinkKey(a), kA);
    // A second key for the same card is refused instead of replacing the first, so one back link
    // per card is enough.
    EXPECT_EQ(Index()->Add(AddressKey("other"), Card(a)), 0);
    EXPECT_EQ(Index()->GetEntryCount(), 1);
}

TEST_F(AddressIndexTest, RefusesWhatItCannotIndex)
{
    HValue number;
    number.SetInt(7);
    const uint32_t card = NewCard();
    EXPECT_EQ(Index()->Add(number, Card(card)), 0);
    EXPECT_EQ(Index()->Add(AddressKey("k"), nullptr), 0);

    // A card of another store.
    BTreeModelStore other;
    ASSERT_TRUE(other.Create());
    HObject* stranger = other.Get().CreateObject(HTarget::kClassName);
    // The stranger is attached to its own store's root, so it is refused for belonging to another
    // store and not for being unattached.
    ASSERT_EQ(other.Root()->SetObject("Stranger", stranger), 1);
    EXPECT_EQ(Index()->Add(AddressKey("k"), stranger), 0);

    // An index not stored yet.
    auto* loose = dynamic_cast<HAddressStringRelation*>(store.Get().CreateObject("AddressStringRelation"));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Add(AddressKey("k"), Card(card)), 0);
    EXPECT_EQ(loose->GetEntryCount(), 0);

    EXPECT_EQ(Index()->GetEntryCount(), 0);
    // The refused calls must not even have created an empty root node.
    EXPECT_EQ(Index()->GetRootID(), 0u);
    EXPECT_EQ(BackLinkKey(card), "-");
}

TEST_F(AddressIndexTest, TheLookupByKeyListsExactlyThatKey)
{
    const uint32_t one = AddCard(kA);
    // This key and the next one begin with kA; a search by prefix would list them as well.
    AddCard(kA + " ");
    AddCard(kA + kVoiced);
    AddCard("");
    const uint32_t two = AddCard(kA);
    HAddressStringRelation* index = Index();
    HObject* rows = index->Lookup(AddressKey(kA));
    // The lookup returns the index's own collection, the same object that "RowSet" gives. A later
    // lookup changes what it lists, so the rows are read before the next call.
    ASSERT_EQ(rows, index->GetCollection());
    ASSERT_EQ(index->GetObject("RowSet"), rows);
    std::vector<uint32_t> listed;
    for (HIterator* it = index->GetCollection()->GetIterator(); it->HasNext();)
        listed.push_back(it->GetNext()->GetID());
    EXPECT_EQ(listed, (std::vector<uint32_t>{one, two}));

    // The empty key lists nothing, not every entry.
    index->Lookup(AddressKey(""));
    EXPECT_EQ(index->GetCollection()->GetIterator()->HasNext(), 0);
}

TEST_F(AddressIndexTest, AGenericPageViewPagesTheIndexInKeyOrder)
{
    // IDs are kept in arrival order, so "b" is ids[3] and "c" is ids[4].
    std::vector<uint32_t> ids;
    for (const char* key : {"e", "a", "d", "b", "c"})
        ids.push_back(AddCard(key));
    HBTreeCollection<HAddressItem> view(Index());
    HBTreeCollection<HAddressItem>* rows = &view;
    rows->SetProperty("Rows", AddressKey("2"));
    rows->SetProperty("Head", AddressKey("b"));
    std::vector<uint32_t> page;
    for (HIterator* it = rows->GetIterator(); it->HasNext();)
        page.push_back(it->GetNext()->GetID());
    EXPECT_EQ(page, (std::vector<uint32_t>{ids[3], ids[4]}));
    // The page holds b and c, so the next one starts at "d". Only "a" lies before it, so the
    // previous page starts there, and "d" also starts the last page, d and e.
    EXPECT_STREQ(rows->GetProperty("Next")->GetText(), "d");
    EXPECT_STREQ(rows->GetProperty("Prev")->GetText(), "a");
    EXPECT_STREQ(rows->GetProperty("Last")->GetText(), "d");
}

} // namespace
