// The field index against an independent model: a std::multimap ordered by
// the key rules of DBIndexModelSupport.h, driven by random adds, key changes and removals under several
// comparison and normalisation kinds. After every stretch of operations,
// and after reloads, the index must list exactly the model's records in
// order: both walks, seeks from probe keys in both directions and a walk
// page by page through the row set.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DBIndexModelSupport.h"
#include "DBIndexTestSupport.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/model/HIterator.h"

namespace {

struct Kinds {
    uint16_t comparison;
    uint16_t normalization;
    Pool pool;
};

class DBIndexModel : public DBIndexTest, public ::testing::WithParamInterface<Kinds>, public ModelRun<DBIndexModel> {
protected:
    friend class ModelRun<DBIndexModel>;
    using Model = std::multimap<HValue, uint32_t, ModelOrder>;

    DBIndexModel() : order(GetParam().comparison), model(order) {}

    HDBIndexMap* MakeMap() { return NewIndexWithKinds(Normalization(), Comparison()); }
    HDBIndexMap* LoadMap() { return LoadIndex(); }
    uint32_t NewFreeRecord() { return NewRecord()->GetID(); }
    int Comparison() const { return GetParam().comparison; }
    int Normalization() const { return GetParam().normalization; }
    HValue Normalized(const HValue& key) const { return ModelNormalized(Normalization(), key); }
    const HValue& AnyKey() { return pool[random() % pool.size()]; }
    // A record the index does not hold: each record stands in the index at
    // most once, as under a field's one value, so that a page start named
    // by key and id is one place.
    uint32_t AnyFreeRecord() { return freeIDs[random() % freeIDs.size()]; }
    uint32_t TakeFreeRecord() { return ::TakeFreeRecord(freeIDs, random); }
    Model::iterator AnyEntry() { return AnyModelEntry(model, random); }
    // The entry an index removal of (key, id) takes: among the entries equal
    // to the key, the last added with the id.
    Model::iterator Find(const HValue& key, uint32_t id)
    {
        auto [first, last] = model.equal_range(key);
        while (last != first)
            if ((--last)->second == id)
                return last;
        return model.end();
    }

    void Add(HDBIndexMap* map)
    {
        const HValue& key = AnyKey();
        const uint32_t id = TakeFreeRecord();
        ASSERT_EQ(map->Add(key, RecordOf(id)), 1);
        model.emplace(Normalized(key), id);
    }
    void ChangeKey(HDBIndexMap* map, bool present)
    {
        HValue oldKey = Normalized(AnyKey());
        uint32_t id = AnyFreeRecord();
        if (present) {
            auto entry = AnyEntry();
            oldKey = entry->first;
            id = entry->second;
        }
        // The index keeps a changed key as given; the model's keys stay in
        // the normal form so that every seek finds them.
        const HValue newKey = Normalized(AnyKey());
        auto entry = Find(oldKey, id);
        const int expected = SameValue(oldKey, newKey) || entry != model.end();
        ASSERT_EQ(map->ChangeKey(oldKey, id, newKey), expected);
        if (!SameValue(oldKey, newKey) && entry != model.end()) {
            model.erase(entry);
            model.emplace(newKey, id);
        }
    }
    void Remove(HDBIndexMap* map, bool present)
    {
        HValue key = AnyKey();
        uint32_t id = AnyFreeRecord();
        if (present) {
            auto entry = AnyEntry();
            key = entry->first;
            id = entry->second;
        }
        auto entry = Find(Normalized(key), id);
        ASSERT_EQ(map->Remove(key, id), entry != model.end() ? 1 : 0);
        if (entry != model.end()) {
            model.erase(entry);
            freeIDs.push_back(id);
        }
    }
    // A page starts where the page before named its record: by its number,
    // from which the caller finds the record and its key, and its id. The
    // empty key is then sought as a key.
    void StartPageAt(HObject* rowSet, const HValue& number, uint32_t id, const std::map<uint32_t, HValue>& keyOf)
    {
        EXPECT_EQ(RecordIDOfNumber(number.GetInt()), id);
        rowSet->SetProperty("Seek", IntegerValue(1));
        rowSet->SetProperty("Head", keyOf.at(id));
        rowSet->SetProperty("HID", IntegerValue(static_cast<int32_t>(id)));
    }
    template <class Walk>
    std::vector<uint32_t> Pages(HDBIndexMap* map, Walk walk)
    {
        std::map<uint32_t, HValue> keyOf;
        for (const auto& [key, id] : model)
            keyOf.emplace(id, key);
        HObject* rowSet = map->GetRowSet();
        rowSet->SetProperty("Seek", IntegerValue(0));
        const std::vector<uint32_t> ids =
            walk(rowSet, 7, [&](const HValue& number, uint32_t id) { StartPageAt(rowSet, number, id, keyOf); });
        rowSet->SetProperty("Seek", IntegerValue(0));
        EXPECT_TRUE(map->EmptyKeyStarts());
        return ids;
    }

    void ExpectModel(HDBIndexMap* map)
    {
        SCOPED_TRACE("entries " + std::to_string(model.size()));
        const std::vector<uint32_t> ascending = ModelIDs(model.begin(), model.end());
        const std::vector<uint32_t> descending(ascending.rbegin(), ascending.rend());
        ExpectWalks(map, ascending);
        ASSERT_FALSE(HasFatalFailure());
        for (int i = 0; i < 12; ++i) {
            const HValue probe = Normalized(AnyKey());
            map->SetEmptyKeyStarts(!probe.IsEmpty());
            for (bool reverse : {true, false}) {
                map->SetReverse(reverse);
                EXPECT_EQ(SeekWalk(map, probe), ModelWalkFrom(model, probe, reverse))
                    << "seek " << probe.GetString() << " reverse " << reverse;
            }
        }
        map->SetEmptyKeyStarts(1);
        map->SetReverse(1);
        const auto forward = [](auto&&... arguments) { return ForwardPages(arguments...); };
        const auto backward = [](auto&&... arguments) { return BackwardPages(arguments...); };
        EXPECT_EQ(Pages(map, forward), descending) << "pages";
        EXPECT_EQ(Pages(map, backward), descending) << "pages from the last";
    }

    ModelOrder order;
    Model model;
    std::vector<HValue> pool = KeyPool(GetParam().pool);
    std::vector<uint32_t> freeIDs;
    std::mt19937 random{20261220};
};

} // namespace

TEST_P(DBIndexModel, ListsTheModelsRecordsInOrderAlsoAfterReloads)
{
    RunWithReloads(1500, 2500, 600, {55, 75, 72, 95});
}

INSTANTIATE_TEST_SUITE_P(Kinds, DBIndexModel,
                         ::testing::Values(Kinds{2, 1, Pool::kTexts}, Kinds{2, 4, Pool::kTexts},
                                           Kinds{3, 4, Pool::kTexts}, Kinds{5, 5, Pool::kTexts},
                                           Kinds{8, 8, Pool::kTexts}, Kinds{2, 1, Pool::kValues},
                                           Kinds{3, 4, Pool::kMixed}),
                         [](const ::testing::TestParamInfo<Kinds>& info) {
                             return std::string(PoolName(info.param.pool)) + "Comparison" +
                                    std::to_string(info.param.comparison) + "Normalization" +
                                    std::to_string(info.param.normalization);
                         });
