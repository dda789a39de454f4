// The address index against a model: thousands of random adds, key changes
// and removals with keys of hiragana, katakana, half-width katakana, kanji,
// Latin letters, digits, blanks and empty keys (readings made as a card
// makes them), compared after every batch and after reloads and reopens
// with a sorted list kept by a comparison written here from the order's
// rule: the walks both ways, seeks, and the row set's first, last, next and
// previous pages. The stored tree is walked by the object model's Python
// reader from the SQLite file. The normal forms of the stored kinds are
// checked against ICU's normalisers called here directly, and an index
// rewritten to the older record is checked before and after its rebuild.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AddressIndexFixture.h"
#include "AddressKeyGenerator.h"
#include "TXTools/strings/KanaFold.h"

namespace {

using namespace address_keys;

struct Entry {
    std::string key;
    uint32_t id;
    bool operator==(const Entry&) const = default;
};

std::string Json(const std::vector<Entry>& entries)
{
    std::string json = "[";
    for (const Entry& entry : entries)
        json += (json.size() > 1 ? ",[" : "[") + std::to_string(entry.id) + ",\"" + entry.key + "\"]";
    return json + "]";
}

HValue IdValue(uint32_t id)
{
    HValue value;
    value.SetInt(static_cast<int32_t>(id));
    return value;
}

class AddressIndexModelTest : public AddressIndexTest {
protected:
    static constexpr int kCards = 2500;
    static constexpr int kBatch = 250;
    static constexpr int kBatches = 24;

    void SetUp() override
    {
        AddressIndexTest::SetUp();
        for (int i = 0; i < kCards; ++i)
            cards.push_back(NewCard());
        ASSERT_TRUE(store.Reload());
    }

    // The model's place for a new entry: after every equal key.
    void Insert(const Entry& entry)
    {
        const auto place = std::upper_bound(model.begin(), model.end(), entry.key,
                                            [](const std::string& key, const Entry& e) { return PlainLess(key, e.key); });
        model.insert(place, entry);
    }
    std::vector<Entry>::iterator Find(uint32_t id)
    {
        return std::find_if(model.begin(), model.end(), [&](const Entry& e) { return e.id == id; });
    }
    // Where a forward seek lands: the first entry above the normalised key
    // or equal to it with the id (any id for 0); an empty key starts at the
    // first entry.
    size_t SeekPosition(const std::string& text, uint32_t id) const
    {
        const std::string key = Normal(text);
        if (key.empty())
            return 0;
        for (size_t i = 0; i < model.size(); ++i)
            if (PlainLess(key, model[i].key) || (model[i].key == key && (id == 0 || model[i].id == id)))
                return i;
        return model.size();
    }

    std::string Normal(const std::string& key) const
    {
        if (!normalizer)
            return key;
        UErrorCode status = U_ZERO_ERROR;
        std::string normal;
        normalizer->normalize(icu::UnicodeString::fromUTF8(key), status).toUTF8String(normal);
        EXPECT_TRUE(U_SUCCESS(status));
        return normal;
    }

    void Add(Random& random, HAddressStringRelation* index)
    {
        std::vector<uint32_t> free;
        for (uint32_t id : cards)
            if (!indexed.count(id))
                free.push_back(id);
        if (free.empty())
            return;
        const uint32_t id = free[Pick(random, static_cast<int>(free.size()))];
        const std::string key = MakeKey(random);
        ASSERT_EQ(index->Add(AddressKey(key), Card(id)), 1) << key;
        indexed.insert(id);
        Insert({Normal(key), id});
    }
    void Remove(Random& random, HAddressStringRelation* index)
    {
        if (model.empty() || Pick(random, 10) == 0) {
            ASSERT_EQ(index->Remove(AddressKey(MakeKey(random)), 0x7FFFFFF0), 0);
            return;
        }
        const size_t at = Pick(random, static_cast<int>(model.size()));
        const Entry entry = model[at];
        ASSERT_EQ(index->Remove(AddressKey(entry.key), entry.id), 1) << entry.key;
        model.erase(model.begin() + static_cast<long>(at));
        indexed.erase(entry.id);
        ASSERT_EQ(BackLinkKey(entry.id), "-");
    }
    void ChangeKey(Random& random, HAddressStringRelation* index)
    {
        if (model.empty())
            return;
        const Entry entry = model[Pick(random, static_cast<int>(model.size()))];
        const std::string key = Pick(random, 8) == 0 ? entry.key : MakeKey(random);
        ASSERT_EQ(index->ChangeKey(AddressKey(entry.key), entry.id, AddressKey(key)), 1) << entry.key << " to " << key;
        const std::string normal = Normal(key);
        if (normal == entry.key)
            return;
        model.erase(Find(entry.id));
        Insert({normal, entry.id});
    }
    void Mutate(Random& random, HAddressStringRelation* index)
    {
        const int choice = Pick(random, 100);
        if (choice < 45)
            Add(random, index);
        else if (choice < 65)
            Remove(random, index);
        else
            ChangeKey(random, index);
    }

    void ExpectWalks(HAddressStringRelation* index)
    {
        std::vector<Entry> forward;
        for (const auto& [id, key] : Walk(index))
            forward.push_back({key, id});
        ASSERT_EQ(forward, model);
        index->SetReverse(1);
        std::vector<Entry> backward;
        for (const auto& [id, key] : Walk(index))
            backward.push_back({key, id});
        index->SetReverse(0);
        ASSERT_TRUE(std::equal(backward.rbegin(), backward.rend(), model.begin(), model.end()));
        ASSERT_EQ(index->GetEntryCount(), static_cast<int32_t>(model.size()));
    }
    void ExpectSeek(HAddressStringRelation* index, const std::string& key, uint32_t id)
    {
        const size_t at = SeekPosition(key, id);
        ASSERT_EQ(index->Seek(AddressKey(key), id), at < model.size() ? 1 : 0) << key << " " << id;
        if (at < model.size()) {
            ASSERT_EQ(index->GetRoot()->Next(nullptr)->GetID(), model[at].id) << key << " " << id;
        }
    }
    void ExpectSeeks(Random& random, HAddressStringRelation* index)
    {
        for (int i = 0; i < 40; ++i) {
            if (!model.empty() && i % 2 == 0) {
                const Entry& entry = model[Pick(random, static_cast<int>(model.size()))];
                ExpectSeek(index, entry.key, i % 4 == 0 ? entry.id : 0);
            } else {
                ExpectSeek(index, MakeKey(random), i % 3 == 0 ? 0 : 0x7FFFFFF0);
            }
        }
    }

    // A navigation value of the row set against the model entry it names.
    void ExpectNamed(HBTreeCollection<HAddressItem>* rows, const char* keyName, const char* idName, long at)
    {
        const HValue* key = rows->GetProperty(keyName);
        const HValue* id = rows->GetProperty(idName);
        if (at < 0) {
            ASSERT_TRUE(id->IsEmpty()) << idName << " " << id->GetInt();
            return;
        }
        ASSERT_FALSE(id->IsEmpty()) << idName;
        ASSERT_EQ(id->GetDWord(), model[at].id) << idName;
        ASSERT_EQ(std::string(key->GetString()), model[at].key) << keyName;
    }
    // One page from (head, id) of the size; answers where it started.
    size_t ExpectPage(HBTreeCollection<HAddressItem>* rows, const std::string& head, uint32_t id, int size)
    {
        rows->SetProperty("Rows", IdValue(size));
        rows->SetProperty("Head", AddressKey(head));
        rows->SetProperty("HID", IdValue(id));
        ++pagesChecked;
        const size_t start = SeekPosition(head, id);
        const size_t end = std::min(model.size(), start + size);
        std::vector<uint32_t> page;
        for (HIterator* it = rows->GetIterator(); it->HasNext();)
            page.push_back(it->GetNext()->GetID());
        std::vector<uint32_t> expected;
        for (size_t i = start; i < end; ++i)
            expected.push_back(model[i].id);
        EXPECT_EQ(page, expected) << "page of " << size << " at " << start;
        const long count = static_cast<long>(model.size());
        const long next = end < model.size() ? static_cast<long>(end) : -1;
        const long s = static_cast<long>(start);
        const long prev = (start < model.size() ? s > 0 : count > 0) ? std::max(0L, s - size) : -1;
        ExpectNamed(rows, "Next", "NID", next);
        ExpectNamed(rows, "Prev", "PID", prev);
        ExpectNamed(rows, "Last", "LID", !page.empty() && next >= 0 ? count - size : -1);
        return start;
    }
    // The first page, every next page to the end, then back from the last
    // page by the previous pages; page sizes from 1 to 60.
    void ExpectPages(Random& random, HAddressStringRelation* index)
    {
        // The generic page view over the index: the address view lists by
        // tabs and cards instead.
        HBTreeCollection<HAddressItem> view(index);
        HBTreeCollection<HAddressItem>* rows = &view;
        const int size = 1 + Pick(random, 60);
        ExpectPage(rows, "", 0, size);
        // An empty key seeks to the first entry: a walk by keys starts after
        // the entries with the empty key, and cannot go past them either.
        const auto keyed = std::find_if(model.begin(), model.end(), [](const Entry& e) { return !e.key.empty(); });
        if (keyed == model.end())
            return;
        std::string head = keyed->key;
        uint32_t id = keyed->id;
        for (size_t expected = static_cast<size_t>(keyed - model.begin());;) {
            const size_t start = ExpectPage(rows, head, id, size);
            ASSERT_EQ(start, expected);
            if (HasFailure() || rows->GetProperty("NID")->IsEmpty())
                break;
            head = rows->GetProperty("Next")->GetString();
            id = rows->GetProperty("NID")->GetDWord();
            if (head.empty())
                break;
            expected = start + size;
        }
        ExpectPage(rows, "", 0, size);
        if (rows->GetProperty("LID")->IsEmpty())
            return;
        head = rows->GetProperty("Last")->GetString();
        id = rows->GetProperty("LID")->GetDWord();
        for (int pages = 0; pages < 5 && !HasFailure(); ++pages) {
            ExpectPage(rows, head, id, size);
            if (rows->GetProperty("PID")->IsEmpty())
                break;
            head = rows->GetProperty("Prev")->GetString();
            id = rows->GetProperty("PID")->GetDWord();
        }
        // A start beyond the last entry names the last page as the previous one.
        ExpectPage(rows, "\x7F", 0, size);
    }
    void ExpectAll(Random& random)
    {
        HAddressStringRelation* index = Index();
        ASSERT_NE(index, nullptr);
        ExpectWalks(index);
        ExpectSeeks(random, index);
        ExpectPages(random, index);
    }
    void ExpectStored() { ASSERT_EQ(StoredTree(Index()->GetID()), Json(model)); }

    void Run(Random& random, int batches)
    {
        for (int batch = 1; batch <= batches; ++batch) {
            HAddressStringRelation* index = Index();
            for (int step = 0; step < kBatch && !HasFailure(); ++step)
                Mutate(random, index);
            ExpectAll(random);
            ASSERT_TRUE(batch % 6 == 0 ? store.Reopen() : store.Reload());
            ExpectAll(random);
            if (HasFailure()) {
                ADD_FAILURE() << "batch " << batch;
                return;
            }
        }
    }

    std::vector<uint32_t> cards;
    std::set<uint32_t> indexed;
    std::vector<Entry> model;
    const icu::Normalizer2* normalizer = nullptr;
    int pagesChecked = 0;
};

TEST_F(AddressIndexModelTest, ListingsSeeksAndPagesFollowTheModel)
{
    Random random(24);
    Run(random, kBatches);
    ASSERT_GT(model.size(), 1000u);
    // The page walks got past the first page.
    ASSERT_GT(pagesChecked, 50 * kBatches);
    ExpectStored();
    for (const Entry& entry : model)
        ASSERT_EQ(BackLinkKey(entry.id), entry.key);

    // The same index in the older record: read as it is, then rebuilt.
    const uint32_t id = Index()->GetID();
    ASSERT_TRUE(store.Reload());
    ASSERT_NE(StoredRecord(id, "older"), "");
    ASSERT_TRUE(store.Reload());
    ASSERT_EQ(Index()->GetFormatState(), 1);
    ExpectAll(random);
    ASSERT_TRUE(store.Reload());
    ASSERT_EQ(Index()->GetFormatState(), 1);
    Add(random, Index());
    ASSERT_EQ(Index()->GetFormatState(), 2);
    ExpectAll(random);
    ASSERT_TRUE(store.Reopen());
    EXPECT_EQ(Index()->GetFormatState(), 2);
    ExpectAll(random);
    ExpectStored();
    EXPECT_NE(StoredRecord(id).find("\"normalization\":1,\"state\":2}"), std::string::npos);
    Run(random, 2);
}

// Keys whose normal forms differ: composed and decomposed kana, widths,
// compatibility characters, case and combining marks out of order.
const std::vector<std::string> kFormPieces = {
    "が", "か\u3099", "ｶﾞ", "Ａ", "A", "a", "ﬁ", "\u00C5", "A\u030A", "\u2126", "\u03A9", "㌔", "①", "ǅ",
    "ß", "SS", "ｱ", "ア", "\u1E9B\u0323", "q\u0307\u0323", "\u0344", " ", "山"};

const icu::Normalizer2* ReferenceNormalizer(int kind)
{
    UErrorCode status = U_ZERO_ERROR;
    switch (kind) {
    case 2:
        return icu::Normalizer2::getNFDInstance(status);
    case 3:
        return icu::Normalizer2::getNFKDInstance(status);
    case 4:
        return icu::Normalizer2::getNFCInstance(status);
    case 5:
        return icu::Normalizer2::getNFKCInstance(status);
    case 6:
        return icu::Normalizer2::getInstance(nullptr, "nfc", UNORM2_FCD, status);
    case 7:
        return icu::Normalizer2::getInstance(nullptr, "nfkc_cf", UNORM2_DECOMPOSE, status);
    case 8:
        return icu::Normalizer2::getNFKCCasefoldInstance(status);
    default:
        return nullptr;
    }
}

class AddressIndexFormTest : public AddressIndexModelTest, public ::testing::WithParamInterface<int> {};

TEST_P(AddressIndexFormTest, StoredKindsKeepKeysInTheirNormalForm)
{
    const int kind = GetParam();
    normalizer = ReferenceNormalizer(kind);
    ASSERT_NE(normalizer, nullptr);
    ASSERT_NE(StoredRecord(Index()->GetID(), "kinds " + std::to_string(kind) + " 2"), "");
    ASSERT_TRUE(store.Reload());
    ASSERT_EQ(Index()->GetNormalizationKind(), kind);

    Random random(kind);
    HAddressStringRelation* index = Index();
    for (int step = 0; step < 600 && !HasFailure(); ++step) {
        std::string key;
        for (int length = 1 + Pick(random, 3); length > 0; --length)
            key += kFormPieces[Pick(random, static_cast<int>(kFormPieces.size()))];
        if (step % 3 == 2 && !model.empty()) {
            const Entry entry = model[Pick(random, static_cast<int>(model.size()))];
            ASSERT_EQ(index->ChangeKey(AddressKey(entry.key), entry.id, AddressKey(key)), 1);
            if (Normal(key) == entry.key)
                continue;
            model.erase(Find(entry.id));
            Insert({Normal(key), entry.id});
            continue;
        }
        ASSERT_EQ(index->Add(AddressKey(key), Card(cards[step])), 1);
        Insert({Normal(key), cards[step]});
        // The lookup and the membership test take the key in any form.
        ASSERT_EQ(index->Contains(AddressKey(key)), 1) << key;
    }
    ExpectAll(random);
    ASSERT_TRUE(store.Reopen());
    ExpectAll(random);
    ExpectStored();
}

INSTANTIATE_TEST_SUITE_P(Kinds, AddressIndexFormTest, ::testing::Range(2, 9));

} // namespace
